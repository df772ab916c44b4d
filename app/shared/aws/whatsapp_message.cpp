/*
 * Builds a WhatsApp send link from a typed phone number and a document message. Validation, the
 * typing mask and the link all reduce the phone to its ASCII digits first, so punctuation never
 * matters. The message text is percent-encoded only when the link is put together.
 */
#include "shared/aws/whatsapp_message.h"

#include <QUrl>

#include "shared/exceptions/app_exception.h"
#include "shared/plugins/dados_empresa_source.h"

namespace WhatsappMessage {
namespace {

QString digitsOf(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
    return out;
}

}  // namespace

std::optional<QString> validarTelefone(const QString& text)
{
    if (text.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
    const qsizetype n = digitsOf(text).size();
    if (n >= 1 && n <= 9) return QStringLiteral("Telefone inválido");
    return std::nullopt;
}

QString montarMensagemWhatsApp(const QString& documentName, const QString& link,
                               const std::optional<EmpresaResumo>& empresa)
{
    if (!empresa) throw AppException(QStringLiteral("Dados da empresa não carregados."));
    QString m = QStringLiteral("Olá,");
    m += QStringLiteral("\n\nSegue o link para download do documento *") + documentName + QStringLiteral("*:");
    m += QStringLiteral("\n\n🔗 Baixe o comprovante aqui: ") + link;
    m += QStringLiteral("\n\nAtenciosamente,");
    m += QStringLiteral("\n") + empresa->nome;
    // The length counts every character, so the CNPJ label appears only when the number is held as
    // 14 bare digits.
    m += (empresa->cpfCnpj.size() == 14 ? QStringLiteral("\nCNPJ: ") : QStringLiteral("\nCPF: ")) + empresa->cpfCnpj;
    if (!empresa->enderecoCompleto.trimmed().isEmpty())
        m += QStringLiteral("\nEndereço: ") + empresa->enderecoCompleto;
    return m;
}

QString encodeQueryValue(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QUrl enderecoEnvio(const QString& telefone, const QString& mensagem)
{
    // The two-argument arg() fills both places in one pass, so a "%20" in the encoded message is
    // not taken for a placeholder. The number comes without country code, as 55 is put before it.
    const QString address = QStringLiteral("https://api.whatsapp.com/send?phone=55%1&text=%2")
                                .arg(digitsOf(telefone.trimmed()), encodeQueryValue(mensagem));
    return QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode);
}

QString mascaraTelefone(const QString& text)
{
    // Digits past the eleventh are dropped: "11987654321" gives "(11) 987654321", "119" gives
    // "(11) 9" and "11" gives "(11".
    const QString d = digitsOf(text).left(11);
    if (d.isEmpty()) return {};
    if (d.size() <= 2) return QStringLiteral("(") + d;
    return QStringLiteral("(%1) %2").arg(d.left(2), d.mid(2));
}

}  // namespace WhatsappMessage
