/*
 * Encrypts a text with OpenSSL's EVP interface in one init, update and final sequence and returns
 * the result as base64. The context belongs to a unique_ptr, so it is freed on the error paths as
 * well.
 */
#include "fiskaro/src/shared/crypt_utils.h"

#include <memory>

#include <QByteArray>
#include <openssl/evp.h>

#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro::CryptUtils {

QString encryptAES(const QString& texto, const QString& chave, const QString& iv)
{
    const QByteArray key = chave.toUtf8();
    const QByteArray vetor = iv.toUtf8();
    // The length is counted in UTF-8 bytes, so an accented letter counts as two. OpenSSL reads 32
    // key bytes and 16 IV bytes without being told a length; shorter buffers would be read past
    // their end.
    if (key.size() != 32) throw FiskaroException(QStringLiteral("A chave de criptografia deve ter 32 caracteres."));
    if (vetor.size() != 16) throw FiskaroException(QStringLiteral("O vetor de inicialização deve ter 16 caracteres."));
    const QByteArray claro = texto.toUtf8();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // Padding adds 1 to 16 bytes: 20 bytes of text become 32, within the 36 reserved here.
    QByteArray saida(claro.size() + 16, '\0');
    int n1 = 0;
    int n2 = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(vetor.constData());
    auto* out = reinterpret_cast<unsigned char*>(saida.data());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out, &n1, reinterpret_cast<const unsigned char*>(claro.constData()), int(claro.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + n1, &n2) != 1)
        throw FiskaroException(QStringLiteral("Não foi possível criptografar a senha do certificado."));
    saida.resize(n1 + n2);
    return QString::fromLatin1(saida.toBase64());
}

}  // namespace fiskaro::CryptUtils
