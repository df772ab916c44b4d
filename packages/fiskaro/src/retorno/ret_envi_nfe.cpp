/*
 * Maps the tax authority's answers, the two queries sent to it and the distributed note between
 * typed records and XML element trees. Reading goes through parseRecord into parse, which picks
 * children by exact name and leaves a field unset when its child is absent. Writing goes through
 * build, which appends children in a fixed order and skips unset optional values, so the order of
 * the calls is the order in the document. Nested records build themselves and are appended to
 * their parent. Parts that can fail are read into locals first, so a failed parse leaves the
 * record as it was.
 */
#include "fiskaro/src/retorno/ret_envi_nfe.h"

#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

namespace {

// Both query builders write this constant rather than their own versao member, so a version read
// by parse does not come back out of build.
const QString kVersaoLayout = QStringLiteral("4.00");

// Separates an absent record from a broken one: no child of that name gives nullopt, while a child
// that is there but cannot be parsed lets its exception through to the caller.
template <class T>
std::optional<T> opcional(const XmlElement& pai, const QString& nome)
{
    const XmlElement* e = pai.child(nome);
    return e ? std::optional<T>(parseRecord<T>(*e)) : std::nullopt;
}

}  // namespace

XmlElement InfRec::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("infRec"));
    // An unset text adds no element, but a present empty one adds an empty element, so the two
    // states survive a build followed by a parse.
    e.appendText(QStringLiteral("nRec"), nRec);
    e.appendText(QStringLiteral("tMed"), tMed);
    return e;
}

void InfRec::parse(const XmlElement& e)
{
    nRec = e.childText(QStringLiteral("nRec"));
    tMed = e.childText(QStringLiteral("tMed"));
}

// Each unset field leaves out its element. With only tpAmb and cStat set, infProt gets just these
// two children, still in this order.
XmlElement InfProt::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("infProt"));
    e.appendText(QStringLiteral("tpAmb"), tpAmb);
    e.appendText(QStringLiteral("verAplic"), verAplic);
    e.appendText(QStringLiteral("chNFe"), chNFe);
    e.appendText(QStringLiteral("dhRecbto"), dhRecbto);
    e.appendText(QStringLiteral("nProt"), nProt);
    e.appendText(QStringLiteral("digVal"), digVal);
    e.appendText(QStringLiteral("cStat"), cStat);
    e.appendText(QStringLiteral("xMotivo"), xMotivo);
    e.appendText(QStringLiteral("cMsg"), cMsg);
    e.appendText(QStringLiteral("xMsg"), xMsg);
    return e;
}

// Assigns every field, so a reused record keeps nothing from an earlier parse: a missing child
// resets its field to nullopt.
void InfProt::parse(const XmlElement& e)
{
    tpAmb = e.childText(QStringLiteral("tpAmb"));
    verAplic = e.childText(QStringLiteral("verAplic"));
    chNFe = e.childText(QStringLiteral("chNFe"));
    dhRecbto = e.childText(QStringLiteral("dhRecbto"));
    nProt = e.childText(QStringLiteral("nProt"));
    digVal = e.childText(QStringLiteral("digVal"));
    cStat = e.childText(QStringLiteral("cStat"));
    xMotivo = e.childText(QStringLiteral("xMotivo"));
    cMsg = e.childText(QStringLiteral("cMsg"));
    xMsg = e.childText(QStringLiteral("xMsg"));
}

XmlElement ProtNFe::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("protNFe"));
    e.setAttribute(QStringLiteral("versao"), versao);
    // infProt is appended even when all its fields are unset. An empty "infProt" still satisfies
    // the presence check in parse, so what this builds can be read back.
    e.append(infProt.build(&e));
    return e;
}

void ProtNFe::parse(const XmlElement& e)
{
    const XmlElement* inf = e.child(QStringLiteral("infProt"));
    // The check runs before any member is assigned, so a protocol without "infProt" leaves versao
    // and infProt unchanged. The exception also passes through the parse of any record that holds
    // this one.
    if (!inf) throw FiskaroException(QStringLiteral("Protocolo sem \"infProt\"."));
    InfProt lido = parseRecord<InfProt>(*inf);
    versao = e.attribute(QStringLiteral("versao"));
    infProt = std::move(lido);
}

RetEnviNFe::RetEnviNFe(Args a)
    : versao(std::move(a.versao)), tpAmb(std::move(a.tpAmb)), verAplic(std::move(a.verAplic)), cStat(std::move(a.cStat)),
      xMotivo(std::move(a.xMotivo)), cUF(std::move(a.cUF)), dhRecbto(std::move(a.dhRecbto)),
      protNFe(std::move(a.protNFe)), infRec(std::move(a.infRec))
{
}

XmlElement RetEnviNFe::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("retEnviNFe"));
    e.setAttribute(QStringLiteral("versao"), versao);
    e.appendText(QStringLiteral("tpAmb"), tpAmb);
    e.appendText(QStringLiteral("verAplic"), verAplic);
    e.appendText(QStringLiteral("cStat"), cStat);
    e.appendText(QStringLiteral("xMotivo"), xMotivo);
    e.appendText(QStringLiteral("cUF"), cUF);
    e.appendText(QStringLiteral("dhRecbto"), dhRecbto);
    // The protocol and the receipt are independent: either, both or neither may be written, and
    // the protocol comes first when both are set.
    if (protNFe) e.append(protNFe->build(&e));
    if (infRec) e.append(infRec->build(&e));
    return e;
}

void RetEnviNFe::parse(const XmlElement& e)
{
    // Filled apart and moved in at the end, because a nested protNFe without "infProt" throws
    // halfway through. Starting from an empty record also drops a protocol or receipt left from an
    // earlier parse.
    RetEnviNFe lido;
    lido.versao = e.attribute(QStringLiteral("versao"));
    lido.tpAmb = e.childText(QStringLiteral("tpAmb"));
    lido.verAplic = e.childText(QStringLiteral("verAplic"));
    lido.cStat = e.childText(QStringLiteral("cStat"));
    lido.xMotivo = e.childText(QStringLiteral("xMotivo"));
    lido.cUF = e.childText(QStringLiteral("cUF"));
    lido.dhRecbto = e.childText(QStringLiteral("dhRecbto"));
    lido.protNFe = opcional<ProtNFe>(e, QStringLiteral("protNFe"));
    lido.infRec = opcional<InfRec>(e, QStringLiteral("infRec"));
    *this = std::move(lido);
}

XmlElement ConsReciNFe::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("consReciNFe"));
    // The namespace is declared on the root only; the children carry no prefix and inherit it.
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    e.setAttribute(QStringLiteral("versao"), kVersaoLayout);
    e.appendText(QStringLiteral("tpAmb"), tpAmb);
    e.appendText(QStringLiteral("nRec"), nRec);
    return e;
}

void ConsReciNFe::parse(const XmlElement& e)
{
    versao = e.attribute(QStringLiteral("versao"));
    tpAmb = e.childText(QStringLiteral("tpAmb"));
    nRec = e.childText(QStringLiteral("nRec"));
}

XmlElement ConsSitNFe::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("consSitNFe"));
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    e.setAttribute(QStringLiteral("versao"), kVersaoLayout);
    e.appendText(QStringLiteral("tpAmb"), tpAmb);
    e.appendText(QStringLiteral("xServ"), QStringLiteral("CONSULTAR"));
    // Unlike tpAmb, the key element is written even when chNFe is unset, then as an empty "chNFe".
    // The value_or turns the optional into a plain QString, which selects the appendText overload
    // that does not skip.
    e.appendText(QStringLiteral("chNFe"), chNFe.value_or(QString()));
    return e;
}

void ConsSitNFe::parse(const XmlElement& e)
{
    versao = e.attribute(QStringLiteral("versao"));
    tpAmb = e.childText(QStringLiteral("tpAmb"));
    xServ = e.childText(QStringLiteral("xServ"));
    chNFe = e.childText(QStringLiteral("chNFe"));
}

RetConsSitNFe RetConsSitNFe::fromElement(const XmlElement& element)
{
    RetConsSitNFe r;
    r.parse(element);
    return r;
}

void RetConsSitNFe::parse(const XmlElement& e)
{
    // The fresh record matters for the event list too: push_back on the old one would add the new
    // events after those of an earlier parse.
    RetConsSitNFe lido;
    lido.versao = e.attribute(QStringLiteral("versao"));
    lido.tpAmb = e.childText(QStringLiteral("tpAmb"));
    lido.verAplic = e.childText(QStringLiteral("verAplic"));
    lido.cStat = e.childText(QStringLiteral("cStat"));
    lido.xMotivo = e.childText(QStringLiteral("xMotivo"));
    lido.cUF = e.childText(QStringLiteral("cUF"));
    lido.dhRecbto = e.childText(QStringLiteral("dhRecbto"));
    lido.chNFe = e.childText(QStringLiteral("chNFe"));
    lido.protNFe = opcional<ProtNFe>(e, QStringLiteral("protNFe"));
    // The pointers refer to children of e, which stays unmodified during the loop. Events keep
    // their document order, and an answer without events gives an empty list.
    for (const XmlElement* p : e.childrenNamed(QStringLiteral("procEventoNFe")))
        lido.procEventoNFe.push_back(parseRecord<ProcEventoNFe>(*p));
    *this = std::move(lido);
}

XmlElement NFeProc::build(const XmlElement*) const
{
    // Both parts are checked before anything is built, since dereferencing an empty optional is
    // undefined behaviour.
    if (!nfe) throw FiskaroException(QStringLiteral("NFe não informada."));
    if (!protNFe) throw FiskaroException(QStringLiteral("ProtNFe não informada."));
    XmlElement e(QStringLiteral("nfeProc"));
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    // An unset versao is written as an empty attribute. The parse below accepts that, as it
    // refuses only a missing attribute.
    e.setAttribute(QStringLiteral("versao"), versao.value_or(QString()));
    e.append(nfe->build(&e));
    e.append(protNFe->build(&e));
    return e;
}

void NFeProc::parse(const XmlElement& e)
{
    const Texto v = e.attribute(QStringLiteral("versao"));
    if (!v) throw FiskaroException(QStringLiteral("Versão não informada."));
    const XmlElement* n = e.child(QStringLiteral("NFe"));
    if (!n) throw FiskaroException(QStringLiteral("NFe não informada."));
    const XmlElement* p = e.child(QStringLiteral("protNFe"));
    if (!p) throw FiskaroException(QStringLiteral("ProtNFe não informada."));
    // Both parts are parsed before the first member is assigned, so a failure in the second cannot
    // leave a new note paired with an old protocol.
    NFe lidaNfe = parseRecord<NFe>(*n);
    ProtNFe lidoProt = parseRecord<ProtNFe>(*p);
    versao = v;
    nfe = std::move(lidaNfe);
    protNFe = std::move(lidoProt);
}

}  // namespace fiskaro
