#pragma once

#include <QString>

#include "fiskaro/src/xml/xml_element.h"

namespace fiskaro {

// What the documents need of the signer (the signature package's SignatureHelper): the
// enveloped signature of an element, and the RSA-SHA1 signature of a text for the QR code.
class XmlSigner {
public:
    virtual ~XmlSigner() = default;
    // The element with its "Signature" placed, re-read from its compact form.
    virtual XmlElement sign(const XmlElement& element) const = 0;
    // The base64 signature of the text's UTF-8 bytes.
    virtual QString signText(const QString& text) const = 0;
};

}  // namespace fiskaro
