/*
 * Converts the invoice issuer and the issuer's address between records and XML elements. The Args
 * constructors pass values through toNFe, parse copies the children's text unchecked, and build
 * writes whichever of the two filled the fields. Emit holds an optional EnderEmit and delegates
 * the address to it in both directions.
 */
#include "fiskaro/src/nfe/emit.h"

#include "fiskaro/src/campo/to_nfe.h"
#include "utilvano/extensions/string_extension.h"

namespace fiskaro {

EnderEmit::EnderEmit(const Args& a)
{
    if (a.xLgr) xLgr = toNFe(a.xLgr, Tipo::C, true, 2, 60, QStringLiteral("Logradouro do endereço do emitente"));
    if (a.nro) nro = toNFe(a.nro, Tipo::C, true, 1, 60, QStringLiteral("Número do endereço do emitente"));
    xCpl = toNFe(a.xCpl, Tipo::C, false, 1, 60, QStringLiteral("Complemento do endereço do emitente"));
    if (a.xBairro) xBairro = toNFe(a.xBairro, Tipo::C, true, 2, 60, QStringLiteral("Bairro do endereço do emitente"));
    if (a.cMun) cMun = toNFe(a.cMun, Tipo::N, true, 7, 7, QStringLiteral("Código do município do endereço do emitente"));
    if (a.xMun) xMun = toNFe(a.xMun, Tipo::C, true, 2, 60, QStringLiteral("Nome do município do endereço do emitente"));
    if (a.UF) UF = toNFe(a.UF, Tipo::C, true, 2, 2, QStringLiteral("UF do endereço do emitente"));
    // Converted with the true flag when given, whereas the recipient's CEP is passed with false
    // and without a guard.
    if (a.CEP) CEP = toNFe(a.CEP, Tipo::N, true, 8, 8, QStringLiteral("CEP do endereço do emitente"));
    fone = toNFe(a.fone, Tipo::N, false, 6, 14, QStringLiteral("Fone do endereço do emitente"));
}

XmlElement EnderEmit::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("enderEmit"));
    e.appendText(QStringLiteral("xLgr"), xLgr);
    e.appendText(QStringLiteral("nro"), nro);
    e.appendText(QStringLiteral("xCpl"), xCpl);
    e.appendText(QStringLiteral("xBairro"), xBairro);
    e.appendText(QStringLiteral("cMun"), cMun);
    e.appendText(QStringLiteral("xMun"), xMun);
    e.appendText(QStringLiteral("UF"), UF);
    e.appendText(QStringLiteral("CEP"), CEP);
    // The country is written as a constant and has no field behind it; parse does not read these
    // two children.
    e.appendText(QStringLiteral("cPais"), QStringLiteral("1058"));
    e.appendText(QStringLiteral("xPais"), QStringLiteral("Brasil"));
    e.appendText(QStringLiteral("fone"), fone);
    return e;
}

void EnderEmit::parse(const XmlElement& e)
{
    xLgr = e.childText(QStringLiteral("xLgr"));
    nro = e.childText(QStringLiteral("nro"));
    xCpl = e.childText(QStringLiteral("xCpl"));
    xBairro = e.childText(QStringLiteral("xBairro"));
    cMun = e.childText(QStringLiteral("cMun"));
    xMun = e.childText(QStringLiteral("xMun"));
    UF = e.childText(QStringLiteral("UF"));
    CEP = e.childText(QStringLiteral("CEP"));
    fone = e.childText(QStringLiteral("fone"));
}

Emit::Emit(const Args& a)
{
    // This constructor takes the CNPJ as the identifier, and a blank one stops it before any other
    // field is converted.
    if (isNullOrWhiteSpace(a.CNPJ.value_or(QString()))) throw CampoObrigatorioException(QStringLiteral("CPF/CNPJ do emitente"));
    if (a.xNome) xNome = toNFe(a.xNome, Tipo::C, true, 2, 60, QStringLiteral("Nome do emitente"));
    xFant = toNFe(a.xFant, Tipo::C, false, 1, 60, QStringLiteral("Nome fantasia do emitente"));
    // Separators are stripped first, so "12.345-6" is measured against the limits as "123456".
    // Letters are kept because the kind is C, while the recipient's IE is converted as kind N.
    if (a.IE) IE = toNFe(extractNumbersAndLetters(*a.IE), Tipo::C, true, 2, 14, QStringLiteral("IE do emitente"));
    if (a.CRT) CRT = toNFe(a.CRT, Tipo::N, true, 1, 1, QStringLiteral("CRT do emitente"));
    // The false flag does not make the CNPJ optional, since a blank one was already refused above.
    CNPJ = toNFe(a.CNPJ, Tipo::N, false, 14, 14, QStringLiteral("CNPJ do emitente"));
    enderEmit = a.enderEmit;
}

XmlElement Emit::build(const XmlElement*) const
{
    XmlElement e(QStringLiteral("emit"));
    // The constructor does not set CPF, so a record made from Args takes the CNPJ branch. A parsed
    // issuer holding a CPF is written with it, and its CNPJ, if any, is left out.
    if (CPF) e.appendText(QStringLiteral("CPF"), CPF);
    else e.appendText(QStringLiteral("CNPJ"), CNPJ);
    e.appendText(QStringLiteral("xNome"), xNome);
    e.appendText(QStringLiteral("xFant"), xFant);
    if (enderEmit) e.append(enderEmit->build(&e));
    e.appendText(QStringLiteral("IE"), IE);
    // IEST, IM and CNAE are not set by the constructor; parse fills them, or a caller assigns them
    // directly.
    e.appendText(QStringLiteral("IEST"), IEST);
    e.appendText(QStringLiteral("IM"), IM);
    e.appendText(QStringLiteral("CNAE"), CNAE);
    e.appendText(QStringLiteral("CRT"), CRT);
    return e;
}

void Emit::parse(const XmlElement& e)
{
    xNome = e.childText(QStringLiteral("xNome"));
    xFant = e.childText(QStringLiteral("xFant"));
    const XmlElement* ender = e.child(QStringLiteral("enderEmit"));
    // Assigning nullopt when the child is missing clears an address left from an earlier parse.
    enderEmit = ender ? std::optional<EnderEmit>(parseRecord<EnderEmit>(*ender)) : std::nullopt;
    IE = e.childText(QStringLiteral("IE"));
    IEST = e.childText(QStringLiteral("IEST"));
    CRT = e.childText(QStringLiteral("CRT"));
    IM = e.childText(QStringLiteral("IM"));
    CNAE = e.childText(QStringLiteral("CNAE"));
    CNPJ = e.childText(QStringLiteral("CNPJ"));
    CPF = e.childText(QStringLiteral("CPF"));
}

}  // namespace fiskaro
