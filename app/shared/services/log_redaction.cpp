#include "shared/services/log_redaction.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace LogRedaction {
namespace {

const QString kOmitido = QStringLiteral("[omitido]");

}  // namespace

bool isLoggableHeader(QStringView name)
{
    static constexpr QStringView harmless[] = {
        // Plain HTTP.
        u"Accept", u"Accept-Encoding", u"Accept-Language", u"Cache-Control", u"Connection", u"Content-Encoding",
        u"Content-Length", u"Content-Type", u"Pragma", u"User-Agent",
        // The device description sent with every request to the account service.
        u"operationalSystem", u"operationalSystemVersion", u"accessFrom", u"appVersion", u"regimeTributario",
        u"manufacturer", u"model",
    };
    const QStringView trimmed = name.trimmed();
    for (QStringView h : harmless)
        if (trimmed.compare(h, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool isSecretHeader(QStringView name) { return !isLoggableHeader(name); }

QMap<QString, QString> withoutSecrets(const QMap<QString, QString>& headers)
{
    QMap<QString, QString> kept;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        if (isLoggableHeader(it.key())) kept.insert(it.key(), it.value());
    return kept;
}

QString text(const QString& input, const QStringList& secrets)
{
    QString out = input;
    QStringList longestFirst = secrets;
    std::sort(longestFirst.begin(), longestFirst.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& s : longestFirst)
        if (s.size() >= 4) out.replace(s, kOmitido);
    static const QRegularExpression address(QStringLiteral(R"((?:https?|wss?)://[^\s"'<>]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype last = 0;
    for (auto it = address.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += out.mid(last, m.capturedStart() - last);
        result += url(m.captured());
        last = m.capturedEnd();
    }
    result += out.mid(last);
    return result;
}

QString singleLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r') out += QStringLiteral("\\r");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else out += c;
    }
    return out;
}

QString url(const QString& address)
{
    QString rest = address;
    rest.truncate(rest.indexOf(u'#') < 0 ? rest.size() : rest.indexOf(u'#'));
    QString query;
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    // "scheme://user:password@host/..." loses the user information.
    if (const qsizetype scheme = rest.indexOf(QStringLiteral("://")); scheme >= 0) {
        const qsizetype hostStart = scheme + 3;
        const qsizetype pathStart = rest.indexOf(u'/', hostStart);
        const qsizetype at = rest.lastIndexOf(u'@', pathStart < 0 ? -1 : pathStart);
        if (at >= hostStart && (pathStart < 0 || at < pathStart)) rest.remove(hostStart, at + 1 - hostStart);
    }
    if (query.isNull()) return singleLine(rest);
    QStringList parts;
    for (const QString& item : query.split(u'&')) {
        const qsizetype eq = item.indexOf(u'=');
        parts << (eq < 0 ? item : item.left(eq) + QLatin1Char('=') + kOmitido);
    }
    return singleLine(rest + QLatin1Char('?') + parts.join(u'&'));
}

}  // namespace LogRedaction
