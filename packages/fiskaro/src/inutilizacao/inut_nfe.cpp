/*
 * Turns a request to retire a range of invoice numbers, the authority's answer to it and the two
 * joined together into XML, and reads the first two back. A request starts either from Args, whose
 * values go through toNFe, or from parse, which takes the text as it stands. Building goes from
 * the outside in: InutNFe has its infInut built first, which settles the Id, and only then signs
 * the whole element or appends the signature it holds. ProcInutNFe wraps the request and the
 * answer by calling their own build methods.
 */
#include "fiskaro/src/inutilizacao/inut_nfe.h"

#include "fiskaro/src/assinatura/xml_signer.h"
#include "fiskaro/src/campo/to_nfe.h"
#include "fiskaro/src/nfe/nfe.h"
#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

namespace {

// An absent value skips toNFe and stays absent. A present one is converted with the same true flag
// that the constructor passes for the fields it does not route through here.
Texto seDado(const Texto& v, Tipo tipo, int min, int max, const QString& label)
{
    return v ? toNFe(v, tipo, true, min, max, label) : std::nullopt;
}

// Pads on the left: "7" with n = 3 gives "007". A longer text comes back uncut, and an absent one
// gives an empty string, not a run of zeros.
QString zeros(const Texto& t, int n) { return t ? t->rightJustified(n, QLatin1Char('0')) : QString(); }

}  // namespace

// Leaves Id unset, so the first build composes it from the converted values, not from the raw
// arguments. The conversions run from top to bottom, so an exception from one of them keeps the
// later fields from being looked at.
InfInut::InfInut(const Args& a)
{
    tpAmb = seDado(a.tpAmb, Tipo::N, 1, 1, QStringLiteral("Identificação do Ambiente: 1 – Produção / 2 - Homologação"));
    // Fixed by the constructor and not taken from Args. A default-constructed record has no xServ
    // until parse fills it.
    xServ = QStringLiteral("INUTILIZAR");
    cUF = seDado(a.cUF, Tipo::N, 2, 2, QStringLiteral("Código da UF do solicitante"));
    ano = toNFe(a.ano, Tipo::N, true, 2, 2, QStringLiteral("Ano de inutilização da numeração"));
    // Kind C here, whereas the issuer and recipient constructors convert their CNPJ as kind N.
    CNPJ = seDado(a.CNPJ, Tipo::C, 14, 14, QStringLiteral("CNPJ do emitente"));
    mod = toNFe(a.mod, Tipo::N, true, 2, 2, QStringLiteral("Modelo da NF-e (55)"));
    serie = toNFe(a.serie, Tipo::N, true, 1, 3, QStringLiteral("Série da NF-e"));
    nNFIni = toNFe(a.nNFIni, Tipo::N, true, 1, 9, QStringLiteral("Número da NF-e inicial a ser inutilizada"));
    nNFFin = toNFe(a.nNFFin, Tipo::N, true, 1, 9, QStringLiteral("Número da NF-e final a ser inutilizada"));
    xJust = toNFe(a.xJust, Tipo::C, true, 15, 255, QStringLiteral("Informar a justificativa do pedido de inutilização"));
}

QString InfInut::composeId() const
{
    // With cUF 35, ano 24, a 14-digit CNPJ, mod 55, serie 1 and the range 10 to 12, the tail after
    // the CNPJ is "55" "001" "000000010" "000000012", 43 characters in all with "ID". Only the
    // last three parts are padded; an absent part adds nothing and shortens the result.
    return QStringLiteral("ID") + cUF.value_or(QString()) + ano.value_or(QString()) + CNPJ.value_or(QString()) +
           mod.value_or(QString()) + zeros(serie, 3) + zeros(nNFIni, 9) + zeros(nNFFin, 9);
}

XmlElement InfInut::build(const XmlElement*) const
{
    // Writes the mutable Id although the method is const. A blank Id counts as absent, any other
    // is used untrimmed. Once set it no longer follows the fields: changing serie after the first
    // build leaves the old Id until it is cleared.
    if (!Id || Id->trimmed().isEmpty()) Id = composeId();
    XmlElement e(QStringLiteral("infInut"));
    e.setAttribute(QStringLiteral("Id"), *Id);
    // value_or turns an absent field into an empty string, which keeps the element in the output.
    e.appendText(QStringLiteral("tpAmb"), tpAmb.value_or(QString()));
    e.appendText(QStringLiteral("xServ"), xServ.value_or(QString()));
    e.appendText(QStringLiteral("cUF"), cUF.value_or(QString()));
    e.appendText(QStringLiteral("ano"), ano.value_or(QString()));
    e.appendText(QStringLiteral("CNPJ"), CNPJ.value_or(QString()));
    e.appendText(QStringLiteral("mod"), mod.value_or(QString()));
    e.appendText(QStringLiteral("serie"), serie.value_or(QString()));
    e.appendText(QStringLiteral("nNFIni"), nNFIni.value_or(QString()));
    e.appendText(QStringLiteral("nNFFin"), nNFFin.value_or(QString()));
    e.appendText(QStringLiteral("xJust"), xJust.value_or(QString()));
    return e;
}

void InfInut::parse(const XmlElement& e)
{
    const Texto id = e.attribute(QStringLiteral("Id"));
    if (!id) throw FiskaroException(QStringLiteral("Pedido de inutilização sem o atributo \"Id\"."));
    // Read into a fresh record and moved over at the end, so an exception on the way leaves this
    // object as it was. Fields the element lacks do not survive from earlier content.
    InfInut lido;
    lido.Id = id;
    lido.tpAmb = e.childText(QStringLiteral("tpAmb"));
    lido.xServ = e.childText(QStringLiteral("xServ"));
    lido.cUF = e.childText(QStringLiteral("cUF"));
    lido.ano = e.childText(QStringLiteral("ano"));
    lido.CNPJ = e.childText(QStringLiteral("CNPJ"));
    lido.mod = e.childText(QStringLiteral("mod"));
    lido.serie = e.childText(QStringLiteral("serie"));
    lido.nNFIni = e.childText(QStringLiteral("nNFIni"));
    lido.nNFFin = e.childText(QStringLiteral("nNFFin"));
    lido.xJust = e.childText(QStringLiteral("xJust"));
    *this = std::move(lido);
}

XmlElement InutNFe::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("inutNFe"));
    e.setAttribute(QStringLiteral("versao"), versao);
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    // Must come before signing: the signature covers this content and needs the Id that this call
    // may compose.
    if (infInut) e.append(infInut->build(&e));
    if (signer) {
        // The signer takes precedence over a stored signature, so each build with a signer signs
        // again and replaces the signature held.
        e = signer->sign(e);
        // The signer's element comes back with the declaration first; the stored form keeps
        // "versao" before it (attribute order does not enter the digest).
        if (e.attribute(QStringLiteral("versao"))) {
            // Removing the attribute before setting it again is what moves it behind "versao"; the
            // value itself does not change.
            e.removeAttribute(QStringLiteral("xmlns"));
            e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
        }
        signature = parseRecord<Signature>(e);
    } else if (signature) {
        // The stored signature is written as read and not computed again, so it belongs to the
        // infInut it was parsed with.
        e.append(signature->build(&e));
    }
    return e;
}

void InutNFe::parse(const XmlElement& e)
{
    // The fresh record has no signer, and the final move therefore drops any signer set before. A
    // parsed request writes its stored signature until a signer is assigned again.
    InutNFe lido;
    lido.versao = e.attribute(QStringLiteral("versao"));
    if (const XmlElement* i = e.child(QStringLiteral("infInut"))) lido.infInut = parseRecord<InfInut>(*i);
    if (const XmlElement* s = e.child(QStringLiteral("Signature"))) lido.signature = parseRecord<Signature>(*s);
    *this = std::move(lido);
}

namespace ret {

XmlElement InfInut::build(const XmlElement*) const
{
    // Fields are passed on as they are, without the empty-string fallback that the request's
    // infInut uses.
    XmlElement e(QStringLiteral("infInut"));
    e.setAttribute(QStringLiteral("Id"), Id);
    e.appendText(QStringLiteral("tpAmb"), tpAmb);
    e.appendText(QStringLiteral("verAplic"), verAplic);
    e.appendText(QStringLiteral("cStat"), cStat);
    e.appendText(QStringLiteral("xMotivo"), xMotivo);
    e.appendText(QStringLiteral("cUF"), cUF);
    e.appendText(QStringLiteral("ano"), ano);
    e.appendText(QStringLiteral("CNPJ"), CNPJ);
    e.appendText(QStringLiteral("mod"), mod);
    e.appendText(QStringLiteral("serie"), serie);
    e.appendText(QStringLiteral("nNFIni"), nNFIni);
    e.appendText(QStringLiteral("nNFFin"), nNFFin);
    e.appendText(QStringLiteral("xJust"), xJust);
    e.appendText(QStringLiteral("dhRecbto"), dhRecbto);
    e.appendText(QStringLiteral("nProt"), nProt);
    return e;
}

void InfInut::parse(const XmlElement& e)
{
    // Assigned field by field with no required Id, unlike the request, so an answer without that
    // attribute is accepted.
    Id = e.attribute(QStringLiteral("Id"));
    tpAmb = e.childText(QStringLiteral("tpAmb"));
    verAplic = e.childText(QStringLiteral("verAplic"));
    cStat = e.childText(QStringLiteral("cStat"));
    xMotivo = e.childText(QStringLiteral("xMotivo"));
    cUF = e.childText(QStringLiteral("cUF"));
    ano = e.childText(QStringLiteral("ano"));
    CNPJ = e.childText(QStringLiteral("CNPJ"));
    mod = e.childText(QStringLiteral("mod"));
    serie = e.childText(QStringLiteral("serie"));
    nNFIni = e.childText(QStringLiteral("nNFIni"));
    nNFFin = e.childText(QStringLiteral("nNFFin"));
    xJust = e.childText(QStringLiteral("xJust"));
    dhRecbto = e.childText(QStringLiteral("dhRecbto"));
    nProt = e.childText(QStringLiteral("nProt"));
}

}  // namespace ret

XmlElement RetInutNFe::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("retInutNFe"));
    e.setAttribute(QStringLiteral("versao"), versao);
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    if (infInut) e.append(infInut->build(&e));
    return e;
}

void RetInutNFe::parse(const XmlElement& e)
{
    RetInutNFe lido;
    lido.versao = e.attribute(QStringLiteral("versao"));
    // An answer without infInut leaves the optional empty, and build then writes only the two
    // attributes.
    if (const XmlElement* i = e.child(QStringLiteral("infInut"))) lido.infInut = parseRecord<ret::InfInut>(*i);
    *this = std::move(lido);
}

XmlElement ProcInutNFe::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("ProcInutNFe"));
    // The versao member is not consulted here.
    e.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    // Building the request may sign it, so an exception from the signer also ends this build. Both
    // parts are plain members, so both elements are present even when nothing was filled in.
    e.append(inutNFe.build(&e));
    e.append(retInutNFe.build(&e));
    return e;
}

}  // namespace fiskaro
