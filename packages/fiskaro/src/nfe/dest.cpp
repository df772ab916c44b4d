/*
 * Converts the invoice recipient, the recipient's address and a person authorised to get the XML
 * between records and XML elements. Data enters by one of two routes: the Args constructors pass
 * it through toNFe, while parse copies the text of the children without checking it. Both fill the
 * same fields, from which build writes the element in a fixed order. Dest holds an optional
 * EnderDest and delegates that part of building and parsing to it.
 */
#include "fiskaro/src/nfe/dest.h"

#include "fiskaro/src/campo/to_nfe.h"
#include "utilvano/extensions/string_extension.h"

namespace fiskaro {

// The guarded fields are converted with the true flag only when given, so an address may lack
// them, yet a value that is present must pass its length limits. The unguarded ones pass false and
// hand even an absent value to toNFe.
EnderDest::EnderDest(const Args& a)
{
    if (a.xLgr) xLgr = toNFe(a.xLgr, Tipo::C, true, 2, 60, QStringLiteral("Logradouro do endereço do destinatário"));
    if (a.nro) nro = toNFe(a.nro, Tipo::C, true, 1, 60, QStringLiteral("Número do endereço do destinatário"));
    xCpl = toNFe(a.xCpl, Tipo::C, false, 1, 60, QStringLiteral("Complemento do endereço do destinatário"));
    if (a.xBairro) xBairro = toNFe(a.xBairro, Tipo::C, true, 2, 60, QStringLiteral("Bairro do endereço do destinatário"));
    if (a.cMun) cMun = toNFe(a.cMun, Tipo::N, true, 7, 7, QStringLiteral("Código do município do endereço do destinatário"));
    if (a.xMun) xMun = toNFe(a.xMun, Tipo::C, true, 2, 60, QStringLiteral("Nome do município do endereço do destinatário"));
    if (a.UF) UF = toNFe(a.UF, Tipo::C, true, 2, 2, QStringLiteral("UF do endereço do destinatário"));
    CEP = toNFe(a.CEP, Tipo::N, false, 8, 8, QStringLiteral("CEP do endereço do destinatário"));
    // The country does not come from the caller, but it is kept in fields. A parsed address
    // therefore writes back the country it was read with.
    cPais = toNFe(QStringLiteral("1058"), Tipo::N, false, 2, 4, QStringLiteral("Código do país do endereço do destinatário"));
    xPais = toNFe(QStringLiteral("Brasil"), Tipo::C, false, 2, 60, QStringLiteral("Nome do país do endereço do destinatário"));
    fone = toNFe(a.fone, Tipo::N, false, 6, 14, QStringLiteral("Fone do endereço do destinatário"));
}

XmlElement EnderDest::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("enderDest"));
    e.appendText(QStringLiteral("xLgr"), xLgr);
    e.appendText(QStringLiteral("nro"), nro);
    e.appendText(QStringLiteral("xCpl"), xCpl);
    e.appendText(QStringLiteral("xBairro"), xBairro);
    e.appendText(QStringLiteral("cMun"), cMun);
    e.appendText(QStringLiteral("xMun"), xMun);
    e.appendText(QStringLiteral("UF"), UF);
    e.appendText(QStringLiteral("CEP"), CEP);
    e.appendText(QStringLiteral("cPais"), cPais);
    e.appendText(QStringLiteral("xPais"), xPais);
    e.appendText(QStringLiteral("fone"), fone);
    return e;
}

void EnderDest::parse(const XmlElement& e)
{
    // Every field is overwritten, so a child missing from the element also clears what the record
    // held before.
    xLgr = e.childText(QStringLiteral("xLgr"));
    nro = e.childText(QStringLiteral("nro"));
    xCpl = e.childText(QStringLiteral("xCpl"));
    xBairro = e.childText(QStringLiteral("xBairro"));
    cMun = e.childText(QStringLiteral("cMun"));
    xMun = e.childText(QStringLiteral("xMun"));
    UF = e.childText(QStringLiteral("UF"));
    CEP = e.childText(QStringLiteral("CEP"));
    cPais = e.childText(QStringLiteral("cPais"));
    xPais = e.childText(QStringLiteral("xPais"));
    fone = e.childText(QStringLiteral("fone"));
}

Dest::Dest(const Args& a)
{
    // Checked before anything is converted. One of the two is enough, and blanks count as missing.
    if (isNullOrWhiteSpace(a.CPF.value_or(QString())) && isNullOrWhiteSpace(a.CNPJ.value_or(QString())))
        throw CampoObrigatorioException(QStringLiteral("CPF/CNPJ"));
    xNome = toNFe(a.xNome, Tipo::C, false, 2, 60, QStringLiteral("Razão social ou nome do destinatário"));
    indIEDest = toNFe(a.indIEDest, Tipo::N, false, 1, 1, QStringLiteral("Indicador da IE do destinatário"));
    // Letters and digits first, then the digits: a registration without digits is too short.
    if (a.IE) IE = toNFe(extractNumbersAndLetters(*a.IE), Tipo::N, false, 2, 14, QStringLiteral("IE do destinatário"));
    // An address: not kind C, which would turn "@" and "_" into hyphens.
    email = toNFeEmail(a.email, false, 1, 60, QStringLiteral("E-mail do destinatário"));
    // The false flag lets the one of CNPJ and CPF that was not supplied pass; the test at the top
    // has already made sure that they are not both blank.
    CNPJ = toNFe(a.CNPJ, Tipo::N, false, 14, 14, QStringLiteral("CNPJ do destinatário"));
    CPF = toNFe(a.CPF, Tipo::N, false, 11, 11, QStringLiteral("CPF do destinatário"));
    // Copied as it is, since an address made from Args was converted by its own constructor.
    enderDest = a.enderDest;
}

XmlElement Dest::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("dest"));
    // Writes a single identifier, in the order CPF, CNPJ, idEstrangeiro. A recipient holding both
    // numbers is written with the CPF alone. The test is for presence, so a CPF that is held but
    // empty still wins.
    if (CPF) e.appendText(QStringLiteral("CPF"), CPF);
    else if (CNPJ) e.appendText(QStringLiteral("CNPJ"), CNPJ);
    else e.appendText(QStringLiteral("idEstrangeiro"), idEstrangeiro);
    e.appendText(QStringLiteral("xNome"), xNome);
    if (enderDest) e.append(enderDest->build(&e));
    e.appendText(QStringLiteral("indIEDest"), indIEDest);
    e.appendText(QStringLiteral("IE"), IE);
    e.appendText(QStringLiteral("ISUF"), ISUF);
    e.appendText(QStringLiteral("IM"), IM);
    e.appendText(QStringLiteral("email"), email);
    return e;
}

void Dest::parse(const XmlElement& e)
{
    // No identifier is required here, unlike in the constructor, so a recipient known only by
    // idEstrangeiro can be read and written again.
    xNome = e.childText(QStringLiteral("xNome"));
    const XmlElement* ender = e.child(QStringLiteral("enderDest"));
    // Without the child the address is reset, so one from an earlier parse does not linger.
    enderDest = ender ? std::optional<EnderDest>(parseRecord<EnderDest>(*ender)) : std::nullopt;
    indIEDest = e.childText(QStringLiteral("indIEDest"));
    IE = e.childText(QStringLiteral("IE"));
    ISUF = e.childText(QStringLiteral("ISUF"));
    IM = e.childText(QStringLiteral("IM"));
    email = e.childText(QStringLiteral("email"));
    CNPJ = e.childText(QStringLiteral("CNPJ"));
    CPF = e.childText(QStringLiteral("CPF"));
    idEstrangeiro = e.childText(QStringLiteral("idEstrangeiro"));
}

AutXML::AutXML(const Args& a)
{
    // The same rule as for the recipient: either number will do, and both blank is an error raised
    // before any conversion.
    if (isNullOrWhiteSpace(a.CPF.value_or(QString())) && isNullOrWhiteSpace(a.CNPJ.value_or(QString())))
        throw CampoObrigatorioException(QStringLiteral("CPF/CNPJ autorizado a acessar o XML"));
    CPF = toNFe(a.CPF, Tipo::N, false, 11, 11, QStringLiteral("CPF autorizado a acessar o XML"));
    CNPJ = toNFe(a.CNPJ, Tipo::N, false, 14, 14, QStringLiteral("CNPJ autorizado a acessar o XML"));
}

XmlElement AutXML::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("autXML"));
    // When both numbers are held the CPF is written and the CNPJ is left out, though it stays in
    // the record.
    if (CPF) e.appendText(QStringLiteral("CPF"), CPF);
    else e.appendText(QStringLiteral("CNPJ"), CNPJ);
    return e;
}

void AutXML::parse(const XmlElement& e)
{
    // Takes both children as found, so the choice between them is left to build.
    CPF = e.childText(QStringLiteral("CPF"));
    CNPJ = e.childText(QStringLiteral("CNPJ"));
}

}  // namespace fiskaro
