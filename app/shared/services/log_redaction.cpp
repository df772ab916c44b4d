#include "shared/services/log_redaction.h"

namespace LogRedaction {

bool isSecretHeader(QStringView name)
{
    static constexpr QStringView secret[] = {
        u"Authorization", u"Chave", u"key", u"token", u"contaDigitalToken",
        u"Proxy-Authorization", u"Cookie", u"Set-Cookie",
    };
    const QStringView trimmed = name.trimmed();
    for (QStringView s : secret)
        if (trimmed.compare(s, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QMap<QString, QString> withoutSecrets(const QMap<QString, QString>& headers)
{
    QMap<QString, QString> kept;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        if (!isSecretHeader(it.key())) kept.insert(it.key(), it.value());
    return kept;
}

}  // namespace LogRedaction
