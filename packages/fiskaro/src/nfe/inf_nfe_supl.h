#pragma once

#include <memory>

#include "fiskaro/src/xml/xml_element.h"
#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

class XmlSigner;

// The NFC-e's "infNFeSupl": the QR code of the consumer's DANFE and the state's consultation
// address. The QR code is computed from the signed "NFe" handed to build: version 2 hashes its
// parameters with the CSC, version 3 signs the offline data with the certificate.
class InfNFeSupl : public XmlObjectBuilder {
public:
    InfNFeSupl() = default;
    InfNFeSupl(Texto urlQrCode, Texto urlChave, QString versaoQrCode, QString idCsc, QString csc,
               std::shared_ptr<const XmlSigner> signer);

    Texto urlQrCode;  // without "?"
    Texto urlChave;
    QString versaoQrCode;  // "2" or "3"
    QString idCsc;
    QString csc;
    std::shared_ptr<const XmlSigner> signer;  // version 3 offline only
    Texto qrCode;  // read when parsed; otherwise computed by build

    // `document` is the signed "NFe". Throws FiskaroException "Não foi possível assinar o QR Code."
    // for version 3 offline without a signer.
    XmlElement build(const XmlElement* document = nullptr) const override;
    void parse(const XmlElement& element) override;

    // The QR-code text for the document, by `versaoQrCode` (absent for another version).
    Texto conteudoQrCode(const XmlElement& document) const;
    // The base64 RSA-SHA1 signature of the text by the signer.
    QString assinar(const QString& text) const;

    // Upper-case hexadecimal of the SHA-1 of the text's UTF-8 bytes, and of the bytes themselves.
    static QString toSha1Hex(const QString& text);
    static QString toHex(const QString& text);
};

}  // namespace fiskaro
