#pragma once

#include <optional>
#include <vector>

#include "fiskaro/src/xml/xml_element.h"
#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// The XML-DSig "Signature" of a signed document, as written by the signer and read back from
// storage; building a parsed one gives the same element, so a stored signature stays valid.
inline const QString kXmlDsigNamespace = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
inline const QString kAlgoritmoC14N = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
inline const QString kAlgoritmoRsaSha1 = QStringLiteral("http://www.w3.org/2000/09/xmldsig#rsa-sha1");
inline const QString kAlgoritmoEnveloped = QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature");
inline const QString kAlgoritmoSha1 = QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1");

// An element whose only content is its "Algorithm" attribute.
class AlgorithmElement : public XmlObjectBuilder {
public:
    AlgorithmElement() = default;
    explicit AlgorithmElement(Texto algorithm) : algorithm(std::move(algorithm)) {}
    Texto algorithm;

protected:
    XmlElement buildNamed(const QString& tag) const;
    void parseAttributes(const XmlElement& element);
};

class CanonicalizationMethod : public AlgorithmElement {
public:
    using AlgorithmElement::AlgorithmElement;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override { parseAttributes(element); }
};

class SignatureMethod : public AlgorithmElement {
public:
    using AlgorithmElement::AlgorithmElement;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override { parseAttributes(element); }
};

class Transform : public AlgorithmElement {
public:
    using AlgorithmElement::AlgorithmElement;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override { parseAttributes(element); }
};

class DigestMethod : public AlgorithmElement {
public:
    using AlgorithmElement::AlgorithmElement;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override { parseAttributes(element); }
};

class Transforms : public XmlObjectBuilder {
public:
    std::vector<Transform> transform;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

class Reference : public XmlObjectBuilder {
public:
    Texto uri;
    std::optional<Transforms> transforms;
    std::optional<DigestMethod> digestMethod;
    Texto digestValue;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

class SignedInfo : public XmlObjectBuilder {
public:
    std::optional<CanonicalizationMethod> canonicalizationMethod;
    std::optional<SignatureMethod> signatureMethod;
    std::optional<Reference> reference;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

class X509Data : public XmlObjectBuilder {
public:
    Texto x509Certificate;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

class KeyInfo : public XmlObjectBuilder {
public:
    std::optional<X509Data> x509Data;  // required for building
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

class Signature : public XmlObjectBuilder {
public:
    std::optional<SignedInfo> signedInfo;
    Texto signatureValue;
    std::optional<KeyInfo> keyInfo;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    // Given an element that is not itself "Signature", reads its first direct child "Signature";
    // throws FiskaroException when there is none.
    void parse(const XmlElement& element) override;

    // What the signer writes for a digest and an Id (no Id: no URI).
    static SignedInfo signedInfoFor(const QString& digestValue, const Texto& id);
};

}  // namespace fiskaro
