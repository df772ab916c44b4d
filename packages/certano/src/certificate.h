#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// An A1 certificate opened from its PKCS#12 bytes: subject, the certificate itself, its chain
// and private key as PEM texts, and the expiry as ISO-8601 local time.
// The private key lives only here, in memory: nothing of this value is ever logged or written out.
struct Certificate {
    QByteArray bytes;
    QString password;
    QString subject;
    // The signing certificate as PEM with its base64 body on one line, so that the body goes
    // into "X509Certificate" without line breaks.
    std::optional<QString> rootCertBase64;
    std::optional<QString> chainCertBase64;    // the signing certificate, then the file's CAs (PEM)
    std::optional<QString> privateKeyCertBase64;  // PKCS#8 PEM
    std::optional<QString> expirationTime;     // ISO-8601 local time, nullopt when unknown

    // Throws CertificateException: "Senha inválida", "Certificado inválido" or
    // "Erro ao ler o certificado: <detail>".
    static Certificate load(const QByteArray& bytes, const QString& password);

    // The texts above without their PEM marker lines (nothing else changed).
    std::optional<QString> rootCertBase64Clean() const;
    std::optional<QString> privateKeyCertBase64Clean() const;
};
