#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

// Reversible encryption of the passwords that must be read back or compared: AES-256 in counter
// mode from an all-zero counter block, PKCS #7 padding, base64. Deterministic on purpose: login
// compares encrypted texts, and every terminal of a company and the cloud copy must agree, so
// the key is an installation setting ("chaveCriptografia") shared by those installations.
class Encrypt {
public:
    static QString encrypt(const QString& text);
    static QString decrypt(const QString& encrypted);

    // The same with an explicit 32-byte key.
    static QString encrypt(const QString& text, const QByteArray& key);
    static QString decrypt(const QString& encrypted, const QByteArray& key);

    // The installation's key, from the source the application registers at load (its settings
    // file); throws AppException when none is registered.
    static QByteArray installationKey();
    static void setKeySource(std::function<QByteArray()> source);
    // 32 letters and digits from the system's random source: a fresh installation key.
    static QString randomKey();
};
