#pragma once

#include <QMap>
#include <QString>
#include <QStringView>

// Headers that carry a key, a token or a session: they never reach a log.
namespace LogRedaction {

bool isSecretHeader(QStringView name);
QMap<QString, QString> withoutSecrets(const QMap<QString, QString>& headers);

}  // namespace LogRedaction
