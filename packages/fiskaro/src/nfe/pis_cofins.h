#pragma once

#include <memory>

#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// The PIS choice of an item: "PISAliq", "PISQtde", "PISNT" or "PISOutr".
class PisItem : public XmlObjectBuilder {
public:
    Texto CST;
    // Any other element name fails, naming it.
    static std::shared_ptr<PisItem> parseItem(const XmlElement& element);
};

class CofinsItem : public XmlObjectBuilder {
public:
    Texto CST;
    static std::shared_ptr<CofinsItem> parseItem(const XmlElement& element);
};

#define FISKARO_PIS_CHOICE(Classe, Base)                                                                                   \
public:                                                                                                                    \
    Classe() = default;                                                                                                    \
    /* A given CST passes the field rule; the amounts are those of a sale. */                                              \
    explicit Classe(const Texto& cst);                                                                                     \
    XmlElement build(const XmlElement* parent = nullptr) const override;                                                  \
    void parse(const XmlElement& element) override;

class PisAliq : public PisItem {
    FISKARO_PIS_CHOICE(PisAliq, PisItem)
    Texto vBC, pPIS, vPIS;
};
class PisQtde : public PisItem {
    FISKARO_PIS_CHOICE(PisQtde, PisItem)
    Texto qBCProd, vAliqProd, vPIS;
};
class PisNt : public PisItem { FISKARO_PIS_CHOICE(PisNt, PisItem) };
class PisOutr : public PisItem {
    FISKARO_PIS_CHOICE(PisOutr, PisItem)
    Texto vBC, pPIS, qBCProd, vAliqProd, vPIS;
};

class CofinsAliq : public CofinsItem {
    FISKARO_PIS_CHOICE(CofinsAliq, CofinsItem)
    Texto vBC, pCOFINS, vCOFINS;
};
class CofinsQtde : public CofinsItem {
    FISKARO_PIS_CHOICE(CofinsQtde, CofinsItem)
    Texto qBCProd, vAliqProd, vCOFINS;
};
class CofinsNt : public CofinsItem { FISKARO_PIS_CHOICE(CofinsNt, CofinsItem) };
class CofinsOutr : public CofinsItem {
    FISKARO_PIS_CHOICE(CofinsOutr, CofinsItem)
    Texto vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
};

// The "PIS" group with its choice; empty without one.
class Pis : public XmlObjectBuilder {
public:
    Pis() = default;
    explicit Pis(std::shared_ptr<PisItem> item) : item(std::move(item)) {}
    std::shared_ptr<PisItem> item;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    // The choice from the first child element; a "PIS" without one fails.
    void parse(const XmlElement& element) override;
};

class Cofins : public XmlObjectBuilder {
public:
    Cofins() = default;
    explicit Cofins(std::shared_ptr<CofinsItem> item) : item(std::move(item)) {}
    std::shared_ptr<CofinsItem> item;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// Read back only.
class PisSt : public XmlObjectBuilder {
public:
    Texto vBC, pPIS, qBCProd, vAliqProd, vPIS;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

class CofinsSt : public XmlObjectBuilder {
public:
    Texto vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// The taxed IPI group (read back only).
class IpiTrib : public XmlObjectBuilder {
public:
    Texto CST, vBC, pIPI, vIPI;
    // 0 when absent or not a number.
    double valorIPI() const;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

// Read back only; the non-taxed choice, the producer's CNPJ and the stamp code are not read.
class Ipi : public XmlObjectBuilder {
public:
    Texto qSelo, cEnq;
    std::optional<fiskaro::IpiTrib> IPITrib;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    void parse(const XmlElement& element) override;
};

}  // namespace fiskaro
