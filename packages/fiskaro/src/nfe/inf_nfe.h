#pragma once

#include <optional>
#include <vector>

#include "fiskaro/src/nfe/dest.h"
#include "fiskaro/src/nfe/det.h"
#include "fiskaro/src/nfe/emit.h"
#include "fiskaro/src/nfe/ide.h"
#include "fiskaro/src/nfe/inf_adic.h"
#include "fiskaro/src/nfe/pag.h"
#include "fiskaro/src/nfe/total.h"
#include "fiskaro/src/nfe/transp.h"
#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// The signed part of a document, "infNFe". Its "Id" is "NFe" and the access key, computed from
// the identification and the issuer each time and never stored.
class InfNFe : public XmlObjectBuilder {
public:
    struct Args {
        std::vector<AutXML> autXML;
        std::optional<Dest> dest;
        std::vector<Det> det;
        Emit emitente;  // "emit" (Qt keeps that word as a macro)
        Ide ide;
        std::optional<InfAdic> infAdic;
        std::optional<InfIntermed> infIntermed;
        std::optional<Pag> pag;
        std::optional<Total> total;
        std::optional<Transp> transp;
    };

    InfNFe() = default;
    // Writes the check digit into ide.cDV. Throws FiskaroException when a part of the key is
    // absent or not made of digits; nothing is built then.
    explicit InfNFe(Args args);

    Texto versao;
    std::optional<Ide> ide;
    std::optional<Emit> emitente;  // "emit"
    std::optional<Dest> dest;
    std::vector<AutXML> autXML;
    std::vector<Det> det;
    std::optional<Total> total;
    std::optional<Transp> transp;
    std::optional<Cobr> cobr;  // only in parsed documents
    std::optional<Pag> pag;
    std::optional<InfIntermed> infIntermed;
    std::optional<InfAdic> infAdic;
    std::optional<InfRespTec> infRespTec;  // set once the key is known

    // The 43 digits of the key followed by ide.cDV ("0" when absent).
    QString chaveAcesso() const;
    QString id() const { return QStringLiteral("NFe") + chaveAcesso(); }

    XmlElement build(const XmlElement* parent = nullptr) const override;
    // "Id" is not read.
    void parse(const XmlElement& element) override;

private:
    QString chaveSemDigito() const;
};

}  // namespace fiskaro
