/*
 * Converts the additional-information, intermediary and technical-responsible groups of a fiscal
 * document between records and XML. Constructors that take values pass them through toNFe with a
 * type and length limits, apart from the observations and the ready hash, whereas parse keeps the
 * text as it finds it. Each build appends its children in a fixed order and the matching parse
 * looks them up by name, so a tag changed on one side must change on the other. InfAdic delegates
 * its lists to the build and parse of their own records.
 */
#include "fiskaro/src/nfe/inf_adic.h"

#include <QCryptographicHash>

#include "fiskaro/src/campo/to_nfe.h"

namespace fiskaro {

XmlElement ObsCont::build(const XmlElement*) const
{
    // The element name comes from the virtual tag(), which lets ObsFisco reuse this build and
    // still write "obsFisco".
    XmlElement e(tag());
    e.setAttribute(QStringLiteral("xCampo"), xCampo);
    e.appendText(QStringLiteral("xTexto"), xTexto);
    return e;
}

void ObsCont::parse(const XmlElement& e)
{
    // xCampo is an attribute and xTexto a child element, mirroring build; the element's own name
    // is not checked here, so the caller must pick the right tag.
    xCampo = e.attribute(QStringLiteral("xCampo"));
    xTexto = e.childText(QStringLiteral("xTexto"));
}

XmlElement ProcRef::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("procRef"));
    e.appendText(QStringLiteral("nProc"), nProc);
    e.appendText(QStringLiteral("indProc"), indProc);
    return e;
}

void ProcRef::parse(const XmlElement& e)
{
    nProc = e.childText(QStringLiteral("nProc"));
    indProc = e.childText(QStringLiteral("indProc"));
}

InfAdic::InfAdic(const Texto& complementar, std::vector<ObsCont> observacoes)
    // "%" is a legal character of the layout's text and reads "(17.0%)" after the taxes' value.
    : infCpl(toNFe(complementar, Tipo::C, false, 1, 5000, QStringLiteral("Informações complementares de interesse do contribuinte"),
                   QStringLiteral("%"))),
      obsCont(std::move(observacoes))
{
}

XmlElement InfAdic::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("infAdic"));
    e.appendText(QStringLiteral("infAdFisco"), infAdFisco);
    e.appendText(QStringLiteral("infCpl"), infCpl);
    // The three lists follow the two texts, each in its vector's order, so a parsed group keeps
    // the order within each list.
    for (const ObsCont& o : obsCont) e.append(o.build(&e));
    for (const ObsFisco& o : obsFisco) e.append(o.build(&e));
    for (const ProcRef& p : procRef) e.append(p.build(&e));
    return e;
}

void InfAdic::parse(const XmlElement& e)
{
    infAdFisco = e.childText(QStringLiteral("infAdFisco"));
    infCpl = e.childText(QStringLiteral("infCpl"));
    // The lists are emptied first because the loops only append; parsing twice into one record
    // would otherwise pile up entries.
    obsCont.clear();
    obsFisco.clear();
    procRef.clear();
    for (const XmlElement* o : e.childrenNamed(QStringLiteral("obsCont"))) obsCont.push_back(parseRecord<ObsCont>(*o));
    for (const XmlElement* o : e.childrenNamed(QStringLiteral("obsFisco"))) obsFisco.push_back(parseRecord<ObsFisco>(*o));
    for (const XmlElement* p : e.childrenNamed(QStringLiteral("procRef"))) procRef.push_back(parseRecord<ProcRef>(*p));
}

InfIntermed::InfIntermed(const Texto& identificador)
{
    CNPJ = toNFe(QStringLiteral("14380200000121"), Tipo::N, true, 14, 14, QStringLiteral("CNPJ do intermediador da transação"));
    // An absent identifier skips toNFe and leaves idCadIntTran absent; a present one must pass as
    // 2 to 60 characters.
    if (identificador)
        idCadIntTran = toNFe(identificador, Tipo::C, true, 2, 60, QStringLiteral("Identificador cadastrado no intermediador"));
}

XmlElement InfIntermed::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("infIntermed"));
    e.appendText(QStringLiteral("CNPJ"), CNPJ);
    e.appendText(QStringLiteral("idCadIntTran"), idCadIntTran);
    return e;
}

void InfIntermed::parse(const XmlElement& e)
{
    CNPJ = e.childText(QStringLiteral("CNPJ"));
    idCadIntTran = e.childText(QStringLiteral("idCadIntTran"));
}

InfRespTec::InfRespTec(const Texto& hash, const Texto& id)
{
    // The maker's identity comes from build macros, which must be string literals for
    // QStringLiteral, and goes through the same conversion as user data.
    CNPJ = toNFe(QStringLiteral(QUELVO_RESP_TEC_CNPJ), Tipo::N, true, 14, 14, QStringLiteral("CNPJ do responsável técnico"));
    xContato = toNFe(QStringLiteral(QUELVO_RESP_TEC_CONTATO), Tipo::C, true, 2, 60, QStringLiteral("Nome do responsável técnico"));
    email = toNFeEmail(QStringLiteral(QUELVO_RESP_TEC_EMAIL), true, 6, 60, QStringLiteral("E-mail do responsável técnico"));
    fone = toNFe(QStringLiteral(QUELVO_RESP_TEC_FONE), Tipo::N, true, 6, 14, QStringLiteral("Telefone do responsável técnico"));
    idCSRT = toNFe(id, Tipo::N, false, 2, 2, QStringLiteral("Identificador do CSRT"));
    // Stored without conversion: the caller passes the finished result of hashCSRTDe, not the CSRT
    // code.
    hashCSRT = hash;
}

QString InfRespTec::hashCSRTDe(const QString& csrt, const QString& chaveAcesso)
{
    // The code comes first, then the key, with no separator; swapping them changes the hash. SHA-1
    // gives 20 bytes, so the base64 text has 28 characters, the last one "=".
    const QByteArray texto = (csrt + chaveAcesso).toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(texto, QCryptographicHash::Sha1).toBase64());
}

XmlElement InfRespTec::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("infRespTec"));
    e.appendText(QStringLiteral("CNPJ"), CNPJ);
    e.appendText(QStringLiteral("xContato"), xContato);
    e.appendText(QStringLiteral("email"), email);
    e.appendText(QStringLiteral("fone"), fone);
    e.appendText(QStringLiteral("idCSRT"), idCSRT);
    e.appendText(QStringLiteral("hashCSRT"), hashCSRT);
    return e;
}

void InfRespTec::parse(const XmlElement& e)
{
    CNPJ = e.childText(QStringLiteral("CNPJ"));
    xContato = e.childText(QStringLiteral("xContato"));
    email = e.childText(QStringLiteral("email"));
    fone = e.childText(QStringLiteral("fone"));
    idCSRT = e.childText(QStringLiteral("idCSRT"));
    hashCSRT = e.childText(QStringLiteral("hashCSRT"));
}

}  // namespace fiskaro
