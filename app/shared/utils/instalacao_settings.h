#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// Settings of this installation that must never live in the source tree or in a log: the key of
// the stored-password encryption, the keys of the maker's services, an extra trusted CA.
// They live in "<working dir>/config/instalacao.json" (a flat JSON object of texts), created on
// first use with mode 0600. A module adds its own key by reading it with a default: a key the
// file lacks gets that default written on first read, so the file always shows what is in use.
class InstalacaoSettings {
public:
    static QString filePath();
    static QString value(const QString& key, const std::function<QString()>& makeDefault = {});
    static void setValue(const QString& key, const QString& value);
    // Several keys at one read, in their order; a key the file lacks is written empty, as `value`.
    static QStringList valuesOf(const QStringList& keys);
    // Every value of the file that is not empty (texts a report must never carry).
    static QStringList values();
    // Drops what was read, so the next read sees the file again (after an outside edit).
    static void reload();
};
