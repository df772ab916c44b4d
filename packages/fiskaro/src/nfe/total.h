/*
 * Holds a document's totals as ready-formatted text, with an outer group around them that may be
 * empty. Amounts enter as doubles through Args and become text in the constructor, while parse
 * stores the text it reads without converting it.
 */
#pragma once

#include <optional>

#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// The document's totals: six given, the seventeen others zero; all with two decimals.
class ICMSTot : public XmlObjectBuilder {
public:
    struct Args {
        double vDesc = 0;
        double vFrete = 0;
        double vNF = 0;
        double vOutro = 0;
        double vProd = 0;
        double vTotTrib = 0;
    };
    ICMSTot() = default;
    explicit ICMSTot(const Args& args);

    Texto vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST, vFCPST, vFCPSTRet, vProd,
        vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro, vNF, vTotTrib;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

class Total : public XmlObjectBuilder {
public:
    Total() = default;
    explicit Total(fiskaro::ICMSTot icmsTot) : ICMSTot(std::move(icmsTot)) {}

    // The member hides the class of the same name inside Total, hence the qualified type.
    std::optional<fiskaro::ICMSTot> ICMSTot;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
