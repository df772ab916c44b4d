/*
 * Encrypts short texts to base64 and back with AES-256-CBC. Both directions go through
 * cbcCompanheiro, which returns nothing when OpenSSL refuses, and each caller turns that into its
 * own error. The key and IV come from the installation settings or from the constructor's
 * arguments, and their sizes are checked at each use, not at construction.
 */
#include "shared/utils/companheiro_encrypter_aes.h"

#include <memory>
#include <optional>

#include <QRandomGenerator>
#include <openssl/evp.h>

#include "shared/exceptions/app_exception.h"
#include "shared/utils/instalacao_settings.h"

namespace {

// Lets unique_ptr free the OpenSSL context on every way out, the failed one included.
struct CifraCompanheiroDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// The alphabet is plain ASCII, so n characters are also n bytes in UTF-8, which is what the key
// and IV sizes count. The - 1 leaves out the array's terminating NUL.
QString aleatorioCompanheiro(int n)
{
    static const char alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < n; ++i)
        s.append(QLatin1Char(alfabeto[QRandomGenerator::system()->bounded(int(sizeof(alfabeto) - 1))]));
    return s;
}

[[noreturn]] void senhaCompanheiroInvalida() { throw AppException(QStringLiteral("Senha do aplicativo inválida.")); }

// One pass of AES-256-CBC; padding is checked by OpenSSL on the way back.
std::optional<QByteArray> cbcCompanheiro(const QByteArray& entrada, const QByteArray& key, const QByteArray& iv, bool cifrar)
{
    // OpenSSL takes the key and IV as bare pointers without a length, so shorter arrays would be
    // read past their end.
    if (key.size() != 32 || iv.size() != 16)
        throw AppException(QStringLiteral("Chave dos aplicativos companheiros inválida: são necessários 32 e 16 caracteres."));
    std::unique_ptr<EVP_CIPHER_CTX, CifraCompanheiroDeleter> ctx(EVP_CIPHER_CTX_new());
    // Padding adds up to one 16-byte block, so the output needs more room than the input.
    QByteArray out(entrada.size() + 32, Qt::Uninitialized);
    int escrito = 0;
    int fim = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const auto* in = reinterpret_cast<const unsigned char*>(entrada.constData());
    const bool ok = ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, cifrar ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(ctx.get(), o, &escrito, in, int(entrada.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), o + escrito, &fim) == 1;
    if (!ok) return std::nullopt;
    // A 5-byte text encrypts to escrito 0 and fim 16: the only block comes from the final call.
    out.resize(escrito + fim);
    return out;
}

}  // namespace

// The random defaults are used only while the settings lack these entries; value stores them, so
// later instances get the same pair.
CompanheiroEncrypterAes::CompanheiroEncrypterAes()
    : CompanheiroEncrypterAes(InstalacaoSettings::value(QStringLiteral("chaveAppsCompanheiros"), [] { return aleatorioCompanheiro(32); }).toUtf8(),
                              InstalacaoSettings::value(QStringLiteral("ivAppsCompanheiros"), [] { return aleatorioCompanheiro(16); }).toUtf8())
{
}

CompanheiroEncrypterAes::CompanheiroEncrypterAes(QByteArray key, QByteArray iv) : key_(std::move(key)), iv_(std::move(iv)) {}

QString CompanheiroEncrypterAes::encrypt(const QString& senha) const
{
    const std::optional<QByteArray> c = cbcCompanheiro(senha.toUtf8(), key_, iv_, true);
    if (!c) throw AppException(QStringLiteral("Falha na criptografia."));
    return QString::fromLatin1(c->toBase64());
}

QString CompanheiroEncrypterAes::decrypt(const QString& texto) const
{
    const auto bytes = QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 maps what is not Latin-1 to "?", which base64 refuses.
    if (!bytes || bytes.decoded.isEmpty()) senhaCompanheiroInvalida();
    const std::optional<QByteArray> p = cbcCompanheiro(bytes.decoded, key_, iv_, false);
    if (!p) senhaCompanheiroInvalida();
    QString senha = QString::fromUtf8(*p);
    // A wrong key can by chance leave valid padding. Bytes that are not UTF-8 become replacement
    // characters, so encoding the text again gives different bytes and exposes them.
    if (senha.toUtf8() != *p) senhaCompanheiroInvalida();
    return senha;
}
