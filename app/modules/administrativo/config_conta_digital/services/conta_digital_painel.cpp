/*
 * Builds the address that opens the digital-account panel. Without registration the base address
 * goes back untouched and the company is not looked at. With it, the company's document is
 * required, and its other fields join the query only when filled.
 */
#include "modules/administrativo/config_conta_digital/services/conta_digital_painel.h"

#include "shared/api/service_urls.h"

namespace {
bool preenchido(const std::optional<QString>& v) { return v && !v->trimmed().isEmpty(); }
// Base64url of the UTF-8 bytes, "=" padding kept: the panel decodes it that way.
QString base64Url(const QString& v) { return QString::fromLatin1(v.toUtf8().toBase64(QByteArray::Base64UrlEncoding)); }
}  // namespace

namespace ContaDigitalPainel {
QString url(const std::optional<DadosEmpresaDto>& empresa, const QString& appName, bool registerApp)
{
    const QString base = ServiceUrls::contaDigitalUrl();
    if (!registerApp) return base;
    if (!empresa || !preenchido(empresa->cpfCnpj))
        throw DadosEmpresaIncompletoException(QStringLiteral("CPF/CNPJ não preenchido nos dados da empresa."));
    // The base is joined with no separator, so it has to end in "/" for the path to stand apart
    // from it.
    QString u = base + QStringLiteral("admin/register") + QStringLiteral("?new-app=") + base64Url(appName) + QStringLiteral("&cpf-cnpj=") +
                base64Url(*empresa->cpfCnpj);
    if (preenchido(empresa->nome)) u += QStringLiteral("&nome=") + base64Url(*empresa->nome);
    if (preenchido(empresa->email)) u += QStringLiteral("&email=") + base64Url(*empresa->email);
    if (preenchido(empresa->fone)) u += QStringLiteral("&fone=") + base64Url(*empresa->fone);
    return u;
}
}  // namespace ContaDigitalPainel
