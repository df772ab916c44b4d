/*
 * Builds one complete NF-e tree, serialises it and checks it against the nfe_v4.00.xsd schema,
 * then checks that its groups survive a parse and a rebuild. Items flow from impostosDosItens and
 * produtoDoItem into infNFeCompleto, which appends the groups in the layout's order; nfeCompleta
 * adds the namespace and the signature. Some groups come from typed constructors and others from
 * parsed XML, so both ways of filling a record reach the validator. The order of the append calls
 * is part of the test, because the schema fixes the sequence. A third test breaks that sequence on
 * purpose to show that the validator reports errors.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "fiskaro/src/nfe/dest.h"
#include "fiskaro/src/nfe/det.h"
#include "fiskaro/src/nfe/emit.h"
#include "fiskaro/src/nfe/ide.h"
#include "fiskaro/src/nfe/inf_adic.h"
#include "fiskaro/src/nfe/pag.h"
#include "fiskaro/src/nfe/total.h"
#include "fiskaro/src/nfe/transp.h"
#include "registro_xml.h"
#include "schema_validation.h"

using namespace fiskaro;

namespace {

// The access key has 44 digits and shares values with the groups below: state 35, year and month
// 2401, the issuer's CNPJ, model 55, series 001, number 000001234 and, at the end, code 00000001
// and check digit 7. The Id, the signature's reference and the hash in infRespTec are made from
// this constant, so they stay in step when it changes.
const QString kChave = QStringLiteral("35240112345678000190550010000012341000000017");

// The QByteArray picks the overload that reads bytes, so the literal is taken as it stands in the
// source, without a round trip through QString.
XmlElement elementoDe(const char* xml) { return parseXml(QByteArray(xml)); }

Prod produtoDoItem(int n)
{
    Prod::Args a;
    a.cProd = QString::number(n);
    // Odd items carry a barcode and even ones a null string, so the document holds products with
    // and without one.
    a.cEAN = n % 2 ? QStringLiteral("7891234567895") : QString();
    // The accents, the dash and the ampersand make the name pass through the text handling instead
    // of being plain ASCII.
    a.xProd = QStringLiteral("Produto nº %1 – açúcar & café").arg(n);
    a.NCM = QStringLiteral("17019900");
    a.CFOP = QStringLiteral("5102");
    a.uCom = QStringLiteral("UN");
    a.qCom = 2;
    a.vUnCom = 5.125;
    a.vProd = 10.25;
    a.uTrib = QStringLiteral("UN");
    a.qTrib = 2;
    a.vUnTrib = 5.125;
    // One item is enough to bring in the optional fields. Their values come back unchanged in
    // ICMSTot as vFrete 1, vDesc 0.5 and vOutro 0.25, so a change here needs the same change
    // there.
    if (n == 1) {
        a.CEST = QStringLiteral("1700100");
        a.vFrete = 1;
        a.vDesc = 0.5;
        a.vOutro = 0.25;
    }
    return Prod(a);
}

// The sale's groups first, then groups as suppliers' notes carry them, read back.
std::vector<Imposto> impostosDosItens()
{
    std::vector<Imposto> itens;
    // Wraps one ICMS, PIS and COFINS variant in an Imposto and stores it. The returned reference
    // holds until the next push_back, which may move the vector's elements.
    auto novo = [&](std::shared_ptr<IcmsItem> icms, std::shared_ptr<PisItem> pis, std::shared_ptr<CofinsItem> cofins) -> Imposto& {
        Imposto i;
        i.vTotTrib = 1.23;
        i.ICMS = Icms(std::move(icms));
        i.PIS = Pis(std::move(pis));
        i.COFINS = Cofins(std::move(cofins));
        itens.push_back(i);
        return itens.back();
    };
    // The four calls pair matching PIS and COFINS forms: by rate, by quantity, not taxed and
    // other. The ICMS side goes through CSOSN 102, 500, 900 and 400, where 102 and 400 share the
    // class IcmsSn102.
    novo(std::make_shared<IcmsSn102>(QStringLiteral("0"), QStringLiteral("102")), std::make_shared<PisAliq>(QStringLiteral("01")),
         std::make_shared<CofinsAliq>(QStringLiteral("01")));
    // The effective ICMS is worked out by hand: 18% of 10.25 is 1.845.
    novo(std::make_shared<IcmsSn500>(IcmsSn500::Args{.CSOSN = QStringLiteral("500"), .orig = QStringLiteral("0"), .pICMSEfet = 18,
                                                      .pRedBCEfet = 0, .vBCEfet = 10.25, .vICMSEfet = 1.845}),
         std::make_shared<PisQtde>(QStringLiteral("03")), std::make_shared<CofinsQtde>(QStringLiteral("03")));
    novo(std::make_shared<IcmsSn900>(QStringLiteral("0"), QStringLiteral("900")), std::make_shared<PisNt>(QStringLiteral("04")),
         std::make_shared<CofinsNt>(QStringLiteral("06")));
    novo(std::make_shared<IcmsSn102>(QStringLiteral("0"), QStringLiteral("400")), std::make_shared<PisOutr>(QStringLiteral("99")),
         std::make_shared<CofinsOutr>(QStringLiteral("99")));
    // Five more tax groups enter as text. The amounts are rounded to cents: 18% of 10.25 is 1.845,
    // written 1.85; 5% IPI is 0.5125, written 0.51; 1.65% PIS gives 0.17 and 7.6% COFINS 0.78. In
    // ICMS60, 18% of 10.00 is 1.80, split into 1.00 and 0.80.
    const char* lidos[] = {
        "<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.25</vBC><pICMS>18.00</pICMS><vICMS>1.85</vICMS>"
        "</ICMS00></ICMS><IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>10.25</vBC><pIPI>5.00</pIPI><vIPI>0.51</vIPI></IPITrib></IPI>"
        "<PIS><PISAliq><CST>01</CST><vBC>10.25</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS></PISAliq></PIS>"
        "<PISST><vBC>10.25</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISST>"
        "<COFINS><COFINSAliq><CST>01</CST><vBC>10.25</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>0.78</vCOFINS></COFINSAliq></COFINS>"
        "<COFINSST><vBC>10.25</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.78</vCOFINS></COFINSST></imposto>",
        "<imposto><vTotTrib>0.5</vTotTrib><ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS>"
        "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS></imposto>",
        "<imposto><ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>10.00</vBCSTRet><pST>18.0000</pST>"
        "<vICMSSubstituto>1.00</vICMSSubstituto><vICMSSTRet>0.80</vICMSSTRet></ICMS60></ICMS>"
        "<PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS></imposto>",
        "<imposto><ICMS><ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>1.25</pCredSN><vCredICMSSN>0.13</vCredICMSSN></ICMSSN101>"
        "</ICMS><PIS><PISNT><CST>08</CST></PISNT></PIS><COFINS><COFINSNT><CST>08</CST></COFINSNT></COFINS></imposto>",
        "<imposto><ICMS><ICMSSN202><orig>0</orig><CSOSN>202</CSOSN><modBCST>4</modBCST><vBCST>12.00</vBCST><pICMSST>18.00</pICMSST>"
        "<vICMSST>0.31</vICMSST></ICMSSN202></ICMS><PIS><PISNT><CST>09</CST></PISNT></PIS><COFINS><COFINSNT><CST>09</CST></COFINSNT>"
        "</COFINS></imposto>",
    };
    // Adding or removing an entry changes the number of items, and with it vProd and vNF in
    // infNFeCompleto: 4 built plus 5 read make 9.
    for (const char* xml : lidos) itens.push_back(parseRecord<Imposto>(elementoDe(xml)));
    return itens;
}

// Returns the infNFe element without namespace or signature. The round-trip test uses it in this
// form, while nfeCompleta wraps it for the schema.
XmlElement infNFeCompleto()
{
    // A fixed offset of -10800 seconds keeps the written dates the same whatever time zone the
    // test machine uses.
    const QTimeZone brasilia(-3 * 3600);
    Ide::Args ide;
    ide.cUF = QStringLiteral("35");
    ide.cNF = QStringLiteral("00000001");
    ide.natOp = QStringLiteral("Venda de mercadoria adquirida de terceiros");
    ide.mod = QStringLiteral("55");
    ide.serie = QStringLiteral("1");
    ide.nNF = QStringLiteral("1234");
    ide.dhEmi = QDateTime(QDate(2024, 1, 15), QTime(10, 30), brasilia);
    ide.tpImp = QStringLiteral("1");
    ide.tpEmis = QStringLiteral("6");
    ide.tpAmb = QStringLiteral("2");
    ide.cMunFG = QStringLiteral("3550308");
    ide.indPres = QStringLiteral("1");
    ide.indIntermed = QStringLiteral("1");
    ide.verProc = QStringLiteral("17.1.1");
    // The contingency date and its reason are optional fields. They are filled because the
    // out-of-order test moves them, and it would have nothing to find without them.
    ide.dhCont = QDateTime(QDate(2024, 1, 15), QTime(10, 0), brasilia);
    ide.xJust = QStringLiteral("Serviço de autorização indisponível");
    // Two kinds of reference are covered: a 44-digit key through RefNfe, and a paper note's refNF
    // read from text. They are also the children the out-of-order test moves ahead of dhCont.
    ide.NFrefs.push_back(NFref(std::make_shared<RefNfe>(QStringLiteral("35231212345678000190550010000011111000000011"))));
    ide.NFrefs.push_back(parseRecord<NFref>(elementoDe(
        "<NFref><refNF><cUF>35</cUF><AAMM>2312</AAMM><CNPJ>12345678000190</CNPJ><mod>01</mod><serie>1</serie><nNF>77</nNF></refNF></NFref>")));
    Ide identificacao(ide);
    // The check digit is set on the finished record, and it repeats the last digit of kChave.
    identificacao.cDV = QStringLiteral("7");

    // CEP, phone, CNPJ and IE are given with punctuation, as a user would type them. The schema
    // takes digits there, so the test also depends on the constructors cleaning them.
    EnderEmit::Args enderEmit{.xLgr = QStringLiteral("Rua São João"), .nro = QStringLiteral("100"), .xCpl = QStringLiteral("Sala 2"),
                              .xBairro = QStringLiteral("Centro"), .cMun = QStringLiteral("3550308"), .xMun = QStringLiteral("São Paulo"),
                              .UF = QStringLiteral("SP"), .CEP = QStringLiteral("01001-000"), .fone = QStringLiteral("11 3333-4444")};
    const Emit emitente({.CNPJ = QStringLiteral("12.345.678/0001-90"), .xNome = QStringLiteral("Padaria Pão & Cia Ltda"),
                     .xFant = QStringLiteral("Padaria"), .enderEmit = EnderEmit(enderEmit), .IE = QStringLiteral("110.042.490.114"),
                     .CRT = QStringLiteral("1")});
    EnderDest::Args enderDest{.xLgr = QStringLiteral("Av. Brasil"), .nro = QStringLiteral("s/n"), .xBairro = QStringLiteral("Jardim"),
                              .cMun = QStringLiteral("3304557"), .xMun = QStringLiteral("Rio de Janeiro"), .UF = QStringLiteral("RJ"),
                              .CEP = QStringLiteral("20000-000"), .fone = QStringLiteral("21 99999-8888")};
    // The buyer is identified by CPF and has no IE, which leaves the issuer as the party with a
    // CNPJ and a state registration.
    const Dest dest({.CPF = QStringLiteral("123.456.789-09"), .indIEDest = QStringLiteral("9"), .xNome = QStringLiteral("José da Silva"),
                     .enderDest = EnderDest(enderDest), .email = QStringLiteral("jose_silva+nfe@exemplo.com.br")});

    XmlElement inf(QStringLiteral("infNFe"));
    inf.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    // The signature's Reference URI is "#" followed by this same value.
    inf.setAttribute(QStringLiteral("Id"), QStringLiteral("NFe") + kChave);
    inf.append(identificacao.build(&inf));
    inf.append(emitente.build(&inf));
    inf.append(dest.build(&inf));
    // One authorised reader by CNPJ and one by CPF, as two sibling elements, since a single autXML
    // holds one document.
    inf.append(AutXML({.CNPJ = QStringLiteral("98765432000198")}).build(&inf));
    inf.append(AutXML({.CPF = QStringLiteral("98765432100")}).build(&inf));
    int n = 0;
    // The vector returned by the call lives until the loop ends, so the reference to each element
    // stays valid. n starts at 1 and is both the nItem attribute and the argument that selects the
    // product.
    for (const Imposto& imposto : impostosDosItens()) {
        ++n;
        const Det det({.imposto = imposto, .nItem = QString::number(n), .prod = produtoDoItem(n),
                       .infAdProd = n == 1 ? Texto(QStringLiteral("Lote 12; validade 01/2025")) : std::nullopt});
        inf.append(det.build(&inf));
    }
    // The figures follow from the nine items: 9 × 10.25 is 92.25, and 92.25 − 0.5 + 1 + 0.25 gives
    // vNF 93.00.
    inf.append(Total(ICMSTot({.vDesc = 0.5, .vFrete = 1, .vNF = 93.0, .vOutro = 0.25, .vProd = 92.25, .vTotTrib = 11.07})).build(&inf));
    Transp transp(QStringLiteral("0"), Transporta(QStringLiteral("11222333000181"), QStringLiteral("Transportes Ágil"), QStringLiteral("ISENTO"),
                                                  QStringLiteral("Rua A, 1"), QStringLiteral("Campinas"), QStringLiteral("SP")));
    // The volume is read from text because it brings nested repetition, with two lacres inside one
    // vol.
    transp.vol.push_back(parseRecord<Vol>(elementoDe(
        "<vol><qVol>2</qVol><esp>CAIXA</esp><marca>X</marca><nVol>1</nVol><pesoL>1.500</pesoL><pesoB>1.700</pesoB>"
        "<lacres><nLacre>L1</nLacre></lacres><lacres><nLacre>L2</nLacre></lacres></vol>")));
    inf.append(transp.build(&inf));
    // The invoice agrees with vNF, and its two instalments of 46.50 add up to 93.00.
    inf.append(parseRecord<Cobr>(elementoDe(
                   "<cobr><fat><nFat>1234</nFat><vOrig>93.00</vOrig><vDesc>0.00</vDesc><vLiq>93.00</vLiq></fat>"
                   "<dup><nDup>001</nDup><dVenc>2024-02-15</dVenc><vDup>46.50</vDup></dup>"
                   "<dup><nDup>002</nDup><dVenc>2024-03-15</dVenc><vDup>46.50</vDup></dup></cobr>"))
                   .build(&inf));
    const Card card(QStringLiteral("1"), {.CNPJ = QStringLiteral("11222333000181"), .tBand = QStringLiteral("01"), .cAut = QStringLiteral("123456"),
                                          .CNPJReceb = QStringLiteral("12345678000190"), .idTermPag = QStringLiteral("TERM01")});
    // The payments add up to 100 and the final 7.0 brings them back to the 93.00 of the note. The
    // first has card data; the second has none and describes itself through xPag.
    inf.append(Pag({DetPag({.indPag = QStringLiteral("0"), .tPag = QStringLiteral("03"), .vPag = 50, .card = card}),
                    DetPag({.tPag = QStringLiteral("99"), .xPag = QStringLiteral("Vale da casa"), .vPag = 50})},
                   7.0)
                   .build(&inf));
    inf.append(InfIntermed(QStringLiteral("PEDIDO-98765")).build(&inf));
    ObsCont obs;
    obs.xCampo = QStringLiteral("Pedido");
    obs.xTexto = QStringLiteral("98765");
    // The three kinds of entry are filled: obsCont through the constructor, then obsFisco and
    // procRef through the public lists. The 11,07 in the text repeats vTotTrib.
    InfAdic adic(QStringLiteral("Trib. aprox. R$ 11,07 (IBPT)."), {obs});
    adic.obsFisco.push_back(parseRecord<ObsFisco>(elementoDe("<obsFisco xCampo=\"Regime\"><xTexto>Simples</xTexto></obsFisco>")));
    adic.procRef.push_back(parseRecord<ProcRef>(elementoDe("<procRef><nProc>123</nProc><indProc>0</indProc></procRef>")));
    inf.append(adic.build(&inf));
    // The hash takes kChave as input, so it belongs to this document's Id, and the "01" travels
    // beside it.
    inf.append(InfRespTec(InfRespTec::hashCSRTDe(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"), kChave), QStringLiteral("01")).build(&inf));
    return inf;
}

// The shape of an enveloped signature, with placeholder values: the document is checked, not the signer.
XmlElement assinaturaDeMentira()
{
    // The single %1 takes kChave, so the reference names the Id of infNFe. Signature declares its
    // own xmlns because it would otherwise inherit the NF-e namespace from its parent and fail the
    // schema.
    return parseXml(QStringLiteral(
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#NFe%1\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue>"
        "</Reference></SignedInfo><SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA</X509Certificate>"
        "</X509Data></KeyInfo></Signature>").arg(kChave));
}

XmlElement nfeCompleta()
{
    XmlElement nfe(QStringLiteral("NFe"));
    // The namespace is set as an ordinary attribute. Once written, the unprefixed children inherit
    // it, and that is how the validator matches them to the schema.
    nfe.setAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    nfe.append(infNFeCompleto());
    // The signature comes after infNFe and beside it, not inside, as the schema orders the
    // children of NFe.
    nfe.append(assinaturaDeMentira());
    return nfe;
}

}  // namespace

TEST(NFeEsquema, EveryGroupValidatesAgainstTheOfficialSchema)
{
    const QByteArray xml = toXmlBytes(nfeCompleta());
    { QFile f("/tmp/wt50_nfe.xml"); f.open(QIODevice::WriteOnly); f.write(xml); }
    // The validator answers a list of errors. Joined and compared with an empty string, a failure
    // prints the messages themselves rather than just a count.
    EXPECT_EQ(test_support::validarXmlContraXsd(xml, test_support::esquemaNfe(QStringLiteral("nfe_v4.00.xsd"))).join(u'\n'), QString())
        << xml.toStdString();
}

TEST(NFeEsquema, TheValidatorCatchesAnOutOfOrderGroup)
{
    // The references before the contingency data, as the old order wrote them, do not validate.
    XmlElement nfe = nfeCompleta();
    // These pointers lead into nfe itself, so changes made through them show up when the tree is
    // serialised below.
    XmlElement* ide = nfe.child(QStringLiteral("infNFe"))->child(QStringLiteral("ide"));
    // It must be a reference: a copy would be rotated while nfe stayed in the valid order.
    auto& filhosIde = ide->children();
    const auto dhCont = std::find_if(filhosIde.begin(), filhosIde.end(), [](const XmlElement& e) { return e.name() == u"dhCont"; });
    // dhCont + 2 becomes the first of the range, so dhCont, xJust, NFref, NFref turns into NFref,
    // NFref, dhCont, xJust. This relies on xJust directly following dhCont.
    std::rotate(dhCont, dhCont + 2, filhosIde.end());
    // Confirms that the rotation moved the pair. Before it, the last child is a reference.
    EXPECT_EQ(filhosIde.back().name(), QStringLiteral("xJust"));
    // At least one error must be reported. This gives meaning to the empty list the first test
    // expects.
    EXPECT_FALSE(test_support::validarXmlContraXsd(toXmlBytes(nfe), test_support::esquemaNfe(QStringLiteral("nfe_v4.00.xsd"))).isEmpty());
}

TEST(NFeEsquema, ParseThenBuildOfEveryGroupGivesTheSameBytes)
{
    const XmlElement inf = infNFeCompleto();
    // The expected strings come from the tree after one write and read, so both sides of each
    // comparison are text produced by the same writer.
    const XmlElement lido = parseXml(toXmlBytes(inf));
    // Answers the text of a group that occurs once. The pointer is dereferenced directly, so the
    // tag must exist in lido.
    auto um = [&](const QString& tag) { return toXmlString(*lido.child(tag)); };
    EXPECT_EQ(relido<Ide>(um(QStringLiteral("ide"))), um(QStringLiteral("ide")));
    EXPECT_EQ(relido<Emit>(um(QStringLiteral("emit"))), um(QStringLiteral("emit")));
    EXPECT_EQ(relido<Dest>(um(QStringLiteral("dest"))), um(QStringLiteral("dest")));
    // autXML and det repeat, so each occurrence is checked by itself. For det this takes every tax
    // variant through its parser and back.
    for (const XmlElement* a : lido.childrenNamed(QStringLiteral("autXML"))) EXPECT_EQ(relido<AutXML>(toXmlString(*a)), toXmlString(*a));
    for (const XmlElement* d : lido.childrenNamed(QStringLiteral("det"))) EXPECT_EQ(relido<Det>(toXmlString(*d)), toXmlString(*d));
    EXPECT_EQ(relido<Total>(um(QStringLiteral("total"))), um(QStringLiteral("total")));
    EXPECT_EQ(relido<Transp>(um(QStringLiteral("transp"))), um(QStringLiteral("transp")));
    EXPECT_EQ(relido<Cobr>(um(QStringLiteral("cobr"))), um(QStringLiteral("cobr")));
    EXPECT_EQ(relido<Pag>(um(QStringLiteral("pag"))), um(QStringLiteral("pag")));
    EXPECT_EQ(relido<InfIntermed>(um(QStringLiteral("infIntermed"))), um(QStringLiteral("infIntermed")));
    EXPECT_EQ(relido<InfAdic>(um(QStringLiteral("infAdic"))), um(QStringLiteral("infAdic")));
    EXPECT_EQ(relido<InfRespTec>(um(QStringLiteral("infRespTec"))), um(QStringLiteral("infRespTec")));
}
