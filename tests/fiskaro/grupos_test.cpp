/*
 * Checks the groups that surround the items of a fiscal document: totals, transport, payment,
 * billing, additional information, intermediary and technical contact. Each group can come about
 * in two ways. Its constructor validates and formats the arguments, while reading from XML keeps
 * the stored texts as they are. The tests compare the written XML byte for byte, so child order,
 * decimals and left-out children are part of what they fix. Round trips then show that reading
 * followed by writing loses nothing the group knows.
 */
#include <gtest/gtest.h>

#include "fiskaro/src/nfe/inf_adic.h"
#include "fiskaro/src/nfe/pag.h"
#include "fiskaro/src/nfe/total.h"
#include "fiskaro/src/nfe/transp.h"
#include "registro_xml.h"

using namespace fiskaro;

TEST(Total, SixGivenTotalsAndSeventeenZeros)
{
    // A total that is not given is still written, as 0.00, and so is one given as 0. The value
    // 2.675 lies just below its tie in binary, hence 2.67 in the output.
    const Total total(ICMSTot({.vDesc = 1.5, .vFrete = 0, .vNF = 8.5, .vOutro = 0, .vProd = 10, .vTotTrib = 2.675}));
    EXPECT_EQ(xmlDe(total),
              QStringLiteral("<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCPUFDest>0.00</vFCPUFDest>"
                             "<vICMSUFDest>0.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet><vFCP>0.00</vFCP><vBCST>0.00</vBCST>"
                             "<vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>10.00</vProd><vFrete>0.00</vFrete>"
                             "<vSeg>0.00</vSeg><vDesc>1.50</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol>"
                             "<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>8.50</vNF><vTotTrib>2.67</vTotTrib>"
                             "</ICMSTot></total>"));
    // Read back as stored: absent stays absent, texts stay unformatted.
    const QString parcial = QStringLiteral("<total><ICMSTot><vProd>12.5</vProd><vNF>12.5</vNF></ICMSTot></total>");
    // Reading must not fill in the zeros the constructor writes, nor turn 12.5 into 12.50; a
    // stored document would otherwise change just by being loaded.
    EXPECT_EQ(relido<Total>(parcial), parcial);
    EXPECT_EQ(relido<Total>(xmlDe(total)), xmlDe(total));
}

TEST(Transp, CounterSaleCarrierAndParsedVolumes)
{
    EXPECT_EQ(xmlDe(Transp(QStringLiteral("9"))), QStringLiteral("<transp><modFrete>9</modFrete></transp>"));
    // The field holds one character, so a longer code is cut to its first rather than refused.
    EXPECT_EQ(Transp(QStringLiteral("90")).modFrete, QStringLiteral("9"));
    EXPECT_EQ(mensagemDe<CampoObrigatorioException>([] { Transp{std::nullopt}; }),
              QStringLiteral("Campo obrigatório não informado.\nCampo: Modalidade do frete"));
    // The CNPJ keeps its digits alone, but the registration keeps letters too, so its final "x"
    // survives the loss of the dots and hyphen. The fourth argument is absent and leaves no
    // element between IE and xMun.
    const Transporta carrier(QStringLiteral("12.345.678/0001-90"), QStringLiteral("Transportes Ágil"), QStringLiteral("110.042.490-11x"),
                             std::nullopt, QStringLiteral("Campinas"), QStringLiteral("SP"));
    EXPECT_EQ(xmlDe(Transp(QStringLiteral("0"), carrier)),
              QStringLiteral("<transp><modFrete>0</modFrete><transporta><CNPJ>12345678000190</CNPJ><xNome>Transportes Agil</xNome>"
                             "<IE>11004249011x</IE><xMun>Campinas</xMun><UF>SP</UF></transporta></transp>"));
    // Three digits fall short of a CNPJ, and a short document is an error rather than being left
    // out.
    EXPECT_THROW(Transporta(QStringLiteral("123"), {}, {}, {}, {}, {}), CampoInvalidoException);
    // One volume has no seal and the other has three, so the round trip shows that repeated
    // children keep their number and order and stay with their own volume.
    const QString lido = QStringLiteral(
        "<transp><modFrete>1</modFrete><transporta><CPF>12345678909</CPF><xNome>Fulano</xNome></transporta>"
        "<vol><qVol>1</qVol><esp>CAIXA</esp></vol><vol><qVol>2</qVol><marca>X</marca><nVol>7</nVol><pesoL>1.000</pesoL>"
        "<pesoB>1.200</pesoB><lacres><nLacre>A1</nLacre></lacres><lacres><nLacre>A2</nLacre></lacres><lacres><nLacre>A3</nLacre>"
        "</lacres></vol></transp>");
    EXPECT_EQ(relido<Transp>(lido), lido);
    QString doisDocumentos = lido;
    // With both documents present the CPF wins: the inserted CNPJ is gone when the group is
    // written again, which gives back the text from before the insertion.
    doisDocumentos.replace(QStringLiteral("<CPF>"), QStringLiteral("<CNPJ>12345678000190</CNPJ><CPF>"));
    EXPECT_EQ(relido<Transp>(doisDocumentos), lido);
}

TEST(Pag, PaymentsCardAndChange)
{
    const Pag dinheiro({DetPag({.tPag = QStringLiteral("01"), .vPag = 50})}, 7.7);
    EXPECT_EQ(xmlDe(dinheiro), QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>7.70</vTroco></pag>"));
    // Without the second argument there is no vTroco at all, not a vTroco of 0.00.
    EXPECT_EQ(xmlDe(Pag({DetPag({.tPag = QStringLiteral("01"), .vPag = 1})})), QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>1.00</vPag></detPag></pag>"));

    // The integration type is enough for a card; fields left unset produce no empty elements.
    const Card soTipo(QStringLiteral("2"), {});
    EXPECT_EQ(xmlDe(soTipo), QStringLiteral("<card><tpIntegra>2</tpIntegra></card>"));
    const Card completo(QStringLiteral("1"), {.CNPJ = QStringLiteral("12.345.678/0001-90"), .tBand = QStringLiteral("01"),
                                              .cAut = QStringLiteral("AUT-123/4"), .CNPJReceb = QStringLiteral("12345678000190"),
                                              .idTermPag = QStringLiteral("T1")});
    EXPECT_EQ(xmlDe(completo), QStringLiteral("<card><tpIntegra>1</tpIntegra><CNPJ>12.345.678-000</CNPJ><tBand>01</tBand>"
                                              "<cAut>AUT-123-4</cAut><CNPJReceb>12345678000190</CNPJReceb><idTermPag>T1</idTermPag></card>"));
    EXPECT_EQ(mensagemDe<CampoObrigatorioException>([] { Card(std::nullopt, {}); }),
              QStringLiteral("Campo obrigatório não informado.\nCampo: Tipo de integração para pagamento"));
    // The last line of the message holds the label, which is how this test tells which field was
    // refused. The trailing space is part of the label.
    EXPECT_EQ(mensagemDe<CampoInvalidoException>([] { Card(QStringLiteral("1"), {.CNPJReceb = QStringLiteral("123")}); }).section(u'\n', -1),
              QStringLiteral("Campo: CNPJ do beneficiário do pagamento "));
    EXPECT_EQ(mensagemDe<CampoObrigatorioException>([] { DetPag({.vPag = 1}); }),
              QStringLiteral("Campo obrigatório não informado.\nCampo: Meio de pagamento"));
    // One character where two are needed: the code is not padded to "01", so callers must pass it
    // complete.
    EXPECT_THROW(DetPag({.tPag = QStringLiteral("1"), .vPag = 1}), CampoInvalidoException);

    // Amounts read from XML stay as 10.5, 1 and 0.5, where the constructor would write two
    // decimals. The two payments keep their order, and the card stays inside the first.
    const QString lido = QStringLiteral(
        "<pag><detPag><indPag>1</indPag><tPag>99</tPag><xPag>Vale</xPag><vPag>10.5</vPag><dPag>2024-01-15</dPag>"
        "<card><tpIntegra>2</tpIntegra></card></detPag><detPag><tPag>01</tPag><vPag>1</vPag></detPag><vTroco>0.5</vTroco></pag>");
    EXPECT_EQ(relido<Pag>(lido), lido);
}

TEST(Cobr, BillingReadBackWhole)
{
    // The second instalment has no due date and must come back without one, not with an empty
    // element or its neighbour's date.
    const QString xml = QStringLiteral(
        "<cobr><fat><nFat>001</nFat><vOrig>300.00</vOrig><vDesc>0.00</vDesc><vLiq>300.00</vLiq></fat>"
        "<dup><nDup>001</nDup><dVenc>2024-02-15</dVenc><vDup>100.00</vDup></dup><dup><nDup>002</nDup><vDup>100.00</vDup></dup>"
        "<dup><nDup>003</nDup><dVenc>2024-04-15</dVenc><vDup>100.00</vDup></dup></cobr>");
    EXPECT_EQ(relido<Cobr>(xml), xml);
}

TEST(InfAdic, EmptyCutAndObservations)
{
    // With no text and no observations the group is still written, as an empty element; leaving it
    // out is up to the caller.
    EXPECT_EQ(xmlDe(InfAdic(std::nullopt, {})), QStringLiteral("<infAdic/>"));
    // Text beyond 5000 characters is cut without an error, so the end of a long note is lost
    // silently.
    EXPECT_EQ(InfAdic(QString(6000, u'a'), {}).infCpl->size(), 5000);
    ObsCont obs;
    obs.xCampo = QStringLiteral("Pedido");
    obs.xTexto = QStringLiteral("123");
    // The field name becomes an attribute and the text a child element. The dollar sign, comma and
    // parentheses of the note pass the cleaning unchanged.
    EXPECT_EQ(xmlDe(InfAdic(QStringLiteral("Tributos aprox. R$ 1,00 (IBPT)"), {obs})),
              QStringLiteral("<infAdic><infCpl>Tributos aprox. R$ 1,00 (IBPT)</infCpl><obsCont xCampo=\"Pedido\"><xTexto>123</xTexto></obsCont></infAdic>"));
    const QString lido = QStringLiteral(
        "<infAdic><infAdFisco>Fisco</infAdFisco><infCpl>Cpl</infCpl><obsCont xCampo=\"a\"><xTexto>1</xTexto></obsCont>"
        "<obsFisco xCampo=\"b\"><xTexto>2</xTexto></obsFisco><obsFisco xCampo=\"c\"><xTexto>3</xTexto></obsFisco>"
        "<procRef><nProc>99</nProc><indProc>0</indProc></procRef></infAdic>");
    EXPECT_EQ(relido<InfAdic>(lido), lido);
}

TEST(InfIntermed, FixedCnpjAndTheOrderId)
{
    // The caller supplies the order id alone; the CNPJ comes from the class and is written before
    // it.
    EXPECT_EQ(xmlDe(InfIntermed(QStringLiteral("PED-1234"))),
              QStringLiteral("<infIntermed><CNPJ>14380200000121</CNPJ><idCadIntTran>PED-1234</idCadIntTran></infIntermed>"));
    EXPECT_EQ(mensagemDe<CampoInvalidoException>([] { InfIntermed(QStringLiteral("1")); }).section(u'\n', -1),
              QStringLiteral("Campo: Identificador cadastrado no intermediador"));
}

TEST(InfRespTec, IdentityFromTheBuildAndTheCsrt)
{
    // Without a hash and an id neither CSRT element appears. Names, a length and the at sign are
    // checked here rather than the contact values, so those may change without touching this test.
    const InfRespTec sem(std::nullopt, std::nullopt);
    EXPECT_EQ(filhos(sem.build()), (QStringList{QStringLiteral("CNPJ"), QStringLiteral("xContato"), QStringLiteral("email"), QStringLiteral("fone")}));
    EXPECT_EQ(sem.CNPJ->size(), 14);
    // The e-mail stays an address.
    EXPECT_TRUE(sem.email->contains(u'@')) << sem.email->toStdString();

    const QString chave = QStringLiteral("35240112345678000190650010000012341000000017");
    // The hash is made from both the token and the access key, so it is good for one document and
    // has to be computed again for another key.
    const QString hash = InfRespTec::hashCSRTDe(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"), chave);
    EXPECT_EQ(hash, QStringLiteral("0EXsZK5n+HCvN3wqXHZjUnX0ElA="));
    // The hash comes first in the arguments but second in the XML. Both are texts, so swapping
    // them would compile and be noticed only in the output.
    const InfRespTec com(hash, QStringLiteral("01"));
    const XmlElement e = com.build();
    // Skips the four contact children checked above and leaves the CSRT pair.
    EXPECT_EQ(filhos(e).mid(4), (QStringList{QStringLiteral("idCSRT"), QStringLiteral("hashCSRT")}));
    EXPECT_EQ(relido<InfRespTec>(toXmlString(e)), toXmlString(e));
}
