/*
 * Turns JSON bytes into base64 ciphertext and back, with one OpenSSL routine serving both
 * directions. The key and IV have their lengths checked on construction, so encrypt and decrypt
 * pass them on without checking again. The failures raised here carry fixed texts, with no key or
 * message content in them.
 */
#include "modules/pagamento_integrado/services/pagamento_hub_encrypter_aes.h"

#include <memory>
#include <optional>

#include <QRegularExpression>
#include <openssl/evp.h>

#include "shared/exceptions/app_exception.h"
#include "shared/utils/instalacao_settings.h"

namespace {

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

const QString kSemChaves = QStringLiteral("Chaves do pagamento integrado não configuradas nesta instalação.");

// Gives nullopt when an OpenSSL step fails. On decryption that includes input that is not a whole
// number of 16-byte blocks and padding that does not check out, which the final step finds.
std::optional<QByteArray> cbc(const QByteArray& entrada, const QByteArray& key, const QByteArray& iv, bool cifrar)
{
    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    // Padding adds 1 to 16 bytes, so 32 spare bytes are enough: 20 bytes encrypt to 32, within the
    // 52 reserved.
    QByteArray out(entrada.size() + 32, Qt::Uninitialized);
    int escrito = 0;
    int fim = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const bool ok =
        ctx &&
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                          reinterpret_cast<const unsigned char*>(iv.constData()), cifrar ? 1 : 0) == 1 &&
        EVP_CipherUpdate(ctx.get(), o, &escrito, reinterpret_cast<const unsigned char*>(entrada.constData()), int(entrada.size())) == 1 &&
        EVP_CipherFinal_ex(ctx.get(), o + escrito, &fim) == 1;
    if (!ok) return std::nullopt;
    out.resize(escrito + fim);
    return out;
}

[[noreturn]] void ilegivel() { throw AppException(QStringLiteral("Mensagem ilegível do pagamento integrado.")); }

}  // namespace

PagamentoHubEncryterAes::PagamentoHubEncryterAes(QByteArray key, QByteArray iv) : key_(std::move(key)), iv_(std::move(iv))
{
    // OpenSSL reads 32 and 16 bytes through bare pointers, so shorter arrays would be read past
    // their end.
    if (key_.size() != 32 || iv_.size() != 16) throw AppException(kSemChaves);
}

namespace {
QString chaveValida(const QString& chave)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!hex.match(chave).hasMatch()) throw AppException(kSemChaves);
    return chave;
}
}  // namespace

PagamentoHubEncryterAes::DaInstalacao PagamentoHubEncryterAes::chavesDaInstalacao()
{
    // The values are taken by position below, so this order must match the indexes.
    const QStringList v = InstalacaoSettings::valuesOf(
        {QStringLiteral("pagamentoHubAesChave"), QStringLiteral("pagamentoHubAesIv"), QStringLiteral("pagamentoHubChave")});
    const QString& key = v.at(0);
    const QString& iv = v.at(1);
    // Sizes are of characters; multi-byte UTF-8 would change the key's length.
    if (key.size() != 32 || iv.size() != 16 || key.toUtf8().size() != 32 || iv.toUtf8().size() != 16) throw AppException(kSemChaves);
    const QString chave = chaveValida(v.at(2));
    return {PagamentoHubEncryterAes(key.toUtf8(), iv.toUtf8()), chave};
}

PagamentoHubEncryterAes PagamentoHubEncryterAes::daInstalacao() { return chavesDaInstalacao().encrypter; }

QString PagamentoHubEncryterAes::chaveHub()
{
    return chaveValida(InstalacaoSettings::value(QStringLiteral("pagamentoHubChave"), [] { return QString(); }));
}

QString PagamentoHubEncryterAes::encrypt(const QByteArray& json) const
{
    const std::optional<QByteArray> c = cbc(json, key_, iv_, true);
    if (!c) throw AppException(QStringLiteral("Falha na criptografia."));
    return QString::fromLatin1(c->toBase64());
}

QByteArray PagamentoHubEncryterAes::decrypt(const QString& texto) const
{
    const auto bytes = QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Padded ciphertext has at least one block, so an empty result is refused as well.
    if (!bytes || bytes.decoded.isEmpty()) ilegivel();
    const std::optional<QByteArray> p = cbc(bytes.decoded, key_, iv_, false);
    if (!p) ilegivel();
    // Invalid UTF-8 is replaced on conversion and does not come back as the same bytes. This
    // catches a wrong key whose padding happened to pass.
    if (QString::fromUtf8(*p).toUtf8() != *p) ilegivel();
    return *p;
}
