/*
 * Converts the payment group and the billing group of a document between records and XML. Payment
 * values enter through constructors that check text with toNFe and turn amounts into text with
 * formatarDecimal; the billing records have no such constructors and are filled by parse.
 * Containers call the build and parse of the records inside them, so each record knows only its
 * own tags. Fields are held as text, which means a parsed amount is written again without passing
 * through a floating-point number.
 */
#include "fiskaro/src/nfe/pag.h"

#include "fiskaro/src/campo/to_nfe.h"

namespace fiskaro {

Card::Card(const Texto& integracao, const Args& a)
{
    // The integration type is passed apart from Args and converted with the flag true; the other
    // card fields use false.
    tpIntegra = toNFe(integracao, Tipo::N, true, 1, 1, QStringLiteral("Tipo de integração para pagamento"));
    // Both CNPJ fields are converted as Tipo::C with a fixed length of 14, unlike tBand, which is
    // Tipo::N.
    CNPJ = toNFe(a.CNPJ, Tipo::C, false, 14, 14, QStringLiteral("CNPJ da credenciadora de cartão de crédito e/ou débito"));
    tBand = toNFe(a.tBand, Tipo::N, false, 2, 2, QStringLiteral("Bandeira da operadora de cartão de crédito e/ou débito"));
    cAut = toNFe(a.cAut, Tipo::C, false, 1, 128,
                 QStringLiteral("Número de autorização da operação com cartões, PIX, boletos e outros pagamentos eletrônicos"));
    CNPJReceb = toNFe(a.CNPJReceb, Tipo::C, false, 14, 14, QStringLiteral("CNPJ do beneficiário do pagamento "));
    idTermPag = toNFe(a.idTermPag, Tipo::C, false, 1, 40, QStringLiteral("Identificador do terminal de pagamento"));
}

XmlElement Card::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("card"));
    e.appendText(QStringLiteral("tpIntegra"), tpIntegra);
    e.appendText(QStringLiteral("CNPJ"), CNPJ);
    e.appendText(QStringLiteral("tBand"), tBand);
    e.appendText(QStringLiteral("cAut"), cAut);
    e.appendText(QStringLiteral("CNPJReceb"), CNPJReceb);
    e.appendText(QStringLiteral("idTermPag"), idTermPag);
    return e;
}

void Card::parse(const XmlElement& e)
{
    tpIntegra = e.childText(QStringLiteral("tpIntegra"));
    CNPJ = e.childText(QStringLiteral("CNPJ"));
    tBand = e.childText(QStringLiteral("tBand"));
    cAut = e.childText(QStringLiteral("cAut"));
    CNPJReceb = e.childText(QStringLiteral("CNPJReceb"));
    idTermPag = e.childText(QStringLiteral("idTermPag"));
}

DetPag::DetPag(const Args& a)
{
    indPag = toNFe(a.indPag, Tipo::N, false, 1, 1, QStringLiteral("Indicador da forma de pagamento"));
    tPag = toNFe(a.tPag, Tipo::N, true, 2, 2, QStringLiteral("Meio de pagamento"));
    xPag = toNFe(a.xPag, Tipo::C, false, 2, 60, QStringLiteral("Descrição do Meio do Pagamento"));
    // vPag is a plain double that starts at 0, so a payment without an amount set is formatted as
    // zero rather than left out.
    vPag = formatarDecimal(a.vPag, 2);
    // The card is already a finished record, converted by its own constructor, and is copied as it
    // is. dPag is not set here and stays absent.
    card = a.card;
}

XmlElement DetPag::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("detPag"));
    e.appendText(QStringLiteral("indPag"), indPag);
    e.appendText(QStringLiteral("tPag"), tPag);
    e.appendText(QStringLiteral("xPag"), xPag);
    e.appendText(QStringLiteral("vPag"), vPag);
    e.appendText(QStringLiteral("dPag"), dPag);
    // The card closes the group, after the texts; a payment without one gets no "card" element at
    // all.
    if (card) e.append(card->build(&e));
    return e;
}

void DetPag::parse(const XmlElement& e)
{
    indPag = e.childText(QStringLiteral("indPag"));
    tPag = e.childText(QStringLiteral("tPag"));
    xPag = e.childText(QStringLiteral("xPag"));
    vPag = e.childText(QStringLiteral("vPag"));
    dPag = e.childText(QStringLiteral("dPag"));
    const XmlElement* c = e.child(QStringLiteral("card"));
    // Assigning nullopt when the child is missing removes a card left from an earlier parse.
    card = c ? std::optional<Card>(parseRecord<Card>(*c)) : std::nullopt;
}

Pag::Pag(std::vector<DetPag> pagamentos, std::optional<double> troco)
    : detPag(std::move(pagamentos)), vTroco(formatarDecimal(troco, 2))
{
}

XmlElement Pag::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("pag"));
    // One "detPag" per payment in list order, all of them before vTroco.
    for (const DetPag& d : detPag) e.append(d.build(&e));
    e.appendText(QStringLiteral("vTroco"), vTroco);
    return e;
}

void Pag::parse(const XmlElement& e)
{
    // push_back only adds, so the old payments must go first for parse to replace the content.
    detPag.clear();
    for (const XmlElement* d : e.childrenNamed(QStringLiteral("detPag"))) detPag.push_back(parseRecord<DetPag>(*d));
    vTroco = e.childText(QStringLiteral("vTroco"));
}

XmlElement Fat::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("fat"));
    // The amounts are written as the text that was read; nothing here checks that vOrig, vDesc and
    // vLiq agree with one another.
    e.appendText(QStringLiteral("nFat"), nFat);
    e.appendText(QStringLiteral("vOrig"), vOrig);
    e.appendText(QStringLiteral("vDesc"), vDesc);
    e.appendText(QStringLiteral("vLiq"), vLiq);
    return e;
}

void Fat::parse(const XmlElement& e)
{
    nFat = e.childText(QStringLiteral("nFat"));
    vOrig = e.childText(QStringLiteral("vOrig"));
    vDesc = e.childText(QStringLiteral("vDesc"));
    vLiq = e.childText(QStringLiteral("vLiq"));
}

XmlElement Dup::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("dup"));
    e.appendText(QStringLiteral("nDup"), nDup);
    // dVenc is plain text too: it is neither interpreted as a date nor reformatted between parse
    // and build.
    e.appendText(QStringLiteral("dVenc"), dVenc);
    e.appendText(QStringLiteral("vDup"), vDup);
    return e;
}

void Dup::parse(const XmlElement& e)
{
    nDup = e.childText(QStringLiteral("nDup"));
    dVenc = e.childText(QStringLiteral("dVenc"));
    vDup = e.childText(QStringLiteral("vDup"));
}

XmlElement Cobr::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("cobr"));
    // The optional "fat" precedes the "dup" entries. With neither present the result is an empty
    // "cobr" element.
    if (fat) e.append(fat->build(&e));
    for (const Dup& d : dup) e.append(d.build(&e));
    return e;
}

void Cobr::parse(const XmlElement& e)
{
    const XmlElement* f = e.child(QStringLiteral("fat"));
    fat = f ? std::optional<Fat>(parseRecord<Fat>(*f)) : std::nullopt;
    // Both parts are replaced: fat by the assignment above, dup by clearing it before the loop
    // appends.
    dup.clear();
    for (const XmlElement* d : e.childrenNamed(QStringLiteral("dup"))) dup.push_back(parseRecord<Dup>(*d));
}

}  // namespace fiskaro
