#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// An A1 certificate opened from its PKCS#12 bytes: subject, the certificate itself, its chain
// and private key as PEM texts, and the expiry as ISO-8601 local time.
struct Certificate {
    QByteArray bytes;
    QString password;
    QString subject;
    std::optional<QString> rootCertBase64;     // the certificate (PEM)
    std::optional<QString> chainCertBase64;    // the other certificates of the file (PEM)
    std::optional<QString> privateKeyCertBase64;
    std::optional<QString> expirationTime;     // ISO-8601 local time, nullopt when unknown

    // Throws CertificateException: "Senha inválida", "Certificado inválido" or
    // "Erro ao ler o certificado: <detail>".
    static Certificate load(const QByteArray& bytes, const QString& password);

    // The certificate's base64 without its PEM marker lines (its line breaks stay).
    std::optional<QString> rootCertBase64Clean() const;
};
