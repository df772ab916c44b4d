#pragma once

#include <vector>

#include "fiskaro/src/nfe/nfe.h"
#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// The authorisation batch "enviNFe": what is sent to the tax authority and the form in which
// every issued note is stored.
class EnviNFe : public XmlObjectBuilder {
public:
    Texto versao = QStringLiteral("4.00");
    Texto idLote;
    Texto indSinc;  // "1" synchronous, "0" not
    std::vector<NFe> nfe;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
