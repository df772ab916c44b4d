/*
 * Holds the ICMS data of an invoice item as one class per tax choice, behind a common interface. A
 * list macro names the tags of a choice once; FISKARO_ICMS_CHOICE expands it into Texto fields,
 * and the source file expands the same list again to write and read them. Reordering a list
 * therefore reorders the XML, and adding a tag adds the field, its output and its input together.
 * Icms holds the selected choice by shared pointer, and callers reach its code, origin and
 * substitution value through IcmsItem without knowing the class.
 */
#pragma once

#include <memory>
#include <optional>

#include "fiskaro/src/xml/xml_object_builder.h"

namespace fiskaro {

// One of the 19 ICMS choices of an item.
class IcmsItem : public XmlObjectBuilder {
public:
    // The tax-situation code: the CST, or the CSOSN of the Simples Nacional choices.
    virtual Texto CsosnCst() const = 0;
    // The text of "orig", the tag that every choice list begins with.
    virtual Texto origem() const = 0;
    // The ICMS charged by substitution; 0 when the choice has none, or its text is absent or no number.
    virtual double valorICMSST() const { return 0; }
    // The choice named by the element; any other name fails with
    // "Tipo de ICMS não identificado. Tipo: <name>.".
    static std::shared_ptr<IcmsItem> parseItem(const XmlElement& element);
};

// The "ICMS" group; empty when it holds no choice.
class Icms : public XmlObjectBuilder {
public:
    Icms() = default;
    // A null pointer is accepted and gives an empty group. Copies of an Icms share the same choice
    // object, so a change made through one is seen in the others.
    explicit Icms(std::shared_ptr<IcmsItem> item) : item(std::move(item)) {}
    std::shared_ptr<IcmsItem> item;
    XmlElement build(const XmlElement* parent = nullptr) const override;
    // The choice from the first child element; an "ICMS" without one fails.
    void parse(const XmlElement& element) override;
};

// Each choice: one text per tag, in the written order (the layout's).
#define FISKARO_CAMPO(tag) Texto tag;

// X is applied to each tag in turn: with FISKARO_CAMPO this list declares eight Texto fields, with
// the writer macro it appends the same eight in order. It has pFCP and vFCP but no vBCFCP.
#define FISKARO_ICMS00(X) X(orig) X(CST) X(modBC) X(vBC) X(pICMS) X(vICMS) X(pFCP) X(vFCP)
#define FISKARO_ICMS10(X)                                                                                                  \
    X(orig) X(CST) X(modBC) X(vBC) X(pICMS) X(vICMS) X(vBCFCP) X(pFCP) X(vFCP) X(modBCST) X(pMVAST) X(pRedBCST) X(vBCST)    \
        X(pICMSST) X(vICMSST) X(vBCFCPST) X(pFCPST) X(vFCPST)
// pRedBC stands before vBC here and in ICMS51 and ICMS70, but after it in ICMS90, ICMSPart and
// ICMSSN900; copying a list between them would change the written order.
#define FISKARO_ICMS20(X)                                                                                                  \
    X(orig) X(CST) X(modBC) X(pRedBC) X(vBC) X(pICMS) X(vICMS) X(vBCFCP) X(pFCP) X(vFCP) X(vICMSDeson) X(motDesICMS)
#define FISKARO_ICMS30(X)                                                                                                  \
    X(orig) X(CST) X(modBCST) X(pMVAST) X(pRedBCST) X(vBCST) X(pICMSST) X(vICMSST) X(vBCFCPST) X(pFCPST) X(vFCPST)         \
        X(vICMSDeson) X(motDesICMS)
#define FISKARO_ICMS40(X) X(orig) X(CST) X(vICMSDeson) X(motDesICMS)
// The amounts are independent texts; nothing here derives vICMS from vICMSOp and vICMSDif.
#define FISKARO_ICMS51(X)                                                                                                  \
    X(orig) X(CST) X(modBC) X(pRedBC) X(vBC) X(pICMS) X(vICMSOp) X(pDif) X(vICMSDif) X(vICMS) X(vBCFCP) X(pFCP) X(vFCP)
// The tag here is vICMSSTRet, not vICMSST, so this choice keeps the base valorICMSST and returns 0
// even when vICMSSTRet is filled.
#define FISKARO_ICMS60(X)                                                                                                  \
    X(orig) X(CST) X(vBCSTRet) X(pST) X(vICMSSubstituto) X(vICMSSTRet) X(vBCFCPSTRet) X(pFCPSTRet) X(vFCPSTRet)            \
        X(pRedBCEfet) X(vBCEfet) X(pICMSEfet) X(vICMSEfet)
#define FISKARO_ICMS61(X) X(orig) X(CST) X(qBCMonoRet) X(adRemICMSRet) X(vICMSMonoRet)
// Same tags as ICMS90 with the places of pRedBC and vBC swapped, so the two lists cannot be
// merged.
#define FISKARO_ICMS70(X)                                                                                                  \
    X(orig) X(CST) X(modBC) X(pRedBC) X(vBC) X(pICMS) X(vICMS) X(vBCFCP) X(pFCP) X(vFCP) X(modBCST) X(pMVAST) X(pRedBCST)  \
        X(vBCST) X(pICMSST) X(vICMSST) X(vBCFCPST) X(pFCPST) X(vFCPST) X(vICMSDeson) X(motDesICMS)
#define FISKARO_ICMS90(X)                                                                                                  \
    X(orig) X(CST) X(modBC) X(vBC) X(pRedBC) X(pICMS) X(vICMS) X(vBCFCP) X(pFCP) X(vFCP) X(modBCST) X(pMVAST) X(pRedBCST)  \
        X(vBCST) X(pICMSST) X(vICMSST) X(vBCFCPST) X(pFCPST) X(vFCPST) X(vICMSDeson) X(motDesICMS)
// Follows ICMS90 up to vICMSST but without the FCP tags; pBCOp and UFST then close the list.
#define FISKARO_ICMSPART(X)                                                                                                \
    X(orig) X(CST) X(modBC) X(vBC) X(pRedBC) X(pICMS) X(vICMS) X(modBCST) X(pMVAST) X(pRedBCST) X(vBCST) X(pICMSST)        \
        X(vICMSST) X(pBCOp) X(UFST)
// The ICMS60 list with vBCSTDest and vICMSSTDest placed before the "Efet" tags.
#define FISKARO_ICMSST(X)                                                                                                  \
    X(orig) X(CST) X(vBCSTRet) X(pST) X(vICMSSubstituto) X(vICMSSTRet) X(vBCFCPSTRet) X(pFCPSTRet) X(vFCPSTRet)            \
        X(vBCSTDest) X(vICMSSTDest) X(pRedBCEfet) X(vBCEfet) X(pICMSEfet) X(vICMSEfet)
#define FISKARO_ICMSSN101(X) X(orig) X(CSOSN) X(pCredSN) X(vCredICMSSN)
#define FISKARO_ICMSSN102(X) X(orig) X(CSOSN)
// The ICMSSN202 list followed by the credit pair pCredSN and vCredICMSSN.
#define FISKARO_ICMSSN201(X)                                                                                               \
    X(orig) X(CSOSN) X(modBCST) X(pMVAST) X(pRedBCST) X(vBCST) X(pICMSST) X(vICMSST) X(vBCFCPST) X(pFCPST) X(vFCPST)       \
        X(pCredSN) X(vCredICMSSN)
#define FISKARO_ICMSSN202(X)                                                                                               \
    X(orig) X(CSOSN) X(modBCST) X(pMVAST) X(pRedBCST) X(vBCST) X(pICMSST) X(vICMSST) X(vBCFCPST) X(pFCPST) X(vFCPST)
// The ICMS60 list with CSOSN in place of CST.
#define FISKARO_ICMSSN500(X)                                                                                               \
    X(orig) X(CSOSN) X(vBCSTRet) X(pST) X(vICMSSubstituto) X(vICMSSTRet) X(vBCFCPSTRet) X(pFCPSTRet) X(vFCPSTRet)          \
        X(pRedBCEfet) X(vBCEfet) X(pICMSEfet) X(vICMSEfet)
// Carries FCP tags for the substitution part alone, unlike ICMS90, which also has them for the
// ordinary ICMS.
#define FISKARO_ICMSSN900(X)                                                                                               \
    X(orig) X(CSOSN) X(modBC) X(vBC) X(pRedBC) X(pICMS) X(vICMS) X(modBCST) X(pMVAST) X(pRedBCST) X(vBCST) X(pICMSST)      \
        X(vICMSST) X(vBCFCPST) X(pFCPST) X(vFCPST) X(pCredSN) X(vCredICMSSN)

// Body of a choice class: its fields, build and parse, its codes.
#define FISKARO_ICMS_CHOICE(Classe, CAMPOS, codigo, comST)                                                                 \
public:                                                                                                                    \
    CAMPOS(FISKARO_CAMPO)                                                                                                  \
    static QString elemento();                                                                                             \
    XmlElement build(const XmlElement* parent = nullptr) const override;                                                  \
    void parse(const XmlElement& element) override;                                                                        \
    Texto CsosnCst() const override { return codigo; }                                                                     \
    Texto origem() const override { return orig; }

// The third macro argument names the field that CsosnCst returns, so it must be a tag of the list:
// CST here, CSOSN in the IcmsSn classes.
class Icms00 : public IcmsItem { FISKARO_ICMS_CHOICE(Icms00, FISKARO_ICMS00, CST, false) };
// The list holds vICMSST, so the class overrides valorICMSST. The body comes from a
// FISKARO_ICMS_ST line in the source file; a class that declares the override without such a line
// does not link.
class Icms10 : public IcmsItem {
    FISKARO_ICMS_CHOICE(Icms10, FISKARO_ICMS10, CST, true)
    double valorICMSST() const override;
};
class Icms20 : public IcmsItem { FISKARO_ICMS_CHOICE(Icms20, FISKARO_ICMS20, CST, false) };
class Icms30 : public IcmsItem {
    FISKARO_ICMS_CHOICE(Icms30, FISKARO_ICMS30, CST, true)
    double valorICMSST() const override;
};
class Icms40 : public IcmsItem { FISKARO_ICMS_CHOICE(Icms40, FISKARO_ICMS40, CST, false) };
class Icms51 : public IcmsItem { FISKARO_ICMS_CHOICE(Icms51, FISKARO_ICMS51, CST, false) };
class Icms60 : public IcmsItem { FISKARO_ICMS_CHOICE(Icms60, FISKARO_ICMS60, CST, false) };
class Icms61 : public IcmsItem { FISKARO_ICMS_CHOICE(Icms61, FISKARO_ICMS61, CST, false) };
class Icms70 : public IcmsItem {
    FISKARO_ICMS_CHOICE(Icms70, FISKARO_ICMS70, CST, true)
    double valorICMSST() const override;
};
class Icms90 : public IcmsItem {
    FISKARO_ICMS_CHOICE(Icms90, FISKARO_ICMS90, CST, true)
    double valorICMSST() const override;
};
class IcmsPart : public IcmsItem {
    FISKARO_ICMS_CHOICE(IcmsPart, FISKARO_ICMSPART, CST, true)
    double valorICMSST() const override;
};
// The list of this class has no vICMSST, so valorICMSST stays 0 whatever its other fields hold.
class IcmsSt : public IcmsItem { FISKARO_ICMS_CHOICE(IcmsSt, FISKARO_ICMSST, CST, false) };

class IcmsSn101 : public IcmsItem { FISKARO_ICMS_CHOICE(IcmsSn101, FISKARO_ICMSSN101, CSOSN, false) };

class IcmsSn102 : public IcmsItem {
    FISKARO_ICMS_CHOICE(IcmsSn102, FISKARO_ICMSSN102, CSOSN, false)
    IcmsSn102() = default;
    // A given value passes the field rule ("Origem da mercadoria", "CSOSN"); an absent one stays absent.
    IcmsSn102(const Texto& orig, const Texto& CSOSN);
};

class IcmsSn201 : public IcmsItem {
    FISKARO_ICMS_CHOICE(IcmsSn201, FISKARO_ICMSSN201, CSOSN, true)
    double valorICMSST() const override;
};
class IcmsSn202 : public IcmsItem {
    FISKARO_ICMS_CHOICE(IcmsSn202, FISKARO_ICMSSN202, CSOSN, true)
    double valorICMSST() const override;
};
// Read from an element named "ICMSSN203" (the layout carries 203 inside "ICMSSN202").
class IcmsSn203 : public IcmsItem {
    // Shares the field list with IcmsSn202, so a tag added there appears in both; the classes
    // differ in the element name they write.
    FISKARO_ICMS_CHOICE(IcmsSn203, FISKARO_ICMSSN202, CSOSN, true)
    double valorICMSST() const override;
};

class IcmsSn500 : public IcmsItem {
    FISKARO_ICMS_CHOICE(IcmsSn500, FISKARO_ICMSSN500, CSOSN, false)
    struct Args {
        Texto CSOSN;
        Texto orig;
        // All four have the same type, so a positional initialiser in the wrong order still
        // compiles: pICMSEfet comes first here but third among these tags in the XML.
        std::optional<double> pICMSEfet, pRedBCEfet, vBCEfet, vICMSEfet;
    };
    // Needed because the other constructor suppresses the implicit one, and parseItem creates
    // choices without arguments.
    IcmsSn500() = default;
    explicit IcmsSn500(const Args& args);
};

class IcmsSn900 : public IcmsItem {
    FISKARO_ICMS_CHOICE(IcmsSn900, FISKARO_ICMSSN900, CSOSN, true)
    IcmsSn900() = default;
    // Stored as given, unchecked.
    IcmsSn900(const Texto& orig, const Texto& CSOSN) : orig(orig), CSOSN(CSOSN) {}
    double valorICMSST() const override;
};

}  // namespace fiskaro
