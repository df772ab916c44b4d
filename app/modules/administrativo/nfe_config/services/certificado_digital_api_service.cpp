/*
 * Fetches a company's certificates from the account service by posting its CNPJ and turning the
 * JSON answer into typed records. Each answer passes the same steps: it must be null or an object,
 * an empty one gives nullopt, and then the fields are read one by one through the helpers. A field
 * that breaks its rule throws AppException, so callers get a complete record or none.
 */
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"

#include <nlohmann/json.hpp>

#include "shared/api/quelvo_api.h"
#include "shared/exceptions/app_exception.h"

namespace {

using Json = nlohmann::ordered_json;

bool respostaVazia(const Json& j) { return j.is_null() || (j.is_object() && j.empty()); }

// A missing or mistyped key fails the call; the message names the key only, never a value
// (the answer holds the password in clear).
[[noreturn]] void campoInvalido(const char* chave)
{
    throw AppException(QStringLiteral("Resposta inválida do serviço de certificados digitais (campo \"%1\").")
                           .arg(QString::fromLatin1(chave)));
}

// An absent key and a JSON null count as the same. With obrigatorio true the result is not null,
// which is why callers dereference it unchecked. The pointer refers into j and must not outlive
// it.
const Json* campo(const Json& j, const char* chave, bool obrigatorio)
{
    const auto it = j.find(chave);
    if (it == j.end() || it->is_null()) {
        if (obrigatorio) campoInvalido(chave);
        return nullptr;
    }
    return &*it;
}

std::optional<QString> texto(const Json& j, const char* chave, bool obrigatorio)
{
    const Json* v = campo(j, chave, obrigatorio);
    if (!v) return std::nullopt;
    if (!v->is_string()) campoInvalido(chave);
    return QString::fromStdString(v->get<std::string>());
}

qint64 inteiro(const Json& j, const char* chave)
{
    const Json* v = campo(j, chave, true);
    // Accepts 5 but refuses 5.0 and "5".
    if (!v->is_number_integer()) campoInvalido(chave);
    return v->get<qint64>();
}

std::optional<QDateTime> data(const Json& j, const char* chave, bool obrigatorio)
{
    const std::optional<QString> t = texto(j, chave, obrigatorio);
    if (!t) return std::nullopt;
    QDateTime d = QDateTime::fromString(*t, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(*t, Qt::ISODate);
    // A date that is present but unreadable fails the call even where the field is optional.
    if (!d.isValid()) campoInvalido(chave);
    return d;
}

Json corpo(const QString& cnpj) { return Json{{"cnpj", cnpj.toStdString()}}; }

Json objeto(const Json& r)
{
    // Null passes because respostaVazia handles it next; arrays and plain values stop here.
    if (!r.is_null() && !r.is_object())
        throw AppException(QStringLiteral("Resposta inválida do serviço de certificados digitais."));
    return r;
}

}  // namespace

std::optional<CertificadoDigitalLatestDto> CertificadoDigitalApiService::latest(const QString& cnpj)
{
    const Json r = objeto(QuelvoApi().post(QStringLiteral("certificado_digital/latest"), corpo(cnpj)));
    if (respostaVazia(r)) return std::nullopt;
    CertificadoDigitalLatestDto d;
    d.id = inteiro(r, "id");
    d.dataHora = data(r, "data_hora", true);
    d.uuid = *texto(r, "uuid", true);
    return d;
}

std::optional<CertificadoDigitalApiDto> CertificadoDigitalApiService::get(const QString& cnpj, qint64 id)
{
    const Json r = objeto(QuelvoApi().post(QStringLiteral("certificado_digital/") + QString::number(id), corpo(cnpj)));
    if (respostaVazia(r)) return std::nullopt;
    CertificadoDigitalApiDto d;
    // These two reads are checks: the values are dropped, but an answer without them is refused.
    inteiro(r, "id");
    data(r, "data_hora", true);
    d.nome = *texto(r, "nome", true);
    d.vencimento = data(r, "vencimento", false);
    d.senha = *texto(r, "senha", true);
    // The id arrives as text and is read in base 10: "000001" gives 1, while "1A" or an empty text
    // fails the call. When absent, idCsc stays unset.
    if (const std::optional<QString> idCsc = texto(r, "id_csc", false)) {
        bool ok = false;
        const int valor = idCsc->toInt(&ok, 10);
        if (!ok) campoInvalido("id_csc");
        d.idCsc = valor;
    }
    d.csc = texto(r, "csc", false);
    d.uuid = *texto(r, "uuid", true);
    const QByteArray base64 = texto(r, "certificado_digital", true)->toLatin1();
    // By default Qt skips invalid characters; this option makes one bad character fail the
    // decoding, so a damaged file is not returned as certificate bytes.
    const auto decodificado = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decodificado) campoInvalido("certificado_digital");
    d.certificadoDigital = *decodificado;
    return d;
}

