/*
 * Opens a PKCS#12 container with OpenSSL and turns its contents into the texts of a Certificate
 * value. load decodes the container, checks the password, takes out key, certificate and chain,
 * and only then fills the result through the helpers of the unnamed namespace. A failed check
 * throws, so no half-filled value reaches the caller. OpenSSL objects are held by unique_ptr with
 * one shared deleter, and its per-thread error queue is emptied at the start of a load.
 */
#include "certano/src/certificate.h"

#include <memory>
#include <mutex>

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include "certano/src/certificate_exception.h"

namespace {

struct Free {
    void operator()(BIO* b) const { BIO_free(b); }
    void operator()(PKCS12* p) const { PKCS12_free(p); }
    void operator()(X509* x) const { X509_free(x); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

// Files exported by older tools use RC2 and 3DES, which OpenSSL 3 keeps in its legacy provider.
void loadProviders()
{
    // Loading any provider by hand turns off OpenSSL's automatic loading of the default one, so
    // both are named here. The flag keeps repeated or concurrent loads from registering them
    // again.
    static std::once_flag once;
    std::call_once(once, [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
    });
}

QString opensslError()
{
    const unsigned long code = ERR_peek_last_error();
    char text[256] = {};
    if (code) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    // The text is empty when the queue held no error. The queue is cleared so that this error
    // cannot be reported for a later call.
    return QString::fromLatin1(text);
}

template <typename F>
QString pem(F write)
{
    std::unique_ptr<BIO, Free> bio(BIO_new(BIO_s_mem()));
    if (!write(bio.get())) return {};
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    // The memory belongs to the BIO, so the text is copied out before bio is released.
    return QString::fromLatin1(data, n);
}

QString subjectOf(X509* cert)
{
    std::unique_ptr<BIO, Free> bio(BIO_new(BIO_s_mem()));
    // Without ESC_MSB, accented letters stay as UTF-8 instead of becoming backslash hex escapes,
    // which is why the result is read with fromUtf8.
    X509_NAME_print_ex(bio.get(), X509_get_subject_name(cert), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, n);
}

// PEM with the whole base64 body on one line; OpenSSL reads it back as any PEM.
QString oneLinePem(X509* cert)
{
    const int n = i2d_X509(cert, nullptr);
    if (n <= 0) return {};
    QByteArray der(n, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    // i2d_X509 moves the pointer it is given past the written bytes, so it gets out while der
    // keeps its start. The first call, with no buffer, only measured the length.
    i2d_X509(cert, &out);
    return QStringLiteral("-----BEGIN CERTIFICATE-----\n") + QString::fromLatin1(der.toBase64()) +
           QStringLiteral("\n-----END CERTIFICATE-----\n");
}

std::optional<QString> withoutMarkers(const std::optional<QString>& pemText)
{
    if (!pemText) return std::nullopt;
    QStringList lines;
    for (const QString& line : pemText->split(QLatin1Char('\n')))
        if (!line.startsWith(QStringLiteral("-----"))) lines << line;
    return lines.join(QLatin1Char('\n')).trimmed();
}

std::optional<QString> expiryOf(X509* cert)
{
    const ASN1_TIME* notAfter = X509_get0_notAfter(cert);
    struct tm t = {};
    if (!notAfter || ASN1_TIME_to_tm(notAfter, &t) != 1) return std::nullopt;
    // tm counts years from 1900 and months from 0, so tm_year 130 with tm_mon 0 is January 2030.
    const QDateTime utc(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                        Qt::UTC);
    return utc.toLocalTime().toString(Qt::ISODateWithMs);
}

}  // namespace

Certificate Certificate::load(const QByteArray& bytes, const QString& password)
{
    loadProviders();
    ERR_clear_error();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    std::unique_ptr<PKCS12, Free> p12(d2i_PKCS12(nullptr, &data, bytes.size()));
    if (!p12) {
        ERR_clear_error();
        throw CertificateException(QStringLiteral("Certificado inválido"));
    }
    const QByteArray pass = password.toUtf8();
    // Checking the MAC first gives a wrong password its own message, apart from other reading
    // errors. A file without a MAC goes straight to PKCS12_parse.
    if (PKCS12_mac_present(p12.get()) && !PKCS12_verify_mac(p12.get(), pass.constData(), int(pass.size()))) {
        ERR_clear_error();
        throw CertificateException(QStringLiteral("Senha inválida"));
    }
    EVP_PKEY* rawKey = nullptr;
    X509* rawCert = nullptr;
    STACK_OF(X509)* rawChain = nullptr;
    if (!PKCS12_parse(p12.get(), pass.constData(), &rawKey, &rawCert, &rawChain))
        throw CertificateException(QStringLiteral("Erro ao ler o certificado: %1").arg(opensslError()));
    // The parsed objects now belong to the caller. They are wrapped before the checks below so
    // that a throw still frees them.
    std::unique_ptr<EVP_PKEY, Free> key(rawKey);
    std::unique_ptr<X509, Free> cert(rawCert);
    std::unique_ptr<STACK_OF(X509), Free> chain(rawChain);
    // PKCS12_parse can succeed on a file that lacks a key or a certificate, leaving that pointer
    // null.
    if (!cert || !key) throw CertificateException(QStringLiteral("Erro ao ler o certificado: sem certificado ou chave privada"));
    if (X509_check_private_key(cert.get(), key.get()) != 1)
        throw CertificateException(QStringLiteral("Erro ao ler o certificado: a chave privada não pertence ao certificado"));

    Certificate out;
    out.bytes = bytes;
    out.password = password;
    out.subject = subjectOf(cert.get());
    out.rootCertBase64 = oneLinePem(cert.get());
    QString chainPem = pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()) == 1; });
    for (int i = 0; chain && i < sk_X509_num(chain.get()); ++i) {
        // The pointer is borrowed from the stack, which frees it along with chain.
        X509* c = sk_X509_value(chain.get(), i);
        chainPem += pem([&](BIO* b) { return PEM_write_bio_X509(b, c) == 1; });
    }
    if (!chainPem.isEmpty()) out.chainCertBase64 = chainPem;
    // No cipher is passed, so the key text is unencrypted and can be read without the password.
    out.privateKeyCertBase64 =
        pem([&](BIO* b) { return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1; });
    out.expirationTime = expiryOf(cert.get());
    return out;
}

std::optional<QString> Certificate::rootCertBase64Clean() const { return withoutMarkers(rootCertBase64); }

std::optional<QString> Certificate::privateKeyCertBase64Clean() const { return withoutMarkers(privateKeyCertBase64); }
