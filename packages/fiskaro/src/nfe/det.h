#pragma once

#include <optional>

#include "fiskaro/src/nfe/icms.h"
#include "fiskaro/src/nfe/pis_cofins.h"
#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// The product data of an item. "NCM" is always written (empty when absent), "indTot" is "1",
// "vSeg" comes only from parse.
class Prod : public XmlObjectBuilder {
public:
    struct Args {
        Texto cProd;
        Texto cEAN;
        Texto xProd;
        Texto NCM;
        Texto CEST;
        Texto cBenef;
        Texto EXTIPI;
        Texto CFOP;
        Texto uCom;
        double qCom = 0;
        double vUnCom = 0;
        double vProd = 0;
        Texto cEANTrib;
        Texto uTrib;
        double qTrib = 0;
        double vUnTrib = 0;
        std::optional<double> vFrete;
        std::optional<double> vDesc;
        std::optional<double> vOutro;
    };
    Prod() = default;
    explicit Prod(const Args& args);

    Texto cProd, cEAN, xProd, NCM, cBenef, EXTIPI, CFOP, uCom, qCom, vUnCom, vProd, cEANTrib, uTrib, qTrib, vUnTrib, vFrete,
        vSeg, vDesc, vOutro, indTot, CEST;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The item's tax groups; each validates itself.
class Imposto : public XmlObjectBuilder {
public:
    std::optional<double> vTotTrib;
    std::optional<Icms> ICMS;
    std::optional<Ipi> IPI;
    std::optional<Pis> PIS;
    std::optional<PisSt> PISST;
    std::optional<Cofins> COFINS;
    std::optional<CofinsSt> COFINSST;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    // Fails on a "vTotTrib" that is no number, on an "ICMS", "PIS" or "COFINS" without a choice
    // and on an unknown choice; the record is then left as it was.
    void parse(const XmlElement& element) override;
};

// One item of the document.
class Det : public XmlObjectBuilder {
public:
    struct Args {
        fiskaro::Imposto imposto;
        Texto nItem;
        fiskaro::Prod prod;
        Texto infAdProd;
    };
    Det() = default;
    explicit Det(const Args& args);

    Texto nItem;
    std::optional<fiskaro::Prod> prod;
    std::optional<fiskaro::Imposto> imposto;
    Texto infAdProd;

    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
