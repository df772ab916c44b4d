/*
 * Turns text into base64 of its padded UTF-8 bytes run through AES-256 in counter mode, and back
 * again. The overloads without a key ask a process-wide source for it, which has to be registered
 * beforehand, and hand over to those with an explicit key. Empty text skips key and cipher in both
 * directions. A key of the wrong length, malformed base64 or bad padding ends in AppException.
 */
#include "utilvano/utils/encrypt.h"

#include <functional>
#include <memory>

#include <QRandomGenerator>
#include <openssl/evp.h>

#include "utilvano/exceptions/app_exception.h"

namespace {

constexpr int kBlock = 16;

// Lets unique_ptr free the context on the throwing path as well as on return.
struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Counter mode is its own inverse, so one function serves both directions.
QByteArray ctr(const QByteArray& input, const QByteArray& key)
{
    // The cipher gets only a raw pointer and reads 32 bytes from it, so a shorter key must be
    // stopped here.
    if (key.size() != 32) throw AppException(QStringLiteral("Chave de criptografia inválida: são necessários 32 bytes."));
    const unsigned char counter[kBlock] = {};
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    QByteArray out(input.size() + kBlock, Qt::Uninitialized);
    int written = 0;
    int tail = 0;
    // The chain stops at the first failing step; the final call relies on `written` from the
    // update before it.
    const bool ok = ctx &&
                    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr,
                                       reinterpret_cast<const unsigned char*>(key.constData()), counter) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                                      reinterpret_cast<const unsigned char*>(input.constData()), int(input.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &tail) == 1;
    if (!ok) throw AppException(QStringLiteral("Falha na criptografia."));
    out.resize(written + tail);
    return out;
}

// A function-local static is built on first use, so a source can be registered even during static
// initialization.
std::function<QByteArray()>& keySource()
{
    static std::function<QByteArray()> source;
    return source;
}

}  // namespace

void Encrypt::setKeySource(std::function<QByteArray()> source) { keySource() = std::move(source); }

QString Encrypt::randomKey()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString key;
    // `bounded` excludes its limit and sizeof counts the closing zero, so the index runs from 0 to
    // 61. The 32 ASCII characters make the 32 bytes the cipher requires.
    for (int i = 0; i < 32; ++i)
        key.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    return key;
}

QByteArray Encrypt::installationKey()
{
    const auto& source = keySource();
    if (!source) throw AppException(QStringLiteral("Chave de criptografia da instalação não configurada."));
    return source();
}

// Empty text returns before the key is fetched, so it works with no source registered.
QString Encrypt::encrypt(const QString& text) { return text.isEmpty() ? QString() : encrypt(text, installationKey()); }

QString Encrypt::decrypt(const QString& encrypted)
{
    return encrypted.isEmpty() ? QString() : decrypt(encrypted, installationKey());
}

QString Encrypt::encrypt(const QString& text, const QByteArray& key)
{
    if (text.isEmpty()) return {};
    QByteArray plain = text.toUtf8();
    // Between 1 and 16, never 0: 5 bytes gain 11 bytes of value 11, and 16 bytes gain a whole
    // block of 16. Decryption can therefore always take the length from the last byte.
    const int n = kBlock - int(plain.size() % kBlock);
    plain.append(QByteArray(n, char(n)));
    return QString::fromLatin1(ctr(plain, key).toBase64());
}

QString Encrypt::decrypt(const QString& encrypted, const QByteArray& key)
{
    if (encrypted.isEmpty()) return {};
    const auto decoded = QByteArray::fromBase64Encoding(encrypted.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw AppException(QStringLiteral("Texto criptografado inválido."));
    QByteArray plain = ctr(*decoded, key);
    // Read as unsigned so bytes above 127 don't turn negative; empty data gives 0, which the range
    // check refuses.
    const int n = plain.isEmpty() ? 0 : static_cast<unsigned char>(plain.back());
    bool padded = n >= 1 && n <= kBlock && n <= plain.size();
    // Each of the last n bytes must hold n; the bound against the size above keeps the index
    // inside the data.
    for (int i = 1; padded && i <= n; ++i) padded = static_cast<unsigned char>(plain[plain.size() - i]) == n;
    if (!padded) throw AppException(QStringLiteral("Falha ao descriptografar: preenchimento inválido."));
    plain.chop(n);
    return QString::fromUtf8(plain);
}
