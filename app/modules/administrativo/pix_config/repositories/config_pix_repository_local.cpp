/*
 * Converts the Pix settings between the DTO and their table row, and checks them before they are
 * stored. toMap and fromMap must agree on column names and encodings: optional texts may be NULL,
 * the switches are 1 or 0, and the key type is the number of its enum. The base part of the record
 * goes through the inherited baseToMap and baseFromMap.
 */
#include "modules/administrativo/pix_config/repositories/config_pix_repository_local.h"

#include "modules/administrativo/pix_config/repositories/config_pix_schema.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/sqflite/table_schema.h"

namespace {
// A missing text becomes a null QVariant, which keeps it distinct from an empty string.
QVariant texto(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
}  // namespace

void PixConfigRepositoryLocal::create(Batch& batch) const { configPixTable().create(batch); }

ColumnValues PixConfigRepositoryLocal::toMap(const PixConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("chave_pix"), texto(r.chavePix)});
    m.push_back({QStringLiteral("cidade"), texto(r.cidade)});
    m.push_back({QStringLiteral("titular_conta"), texto(r.titularConta)});
    m.push_back({QStringLiteral("descricao"), texto(r.descricao)});
    m.push_back({QStringLiteral("caixa_habilitado"), r.caixaHabilitado ? 1 : 0});
    m.push_back({QStringLiteral("catalogo_habilitado"), r.catalogoHabilitado ? 1 : 0});
    m.push_back({QStringLiteral("tipo_chave"), static_cast<qint64>(r.tipoChave)});
    return m;
}

PixConfigDto PixConfigRepositoryLocal::fromMap(const Row& row) const
{
    PixConfigDto d;
    d.base = baseFromMap(row);
    d.chavePix = row.optText(u"chave_pix");
    d.cidade = row.optText(u"cidade");
    d.titularConta = row.optText(u"titular_conta");
    d.descricao = row.optText(u"descricao");
    // Exactly 1 means on. A stored 0, or another number such as 2, reads as off.
    d.caixaHabilitado = row.integer(u"caixa_habilitado") == 1;
    d.catalogoHabilitado = row.integer(u"catalogo_habilitado") == 1;
    // NULL is tested first so that a missing type reaches getByValue as an empty optional and not
    // as a number.
    const std::optional<qint64> tipo = row.isNull(u"tipo_chave") ? std::nullopt : std::optional<qint64>(row.integer(u"tipo_chave"));
    const std::optional<EnumTipoChave> chave = TipoChave::getByValue(tipo);
    // A key of an unknown kind cannot be put into a payload: the row is refused, not guessed.
    if (!chave) throw ErroEnumException(QStringLiteral("EnumTipoChave"), row.text(u"tipo_chave"));
    d.tipoChave = *chave;
    return d;
}

// With both switches off an incomplete configuration is accepted. Otherwise the checks run in
// order and the first failure is the one reported.
void PixConfigRepositoryLocal::validate(const PixConfigDto& r, bool) const
{
    if (!r.caixaHabilitado && !r.catalogoHabilitado) return;
    auto vazio = [](const std::optional<QString>& t) { return !t || t->isEmpty(); };
    if (vazio(r.chavePix)) throw AppException(QStringLiteral("Informe a chave pix."));
    if (vazio(r.titularConta)) throw AppException(QStringLiteral("Informe o titular da conta."));
    // Dereferencing is possible here because the check above has already thrown for a missing
    // name. The size counts UTF-16 units: 25 pass, 26 throw.
    if (r.titularConta->size() > 25) throw AppException(QStringLiteral("O nome do titular da conta deve ter no máximo 25 caracteres."));
    if (vazio(r.cidade)) throw AppException(QStringLiteral("Informe a cidade do titular da conta."));
    if (r.cidade->size() > 15)
        throw AppException(QStringLiteral("O nome da cidade do titular da conta deve ter no máximo 15 caracteres."));
}

PixConfigRepositoryLocal::PixConfigRepositoryLocal() = default;
PixConfigRepositoryLocal::~PixConfigRepositoryLocal() = default;

// These instantiations supply the code that the extern template lines in the header promise.
template class BaseRepositoryLocal<PixConfigDto>;
template class EntityRepositoryLocal<PixConfigDto>;
template class SingleTableRepositoryLocal<PixConfigDto>;
