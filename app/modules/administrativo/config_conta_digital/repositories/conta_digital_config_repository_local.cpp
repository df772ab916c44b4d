/*
 * Translates the digital-account settings between the record and its database row. toMap() and
 * fromMap() must mirror each other: the flag becomes 0 or 1, the token is encrypted on the way in
 * and decrypted on the way out, and the payment methods become a JSON array in one text column.
 * The reading helpers at the end fetch the first row anew on each call.
 */
#include "modules/administrativo/config_conta_digital/repositories/conta_digital_config_repository_local.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "modules/administrativo/config_conta_digital/repositories/conta_digital_config_schema.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/table_schema.h"
#include "utilvano/utils/encrypt.h"

namespace {

// Writes the enum codes in list order, so codes 1 and 2 become "[1,2]". An empty list gives "[]",
// never an empty text, which formasDoTexto() would refuse.
QString formasEmTexto(const std::vector<EnumCatalogoFormaPagamento>& formas)
{
    QJsonArray a;
    for (EnumCatalogoFormaPagamento f : formas) a.append(static_cast<int>(f));
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

std::vector<EnumCatalogoFormaPagamento> formasDoTexto(const QString& texto)
{
    std::vector<EnumCatalogoFormaPagamento> out;
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8());
    if (!doc.isArray()) throw AppException(QStringLiteral("Forma de pagamento inválida."));
    for (const QJsonValue& v : doc.array()) {
        // toInteger() falls back to 0 for a fraction, so 1.5 is compared with 0 and refused, while
        // 2.0 equals 2 and passes.
        if (!v.isDouble() || v.toDouble() != static_cast<double>(v.toInteger()))
            throw AppException(QStringLiteral("Forma de pagamento inválida."));
        out.push_back(CatalogoFormaPagamento::getByCodigo(v.toInteger()));
    }
    return out;
}

}  // namespace

void ContaDigitalConfigRepositoryLocal::create(Batch& batch) const { contaDigitalConfigTable().create(batch); }

ColumnValues ContaDigitalConfigRepositoryLocal::toMap(const ContaDigitalConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("habilitado"), r.habilitado ? 1 : 0});
    // Empty stays empty: no key is needed to store "not registered yet".
    m.push_back({QStringLiteral("token"), r.token.isEmpty() ? QString() : Encrypt::encrypt(r.token)});
    m.push_back({QStringLiteral("catalogo_formas_pagamento"), formasEmTexto(r.catalogoFormasPagamento)});
    return m;
}

ContaDigitalConfigDto ContaDigitalConfigRepositoryLocal::fromMap(const Row& row) const
{
    ContaDigitalConfigDto d;
    d.base = baseFromMap(row);
    // Any stored value other than 1 reads as disabled.
    d.habilitado = row.integer(u"habilitado") == 1;
    const QString guardado = row.text(u"token");
    d.token = guardado.isEmpty() ? QString() : Encrypt::decrypt(guardado);
    d.catalogoFormasPagamento = formasDoTexto(row.text(u"catalogo_formas_pagamento"));
    return d;
}

// The sync flag is ignored, so the rule is the same for both origins. A disabled account may lack
// a token, which allows saving before activation.
void ContaDigitalConfigRepositoryLocal::validate(const ContaDigitalConfigDto& r, bool) const
{
    if (r.habilitado && r.token.trimmed().isEmpty()) throw AppException(QStringLiteral("Código de autorização não informado"));
}

namespace ContaDigitalConfigLeitura {
bool habilitada()
{
    const auto r = ContaDigitalConfigRepositoryLocal().getFirst();
    return r && r->habilitado;
}

QString token()
{
    const auto r = ContaDigitalConfigRepositoryLocal().getFirst();
    return r ? r->token : QString();
}
}  // namespace ContaDigitalConfigLeitura

ContaDigitalConfigRepositoryLocal::ContaDigitalConfigRepositoryLocal() = default;
ContaDigitalConfigRepositoryLocal::~ContaDigitalConfigRepositoryLocal() = default;

// These match the extern template declarations in the header, which stop other units from
// instantiating the bases; removing them would leave the members undefined at link time.
template class BaseRepositoryLocal<ContaDigitalConfigDto>;
template class EntityRepositoryLocal<ContaDigitalConfigDto>;
template class SingleTableRepositoryLocal<ContaDigitalConfigDto>;
