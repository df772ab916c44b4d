/*
 * Signs an element of an XML document, or a plain text, with one RSA key that is decoded at
 * construction. An unreadable key raises no error there; it surfaces when something is signed. For
 * a document, sign works on a copy in a fixed order: settle the texts, digest the element, sign
 * the SignedInfo, then attach the finished Signature.
 */
#include "assinex/src/signature_helper.h"

#include <QCryptographicHash>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "assinex/src/assinatura_exception.h"
#include "assinex/src/c14n.h"
#include "fiskaro/src/assinatura/signature.h"
#include "fiskaro/src/xml/xml_reader.h"

namespace {

AssinaturaException falhaAssinatura()
{
    // OpenSSL queues errors per thread; clearing them keeps a later, unrelated OpenSSL call on
    // this thread from reporting this failure.
    ERR_clear_error();
    return AssinaturaException(QStringLiteral("Não foi possível gerar a assinatura."));
}

// PKCS#8 or bare PKCS#1 DER, from the base64 body of the key's PEM.
std::shared_ptr<EVP_PKEY> readKey(const std::optional<QString>& clean)
{
    if (!clean || clean->trimmed().isEmpty()) return {};
    QByteArray body = clean->toLatin1();
    body.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
    const QByteArray der = QByteArray::fromBase64(body);
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    // The decoder advances the pointer it is given, hence the separate `p`. It tries more than one
    // key layout and may leave errors behind even on success, so the queue is cleared either way.
    EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, long(der.size()));
    ERR_clear_error();
    if (!key) return {};
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

QString localName(const QString& name)
{
    // "ds:SignedInfo" gives "SignedInfo"; a name without a prefix comes back whole.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// What is signed, sent and stored carries the same text: trimmed, each whitespace run one blank.
void normalizarTextos(fiskaro::XmlElement& e)
{
    // "  Rua  A\n10 " becomes "Rua A 10". CDATA keeps its exact text, and attributes are not
    // touched.
    if (!e.isCData() && !e.text().isEmpty()) e.setText(e.text().simplified());
    for (fiskaro::XmlElement& child : e.children()) normalizarTextos(child);
}

// The parent of the first descendant named `tag`, in document order.
fiskaro::XmlElement* parentOfFirst(fiskaro::XmlElement& e, const QString& tag)
{
    // Looks only below `e`, so sign checks the root itself first. The order must match the search
    // in C14N, or the Signature could land beside an element other than the one digested.
    for (fiskaro::XmlElement& child : e.children()) {
        if (localName(child.name()) == tag) return &e;
        if (fiskaro::XmlElement* found = parentOfFirst(child, tag)) return found;
    }
    return nullptr;
}

}  // namespace

SignatureHelper::SignatureHelper(QString referenceTag, Certificate certificate, bool idRequired)
    : referenceTag_(std::move(referenceTag)), certificate_(std::move(certificate)), idRequired_(idRequired),
      key_(readKey(certificate_.privateKeyCertBase64Clean()))
{
}

QByteArray SignatureHelper::signBytes(const QByteArray& data) const
{
    if (!key_) throw falhaAssinatura();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    // The first EVP_DigestSign has no output buffer and only reports the largest size needed: 256
    // bytes for a 2048-bit key, or 344 characters once in base64.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &size, bytes, size_t(data.size())) != 1)
        throw falhaAssinatura();
    QByteArray signature(qsizetype(size), Qt::Uninitialized);
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, bytes,
                       size_t(data.size())) != 1)
        throw falhaAssinatura();
    // The second call stores the length really written, which may be below that maximum.
    signature.resize(qsizetype(size));
    return signature;
}

QString SignatureHelper::signText(const QString& text) const
{
    return QString::fromLatin1(signBytes(text.toUtf8()).toBase64());
}

SignatureHelper::Reference SignatureHelper::reference(const QByteArray& xml) const
{
    const CanonicalElement element = C14N::canonalize(xml, referenceTag_);
    if (!element.id && idRequired_) throw AssinaturaException(QStringLiteral("O atributo \"Id\" não foi encontrado."));
    return {QString::fromLatin1(QCryptographicHash::hash(element.canonical, QCryptographicHash::Sha1).toBase64()),
            element.id};
}

QString SignatureHelper::signatureValue(const QByteArray& signatureXml) const
{
    return QString::fromLatin1(signBytes(C14N::canonalize(signatureXml, QStringLiteral("SignedInfo")).canonical).toBase64());
}

QString SignatureHelper::x509Certificate() const
{
    const std::optional<QString> clean = certificate_.rootCertBase64Clean();
    if (!clean || clean->isEmpty()) throw falhaAssinatura();
    QString body = *clean;
    // A multi-line body would turn into blanks in the compact document.
    body.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return body;
}

fiskaro::XmlElement SignatureHelper::sign(const fiskaro::XmlElement& element) const
{
    fiskaro::XmlElement doc = element;
    // Must come before the digest, which would otherwise cover texts that differ from those in the
    // result.
    normalizarTextos(doc);
    const Reference ref = reference(fiskaro::toXmlBytes(doc));
    // With "infNFe" inside "NFe" the host is "NFe"; when the root is the referenced element, it is
    // its own host.
    fiskaro::XmlElement* host = localName(doc.name()) == referenceTag_ ? &doc : parentOfFirst(doc, referenceTag_);
    if (!host) throw AssinaturaException(QStringLiteral("Elemento raiz \"%1\" não foi encontrado").arg(referenceTag_));

    fiskaro::Signature signature;
    signature.signedInfo = fiskaro::Signature::signedInfoFor(ref.digestValue, ref.id);
    fiskaro::X509Data x509;
    x509.x509Certificate = x509Certificate();
    // The Signature is built here without its value and key info, which is enough because only its
    // SignedInfo is signed.
    signature.signatureValue = signatureValue(fiskaro::toXmlBytes(signature.build()));
    fiskaro::KeyInfo keyInfo;
    keyInfo.x509Data = x509;
    signature.keyInfo = keyInfo;
    // Built a second time, now complete. It is appended after the digest was taken, so the digest
    // does not cover the Signature even when the host is the signed element.
    host->append(signature.build(host));
    return fiskaro::parseXml(fiskaro::toXmlBytes(doc));
}
