#pragma once

#include <QByteArray>
#include <QString>

// The settings passwords of the companion apps (automatic weighing, price check): AES-256-CBC
// with PKCS #7 padding and base64. The key and the fixed IV are shared with those apps, the
// centralised base and the other terminals, so they are installation settings
// ("chaveAppsCompanheiros", 32 characters; "ivAppsCompanheiros", 16), never built in.
class CompanheiroEncrypterAes {
public:
    // The installation's key and IV.
    CompanheiroEncrypterAes();
    CompanheiroEncrypterAes(QByteArray key, QByteArray iv);
    virtual ~CompanheiroEncrypterAes() = default;

    QString encrypt(const QString& senha) const;
    // Text that is not base64 or does not decrypt fails with "Senha do aplicativo inválida.";
    // the text itself is never part of the error.
    QString decrypt(const QString& texto) const;

private:
    QByteArray key_;
    QByteArray iv_;
};
