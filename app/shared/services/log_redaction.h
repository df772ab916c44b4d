#pragma once

#include <QMap>
#include <QStringList>
#include <QString>
#include <QStringView>

// What of a request may reach a log. Headers are kept by an allow-list of harmless ones, so a
// credential under a name nobody foresaw (a proxy's, a cookie, an "x-api-key") stays out; query
// values are dropped; CR and LF are escaped, so a value cannot forge a line of the log.
namespace LogRedaction {

bool isLoggableHeader(QStringView name);
bool isSecretHeader(QStringView name);  // every header not on the allow-list
QMap<QString, QString> withoutSecrets(const QMap<QString, QString>& headers);

// The address without user information, fragment or query values ("?a=[omitido]&b").
QString url(const QString& address);
// A free text (an error, a trace, a running log): each of `secrets` (those of at least four
// characters) becomes "[omitido]" and every address in it loses its query values.
QString text(const QString& text, const QStringList& secrets);
// CR and LF written as "\r" and "\n".
QString singleLine(const QString& text);

}  // namespace LogRedaction
