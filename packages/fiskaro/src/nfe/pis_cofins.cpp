/*
 * Implements the PIS, COFINS and IPI groups of a document item. Field lists given as macros
 * generate the build and parse of each variant, so both directions share one list. Pis and Cofins
 * hold one variant through a base pointer: their parse passes the first child to parseItem, which
 * picks the class by element name, and their build calls the variant's own build. A variant
 * constructed from a CST starts with zero amounts as text, which the caller can then overwrite.
 */
#include "fiskaro/src/nfe/pis_cofins.h"

#include "fiskaro/src/campo/to_nfe.h"
#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

namespace {

// The test comes first so that an absent CST stays absent instead of going through toNFe with the
// flag true.
Texto cstPis(const Texto& cst) { return cst ? toNFe(cst, Tipo::N, true, 2, 2, QStringLiteral("CST do PIS")) : std::nullopt; }
Texto cstCofins(const Texto& cst) { return cst ? toNFe(cst, Tipo::N, true, 2, 2, QStringLiteral("CST da COFINS")) : std::nullopt; }

// Ready-made text for untouched fields: two decimals for amounts and rates, four for quantities.
const QString kZero2 = QStringLiteral("0.00");
const QString kZero4 = QStringLiteral("0.0000");

}  // namespace

// The argument serves as both member name and XML tag: FISKARO_W(vBC) becomes
// e.appendText(QStringLiteral("vBC"), vBC). Renaming a member therefore renames its element, and
// the surrounding function must call its element e.
#define FISKARO_W(tag) e.appendText(QStringLiteral(#tag), tag);
#define FISKARO_R(tag) tag = e.childText(QStringLiteral(#tag));
// CAMPOS is itself a macro, applied once with the writer and once with the reader.
#define FISKARO_GRUPO(Classe, nome, CAMPOS)                                                                                \
    XmlElement Classe::build(const XmlElement*) const                                                                      \
    {                                                                                                                      \
        XmlElement e(QStringLiteral(nome));                                                                                \
        CAMPOS(FISKARO_W)                                                                                                  \
        return e;                                                                                                          \
    }                                                                                                                      \
    void Classe::parse(const XmlElement& e) { CAMPOS(FISKARO_R) }

// The order within a list is the order of the elements written. Adding a field means one X(...)
// here and a member of the same name in every class that uses the list.
#define PIS_ALIQ(X) X(CST) X(vBC) X(pPIS) X(vPIS)
#define PIS_QTDE(X) X(CST) X(qBCProd) X(vAliqProd) X(vPIS)
#define PIS_NT(X) X(CST)
// Carries both ways of calculating, base with percentage and quantity with unit rate.
#define PIS_OUTR(X) X(CST) X(vBC) X(pPIS) X(qBCProd) X(vAliqProd) X(vPIS)
#define COFINS_ALIQ(X) X(CST) X(vBC) X(pCOFINS) X(vCOFINS)
#define COFINS_QTDE(X) X(CST) X(qBCProd) X(vAliqProd) X(vCOFINS)
#define COFINS_OUTR(X) X(CST) X(vBC) X(pCOFINS) X(qBCProd) X(vAliqProd) X(vCOFINS)
// The two ST lists have no CST, unlike the others.
#define PIS_ST(X) X(vBC) X(pPIS) X(qBCProd) X(vAliqProd) X(vPIS)
#define COFINS_ST(X) X(vBC) X(pCOFINS) X(qBCProd) X(vAliqProd) X(vCOFINS)
#define IPI_TRIB(X) X(CST) X(vBC) X(pIPI) X(vIPI)

// Each line defines build and parse for one class under the given tag. CofinsNt borrows PIS_NT,
// because both groups hold nothing but the CST.
FISKARO_GRUPO(PisAliq, "PISAliq", PIS_ALIQ)
FISKARO_GRUPO(PisQtde, "PISQtde", PIS_QTDE)
FISKARO_GRUPO(PisNt, "PISNT", PIS_NT)
FISKARO_GRUPO(PisOutr, "PISOutr", PIS_OUTR)
FISKARO_GRUPO(CofinsAliq, "COFINSAliq", COFINS_ALIQ)
FISKARO_GRUPO(CofinsQtde, "COFINSQtde", COFINS_QTDE)
FISKARO_GRUPO(CofinsNt, "COFINSNT", PIS_NT)
FISKARO_GRUPO(CofinsOutr, "COFINSOutr", COFINS_OUTR)
FISKARO_GRUPO(PisSt, "PISST", PIS_ST)
FISKARO_GRUPO(CofinsSt, "COFINSST", COFINS_ST)
FISKARO_GRUPO(IpiTrib, "IPITrib", IPI_TRIB)

PisAliq::PisAliq(const Texto& cst) : vBC(kZero2), pPIS(kZero2), vPIS(kZero2) { CST = cstPis(cst); }
PisQtde::PisQtde(const Texto& cst) : qBCProd(kZero4), vAliqProd(kZero2), vPIS(kZero2) { CST = cstPis(cst); }
PisNt::PisNt(const Texto& cst) { CST = cstPis(cst); }
// vBC and pPIS are not initialised here, unlike in PisAliq, so only the quantity fields and vPIS
// start at zero. CofinsOutr follows the same pattern.
PisOutr::PisOutr(const Texto& cst) : qBCProd(kZero4), vAliqProd(kZero2), vPIS(kZero2) { CST = cstPis(cst); }
CofinsAliq::CofinsAliq(const Texto& cst) : vBC(kZero2), pCOFINS(kZero2), vCOFINS(kZero2) { CST = cstCofins(cst); }
CofinsQtde::CofinsQtde(const Texto& cst) : qBCProd(kZero4), vAliqProd(kZero2), vCOFINS(kZero2) { CST = cstCofins(cst); }
CofinsNt::CofinsNt(const Texto& cst) { CST = cstCofins(cst); }
CofinsOutr::CofinsOutr(const Texto& cst) : qBCProd(kZero4), vAliqProd(kZero2), vCOFINS(kZero2) { CST = cstCofins(cst); }

namespace {

// Creates the concrete variant, lets it parse itself and returns it as a shared pointer to the
// base.
template <class Base, class T>
std::shared_ptr<Base> lerEscolha(const XmlElement& e)
{
    auto item = std::make_shared<T>();
    item->parse(e);
    return item;
}

}  // namespace

std::shared_ptr<PisItem> PisItem::parseItem(const XmlElement& e)
{
    // The names are matched exactly, including case. An unknown one throws rather than yielding an
    // empty item; a new variant needs a branch here and a FISKARO_GRUPO line.
    const QString& n = e.name();
    if (n == u"PISAliq") return lerEscolha<PisItem, PisAliq>(e);
    if (n == u"PISQtde") return lerEscolha<PisItem, PisQtde>(e);
    if (n == u"PISNT") return lerEscolha<PisItem, PisNt>(e);
    if (n == u"PISOutr") return lerEscolha<PisItem, PisOutr>(e);
    throw FiskaroException(QStringLiteral("Tipo de PIS não identificado. Tipo: %1.").arg(n));
}

std::shared_ptr<CofinsItem> CofinsItem::parseItem(const XmlElement& e)
{
    const QString& n = e.name();
    if (n == u"COFINSAliq") return lerEscolha<CofinsItem, CofinsAliq>(e);
    if (n == u"COFINSQtde") return lerEscolha<CofinsItem, CofinsQtde>(e);
    if (n == u"COFINSNT") return lerEscolha<CofinsItem, CofinsNt>(e);
    if (n == u"COFINSOutr") return lerEscolha<CofinsItem, CofinsOutr>(e);
    throw FiskaroException(QStringLiteral("Tipo de COFINS não identificado. Tipo: %1.").arg(n));
}

XmlElement Pis::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("PIS"));
    // Without an item the result is an empty "PIS" element, which parse refuses.
    if (item) e.append(item->build(&e));
    return e;
}

void Pis::parse(const XmlElement& e)
{
    const XmlElement* primeiro = e.firstChild();
    if (!primeiro) throw FiskaroException(QStringLiteral("Grupo PIS sem o tipo de PIS."));
    // Only the first child is considered. parseItem throws before the assignment, so after a
    // failure the previous item is still in place.
    item = PisItem::parseItem(*primeiro);
}

XmlElement Cofins::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("COFINS"));
    if (item) e.append(item->build(&e));
    return e;
}

void Cofins::parse(const XmlElement& e)
{
    const XmlElement* primeiro = e.firstChild();
    if (!primeiro) throw FiskaroException(QStringLiteral("Grupo COFINS sem o tipo de COFINS."));
    // Same contract as Pis::parse, with the COFINS variants: an empty group or an unknown first
    // child throws and item is left unchanged.
    item = CofinsItem::parseItem(*primeiro);
}

// Reads the number from the stored text on each call, so it follows later changes to vIPI.
double IpiTrib::valorIPI() const { return lerDecimalOuZero(vIPI); }

XmlElement Ipi::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("IPI"));
    e.appendText(QStringLiteral("qSelo"), qSelo);
    e.appendText(QStringLiteral("cEnq"), cEnq);
    // IPITrib is held by value in an optional, not by pointer, as it is the one variant handled
    // here; it follows the two texts.
    if (IPITrib) e.append(IPITrib->build(&e));
    return e;
}

void Ipi::parse(const XmlElement& e)
{
    qSelo = e.childText(QStringLiteral("qSelo"));
    cEnq = e.childText(QStringLiteral("cEnq"));
    const XmlElement* t = e.child(QStringLiteral("IPITrib"));
    // A group without "IPITrib" is accepted and leaves the member absent, whereas PIS and COFINS
    // throw when their variant is missing.
    IPITrib = t ? std::optional<fiskaro::IpiTrib>(parseRecord<fiskaro::IpiTrib>(*t)) : std::nullopt;
}

}  // namespace fiskaro
