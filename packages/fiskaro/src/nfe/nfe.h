#pragma once

#include <memory>
#include <optional>

#include "fiskaro/src/assinatura/signature.h"
#include "fiskaro/src/nfe/inf_nfe.h"
#include "fiskaro/src/nfe/inf_nfe_supl.h"
#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

class XmlSigner;

inline const QString kNFeNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// One fiscal document, "NFe": "infNFe", the NFC-e's "infNFeSupl", then "Signature". Built with a
// signer it signs "infNFe" and computes the QR code from the signed element; a parsed document has
// no signer and writes its stored signature again, so stored bytes rebuild unchanged.
class NFe : public XmlObjectBuilder {
public:
    std::optional<InfNFe> infNFe;  // required for building
    std::optional<InfNFeSupl> infNFeSupl;  // model 65 only
    // Set by a build that signed, or read from a stored document.
    mutable std::optional<Signature> signature;
    std::shared_ptr<const XmlSigner> signer;  // never written

    // Throws what signing and the QR code throw; nothing is built then.
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
