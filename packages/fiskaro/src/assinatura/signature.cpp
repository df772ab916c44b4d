/*
 * Converts an XML-DSig signature between records and `XmlElement` trees, in both directions.
 * `Signature` is the root and leads to `SignedInfo`, with its reference and transforms, and to
 * `KeyInfo`, with the certificate. Parsing keeps an absent optional child as nullopt and building
 * leaves it out again, which lets a stored signature be written back as it was read.
 * `signedInfoFor` prepares the part to be signed from a digest computed by the caller; no
 * cryptography is done here.
 */
#include "fiskaro/src/assinatura/signature.h"

#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

namespace {

// Nullopt means the child is absent; a child that is present but empty still gives a record, so
// the two cases stay distinct when the record is built again.
template <class T>
std::optional<T> parseChild(const XmlElement& element, const QString& tag)
{
    const XmlElement* child = element.child(tag);
    if (!child) return std::nullopt;
    return parseRecord<T>(*child);
}

template <class T>
void appendBuilt(XmlElement& element, const std::optional<T>& record)
{
    if (record) element.append(record->build(&element));
}

}  // namespace

// The four algorithm elements differ only in their tag, so they share this and `parseAttributes`.
XmlElement AlgorithmElement::buildNamed(const QString& tag) const
{
    XmlElement e(tag);
    e.setAttribute(QStringLiteral("Algorithm"), algorithm);
    return e;
}

void AlgorithmElement::parseAttributes(const XmlElement& element)
{
    algorithm = element.attribute(QStringLiteral("Algorithm"));
}

XmlElement CanonicalizationMethod::build(const XmlElement*) const
{
    return buildNamed(QStringLiteral("CanonicalizationMethod"));
}

XmlElement SignatureMethod::build(const XmlElement*) const { return buildNamed(QStringLiteral("SignatureMethod")); }

XmlElement Transform::build(const XmlElement*) const { return buildNamed(QStringLiteral("Transform")); }

XmlElement DigestMethod::build(const XmlElement*) const { return buildNamed(QStringLiteral("DigestMethod")); }

XmlElement Transforms::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("Transforms"));
    // The order of the vector is kept because XML-DSig applies transforms in document order.
    for (const Transform& t : transform) e.append(t.build(&e));
    return e;
}

void Transforms::parse(const XmlElement& element)
{
    // Parsing into a record already in use must replace its transforms, not add to them.
    transform.clear();
    for (const XmlElement* t : element.childrenNamed(QStringLiteral("Transform"))) transform.push_back(parseRecord<Transform>(*t));
}

XmlElement Reference::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("Reference"));
    e.setAttribute(QStringLiteral("URI"), uri);
    // The XML-DSig schema fixes this sequence: Transforms, DigestMethod, DigestValue.
    appendBuilt(e, transforms);
    appendBuilt(e, digestMethod);
    e.appendText(QStringLiteral("DigestValue"), digestValue);
    return e;
}

void Reference::parse(const XmlElement& element)
{
    uri = element.attribute(QStringLiteral("URI"));
    transforms = parseChild<Transforms>(element, QStringLiteral("Transforms"));
    digestMethod = parseChild<DigestMethod>(element, QStringLiteral("DigestMethod"));
    digestValue = element.childText(QStringLiteral("DigestValue"));
}

XmlElement SignedInfo::build(const XmlElement*) const
{
    // The signature value is computed over the canonical form of this element, so changing the
    // order or content of its children makes signatures already stored fail verification.
    XmlElement e(QStringLiteral("SignedInfo"));
    appendBuilt(e, canonicalizationMethod);
    appendBuilt(e, signatureMethod);
    appendBuilt(e, reference);
    return e;
}

void SignedInfo::parse(const XmlElement& element)
{
    canonicalizationMethod = parseChild<CanonicalizationMethod>(element, QStringLiteral("CanonicalizationMethod"));
    signatureMethod = parseChild<SignatureMethod>(element, QStringLiteral("SignatureMethod"));
    reference = parseChild<Reference>(element, QStringLiteral("Reference"));
}

XmlElement X509Data::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("X509Data"));
    e.appendText(QStringLiteral("X509Certificate"), x509Certificate);
    return e;
}

void X509Data::parse(const XmlElement& element) { x509Certificate = element.childText(QStringLiteral("X509Certificate")); }

XmlElement KeyInfo::build(const XmlElement*) const
{
    // A `KeyInfo` without certificate data is refused, and the exception passes through
    // `Signature::build`. A signature whose `keyInfo` is nullopt is not refused; it is built
    // without that element.
    if (!x509Data) throw FiskaroException(QStringLiteral("Não foi possível gerar a assinatura."));
    XmlElement e(QStringLiteral("KeyInfo"));
    e.append(x509Data->build(&e));
    return e;
}

void KeyInfo::parse(const XmlElement& element) { x509Data = parseChild<X509Data>(element, QStringLiteral("X509Data")); }

XmlElement Signature::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("Signature"));
    // The namespace is declared once here and the descendants inherit it. `parse` does not read
    // it, so it is written anew from the constant.
    e.setAttribute(QStringLiteral("xmlns"), kXmlDsigNamespace);
    appendBuilt(e, signedInfo);
    e.appendText(QStringLiteral("SignatureValue"), signatureValue);
    appendBuilt(e, keyInfo);
    return e;
}

void Signature::parse(const XmlElement& element)
{
    // The element may be the signature or its parent. When neither fits, the throw comes before
    // any field is assigned, so the record keeps its previous contents.
    const XmlElement* signature = &element;
    if (element.name() != QStringLiteral("Signature")) {
        signature = element.child(QStringLiteral("Signature"));
        if (!signature) throw FiskaroException(QStringLiteral("Elemento raiz \"Signature\" não foi encontrado"));
    }
    signedInfo = parseChild<SignedInfo>(*signature, QStringLiteral("SignedInfo"));
    signatureValue = signature->childText(QStringLiteral("SignatureValue"));
    keyInfo = parseChild<KeyInfo>(*signature, QStringLiteral("KeyInfo"));
}

SignedInfo Signature::signedInfoFor(const QString& digestValue, const Texto& id)
{
    SignedInfo info;
    info.canonicalizationMethod = CanonicalizationMethod(kAlgoritmoC14N);
    info.signatureMethod = SignatureMethod(kAlgoritmoRsaSha1);
    Reference reference;
    // An id "NFe123" gives the URI "#NFe123", a reference to the element with that Id in the same
    // document.
    if (id) reference.uri = QStringLiteral("#") + *id;
    Transforms transforms;
    // The enveloped transform first takes the signature out of the referenced content, then
    // canonicalization turns the rest into bytes. `digestValue` must have been computed over the
    // result of these same steps.
    transforms.transform = {Transform(kAlgoritmoEnveloped), Transform(kAlgoritmoC14N)};
    reference.transforms = transforms;
    reference.digestMethod = DigestMethod(kAlgoritmoSha1);
    reference.digestValue = digestValue;
    info.reference = reference;
    return info;
}

}  // namespace fiskaro
