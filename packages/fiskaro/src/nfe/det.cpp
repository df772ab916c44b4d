/*
 * Converts one invoice item, with its product data and tax groups, between records and XML. Det is
 * the outer element and hands the work to Prod and Imposto, which in turn calls build or parse on
 * each tax group. Prod keeps numbers as text already formatted by its constructor, whereas Imposto
 * keeps its total as a double and formats it while building. Imposto and Det parse into a
 * temporary record and move it over last; Prod assigns its fields directly.
 */
#include "fiskaro/src/nfe/det.h"

#include "fiskaro/src/campo/to_nfe.h"
#include "fiskaro/src/xml/fiskaro_exception.h"
#include "utilvano/extensions/string_extension.h"

namespace fiskaro {

namespace {

// The literal the NF-e layout expects for a product without a barcode.
const QString kSemGtin = QStringLiteral("SEM GTIN");

// The blank case returns before toNFe is called, because the literal contains letters and could
// not go through as kind N.
Texto gtin(const Texto& valor, const QString& label)
{
    if (isNullOrWhiteSpace(valor.value_or(QString()))) return kSemGtin;
    return toNFe(valor, Tipo::N, true, 0, 14, label);
}

}  // namespace

// cProd and CFOP are handed to toNFe even when absent, with the true flag; the other texts taken
// from Args are converted only when given, apart from the two barcodes, which gtin handles.
Prod::Prod(const Args& a)
{
    cProd = toNFe(a.cProd, Tipo::C, true, 1, 60, QStringLiteral("Código do produto"));
    cEAN = gtin(a.cEAN, QStringLiteral("CEAN"));
    if (a.xProd) xProd = toNFe(a.xProd, Tipo::C, true, 1, 120, QStringLiteral("Descrição do prduto"));
    if (a.NCM) NCM = toNFe(a.NCM, Tipo::N, false, 2, 8, QStringLiteral("NCM"));
    if (a.cBenef) cBenef = toNFe(a.cBenef, Tipo::C, false, 8, 10, QStringLiteral("Código do benefício fiscal na UF aplicado ao item"));
    if (a.EXTIPI) EXTIPI = toNFe(a.EXTIPI, Tipo::N, false, 2, 3, QStringLiteral("EX TIPI"));
    CFOP = toNFe(a.CFOP, Tipo::N, true, 4, 4, QStringLiteral("CFOP"));
    if (a.uCom) uCom = toNFe(a.uCom, Tipo::C, true, 1, 6, QStringLiteral("UN"));
    // Quantities are formatted with 4 and values with 2. The quantities, unit values and vProd are
    // plain doubles that default to 0, so they are formatted even if the caller never set them;
    // vFrete, vDesc and vOutro are optional and may be absent.
    qCom = formatarDecimal(a.qCom, 4);
    vUnCom = formatarDecimal(a.vUnCom, 2);
    vProd = formatarDecimal(a.vProd, 2);
    qTrib = formatarDecimal(a.qTrib, 4);
    vUnTrib = formatarDecimal(a.vUnTrib, 2);
    vFrete = formatarDecimal(a.vFrete, 2);
    vDesc = formatarDecimal(a.vDesc, 2);
    vOutro = formatarDecimal(a.vOutro, 2);
    cEANTrib = gtin(a.cEANTrib, QStringLiteral("CEAN Trib"));
    if (a.uTrib) uTrib = toNFe(a.uTrib, Tipo::C, true, 1, 6, QStringLiteral("Unidade tributável"));
    indTot = toNFe(QStringLiteral("1"), Tipo::N, true, 1, 1, QStringLiteral("indTot"));
    if (a.CEST) CEST = toNFe(a.CEST, Tipo::N, false, 7, 7, QStringLiteral("CEST"));
}

XmlElement Prod::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("prod"));
    // One slot for each of the 21 appendText calls below. It only avoids regrowth, so a different
    // count would not change the output.
    e.children().reserve(21);
    e.appendText(QStringLiteral("cProd"), cProd);
    e.appendText(QStringLiteral("cEAN"), cEAN);
    e.appendText(QStringLiteral("xProd"), xProd);
    // The only field with an empty-string fallback, which keeps the element in place when there is
    // no NCM.
    e.appendText(QStringLiteral("NCM"), NCM.value_or(QString()));
    e.appendText(QStringLiteral("CEST"), CEST);
    e.appendText(QStringLiteral("cBenef"), cBenef);
    e.appendText(QStringLiteral("EXTIPI"), EXTIPI);
    e.appendText(QStringLiteral("CFOP"), CFOP);
    e.appendText(QStringLiteral("uCom"), uCom);
    e.appendText(QStringLiteral("qCom"), qCom);
    e.appendText(QStringLiteral("vUnCom"), vUnCom);
    e.appendText(QStringLiteral("vProd"), vProd);
    e.appendText(QStringLiteral("cEANTrib"), cEANTrib);
    e.appendText(QStringLiteral("uTrib"), uTrib);
    e.appendText(QStringLiteral("qTrib"), qTrib);
    e.appendText(QStringLiteral("vUnTrib"), vUnTrib);
    e.appendText(QStringLiteral("vFrete"), vFrete);
    e.appendText(QStringLiteral("vSeg"), vSeg);
    e.appendText(QStringLiteral("vDesc"), vDesc);
    e.appendText(QStringLiteral("vOutro"), vOutro);
    e.appendText(QStringLiteral("indTot"), indTot);
    return e;
}

void Prod::parse(const XmlElement& e)
{
    // Numbers are kept as the text that was read, so a unit value with more than two decimals is
    // written back with all of them, although the constructor would have formatted it with 2.
    cProd = e.childText(QStringLiteral("cProd"));
    cEAN = e.childText(QStringLiteral("cEAN"));
    xProd = e.childText(QStringLiteral("xProd"));
    NCM = e.childText(QStringLiteral("NCM"));
    cBenef = e.childText(QStringLiteral("cBenef"));
    EXTIPI = e.childText(QStringLiteral("EXTIPI"));
    CFOP = e.childText(QStringLiteral("CFOP"));
    uCom = e.childText(QStringLiteral("uCom"));
    qCom = e.childText(QStringLiteral("qCom"));
    vUnCom = e.childText(QStringLiteral("vUnCom"));
    vProd = e.childText(QStringLiteral("vProd"));
    cEANTrib = e.childText(QStringLiteral("cEANTrib"));
    uTrib = e.childText(QStringLiteral("uTrib"));
    qTrib = e.childText(QStringLiteral("qTrib"));
    vUnTrib = e.childText(QStringLiteral("vUnTrib"));
    vFrete = e.childText(QStringLiteral("vFrete"));
    vSeg = e.childText(QStringLiteral("vSeg"));
    vDesc = e.childText(QStringLiteral("vDesc"));
    vOutro = e.childText(QStringLiteral("vOutro"));
    indTot = e.childText(QStringLiteral("indTot"));
    CEST = e.childText(QStringLiteral("CEST"));
}

XmlElement Imposto::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("imposto"));
    // Formatted again on each build, so a parsed total need not come back with the decimals it was
    // read with.
    if (vTotTrib) e.appendText(QStringLiteral("vTotTrib"), formatarDecimal(*vTotTrib, 2));
    if (ICMS) e.append(ICMS->build(&e));
    if (IPI) e.append(IPI->build(&e));
    if (PIS) e.append(PIS->build(&e));
    if (PISST) e.append(PISST->build(&e));
    if (COFINS) e.append(COFINS->build(&e));
    if (COFINSST) e.append(COFINSST->build(&e));
    return e;
}

void Imposto::parse(const XmlElement& e)
{
    Imposto lido;
    // An absent total is allowed and leaves the optional empty; a child that is present must hold
    // a number.
    if (const Texto t = e.childText(QStringLiteral("vTotTrib"))) {
        bool ok = false;
        const double v = t->trimmed().toDouble(&ok);
        if (!ok) throw FiskaroException(QStringLiteral("Valor numérico inválido em vTotTrib: \"%1\".").arg(*t));
        lido.vTotTrib = v;
    }
    // Each group is looked up by its own tag, so PIS and PISST are independent and either may be
    // missing. A missing group ends up empty even if this record held one before.
    if (const XmlElement* g = e.child(QStringLiteral("ICMS"))) lido.ICMS = parseRecord<Icms>(*g);
    if (const XmlElement* g = e.child(QStringLiteral("IPI"))) lido.IPI = parseRecord<Ipi>(*g);
    if (const XmlElement* g = e.child(QStringLiteral("PIS"))) lido.PIS = parseRecord<Pis>(*g);
    if (const XmlElement* g = e.child(QStringLiteral("PISST"))) lido.PISST = parseRecord<PisSt>(*g);
    if (const XmlElement* g = e.child(QStringLiteral("COFINS"))) lido.COFINS = parseRecord<Cofins>(*g);
    if (const XmlElement* g = e.child(QStringLiteral("COFINSST"))) lido.COFINSST = parseRecord<CofinsSt>(*g);
    *this = std::move(lido);
}

Det::Det(const Args& a)
{
    nItem = toNFe(a.nItem, Tipo::N, true, 1, 3, QStringLiteral("Número do item"));
    if (a.infAdProd) infAdProd = toNFe(a.infAdProd, Tipo::C, false, 1, 500, QStringLiteral("Informações adicionais do produto"));
    // Args holds product and taxes by value, so after this constructor both optionals are set and
    // build writes both elements, even from default-constructed parts.
    prod = a.prod;
    imposto = a.imposto;
}

XmlElement Det::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("det"));
    e.setAttribute(QStringLiteral("nItem"), nItem);
    if (prod) e.append(prod->build(&e));
    if (imposto) e.append(imposto->build(&e));
    e.appendText(QStringLiteral("infAdProd"), infAdProd);
    return e;
}

void Det::parse(const XmlElement& e)
{
    // An exception from a nested group, such as a bad vTotTrib, is not caught here and leaves
    // before the final move, so the item keeps its previous content.
    Det lido;
    lido.nItem = e.attribute(QStringLiteral("nItem"));
    if (const XmlElement* p = e.child(QStringLiteral("prod"))) lido.prod = parseRecord<Prod>(*p);
    if (const XmlElement* i = e.child(QStringLiteral("imposto"))) lido.imposto = parseRecord<Imposto>(*i);
    lido.infAdProd = e.childText(QStringLiteral("infAdProd"));
    *this = std::move(lido);
}

}  // namespace fiskaro
