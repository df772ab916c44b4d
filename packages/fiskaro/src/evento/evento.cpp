/*
 * Holds the records of an event's request and answer; the request constructors check and clean
 * values, build writes the XML and parse reads it back without those checks. For sending, a
 * DetEvento goes into an InfEvento, that into an Evento, which signs itself when constructed, and
 * EnvEvento gathers the events into a batch. The answer is read through RetEnvEvento and RetEvento
 * down to ret::InfEvento, and ProcEventoNFe pairs one event with its answer. The order of the
 * append calls in a build method is the order of the elements in the output.
 */
#include "fiskaro/src/evento/evento.h"

#include "fiskaro/src/assinatura/xml_signer.h"
#include "fiskaro/src/campo/to_nfe.h"
#include "fiskaro/src/nfe/nfe.h"
#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

namespace {

// The constructors stamp this on detEvento's versao and infEvento's verEvento. The versao of
// Evento comes from its arguments and that of EnvEvento from its own default, so a change here
// does not reach them.
const QString kVersaoEvento = QStringLiteral("1.00");

// Blank counts as missing, so a CNPJ of spaces does not satisfy the author check in InfEvento.
bool vazio(const Texto& t) { return !t || t->trimmed().isEmpty(); }

// The rule for a field checked only when a value is given.
Texto seDado(const Texto& v, Tipo tipo, bool obrigatorio, int min, int max, const QString& label)
{
    // An absent value skips the rule even when obrigatorio is true; a blank one is still passed on
    // and then raises CampoObrigatorioException.
    return v ? toNFe(v, tipo, obrigatorio, min, max, label) : std::nullopt;
}

}  // namespace

// The order of the checks decides which error the caller sees first and differs from the element
// order in build: with both nProt and cOrgaoAutor invalid, nProt is reported.
DetEvento::DetEvento(const QString& desc, const Args& a)
    : versao(kVersaoEvento)
{
    descEvento = toNFe(desc, Tipo::C, true, 5, 60, QStringLiteral("Descrição do evento"));
    // Equal min and max fix the length from one side only: 14 digits raise CampoInvalidoException,
    // while 16 are cut to 15.
    nProt = seDado(a.nProt, Tipo::N, true, 15, 15, QStringLiteral("Número do protocolo de autorização da nota fiscal"));
    xJust = seDado(a.xJust, Tipo::C, true, 15, 255, QStringLiteral("Justificativa"));
    // Not required from here on, so a blank value becomes absent instead of raising an error.
    cOrgaoAutor = seDado(a.cOrgaoAutor, Tipo::N, false, 2, 2, QStringLiteral("Código do Órgão Autor do evento"));
    tpAutor = seDado(a.tpAutor, Tipo::N, false, 1, 1, QStringLiteral("Tipo de Autor"));
    verAplic = seDado(a.verAplic, Tipo::C, false, 1, 20, QStringLiteral("Versão do Aplicativo do autor"));
    chNFeRef = seDado(a.chNFeRef, Tipo::N, false, 44, 44, QStringLiteral("Chave de Acesso da NFCe vinculada"));
}

XmlElement DetEvento::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("detEvento"));
    e.setAttribute(QStringLiteral("versao"), versao);
    e.appendText(QStringLiteral("descEvento"), descEvento);
    e.appendText(QStringLiteral("cOrgaoAutor"), cOrgaoAutor);
    e.appendText(QStringLiteral("tpAutor"), tpAutor);
    e.appendText(QStringLiteral("verAplic"), verAplic);
    e.appendText(QStringLiteral("nProt"), nProt);
    e.appendText(QStringLiteral("xJust"), xJust);
    e.appendText(QStringLiteral("chNFeRef"), chNFeRef);
    return e;
}

// Values are taken as read, with no toNFe rule, and versao comes from the attribute instead of
// kVersaoEvento.
void DetEvento::parse(const XmlElement& e)
{
    versao = e.attribute(QStringLiteral("versao"));
    descEvento = e.childText(QStringLiteral("descEvento"));
    cOrgaoAutor = e.childText(QStringLiteral("cOrgaoAutor"));
    tpAutor = e.childText(QStringLiteral("tpAutor"));
    verAplic = e.childText(QStringLiteral("verAplic"));
    nProt = e.childText(QStringLiteral("nProt"));
    xJust = e.childText(QStringLiteral("xJust"));
    chNFeRef = e.childText(QStringLiteral("chNFeRef"));
}

InfEvento::InfEvento(const Args& a)
{
    if (vazio(a.CNPJ) && vazio(a.CPF)) throw CampoObrigatorioException(QStringLiteral("CPF/CNPJ do autor do evento"));
    // The 54 characters are "ID" (2), tpEvento (6), chNFe (44) and "01" (2). The Id is not
    // compared with the tpEvento and chNFe given beside it, so the sender must keep them in step.
    Id = toNFe(a.Id, Tipo::C, true, 54, 54, QStringLiteral("Identificador do evento"));
    cOrgao = seDado(a.cOrgao, Tipo::N, true, 2, 2, QStringLiteral("Código do órgão de recepção do evento"));
    tpAmb = seDado(a.tpAmb, Tipo::N, true, 1, 1, QStringLiteral("Identificação do ambiente"));
    chNFe = toNFe(a.chNFe, Tipo::N, true, 44, 44, QStringLiteral("Chave de acesso da NF-e vinculada ao evento"));
    // An absent or invalid date-time leaves dhEvento absent and raises nothing.
    dhEvento = formatarDataHora(a.dhEvento);
    tpEvento = toNFe(a.tpEvento, Tipo::N, true, 6, 6, QStringLiteral("Código do evento"));
    // The sequence is fixed at 1, matching the "01" that ends the Id; changing one means changing
    // the other.
    nSeqEvento = toNFe(QStringLiteral("1"), Tipo::N, true, 1, 2, QStringLiteral("Sequencial do evento"));
    verEvento = kVersaoEvento;
    // A blank CNPJ turns absent here, which build depends on: with CNPJ " " and a CPF of 11
    // digits, the CPF element is written.
    CNPJ = seDado(a.CNPJ, Tipo::N, false, 14, 14, QStringLiteral("CNPJ do autor do evento"));
    CPF = seDado(a.CPF, Tipo::N, false, 11, 11, QStringLiteral("CPF do autor do evento"));
    // After this constructor detEvento is always set, even if the caller left the argument at its
    // default; only a default-made or parsed record can lack it.
    detEvento = a.detEvento;
}

XmlElement InfEvento::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("infEvento"));
    e.setAttribute(QStringLiteral("Id"), Id);
    e.appendText(QStringLiteral("cOrgao"), cOrgao);
    e.appendText(QStringLiteral("tpAmb"), tpAmb);
    if (CNPJ) e.appendText(QStringLiteral("CNPJ"), CNPJ);
    else e.appendText(QStringLiteral("CPF"), CPF);
    e.appendText(QStringLiteral("chNFe"), chNFe);
    e.appendText(QStringLiteral("dhEvento"), dhEvento);
    e.appendText(QStringLiteral("tpEvento"), tpEvento);
    e.appendText(QStringLiteral("nSeqEvento"), nSeqEvento);
    e.appendText(QStringLiteral("verEvento"), verEvento);
    if (detEvento) e.append(detEvento->build(&e));
    return e;
}

// Read into a local, so an error inside detEvento leaves this record as it was.
void InfEvento::parse(const XmlElement& e)
{
    InfEvento lido;
    lido.Id = e.attribute(QStringLiteral("Id"));
    lido.cOrgao = e.childText(QStringLiteral("cOrgao"));
    lido.tpAmb = e.childText(QStringLiteral("tpAmb"));
    lido.CNPJ = e.childText(QStringLiteral("CNPJ"));
    lido.CPF = e.childText(QStringLiteral("CPF"));
    lido.chNFe = e.childText(QStringLiteral("chNFe"));
    lido.dhEvento = e.childText(QStringLiteral("dhEvento"));
    lido.tpEvento = e.childText(QStringLiteral("tpEvento"));
    lido.nSeqEvento = e.childText(QStringLiteral("nSeqEvento"));
    lido.verEvento = e.childText(QStringLiteral("verEvento"));
    if (const XmlElement* d = e.child(QStringLiteral("detEvento"))) lido.detEvento = parseRecord<DetEvento>(*d);
    *this = std::move(lido);
}

// infEvento and versao are already moved into the members when the body runs, which semAssinatura
// needs to produce the element to sign. Without a signer nothing is signed and build writes the
// plain fields.
Evento::Evento(Args a)
    : versao(std::move(a.versao)), infEvento(std::move(a.infEvento))
{
    if (!a.signatureProcessor) return;
    try {
        XmlElement e = a.signatureProcessor->sign(semAssinatura());
        signature = parseRecord<Signature>(e);
        // Moved last, because the signature is read from e first; if that reading throws,
        // assinado_ stays empty and the error is kept instead.
        assinado_ = std::move(e);
    } catch (...) {
        // The stored error is not cleared, so each later build call throws it again.
        erroAssinatura_ = std::current_exception();
    }
}

// Used both for signing and for rebuilding an event that has no kept signed element.
XmlElement Evento::semAssinatura() const
{
    XmlElement e(QStringLiteral("evento"));
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    e.setAttribute(QStringLiteral("versao"), versao);
    if (infEvento) e.append(infEvento->build(&e));
    return e;
}

// Once signed, the kept element wins over the public fields: changing versao, infEvento or
// signature afterwards does not alter the output.
XmlElement Evento::build(const XmlElement*) const
{
    // Must come first: after a failed signing assinado_ is empty, and the code below would write
    // the event unsigned.
    if (erroAssinatura_) std::rethrow_exception(erroAssinatura_);
    // The signed element exactly as its digest was taken.
    if (assinado_) return *assinado_;
    XmlElement e = semAssinatura();
    if (signature) e.append(signature->build(&e));
    return e;
}

// The fresh local has neither a signed element nor an error, so the final move clears both and a
// later build works from the fields just read.
void Evento::parse(const XmlElement& e)
{
    Evento lido;
    lido.versao = e.attribute(QStringLiteral("versao"));
    if (const XmlElement* i = e.child(QStringLiteral("infEvento"))) lido.infEvento = parseRecord<fiskaro::InfEvento>(*i);
    if (const XmlElement* s = e.child(QStringLiteral("Signature"))) lido.signature = parseRecord<Signature>(*s);
    *this = std::move(lido);
}

XmlElement EnvEvento::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("envEvento"));
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    e.setAttribute(QStringLiteral("versao"), versao);
    e.appendText(QStringLiteral("idLote"), idLote);
    // A stored signing error in one event is thrown here and stops the whole batch.
    for (const Evento& ev : evento) e.append(ev.build(&e));
    return e;
}

void EnvEvento::parse(const XmlElement& e)
{
    EnvEvento lido;
    // A missing attribute replaces the default "1.00" with an absent versao.
    lido.versao = e.attribute(QStringLiteral("versao"));
    lido.idLote = e.childText(QStringLiteral("idLote"));
    for (const XmlElement* ev : e.childrenNamed(QStringLiteral("evento"))) lido.evento.push_back(parseRecord<Evento>(*ev));
    *this = std::move(lido);
}

namespace ret {

XmlElement InfEvento::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("infEvento"));
    e.setAttribute(QStringLiteral("Id"), Id);
    e.appendText(QStringLiteral("tpAmb"), tpAmb);
    e.appendText(QStringLiteral("verAplic"), verAplic);
    e.appendText(QStringLiteral("cOrgao"), cOrgao);
    e.appendText(QStringLiteral("cStat"), cStat);
    e.appendText(QStringLiteral("xMotivo"), xMotivo);
    e.appendText(QStringLiteral("chNFe"), chNFe);
    e.appendText(QStringLiteral("tpEvento"), tpEvento);
    e.appendText(QStringLiteral("xEvento"), xEvento);
    e.appendText(QStringLiteral("nSeqEvento"), nSeqEvento);
    e.appendText(QStringLiteral("emailDest"), emailDest);
    e.appendText(QStringLiteral("dhRegEvento"), dhRegEvento);
    e.appendText(QStringLiteral("nProt"), nProt);
    return e;
}

// Assigns every field, so nothing of an earlier read survives. Children not listed here are
// dropped and will not reappear in build.
void InfEvento::parse(const XmlElement& e)
{
    Id = e.attribute(QStringLiteral("Id"));
    tpAmb = e.childText(QStringLiteral("tpAmb"));
    verAplic = e.childText(QStringLiteral("verAplic"));
    cOrgao = e.childText(QStringLiteral("cOrgao"));
    cStat = e.childText(QStringLiteral("cStat"));
    xMotivo = e.childText(QStringLiteral("xMotivo"));
    chNFe = e.childText(QStringLiteral("chNFe"));
    tpEvento = e.childText(QStringLiteral("tpEvento"));
    xEvento = e.childText(QStringLiteral("xEvento"));
    nSeqEvento = e.childText(QStringLiteral("nSeqEvento"));
    emailDest = e.childText(QStringLiteral("emailDest"));
    dhRegEvento = e.childText(QStringLiteral("dhRegEvento"));
    nProt = e.childText(QStringLiteral("nProt"));
}

}  // namespace ret

// A record without infEvento can be written, but parse would refuse the result.
XmlElement RetEvento::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("retEvento"));
    e.setAttribute(QStringLiteral("versao"), versao);
    if (infEvento) e.append(infEvento->build(&e));
    return e;
}

void RetEvento::parse(const XmlElement& e)
{
    const XmlElement* inf = e.child(QStringLiteral("infEvento"));
    if (!inf) throw FiskaroException(QStringLiteral("Retorno de evento sem \"infEvento\"."));
    // Read before any member changes, so a failure leaves both versao and infEvento as they were.
    ret::InfEvento lido = parseRecord<ret::InfEvento>(*inf);
    versao = e.attribute(QStringLiteral("versao"));
    infEvento = std::move(lido);
}

XmlElement RetEnvEvento::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("retEnvEvento"));
    e.setAttribute(QStringLiteral("versao"), versao);
    e.appendText(QStringLiteral("idLote"), idLote);
    e.appendText(QStringLiteral("tpAmb"), tpAmb);
    e.appendText(QStringLiteral("verAplic"), verAplic);
    e.appendText(QStringLiteral("cOrgao"), cOrgao);
    e.appendText(QStringLiteral("cStat"), cStat);
    e.appendText(QStringLiteral("xMotivo"), xMotivo);
    for (const RetEvento& r : retEvento) e.append(r.build(&e));
    return e;
}

void RetEnvEvento::parse(const XmlElement& e)
{
    RetEnvEvento lido;
    lido.versao = e.attribute(QStringLiteral("versao"));
    lido.idLote = e.childText(QStringLiteral("idLote"));
    lido.tpAmb = e.childText(QStringLiteral("tpAmb"));
    lido.verAplic = e.childText(QStringLiteral("verAplic"));
    lido.cOrgao = e.childText(QStringLiteral("cOrgao"));
    lido.cStat = e.childText(QStringLiteral("cStat"));
    lido.xMotivo = e.childText(QStringLiteral("xMotivo"));
    // One retEvento without infEvento throws and fails the whole answer. An answer with no
    // retEvento at all is accepted, leaving an empty list beside its own cStat and xMotivo.
    for (const XmlElement* r : e.childrenNamed(QStringLiteral("retEvento"))) lido.retEvento.push_back(parseRecord<RetEvento>(*r));
    *this = std::move(lido);
}

// Both parts are plain members, so both elements are written even when the records are empty.
XmlElement ProcEventoNFe::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("procEventoNFe"));
    e.setAttribute(QStringLiteral("xmlns"), kNFeNamespace);
    e.setAttribute(QStringLiteral("versao"), versao);
    e.append(evento.build(&e));
    e.append(retEvento.build(&e));
    return e;
}

void ProcEventoNFe::parse(const XmlElement& e)
{
    ProcEventoNFe lido;
    lido.versao = e.attribute(QStringLiteral("versao")).value_or(QString());
    if (const XmlElement* ev = e.child(QStringLiteral("evento"))) lido.evento = parseRecord<Evento>(*ev);
    // A missing retEvento leaves the empty record, but one present without infEvento throws;
    // DocZip::parse depends on this to reject a malformed event.
    if (const XmlElement* r = e.child(QStringLiteral("retEvento"))) lido.retEvento = parseRecord<RetEvento>(*r);
    *this = std::move(lido);
}

}  // namespace fiskaro
