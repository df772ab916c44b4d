/*
 * Builds the complete document in a strict order: main group, signature, then the supplement,
 * whose QR code reads the signed element.
 */
#include "fiskaro/src/nfe/nfe.h"

#include "fiskaro/src/assinatura/xml_signer.h"

namespace fiskaro {

XmlElement NFe::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("NFe"));
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    if (infNFe) e.append(infNFe->build(&e));
    if (signer) {
        e = signer->sign(e);
        // Kept so that a later build without a signer can write the same signature again.
        signature = parseRecord<Signature>(e);
    } else if (signature) {
        e.append(signature->build(&e));
    }
    if (infNFeSupl) {
        XmlElement supl = infNFeSupl->build(&e);
        // Index 1 falls between "infNFe" and "Signature"; min keeps the index in range when there
        // are no children.
        e.insert(std::min<std::size_t>(1, e.children().size()), std::move(supl));
    }
    return e;
}

void NFe::parse(const XmlElement& element)
{
    const XmlElement* inf = element.child(QStringLiteral("infNFe"));
    infNFe = inf ? std::optional<InfNFe>(parseRecord<InfNFe>(*inf)) : std::nullopt;
    const XmlElement* supl = element.child(QStringLiteral("infNFeSupl"));
    infNFeSupl = supl ? std::optional<InfNFeSupl>(parseRecord<InfNFeSupl>(*supl)) : std::nullopt;
    const XmlElement* sig = element.child(QStringLiteral("Signature"));
    signature = sig ? std::optional<Signature>(parseRecord<Signature>(*sig)) : std::nullopt;
    // A signer left in place would sign again on build instead of writing the stored signature.
    signer.reset();
}

}  // namespace fiskaro
