/*
 * Writes and reads the identification group of a note and the references to other documents inside
 * it. The Ide constructor formats the caller's data and fills in fixed codes; build emits the
 * texts in a set order, then one "NFref" per reference; parse reads by tag name without applying
 * the constructor's field rules. An NFref wraps a single NfRefItem, and NfRefItem::parseItem picks
 * the class from the element name. Absent texts are handed to appendText as they are, so build
 * does not test for them.
 */
#include "fiskaro/src/nfe/ide.h"

#include "fiskaro/src/campo/to_nfe.h"
#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

std::shared_ptr<NfRefItem> NfRefItem::parseItem(const XmlElement& e)
{
    std::shared_ptr<NfRefItem> item;
    // The whole name is compared, so "refNF" does not catch "refNFe" and the order of the tests is
    // free.
    if (e.name() == u"refNFe") item = std::make_shared<RefNfe>();
    else if (e.name() == u"refNF") item = std::make_shared<RefNF>();
    else if (e.name() == u"refECF") item = std::make_shared<RefECF>();
    else throw FiskaroException(QStringLiteral("Tipo de documento fiscal referenciado inválido. Tipo: %1.").arg(e.name()));
    item->parse(e);
    return item;
}

// The key goes through toNFe with both bounds at 44, while parse takes the element text whatever
// its length.
RefNfe::RefNfe(const QString& chaveAcesso)
    : chave(toNFe(chaveAcesso, Tipo::N, true, 44, 44, QStringLiteral("Chave de acesso da nota fiscal referenciada")))
{
}

// An absent key is written as an element with empty text, which parse turns back into absent.
XmlElement RefNfe::build(const XmlElement*) const { return XmlElement(QStringLiteral("refNFe"), chave.value_or(QString())); }

void RefNfe::parse(const XmlElement& e)
{
    // The key is the element's text; an empty element leaves it absent.
    const QString t = e.innerText();
    chave = t.isEmpty() ? Texto() : Texto(t);
}

XmlElement RefNF::build(const XmlElement*) const
{
    // The order of these calls is the order of the children in the XML; parse looks tags up by
    // name and does not depend on it.
    XmlElement e(QStringLiteral("refNF"));
    e.appendText(QStringLiteral("cUF"), cUF);
    e.appendText(QStringLiteral("AAMM"), AAMM);
    e.appendText(QStringLiteral("CNPJ"), CNPJ);
    e.appendText(QStringLiteral("mod"), mod);
    e.appendText(QStringLiteral("serie"), serie);
    e.appendText(QStringLiteral("nNF"), nNF);
    return e;
}

void RefNF::parse(const XmlElement& e)
{
    cUF = e.childText(QStringLiteral("cUF"));
    AAMM = e.childText(QStringLiteral("AAMM"));
    CNPJ = e.childText(QStringLiteral("CNPJ"));
    mod = e.childText(QStringLiteral("mod"));
    serie = e.childText(QStringLiteral("serie"));
    nNF = e.childText(QStringLiteral("nNF"));
}

XmlElement RefECF::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("refECF"));
    e.appendText(QStringLiteral("mod"), mod);
    e.appendText(QStringLiteral("nECF"), nECF);
    e.appendText(QStringLiteral("nCOO"), nCOO);
    return e;
}

void RefECF::parse(const XmlElement& e)
{
    mod = e.childText(QStringLiteral("mod"));
    nECF = e.childText(QStringLiteral("nECF"));
    nCOO = e.childText(QStringLiteral("nCOO"));
}

XmlElement NFref::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("NFref"));
    if (item) e.append(item->build(&e));
    return e;
}

void NFref::parse(const XmlElement& e)
{
    const XmlElement* primeiro = e.firstChild();
    // An empty "NFref" is accepted and clears the item, unlike an empty "ICMS" group, which
    // throws.
    item = primeiro ? NfRefItem::parseItem(*primeiro) : nullptr;
}

// Leaves dhSaiEnt and cDV absent; they come from parse or from direct assignment before build.
Ide::Ide(const Args& a)
{
    // The values tested with if are skipped when absent and their field stays absent; the untested
    // ones go to toNFe in any case, so the handling of an absent value lies there.
    if (a.cUF) cUF = toNFe(a.cUF, Tipo::N, true, 2, 2, QStringLiteral("Código da UF do emitente"));
    cNF = toNFe(a.cNF, Tipo::N, true, 8, 8, QStringLiteral("Código numérico que compõe a chave de acesso"));
    natOp = toNFe(a.natOp, Tipo::C, true, 1, 60, QStringLiteral("Descrição da natureza da operação"));
    mod = toNFe(a.mod, Tipo::N, true, 2, 2, QStringLiteral("Código do modelo do documento fiscal"));
    serie = toNFe(a.serie, Tipo::N, true, 1, 3, QStringLiteral("Série do documento fical"));
    nNF = toNFe(a.nNF, Tipo::N, true, 1, 9, QStringLiteral("Número do documento fiscal"));
    dhEmi = formatarDataHora(a.dhEmi);
    // tpNF, idDest, finNFe and indFinal are fixed at "1" and procEmi at "0"; Args has no member
    // for them, so a different value must be assigned after construction.
    tpNF = toNFe(QStringLiteral("1"), Tipo::N, true, 1, 1, QStringLiteral("Tipo de operação"));
    idDest = toNFe(QStringLiteral("1"), Tipo::N, true, 1, 1, QStringLiteral("Identificador de local de destino da operação"));
    if (a.cMunFG) cMunFG = toNFe(a.cMunFG, Tipo::N, true, 7, 7, QStringLiteral("Código do município de ocorrência do fato gerador"));
    tpImp = toNFe(a.tpImp, Tipo::N, true, 1, 1, QStringLiteral("Formato de impressão do DANFE"));
    if (a.tpEmis) tpEmis = toNFe(a.tpEmis, Tipo::N, true, 1, 1, QStringLiteral("Tipo de emissão da nota fiscal"));
    if (a.tpAmb) tpAmb = toNFe(a.tpAmb, Tipo::N, true, 1, 1, QStringLiteral("Identificação do ambiente"));
    finNFe = toNFe(QStringLiteral("1"), Tipo::N, true, 1, 1, QStringLiteral("Finalidade de emissão da nota fiscal"));
    indFinal = toNFe(QStringLiteral("1"), Tipo::N, true, 1, 1, QStringLiteral("Indica operação com consumidor final"));
    indPres = toNFe(a.indPres, Tipo::N, true, 1, 1, QStringLiteral("Indicador de presença"));
    indIntermed = toNFe(a.indIntermed, Tipo::N, true, 1, 1, QStringLiteral("Indicador de Intermediador/Marketplace"));
    procEmi = toNFe(QStringLiteral("0"), Tipo::N, true, 1, 1, QStringLiteral("Processo de emissão da nota fiscal"));
    verProc = toNFe(a.verProc, Tipo::C, true, 1, 20, QStringLiteral("Versão do processo de emissão da nota fiscal"));
    NFrefs = a.NFrefs;
    // The formatter receives the optional itself, as for dhEmi, so no test stands here.
    dhCont = formatarDataHora(a.dhCont);
    // The one toNFe call here that passes false as its third argument; its bounds are 15 and 256.
    if (a.xJust) xJust = toNFe(a.xJust, Tipo::C, false, 15, 256, QStringLiteral("Justificativa da entrada em contingência"));
}

// Replaces dhEmi alone, using the same formatter as the constructor; the other fields, cNF and cDV
// among them, keep their stored values.
void Ide::setDhEmi(const QDateTime& dataHora) { dhEmi = formatarDataHora(dataHora); }

XmlElement Ide::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("ide"));
    // Room for the 23 texts below and the references, so that appending need not reallocate: with
    // 2 references, 26 places are reserved for at most 25 children.
    e.children().reserve(24 + NFrefs.size());
    e.appendText(QStringLiteral("cUF"), cUF);
    e.appendText(QStringLiteral("cNF"), cNF);
    e.appendText(QStringLiteral("natOp"), natOp);
    e.appendText(QStringLiteral("mod"), mod);
    e.appendText(QStringLiteral("serie"), serie);
    e.appendText(QStringLiteral("nNF"), nNF);
    e.appendText(QStringLiteral("dhEmi"), dhEmi);
    e.appendText(QStringLiteral("dhSaiEnt"), dhSaiEnt);
    e.appendText(QStringLiteral("tpNF"), tpNF);
    e.appendText(QStringLiteral("idDest"), idDest);
    e.appendText(QStringLiteral("cMunFG"), cMunFG);
    e.appendText(QStringLiteral("tpImp"), tpImp);
    e.appendText(QStringLiteral("tpEmis"), tpEmis);
    e.appendText(QStringLiteral("cDV"), cDV);
    e.appendText(QStringLiteral("tpAmb"), tpAmb);
    e.appendText(QStringLiteral("finNFe"), finNFe);
    e.appendText(QStringLiteral("indFinal"), indFinal);
    e.appendText(QStringLiteral("indPres"), indPres);
    e.appendText(QStringLiteral("indIntermed"), indIntermed);
    e.appendText(QStringLiteral("procEmi"), procEmi);
    e.appendText(QStringLiteral("verProc"), verProc);
    e.appendText(QStringLiteral("dhCont"), dhCont);
    e.appendText(QStringLiteral("xJust"), xJust);
    for (const fiskaro::NFref& r : NFrefs) e.append(r.build(&e));
    return e;
}

void Ide::parse(const XmlElement& e)
{
    // Everything is read into a fresh object and moved over at the end. If a reference is of an
    // unknown kind, the exception leaves this object as it was; references from an earlier parse
    // cannot remain, because lido starts with an empty list.
    Ide lido;
    lido.cUF = e.childText(QStringLiteral("cUF"));
    lido.cNF = e.childText(QStringLiteral("cNF"));
    lido.natOp = e.childText(QStringLiteral("natOp"));
    lido.mod = e.childText(QStringLiteral("mod"));
    lido.serie = e.childText(QStringLiteral("serie"));
    lido.nNF = e.childText(QStringLiteral("nNF"));
    lido.dhEmi = e.childText(QStringLiteral("dhEmi"));
    lido.dhSaiEnt = e.childText(QStringLiteral("dhSaiEnt"));
    lido.tpNF = e.childText(QStringLiteral("tpNF"));
    lido.idDest = e.childText(QStringLiteral("idDest"));
    lido.cMunFG = e.childText(QStringLiteral("cMunFG"));
    lido.tpImp = e.childText(QStringLiteral("tpImp"));
    lido.tpEmis = e.childText(QStringLiteral("tpEmis"));
    lido.cDV = e.childText(QStringLiteral("cDV"));
    lido.tpAmb = e.childText(QStringLiteral("tpAmb"));
    lido.finNFe = e.childText(QStringLiteral("finNFe"));
    lido.indFinal = e.childText(QStringLiteral("indFinal"));
    lido.indPres = e.childText(QStringLiteral("indPres"));
    lido.indIntermed = e.childText(QStringLiteral("indIntermed"));
    lido.procEmi = e.childText(QStringLiteral("procEmi"));
    lido.verProc = e.childText(QStringLiteral("verProc"));
    // References are read wherever they stand, before or after the contingency data.
    for (const XmlElement* r : e.childrenNamed(QStringLiteral("NFref"))) lido.NFrefs.push_back(parseRecord<fiskaro::NFref>(*r));
    lido.dhCont = e.childText(QStringLiteral("dhCont"));
    lido.xJust = e.childText(QStringLiteral("xJust"));
    *this = std::move(lido);
}

}  // namespace fiskaro
