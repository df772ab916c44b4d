/*
 * Checks the issuer, recipient and authorised-reader records on their own, apart from a whole
 * document. Each test fills an Args struct, constructs the record and compares its XML, or the
 * message of the exception it throws, with an exact string. The constructors clean and check their
 * input, while records read from XML skip the required-field checks and are written back as they
 * came. The helpers xmlDe, relido and mensagemDe carry out these steps.
 */
#include <gtest/gtest.h>

#include "fiskaro/src/nfe/dest.h"
#include "fiskaro/src/nfe/emit.h"
#include "registro_xml.h"

using namespace fiskaro;

namespace {

// Valid data for an issuer, typed with punctuation and accents. It returns the Args rather than
// the record, so a test can change a field before the constructor checks it.
Emit::Args emitente()
{
    EnderEmit::Args ender;
    ender.xLgr = QStringLiteral("Rua São João");
    ender.nro = QStringLiteral("100");
    ender.xBairro = QStringLiteral("Centro");
    ender.cMun = QStringLiteral("3550308");
    ender.xMun = QStringLiteral("São Paulo");
    ender.UF = QStringLiteral("SP");
    ender.CEP = QStringLiteral("01001-000");
    ender.fone = QStringLiteral("(11) 3333-4444");
    Emit::Args a;
    a.CNPJ = QStringLiteral("12.345.678/0001-90");
    a.xNome = QStringLiteral("Padaria Pão & Cia Ltda");
    a.enderEmit = EnderEmit(ender);
    a.IE = QStringLiteral("110.042.490.114");
    a.CRT = QStringLiteral("1");
    return a;
}

}  // namespace

TEST(Emit, BuildsWithTheFixedCountryBeforeThePhone)
{
    // The expected text shows the cleaning: accents are dropped, "&" becomes "-", and CNPJ, CEP,
    // phone and IE keep just their digits. cPais and xPais are not in the Args; the record adds
    // them itself.
    EXPECT_EQ(xmlDe(Emit(emitente())),
              QStringLiteral("<emit><CNPJ>12345678000190</CNPJ><xNome>Padaria Pao - Cia Ltda</xNome><enderEmit><xLgr>Rua Sao Joao</xLgr>"
                             "<nro>100</nro><xBairro>Centro</xBairro><cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF>"
                             "<CEP>01001000</CEP><cPais>1058</cPais><xPais>Brasil</xPais><fone>1133334444</fone></enderEmit>"
                             "<IE>110042490114</IE><CRT>1</CRT></emit>"));
    Emit::Args a = emitente();
    // The issuer's IE may be the word ISENTO, so its cleaning keeps letters. The recipient's does
    // not, as the Dest test shows.
    a.IE = QStringLiteral("ISENTO");
    // A name that is too long is cut rather than refused: 70 characters become 60.
    a.xNome = QString(70, u'x');
    const Emit e(a);
    EXPECT_EQ(e.IE, QStringLiteral("ISENTO"));
    EXPECT_EQ(e.xNome->size(), 60);
}

TEST(Emit, RefusesAMissingDocumentAndACpf)
{
    // Each case starts from valid data and spoils it, so the message comes from that change.
    // Lengths are measured after cleaning: "123.456.789-09" becomes 11 digits, below the 14 of a
    // CNPJ, and "./-" becomes empty and counts as missing.
    const struct {
        const char* nome;
        std::function<void(Emit::Args&)> mudar;
        const char* mensagem;
    } casos[] = {
        {"sem documento", [](Emit::Args& a) { a.CNPJ = QStringLiteral(""); }, "Campo obrigatório não informado.\nCampo: CPF/CNPJ do emitente"},
        {"CPF", [](Emit::Args& a) { a.CNPJ = QStringLiteral("123.456.789-09"); },
         "Valor informado é menor que o tamanho mínimo do campo.\nValor: \"12345678909\" - Tamanho mínimo: 14.\nCampo: CNPJ do emitente"},
        {"nome de uma letra", [](Emit::Args& a) { a.xNome = QStringLiteral("X"); },
         "Valor informado é menor que o tamanho mínimo do campo.\nValor: \"X\" - Tamanho mínimo: 2.\nCampo: Nome do emitente"},
        {"IE sem letras nem dígitos", [](Emit::Args& a) { a.IE = QStringLiteral("./-"); }, "Campo obrigatório não informado.\nCampo: IE do emitente"},
        // The name is checked before the document number.
        {"nome e CPF", [](Emit::Args& a) { a.xNome = QStringLiteral(" "); a.CNPJ = QStringLiteral("1"); }, "Campo obrigatório não informado.\nCampo: Nome do emitente"},
    };
    for (const auto& c : casos) {
        // A new copy for each case keeps one change from leaking into the next.
        Emit::Args a = emitente();
        c.mudar(a);
        // When nothing is thrown the helper answers an empty string, which matches none of the
        // messages. An exception of an unrelated type passes through it and fails the test.
        EXPECT_EQ(mensagemDe<CampoInvalidoException>([&] { Emit{a}; }), QString::fromUtf8(c.mensagem)) << c.nome;
    }
}

TEST(Emit, ParsedFieldsComeBackInTheLayoutsOrder)
{
    // This issuer has no address, yet it is read and written without complaint, because reading
    // does not apply the constructor's required fields.
    const QString xml = QStringLiteral(
        "<emit><CPF>12345678909</CPF><xNome>Fulano</xNome><IE>123</IE><IEST>456</IEST><IM>789</IM><CNAE>1234567</CNAE>"
        "<CRT>3</CRT></emit>");
    EXPECT_EQ(relido<Emit>(xml), xml);
    // Both documents read: the CPF is written.
    EXPECT_EQ(relido<Emit>(QStringLiteral("<emit><CNPJ>12345678000190</CNPJ><CPF>12345678909</CPF></emit>")),
              QStringLiteral("<emit><CPF>12345678909</CPF></emit>"));
}

TEST(Dest, IdentificationRegistrationAndEmail)
{
    EnderDest::Args ender;
    ender.xLgr = QStringLiteral("Av. Brasil");
    ender.nro = QStringLiteral("s/n");
    ender.xBairro = QStringLiteral("Jardim");
    ender.cMun = QStringLiteral("3304557");
    ender.xMun = QStringLiteral("Rio de Janeiro");
    ender.UF = QStringLiteral("RJ");
    Dest::Args a;
    // Both documents are given, and the CPF is the one written. The CNPJ stays in the Args and
    // takes over once the CPF is reset below.
    a.CPF = QStringLiteral("123.456.789-09");
    a.CNPJ = QStringLiteral("12345678000190");
    a.indIEDest = QStringLiteral("9");
    a.xNome = QStringLiteral("José da Silva");
    a.enderDest = EnderDest(ender);
    a.email = QStringLiteral("jose_silva@exemplo.com.br");
    const Dest d(a);
    // "s/n" becomes "s-n" while the e-mail keeps its underscore. CEP and phone were not given, so
    // they leave no element, and indIEDest comes after the address whatever the order of
    // assignment.
    EXPECT_EQ(xmlDe(d), QStringLiteral("<dest><CPF>12345678909</CPF><xNome>Jose da Silva</xNome><enderDest><xLgr>Av. Brasil</xLgr>"
                                       "<nro>s-n</nro><xBairro>Jardim</xBairro><cMun>3304557</cMun><xMun>Rio de Janeiro</xMun>"
                                       "<UF>RJ</UF><cPais>1058</cPais><xPais>Brasil</xPais></enderDest><indIEDest>9</indIEDest>"
                                       "<email>jose_silva@exemplo.com.br</email></dest>"));
    EXPECT_EQ(relido<Dest>(xmlDe(d)), xmlDe(d));

    // From here on the same Args is changed step by step, so each check also carries the earlier
    // changes.
    a.CPF.reset();
    a.IE = QStringLiteral("12.345.67-8");
    EXPECT_EQ(Dest(a).IE, QStringLiteral("12345678"));
    EXPECT_EQ(filhos(Dest(a).build()).first(), QStringLiteral("CNPJ"));
    // The recipient's IE keeps digits, so ISENTO becomes an empty string and fails the minimum of
    // 2. That is why the message quotes an empty value.
    a.IE = QStringLiteral("ISENTO");
    EXPECT_EQ(mensagemDe<CampoInvalidoException>([&] { Dest{a}; }),
              QStringLiteral("Valor informado é menor que o tamanho mínimo do campo.\nValor: \"\" - Tamanho mínimo: 2.\nCampo: IE do destinatário"));
    // The IE is still ISENTO at this point, yet the error is about the document: CPF/CNPJ is
    // checked before the IE.
    a.CNPJ = QStringLiteral("  ");
    EXPECT_EQ(mensagemDe<CampoObrigatorioException>([&] { Dest{a}; }), QStringLiteral("Campo obrigatório não informado.\nCampo: CPF/CNPJ"));
    // A foreigner read back keeps the identification.
    EXPECT_EQ(relido<Dest>(QStringLiteral("<dest><idEstrangeiro>AB123</idEstrangeiro><xNome>John</xNome></dest>")),
              QStringLiteral("<dest><idEstrangeiro>AB123</idEstrangeiro><xNome>John</xNome></dest>"));
}

TEST(AutXML, ExactlyOneDocument)
{
    EXPECT_EQ(xmlDe(AutXML({.CNPJ = QStringLiteral("12345678000190"), .CPF = QStringLiteral("12345678909")})),
              QStringLiteral("<autXML><CPF>12345678909</CPF></autXML>"));
    EXPECT_EQ(xmlDe(AutXML({.CNPJ = QStringLiteral("12.345.678/0001-90")})), QStringLiteral("<autXML><CNPJ>12345678000190</CNPJ></autXML>"));
    // With neither document the constructor throws, whereas the empty element read below is
    // accepted and written back empty.
    EXPECT_EQ(mensagemDe<CampoObrigatorioException>([] { AutXML{AutXML::Args{}}; }),
              QStringLiteral("Campo obrigatório não informado.\nCampo: CPF/CNPJ autorizado a acessar o XML"));
    EXPECT_EQ(relido<AutXML>(QStringLiteral("<autXML/>")), QStringLiteral("<autXML/>"));
}
