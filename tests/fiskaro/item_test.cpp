/*
 * Covers the item of a document from the product data up to its taxes. An item holds a product and
 * a tax group; the tax group holds ICMS, PIS and COFINS wrappers, each pointing to one concrete
 * choice whose element name says which it is. Constructors clean and format what a sale provides,
 * while reading keeps stored texts and refuses names it does not know. Writing follows a fixed
 * child order in both cases. The tests therefore compare whole XML texts, and use reversed,
 * partial or contradictory input to show what reading changes and what it leaves alone.
 */
#include <gtest/gtest.h>

#include "fiskaro/src/nfe/det.h"
#include "registro_xml.h"

using namespace fiskaro;

namespace {

// Gives arguments for a product that constructs without an error, for the tests to alter. NCM and
// CEST carry dots to show that these are stripped, and cEANTrib is left unset so that its default
// shows.
Prod::Args produto()
{
    Prod::Args a;
    a.cProd = QStringLiteral("001");
    a.cEAN = QStringLiteral("7891234567895");
    a.xProd = QStringLiteral("Pão francês");
    a.NCM = QStringLiteral("1905.90.90");
    a.CEST = QStringLiteral("17.062.00");
    a.CFOP = QStringLiteral("5102");
    a.uCom = QStringLiteral("KG");
    a.qCom = 1.5;
    a.vUnCom = 10;
    a.vProd = 15;
    a.uTrib = QStringLiteral("KG");
    a.qTrib = 1.5;
    a.vUnTrib = 10;
    return a;
}

}  // namespace

TEST(Prod, BuildsInTheLayoutsOrderWithFormattedNumbers)
{
    Prod::Args a = produto();
    // An exact binary tie, which goes away from zero to 0.13. It is assigned last here but written
    // before indTot.
    a.vDesc = 0.125;
    // Quantities get four decimals and amounts two. The missing cEANTrib turns into "SEM GTIN",
    // and indTot is supplied by the constructor.
    EXPECT_EQ(xmlDe(Prod(a)),
              QStringLiteral("<prod><cProd>001</cProd><cEAN>7891234567895</cEAN><xProd>Pao frances</xProd><NCM>19059090</NCM>"
                             "<CEST>1706200</CEST><CFOP>5102</CFOP><uCom>KG</uCom><qCom>1.5000</qCom><vUnCom>10.00</vUnCom>"
                             "<vProd>15.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>KG</uTrib><qTrib>1.5000</qTrib>"
                             "<vUnTrib>10.00</vUnTrib><vDesc>0.13</vDesc><indTot>1</indTot></prod>"));
}

TEST(Prod, BarcodesNcmAndLimits)
{
    struct Caso {
        const char* nome;
        std::function<void(Prod::Args&)> mudar;
        const char* tag;
        const char* esperado;
    };
    // A barcode that is absent or blank becomes "SEM GTIN", but one that was given and has no
    // digit comes out empty. Long codes are cut: 18 digits become the first 14, and CFOP 51020
    // becomes 5102. An absent NCM gives an empty text rather than an error.
    const Caso casos[] = {
        {"barra ausente", [](Prod::Args& a) { a.cEAN.reset(); }, "cEAN", "SEM GTIN"},
        {"barra em branco", [](Prod::Args& a) { a.cEAN = QStringLiteral("  "); }, "cEAN", "SEM GTIN"},
        {"barra sem dígito", [](Prod::Args& a) { a.cEAN = QStringLiteral("abc"); }, "cEAN", ""},
        {"barra longa", [](Prod::Args& a) { a.cEAN = QStringLiteral("123456789012345678"); }, "cEAN", "12345678901234"},
        {"barra tributável sem dígito", [](Prod::Args& a) { a.cEANTrib = QStringLiteral("x"); }, "cEANTrib", ""},
        {"NCM ausente", [](Prod::Args& a) { a.NCM.reset(); }, "NCM", ""},
        {"CFOP longo", [](Prod::Args& a) { a.CFOP = QStringLiteral("51020"); }, "CFOP", "5102"},
    };
    for (const Caso& c : casos) {
        // Each row starts from a fresh copy, so a change made by one row cannot reach the next.
        Prod::Args a = produto();
        c.mudar(a);
        EXPECT_EQ(Prod(a).build().childText(QString::fromLatin1(c.tag)), QString::fromUtf8(c.esperado)) << c.nome;
    }
    // These rows must be refused. NCM "1" fails although an absent NCM passes above, and a blank
    // description or unit fails although an absent one is simply left out further down. Callers
    // should therefore reset an unknown field and not pass an empty text.
    const struct {
        const char* nome;
        std::function<void(Prod::Args&)> mudar;
        const char* label;
    } erros[] = {
        {"sem código", [](Prod::Args& a) { a.cProd.reset(); }, "Código do produto"},
        {"descrição em branco", [](Prod::Args& a) { a.xProd = QStringLiteral(" "); }, "Descrição do prduto"},
        {"NCM de um dígito", [](Prod::Args& a) { a.NCM = QStringLiteral("1"); }, "NCM"},
        {"CFOP curto", [](Prod::Args& a) { a.CFOP = QStringLiteral("510"); }, "CFOP"},
        {"CEST curto", [](Prod::Args& a) { a.CEST = QStringLiteral("123"); }, "CEST"},
        {"unidade em branco", [](Prod::Args& a) { a.uCom = QStringLiteral(""); }, "UN"},
    };
    for (const auto& c : erros) {
        Prod::Args a = produto();
        c.mudar(a);
        try {
            // The constructor itself must throw, so that a bad product never reaches the point of
            // being written.
            Prod p(a);
            ADD_FAILURE() << c.nome << ": aceito";
        } catch (const CampoInvalidoException& e) {
            // Comparing the label proves that the intended field was refused and not another one
            // of the product.
            EXPECT_EQ(e.label(), QString::fromUtf8(c.label)) << c.nome;
        }
    }
    // Absent descriptions and units stay out; no "vSeg" is ever built.
    Prod::Args a = produto();
    // Reset, not blanked: a blank here would throw as in the table above.
    a.xProd.reset();
    a.uCom.reset();
    const QStringList nomes = filhos(Prod(a).build());
    EXPECT_FALSE(nomes.contains(QStringLiteral("xProd")));
    EXPECT_FALSE(nomes.contains(QStringLiteral("uCom")));
    EXPECT_FALSE(nomes.contains(QStringLiteral("vSeg")));
}

TEST(Det, ItemNumberAttributeAndGroups)
{
    // The tax group has no checks of its own on assignment. Its total is a number, formatted when
    // written, whereas most fields inside the choices are texts.
    Imposto imposto;
    imposto.vTotTrib = 2.5;
    // The wrapper holds a shared pointer to the concrete choice, and it is that choice which names
    // the inner element, here ICMSSN102.
    imposto.ICMS = Icms(std::make_shared<IcmsSn102>(QStringLiteral("0"), QStringLiteral("102")));
    imposto.PIS = Pis(std::make_shared<PisAliq>(QStringLiteral("01")));
    imposto.COFINS = Cofins(std::make_shared<CofinsOutr>(QStringLiteral("99")));
    // The item number is cut to three characters, so "1234" becomes "123". Designated initialisers
    // have to follow the declaration order of the struct, which is not the order of the XML: the
    // product is written before the taxes.
    const Det det({.imposto = imposto, .nItem = QStringLiteral("1234"), .prod = Prod(produto()), .infAdProd = QStringLiteral("Lote 5")});
    const XmlElement e = det.build();
    EXPECT_EQ(e.attribute(QStringLiteral("nItem")), QStringLiteral("123"));
    EXPECT_EQ(filhos(e), (QStringList{QStringLiteral("prod"), QStringLiteral("imposto"), QStringLiteral("infAdProd")}));
    // PisAliq and CofinsOutr receive just a CST and write their amounts as zeros, with four
    // decimals for the quantity and two for the rest.
    EXPECT_EQ(toXmlString(*e.child(QStringLiteral("imposto"))),
              QStringLiteral("<imposto><vTotTrib>2.50</vTotTrib><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
                             "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.00</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>"
                             "<COFINS><COFINSOutr><CST>99</CST><qBCProd>0.0000</qBCProd><vAliqProd>0.00</vAliqProd>"
                             "<vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS></imposto>"));
    EXPECT_EQ(relido<Det>(toXmlString(e)), toXmlString(e));
    // An item with nothing set writes neither the nItem attribute nor empty groups.
    EXPECT_EQ(xmlDe(Det()), QStringLiteral("<det/>"));
}

TEST(Det, ReadBackKeepsTextsAndRewritesVTotTrib)
{
    // The input is uneven on purpose: the product has no NCM, its name has outer and double
    // spaces, the children of PISST are out of order, and ICMS00 carries a CST that does not fit
    // its name.
    const QString xml = QStringLiteral(
        "<det nItem=\"7\"><prod><cEAN>SEM GTIN</cEAN><xProd> Texto  como lido </xProd><qCom>2.5</qCom><vSeg>1.5</vSeg></prod>"
        "<imposto><vTotTrib>12.5</vTotTrib><ICMS><ICMS00><orig>0</orig><CST>10</CST></ICMS00></ICMS>"
        "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>15.50</pIPI><vIPI>15.5</vIPI></IPITrib></IPI>"
        "<PISST><vPIS>1</vPIS><vBC>2</vBC><pPIS>3</pPIS></PISST><COFINSST><vBC>4</vBC></COFINSST></imposto></det>");
    const Det det = lerRegistro<Det>(xml);
    // Three things may differ after the round trip. The NCM appears as an empty element, vTotTrib
    // is a number and so gains its second decimal, and the PISST children move into the written
    // order. The spaces in the name, the vSeg value and the other tax amounts must come back
    // untouched.
    QString esperado = xml;
    esperado.replace(QStringLiteral("<cEAN>SEM GTIN</cEAN>"), QStringLiteral("<cEAN>SEM GTIN</cEAN>"))
        .replace(QStringLiteral("</xProd>"), QStringLiteral("</xProd><NCM/>"))
        .replace(QStringLiteral("<vTotTrib>12.5</vTotTrib>"), QStringLiteral("<vTotTrib>12.50</vTotTrib>"))
        .replace(QStringLiteral("<PISST><vPIS>1</vPIS><vBC>2</vBC><pPIS>3</pPIS></PISST>"),
                 QStringLiteral("<PISST><vBC>2</vBC><pPIS>3</pPIS><vPIS>1</vPIS></PISST>"));
    EXPECT_EQ(xmlDe(det), esperado);
    // The constructor demands a product code, but reading accepts its absence and keeps it absent.
    EXPECT_EQ(det.prod->cProd, std::nullopt);
    // The code comes from the stored CST child and not from the element name, so ICMS00 answers
    // "10" here.
    EXPECT_EQ(det.imposto->ICMS->item->CsosnCst(), QStringLiteral("10"));
    // The text stays 15.5 in the XML; the accessor converts it to a number on request.
    EXPECT_EQ(det.imposto->IPI->IPITrib->valorIPI(), 15.5);
}

TEST(Imposto, UnreadableGroupsFailAndLeaveNothing)
{
    // Each row must throw, with the given fragment in its message. They cover a total that is not
    // a number, groups with no choice inside, and unknown choices. PISnt shows that names are
    // matched with their case, as PISNT would be accepted.
    const struct {
        const char* xml;
        const char* trecho;
    } casos[] = {
        {"<imposto><vTotTrib>doze</vTotTrib></imposto>", "vTotTrib"},
        {"<imposto><ICMS/></imposto>", "ICMS"},
        {"<imposto><PIS/></imposto>", "PIS"},
        {"<imposto><COFINS/></imposto>", "COFINS"},
        {"<imposto><ICMS><ICMS99><CST>99</CST></ICMS99></ICMS></imposto>", "Tipo de ICMS não identificado. Tipo: ICMS99."},
        {"<imposto><PIS><PISnt><CST>04</CST></PISnt></PIS></imposto>", "PISnt"},
        {"<imposto><COFINS><COFINSXYZ/></COFINS></imposto>", "COFINSXYZ"},
    };
    for (const auto& c : casos) {
        Imposto imposto;
        // A marker value: if a failed read touched the object, the last check of the loop would no
        // longer find 1.
        imposto.vTotTrib = 1;
        try {
            imposto.parse(parseXml(QString::fromUtf8(c.xml)));
            ADD_FAILURE() << c.xml << ": aceito";
        } catch (const FiskaroException& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.trecho))) << e.message().toStdString();
        }
        // Reading must leave the object as it was when it throws. In the rows without a vTotTrib,
        // clearing the fields before reading would already lose the marker, so the new state may
        // be stored only after the whole group has been read.
        EXPECT_EQ(imposto.vTotTrib, 1.0) << c.xml;
    }
}

// Every choice read back in the order of its row comes back the same; a choice read with its
// children out of order is written in the row's order.
TEST(Icms, EveryChoiceRoundTripsInItsOrder)
{
    // Each row gives a choice and the exact order of its children, with orig first and the CST or
    // CSOSN second, which the accessor checks below rely on. The rows are not interchangeable:
    // ICMS70 has pRedBC before vBC, while ICMS90 has it after. Adding a field to a choice means
    // adding it here at its place.
    const struct {
        const char* elemento;
        QStringList tags;
    } escolhas[] = {
        {"ICMS00", {"orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "pFCP", "vFCP"}},
        {"ICMS10", {"orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP", "modBCST", "pMVAST", "pRedBCST", "vBCST",
                    "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST"}},
        {"ICMS20", {"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP", "vICMSDeson", "motDesICMS"}},
        {"ICMS30", {"orig", "CST", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST",
                    "vICMSDeson", "motDesICMS"}},
        {"ICMS40", {"orig", "CST", "vICMSDeson", "motDesICMS"}},
        {"ICMS51", {"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMSOp", "pDif", "vICMSDif", "vICMS", "vBCFCP", "pFCP", "vFCP"}},
        {"ICMS60", {"orig", "CST", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet", "vBCFCPSTRet", "pFCPSTRet", "vFCPSTRet",
                    "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}},
        {"ICMS61", {"orig", "CST", "qBCMonoRet", "adRemICMSRet", "vICMSMonoRet"}},
        {"ICMS70", {"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP", "modBCST", "pMVAST", "pRedBCST",
                    "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST", "vICMSDeson", "motDesICMS"}},
        {"ICMS90", {"orig", "CST", "modBC", "vBC", "pRedBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP", "modBCST", "pMVAST", "pRedBCST",
                    "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST", "vICMSDeson", "motDesICMS"}},
        {"ICMSPart", {"orig", "CST", "modBC", "vBC", "pRedBC", "pICMS", "vICMS", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST",
                      "vICMSST", "pBCOp", "UFST"}},
        {"ICMSST", {"orig", "CST", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet", "vBCFCPSTRet", "pFCPSTRet", "vFCPSTRet",
                    "vBCSTDest", "vICMSSTDest", "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}},
        {"ICMSSN101", {"orig", "CSOSN", "pCredSN", "vCredICMSSN"}},
        {"ICMSSN102", {"orig", "CSOSN"}},
        {"ICMSSN201", {"orig", "CSOSN", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST",
                       "pCredSN", "vCredICMSSN"}},
        {"ICMSSN202", {"orig", "CSOSN", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST"}},
        {"ICMSSN203", {"orig", "CSOSN", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST"}},
        {"ICMSSN500", {"orig", "CSOSN", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet", "vBCFCPSTRet", "pFCPSTRet", "vFCPSTRet",
                       "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}},
        {"ICMSSN900", {"orig", "CSOSN", "modBC", "vBC", "pRedBC", "pICMS", "vICMS", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST",
                       "vICMSST", "vBCFCPST", "pFCPST", "vFCPST", "pCredSN", "vCredICMSSN"}},
    };
    for (const auto& c : escolhas) {
        const QString nome = QString::fromLatin1(c.elemento);
        QString emOrdem, invertido;
        for (qsizetype i = 0; i < c.tags.size(); ++i) {
            // The text of each child is its index plus one half, so orig holds 0.5 and the next
            // child 1.5. As no two children share a value, a swapped pair or a value stored under
            // the wrong name shows up in the comparison.
            const QString filho = QStringLiteral("<%1>%2.5</%1>").arg(c.tags[i]).arg(i);
            emOrdem += filho;
            // Prepending builds the same children in reverse, which is the input for the order
            // check.
            invertido.prepend(filho);
        }
        const QString xml = QStringLiteral("<ICMS><%1>%2</%1></ICMS>").arg(nome, emOrdem);
        const Icms icms = lerRegistro<Icms>(xml);
        EXPECT_EQ(xmlDe(icms), xml) << c.elemento;
        // The reversed children come out in the order of the row, and the unknown child is dropped
        // without an error. An unknown choice, by contrast, makes the read fail.
        EXPECT_EQ(relido<Icms>(QStringLiteral("<ICMS><%1>%2<extra>x</extra></%1></ICMS>").arg(nome, invertido)), xml) << c.elemento;
        EXPECT_EQ(icms.item->origem(), QStringLiteral("0.5")) << c.elemento;
        EXPECT_EQ(icms.item->CsosnCst(), QStringLiteral("1.5")) << c.elemento;
        // The search matches the whole name, so vICMSSTRet and vICMSSTDest do not count. In ICMS10
        // the tag has index 14 and the accessor must give 14.5; a choice without it gives index -1
        // here and must answer 0.
        const qsizetype st = c.tags.indexOf(QStringLiteral("vICMSST"));
        EXPECT_EQ(icms.item->valorICMSST(), st < 0 ? 0.0 : st + 0.5) << c.elemento;
        // A choice with no children stays that choice and gains none by being read.
        EXPECT_EQ(relido<Icms>(QStringLiteral("<ICMS><%1/></ICMS>").arg(nome)), QStringLiteral("<ICMS><%1/></ICMS>").arg(nome));
    }
    // A wrapper without a choice can be written but not read back: the tax group refuses an empty
    // ICMS, as the table of unreadable groups shows.
    EXPECT_EQ(xmlDe(Icms()), QStringLiteral("<ICMS/>"));
}

TEST(Icms, ChoiceByNameAloneAndStAmount)
{
    // The name decides: a CST or CSOSN of another choice is kept as it is.
    EXPECT_EQ(relido<Icms>(QStringLiteral("<ICMS><ICMSSN202><orig>0</orig><CSOSN>203</CSOSN></ICMSSN202></ICMS>")),
              QStringLiteral("<ICMS><ICMSSN202><orig>0</orig><CSOSN>203</CSOSN></ICMSSN202></ICMS>"));
    // Here the element name and the CST differ as well, and the accessor again gives the stored
    // code.
    const Icms st = lerRegistro<Icms>(QStringLiteral("<ICMS><ICMSST><CST>60</CST></ICMSST></ICMS>"));
    EXPECT_EQ(st.item->CsosnCst(), QStringLiteral("60"));
    // An empty or unreadable amount counts as zero instead of failing, so sums over the items can
    // go on.
    for (const char* valor : {"", "abc"})
        EXPECT_EQ(lerRegistro<Icms>(QStringLiteral("<ICMS><ICMS10><vICMSST>%1</vICMSST></ICMS10></ICMS>").arg(QString::fromLatin1(valor)))
                      .item->valorICMSST(),
                  0.0);
    // Spaces around the number are tolerated when it is converted.
    EXPECT_EQ(lerRegistro<Icms>(QStringLiteral("<ICMS><ICMSSN900><vICMSST> 12.34 </vICMSST></ICMSSN900></ICMS>")).item->valorICMSST(), 12.34);
    // A repeated child counts once, the first.
    EXPECT_EQ(relido<Icms>(QStringLiteral("<ICMS><ICMS40><orig>1</orig><orig>2</orig></ICMS40></ICMS>")),
              QStringLiteral("<ICMS><ICMS40><orig>1</orig></ICMS40></ICMS>"));
}

TEST(IcmsSimples, ConstructorsOfTheSaleChoices)
{
    // Cleaning comes before cutting: "1-02" loses its hyphen and becomes 102, and the origin "12"
    // is cut to its first digit.
    EXPECT_EQ(xmlDe(IcmsSn102(QStringLiteral("12"), QStringLiteral("1-02"))), QStringLiteral("<ICMSSN102><orig>1</orig><CSOSN>102</CSOSN></ICMSSN102>"));
    // Two digits where three are needed. Dropping the check would let an incomplete code into the
    // document.
    EXPECT_EQ(mensagemDe<CampoInvalidoException>([] { IcmsSn102(QStringLiteral("0"), QStringLiteral("12")); }).section(u'\n', -1),
              QStringLiteral("Campo: CSOSN"));
    // A blank code is missing rather than too short, so it gets the other message and the other
    // exception type.
    EXPECT_EQ(mensagemDe<CampoObrigatorioException>([] { IcmsSn102(QStringLiteral("0"), QStringLiteral("  ")); }),
              QStringLiteral("Campo obrigatório não informado.\nCampo: CSOSN"));
    // With no effective values given, the four elements stay out instead of being written as
    // zeros, unlike the amounts of the PIS and COFINS choices.
    EXPECT_EQ(xmlDe(IcmsSn500({.CSOSN = QStringLiteral("500"), .orig = QStringLiteral("0")})),
              QStringLiteral("<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>"));
    // The arguments are listed in the order of their declaration; the XML has its own order,
    // starting with the reduction. The value 33.333 shows the rounding to two decimals.
    EXPECT_EQ(xmlDe(IcmsSn500({.CSOSN = QStringLiteral("500"), .orig = QStringLiteral("0"), .pICMSEfet = 18, .pRedBCEfet = 33.333,
                               .vBCEfet = 100, .vICMSEfet = 18.0})),
              QStringLiteral("<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><pRedBCEfet>33.33</pRedBCEfet><vBCEfet>100.00</vBCEfet>"
                             "<pICMSEfet>18.00</pICMSEfet><vICMSEfet>18.00</vICMSEfet></ICMSSN500>"));
    // The other-operations choice is stored as given.
    EXPECT_EQ(xmlDe(IcmsSn900(QStringLiteral("0"), QStringLiteral("9-00"))), QStringLiteral("<ICMSSN900><orig>0</orig><CSOSN>9-00</CSOSN></ICMSSN900>"));
}

TEST(PisCofins, SaleChoicesAndReadBack)
{
    // Choices for PIS and COFINS are constructed from the CST alone, and their zero amounts are
    // part of the written element.
    EXPECT_EQ(xmlDe(Pis(std::make_shared<PisQtde>(QStringLiteral("03")))),
              QStringLiteral("<PIS><PISQtde><CST>03</CST><qBCProd>0.0000</qBCProd><vAliqProd>0.00</vAliqProd><vPIS>0.00</vPIS></PISQtde></PIS>"));
    // When constructed, this choice writes the quantity fields, not vBC and pPIS. Read from XML it
    // may hold the latter, as the round trip below shows.
    EXPECT_EQ(xmlDe(Pis(std::make_shared<PisOutr>(QStringLiteral("99")))),
              QStringLiteral("<PIS><PISOutr><CST>99</CST><qBCProd>0.0000</qBCProd><vAliqProd>0.00</vAliqProd><vPIS>0.00</vPIS></PISOutr></PIS>"));
    EXPECT_EQ(xmlDe(Cofins(std::make_shared<CofinsAliq>(QStringLiteral("02")))),
              QStringLiteral("<COFINS><COFINSAliq><CST>02</CST><vBC>0.00</vBC><pCOFINS>0.00</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSAliq></COFINS>"));
    // The CST is cut to two characters, so "049" becomes "04", while a single character is refused
    // below.
    EXPECT_EQ(xmlDe(PisNt(QStringLiteral("049"))), QStringLiteral("<PISNT><CST>04</CST></PISNT>"));
    EXPECT_EQ(mensagemDe<CampoInvalidoException>([] { PisNt(QStringLiteral("1")); }).section(u'\n', -1), QStringLiteral("Campo: CST do PIS"));
    EXPECT_EQ(mensagemDe<CampoObrigatorioException>([] { CofinsNt(QStringLiteral(" ")); }),
              QStringLiteral("Campo obrigatório não informado.\nCampo: CST da COFINS"));
    // No fields are filled in on reading: the PISOutr that holds a base and a rate must not gain
    // the zero quantities its constructor would write.
    for (const char* xml : {"<PIS><PISNT><CST>07</CST></PISNT></PIS>", "<PIS><PISOutr><CST>99</CST><vBC>10.00</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS></PISOutr></PIS>"})
        EXPECT_EQ(relido<Pis>(QString::fromLatin1(xml)), QString::fromLatin1(xml));
    // The COFINSQtde here has no amounts beyond the quantity, and stays that way.
    for (const char* xml : {"<COFINS><COFINSNT><CST>06</CST></COFINSNT></COFINS>", "<COFINS><COFINSQtde><CST>03</CST><qBCProd>1.0000</qBCProd></COFINSQtde></COFINS>"})
        EXPECT_EQ(relido<Cofins>(QString::fromLatin1(xml)), QString::fromLatin1(xml));
    // IPINT is not kept by the group: it disappears on the round trip, while qSelo and cEnq come
    // back.
    EXPECT_EQ(relido<Ipi>(QStringLiteral("<IPI><qSelo>1</qSelo><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>")),
              QStringLiteral("<IPI><qSelo>1</qSelo><cEnq>999</cEnq></IPI>"));
    // A vIPI that is empty or not a number gives zero, as does one that was never set.
    for (const char* v : {"", "x"})
        EXPECT_EQ(lerRegistro<IpiTrib>(QStringLiteral("<IPITrib><vIPI>%1</vIPI></IPITrib>").arg(QString::fromLatin1(v))).valorIPI(), 0.0);
    EXPECT_EQ(IpiTrib().valorIPI(), 0.0);
}
