/*
 * Turns the ICMS group of an item into XML and back. A macro generates the element name, build and
 * parse of each choice class from the field list in the header, so writing and reading cannot
 * drift apart. On reading, Icms::parse takes the first child, IcmsItem::parseItem looks its name
 * up in a table of factories, and the new object parses itself. On writing, Icms::build wraps what
 * the held choice builds.
 */
#include "fiskaro/src/nfe/icms.h"

#include "fiskaro/src/campo/to_nfe.h"
#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

// Works on a variable named e, which the surrounding code must supply: FISKARO_ESCREVER(vBC)
// appends the field vBC under the tag "vBC".
#define FISKARO_ESCREVER(tag) e.appendText(QStringLiteral(#tag), tag);
// Assigns even when the child is missing, so no field of the list keeps a value from an earlier
// parse.
#define FISKARO_LER(tag) tag = e.childText(QStringLiteral(#tag));

// CAMPOS is the name of a list macro; called with the writer or the reader, it unrolls to one
// statement per tag. The parameter of parse is named e because the reader macro needs that name.
#define FISKARO_ICMS_DEFINIR(Classe, CAMPOS, nome)                                                                         \
    QString Classe::elemento() { return QStringLiteral(nome); }                                                            \
    XmlElement Classe::build(const XmlElement*) const                                                                      \
    {                                                                                                                      \
        XmlElement e(elemento());                                                                                          \
        CAMPOS(FISKARO_ESCREVER)                                                                                           \
        return e;                                                                                                          \
    }                                                                                                                      \
    void Classe::parse(const XmlElement& e) { CAMPOS(FISKARO_LER) }

// Reads the text on each call, so a later change to vICMSST shows at once.
#define FISKARO_ICMS_ST(Classe)                                                                                            \
    double Classe::valorICMSST() const { return lerDecimalOuZero(vICMSST); }

FISKARO_ICMS_DEFINIR(Icms00, FISKARO_ICMS00, "ICMS00")
FISKARO_ICMS_DEFINIR(Icms10, FISKARO_ICMS10, "ICMS10")
FISKARO_ICMS_DEFINIR(Icms20, FISKARO_ICMS20, "ICMS20")
FISKARO_ICMS_DEFINIR(Icms30, FISKARO_ICMS30, "ICMS30")
FISKARO_ICMS_DEFINIR(Icms40, FISKARO_ICMS40, "ICMS40")
FISKARO_ICMS_DEFINIR(Icms51, FISKARO_ICMS51, "ICMS51")
FISKARO_ICMS_DEFINIR(Icms60, FISKARO_ICMS60, "ICMS60")
FISKARO_ICMS_DEFINIR(Icms61, FISKARO_ICMS61, "ICMS61")
FISKARO_ICMS_DEFINIR(Icms70, FISKARO_ICMS70, "ICMS70")
FISKARO_ICMS_DEFINIR(Icms90, FISKARO_ICMS90, "ICMS90")
FISKARO_ICMS_DEFINIR(IcmsPart, FISKARO_ICMSPART, "ICMSPart")
FISKARO_ICMS_DEFINIR(IcmsSt, FISKARO_ICMSST, "ICMSST")
FISKARO_ICMS_DEFINIR(IcmsSn101, FISKARO_ICMSSN101, "ICMSSN101")
FISKARO_ICMS_DEFINIR(IcmsSn102, FISKARO_ICMSSN102, "ICMSSN102")
FISKARO_ICMS_DEFINIR(IcmsSn201, FISKARO_ICMSSN201, "ICMSSN201")
FISKARO_ICMS_DEFINIR(IcmsSn202, FISKARO_ICMSSN202, "ICMSSN202")
FISKARO_ICMS_DEFINIR(IcmsSn203, FISKARO_ICMSSN202, "ICMSSN203")
FISKARO_ICMS_DEFINIR(IcmsSn500, FISKARO_ICMSSN500, "ICMSSN500")
FISKARO_ICMS_DEFINIR(IcmsSn900, FISKARO_ICMSSN900, "ICMSSN900")

FISKARO_ICMS_ST(Icms10)
FISKARO_ICMS_ST(Icms30)
FISKARO_ICMS_ST(Icms70)
FISKARO_ICMS_ST(Icms90)
FISKARO_ICMS_ST(IcmsPart)
FISKARO_ICMS_ST(IcmsSn201)
FISKARO_ICMS_ST(IcmsSn202)
FISKARO_ICMS_ST(IcmsSn203)
FISKARO_ICMS_ST(IcmsSn900)

namespace {

// Gives the factories one signature: the make_shared<T> result converts to the base pointer, so
// they all fit the function-pointer type in Escolha. T must be constructible without arguments.
template <class T>
std::shared_ptr<IcmsItem> novo()
{
    return std::make_shared<T>();
}

struct Escolha {
    QString elemento;
    std::shared_ptr<IcmsItem> (*criar)();
};

// A new choice class needs an entry here, or parseItem rejects its element although the class can
// build it. The names differ from one another, so the order of entries does not change the result.
const Escolha kEscolhasIcms[] = {
    {QStringLiteral("ICMS00"), novo<Icms00>},       {QStringLiteral("ICMS10"), novo<Icms10>},
    {QStringLiteral("ICMS20"), novo<Icms20>},       {QStringLiteral("ICMS30"), novo<Icms30>},
    {QStringLiteral("ICMS40"), novo<Icms40>},       {QStringLiteral("ICMS51"), novo<Icms51>},
    {QStringLiteral("ICMS60"), novo<Icms60>},       {QStringLiteral("ICMS61"), novo<Icms61>},
    {QStringLiteral("ICMS70"), novo<Icms70>},       {QStringLiteral("ICMS90"), novo<Icms90>},
    {QStringLiteral("ICMSPart"), novo<IcmsPart>},   {QStringLiteral("ICMSSN101"), novo<IcmsSn101>},
    {QStringLiteral("ICMSSN102"), novo<IcmsSn102>}, {QStringLiteral("ICMSSN201"), novo<IcmsSn201>},
    {QStringLiteral("ICMSSN202"), novo<IcmsSn202>}, {QStringLiteral("ICMSSN203"), novo<IcmsSn203>},
    {QStringLiteral("ICMSSN500"), novo<IcmsSn500>}, {QStringLiteral("ICMSSN900"), novo<IcmsSn900>},
    {QStringLiteral("ICMSST"), novo<IcmsSt>},
};

}  // namespace

std::shared_ptr<IcmsItem> IcmsItem::parseItem(const XmlElement& e)
{
    for (const Escolha& c : kEscolhasIcms)
        if (c.elemento == e.name()) {
            std::shared_ptr<IcmsItem> item = c.criar();
            item->parse(e);
            return item;
        }
    throw FiskaroException(QStringLiteral("Tipo de ICMS não identificado. Tipo: %1.").arg(e.name()));
}

XmlElement Icms::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("ICMS"));
    // Without a choice the result is an empty "ICMS", which parse would refuse.
    if (item) e.append(item->build(&e));
    return e;
}

void Icms::parse(const XmlElement& e)
{
    // Children after the first are ignored. The item is assigned last, so when an exception is
    // thrown here or in parseItem the previous choice stays.
    const XmlElement* primeiro = e.firstChild();
    if (!primeiro) throw FiskaroException(QStringLiteral("Grupo ICMS sem o tipo de ICMS."));
    item = IcmsItem::parseItem(*primeiro);
}

IcmsSn102::IcmsSn102(const Texto& origem_, const Texto& csosn)
{
    if (origem_) orig = toNFe(origem_, Tipo::N, true, 1, 1, QStringLiteral("Origem da mercadoria"));
    if (csosn) CSOSN = toNFe(csosn, Tipo::N, true, 3, 3, QStringLiteral("CSOSN"));
}

// Fills the two codes and the four "Efet" values; the texts from vBCSTRet to vFCPSTRet stay absent
// unless parse or the caller sets them.
IcmsSn500::IcmsSn500(const Args& a)
{
    if (a.orig) orig = toNFe(a.orig, Tipo::N, true, 1, 1, QStringLiteral("Origem da mercadoria"));
    if (a.CSOSN) CSOSN = toNFe(a.CSOSN, Tipo::N, true, 3, 3, QStringLiteral("CSOSN"));
    pRedBCEfet = formatarDecimal(a.pRedBCEfet, 2);
    vBCEfet = formatarDecimal(a.vBCEfet, 2);
    pICMSEfet = formatarDecimal(a.pICMSEfet, 2);
    vICMSEfet = formatarDecimal(a.vICMSEfet, 2);
}

}  // namespace fiskaro
