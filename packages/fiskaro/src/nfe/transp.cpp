/*
 * Converts the transport group of an NF-e to and from XML: freight mode, optional carrier, and
 * volumes with their seals. Values given to the constructors pass through toNFe, whereas parse
 * stores the text of the elements as it stands. Each build appends its children in a fixed order
 * and nests the build of the inner records; parse walks the same tree with parseRecord.
 */
#include "fiskaro/src/nfe/transp.h"

#include "fiskaro/src/campo/to_nfe.h"

namespace fiskaro {

// CPF is left unset here, so a carrier made this way is written with its CNPJ.
Transporta::Transporta(const Texto& cnpj, const Texto& nome, const Texto& ie, const Texto& ender, const Texto& mun, const Texto& uf)
{
    CNPJ = toNFe(cnpj, Tipo::N, false, 14, 14, QStringLiteral("CNPJ do transportador"));
    xNome = toNFe(nome, Tipo::C, false, 2, 60, QStringLiteral("Razão social ou nome do transportador"));
    // extractNumbersAndLetters is given the text itself, so an absent ie must be tested before it
    // is dereferenced; IE then stays unset.
    if (ie) IE = toNFe(extractNumbersAndLetters(*ie), Tipo::C, false, 2, 14, QStringLiteral("IE do transportador"));
    xEnder = toNFe(ender, Tipo::C, false, 1, 60, QStringLiteral("Endereço do transportador"));
    xMun = toNFe(mun, Tipo::C, false, 1, 60, QStringLiteral("Nome do município do transportador"));
    UF = toNFe(uf, Tipo::C, false, 2, 2, QStringLiteral("Sigla da UF do transportador"));
}

XmlElement Transporta::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("transporta"));
    // Exactly one of the two identifiers is appended, and CPF wins when both are set.
    if (CPF) e.appendText(QStringLiteral("CPF"), CPF);
    else e.appendText(QStringLiteral("CNPJ"), CNPJ);
    e.appendText(QStringLiteral("xNome"), xNome);
    e.appendText(QStringLiteral("IE"), IE);
    e.appendText(QStringLiteral("xEnder"), xEnder);
    e.appendText(QStringLiteral("xMun"), xMun);
    e.appendText(QStringLiteral("UF"), UF);
    return e;
}

// Both identifiers are read, whichever the element has; build then chooses between them.
void Transporta::parse(const XmlElement& e)
{
    CNPJ = e.childText(QStringLiteral("CNPJ"));
    xNome = e.childText(QStringLiteral("xNome"));
    IE = e.childText(QStringLiteral("IE"));
    xEnder = e.childText(QStringLiteral("xEnder"));
    xMun = e.childText(QStringLiteral("xMun"));
    UF = e.childText(QStringLiteral("UF"));
    CPF = e.childText(QStringLiteral("CPF"));
}

XmlElement Lacres::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("lacres"));
    e.appendText(QStringLiteral("nLacre"), nLacre);
    return e;
}

void Lacres::parse(const XmlElement& e) { nLacre = e.childText(QStringLiteral("nLacre")); }

// Elements come out in the order of these calls, with the seals after the weights, so moving a
// line changes the XML.
XmlElement Vol::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("vol"));
    e.appendText(QStringLiteral("qVol"), qVol);
    e.appendText(QStringLiteral("esp"), esp);
    e.appendText(QStringLiteral("marca"), marca);
    e.appendText(QStringLiteral("nVol"), nVol);
    e.appendText(QStringLiteral("pesoL"), pesoL);
    e.appendText(QStringLiteral("pesoB"), pesoB);
    for (const Lacres& l : lacres) e.append(l.build(&e));
    return e;
}

void Vol::parse(const XmlElement& e)
{
    qVol = e.childText(QStringLiteral("qVol"));
    esp = e.childText(QStringLiteral("esp"));
    marca = e.childText(QStringLiteral("marca"));
    nVol = e.childText(QStringLiteral("nVol"));
    pesoL = e.childText(QStringLiteral("pesoL"));
    pesoB = e.childText(QStringLiteral("pesoB"));
    // Parsing replaces the list. Without the clear, reading a volume with 3 seals twice into one
    // object would leave 6.
    lacres.clear();
    for (const XmlElement* l : e.childrenNamed(QStringLiteral("lacres"))) lacres.push_back(parseRecord<Lacres>(*l));
}

// Takes no volumes: vol starts empty and is filled by parse or by direct assignment.
Transp::Transp(const Texto& modalidade, std::optional<fiskaro::Transporta> carrier)
    : modFrete(toNFe(modalidade, Tipo::N, true, 1, 1, QStringLiteral("Modalidade do frete"))), transporta(std::move(carrier))
{
}

XmlElement Transp::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("transp"));
    e.appendText(QStringLiteral("modFrete"), modFrete);
    if (transporta) e.append(transporta->build(&e));
    for (const Vol& v : vol) e.append(v.build(&e));
    return e;
}

// Carrier and volumes are both replaced: a missing "transporta" resets the optional, and the
// volume list is emptied before it is refilled.
void Transp::parse(const XmlElement& e)
{
    modFrete = e.childText(QStringLiteral("modFrete"));
    const XmlElement* t = e.child(QStringLiteral("transporta"));
    transporta = t ? std::optional<Transporta>(parseRecord<Transporta>(*t)) : std::nullopt;
    vol.clear();
    for (const XmlElement* v : e.childrenNamed(QStringLiteral("vol"))) vol.push_back(parseRecord<Vol>(*v));
}

}  // namespace fiskaro
