/*
 * Covers the identification group of a document and the references it holds to other documents. A
 * full set of valid arguments serves as the base; the tests change a field or two, construct the
 * group and compare the XML or the message of the refusal. The constructor cleans, checks and
 * supplies some fixed values, and the writer puts the children in a set order whatever order they
 * were given or read in. Reading skips the checks of the constructor, so old or odd stored texts
 * survive a round trip.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "fiskaro/src/nfe/ide.h"
#include "registro_xml.h"

using namespace fiskaro;

namespace {

// Returns fresh arguments that construct without an error, so a test that changes one field knows
// the failure comes from that field. The contingency fields, the references, dhSaiEnt and cDV are
// left unset.
Ide::Args idePadrao()
{
    Ide::Args a;
    a.cUF = QStringLiteral("35");
    a.cNF = QStringLiteral("12345678");
    a.natOp = QStringLiteral("Venda de mercadoria");
    a.mod = QStringLiteral("65");
    a.serie = QStringLiteral("1");
    // The dot is there on purpose: the number must come out as 1234.
    a.nNF = QStringLiteral("1.234");
    a.dhEmi = QDateTime(QDate(2024, 1, 15), QTime(10, 30), QTimeZone(-3 * 3600));
    a.tpImp = QStringLiteral("4");
    a.tpEmis = QStringLiteral("1");
    a.tpAmb = QStringLiteral("2");
    a.cMunFG = QStringLiteral("3550308");
    a.indPres = QStringLiteral("1");
    a.indIntermed = QStringLiteral("0");
    a.verProc = QStringLiteral("17.1.1");
    return a;
}

}  // namespace

TEST(Ide, BuildsTheFixedFieldsAndTheGivenOnesInOrder)
{
    Ide ide(idePadrao());
    // Set after construction, as the arguments above carry no check digit. It still lands between
    // tpEmis and tpAmb, because the writer's order counts and not the order of assignment.
    ide.cDV = QStringLiteral("7");
    // tpNF, idDest, finNFe, indFinal and procEmi are not among the arguments; the constructor
    // supplies them.
    EXPECT_EQ(xmlDe(ide),
              QStringLiteral("<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>Venda de mercadoria</natOp><mod>65</mod><serie>1</serie>"
                             "<nNF>1234</nNF><dhEmi>2024-01-15T10:30:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
                             "<cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>7</cDV><tpAmb>2</tpAmb>"
                             "<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><indIntermed>0</indIntermed>"
                             "<procEmi>0</procEmi><verProc>17.1.1</verProc></ide>"));
    // Parse and build again give the same bytes.
    EXPECT_EQ(relido<Ide>(xmlDe(ide)), xmlDe(ide));
}

TEST(Ide, ContingencyComesBeforeTheReferencesAndIsReadInEitherOrder)
{
    Ide::Args a = idePadrao();
    a.tpEmis = QStringLiteral("9");
    a.dhCont = QDateTime(QDate(2024, 1, 15), QTime(10, 0), QTimeZone(-3 * 3600));
    a.xJust = QStringLiteral("Sem comunicação com a SEFAZ");
    // The key is given in groups of four digits. The spaces are removed before its length counts,
    // leaving the 44 digits expected below.
    a.NFrefs.push_back(NFref(std::make_shared<RefNfe>(QStringLiteral("3524 0112 3456 7800 0190 6500 1000 0012 3410 0000 0017"))));
    const Ide ide(a);
    const XmlElement e = ide.build();
    const QStringList nomes = filhos(e);
    // Takes the names from verProc to the end, so the check covers the order of the tail and also
    // that nothing follows the reference.
    EXPECT_EQ(nomes.mid(nomes.indexOf(QStringLiteral("verProc"))),
              (QStringList{QStringLiteral("verProc"), QStringLiteral("dhCont"), QStringLiteral("xJust"), QStringLiteral("NFref")}));
    EXPECT_EQ(e.childText(QStringLiteral("xJust")), QStringLiteral("Sem comunicacao com a SEFAZ"));
    EXPECT_EQ(toXmlString(*e.child(QStringLiteral("NFref"))),
              QStringLiteral("<NFref><refNFe>35240112345678000190650010000012341000000017</refNFe></NFref>"));

    // A stored "ide" with the references first is read whole and written in the layout's order.
    QString antigo = toXmlString(e);
    const QString ref = toXmlString(*e.child(QStringLiteral("NFref")));
    // Cuts the reference out and puts it back right after verProc, ahead of dhCont and xJust,
    // which gives the other order.
    antigo.remove(ref);
    antigo.replace(QStringLiteral("</verProc>"), QStringLiteral("</verProc>") + ref);
    const Ide lido = lerRegistro<Ide>(antigo);
    // Stops the test here if the reference was lost or read twice, before the contents are
    // compared.
    ASSERT_EQ(lido.NFrefs.size(), 1u);
    // The group holds the time as text once read, so the comparison is between strings and not
    // dates.
    EXPECT_EQ(lido.dhCont, e.childText(QStringLiteral("dhCont")));
    EXPECT_EQ(xmlDe(lido), toXmlString(e));
}

TEST(Ide, RefusesTheFirstBadFieldInOrder)
{
    struct Caso {
        const char* nome;
        std::function<void(Ide::Args&)> mudar;
        const char* mensagem;
    };
    // A series of one space counts as missing, not as too short. Seven digits miss the minimum of
    // 8 for cNF. The justification is measured whenever it is given: "curta" has 5 characters
    // against 15 and fails although the emission type here is not the contingency one.
    const Caso casos[] = {
        {"sem número", [](Ide::Args& a) { a.nNF.reset(); }, "Campo obrigatório não informado.\nCampo: Número do documento fiscal"},
        {"série em branco", [](Ide::Args& a) { a.serie = QStringLiteral(" "); }, "Campo obrigatório não informado.\nCampo: Série do documento fical"},
        {"código curto", [](Ide::Args& a) { a.cNF = QStringLiteral("1234567"); },
         "Valor informado é menor que o tamanho mínimo do campo.\nValor: \"1234567\" - Tamanho mínimo: 8.\nCampo: Código numérico que compõe a chave de acesso"},
        {"justificativa curta", [](Ide::Args& a) { a.xJust = QStringLiteral("curta"); },
         "Valor informado é menor que o tamanho mínimo do campo.\nValor: \"curta\" - Tamanho mínimo: 15.\nCampo: Justificativa da entrada em contingência"},
        // The first failing field wins: the model before the number.
        {"dois erros", [](Ide::Args& a) { a.mod.reset(); a.nNF.reset(); }, "Campo obrigatório não informado.\nCampo: Código do modelo do documento fiscal"},
    };
    for (const Caso& c : casos) {
        Ide::Args a = idePadrao();
        c.mudar(a);
        // Missing and too-short fields are both asked for through the broader exception type, so
        // the text of the message is what tells them apart.
        EXPECT_EQ(mensagemDe<CampoInvalidoException>([&] { Ide{a}; }), QString::fromUtf8(c.mensagem)) << c.nome;
    }
    // The fields given only when known stay out without an error.
    Ide::Args a = idePadrao();
    // Absence of these four is accepted by the constructor, so a caller that needs them has to
    // check for itself.
    a.cUF.reset();
    a.cMunFG.reset();
    a.tpEmis.reset();
    a.tpAmb.reset();
    const QStringList nomes = filhos(Ide(a).build());
    for (const char* tag : {"cUF", "cMunFG", "tpEmis", "tpAmb", "dhSaiEnt", "cDV"}) EXPECT_FALSE(nomes.contains(QString::fromLatin1(tag))) << tag;
}

TEST(Ide, SetDhEmiReformatsAStoredTime)
{
    // The sale number and the unreadable dhSaiEnt must stay as read: the setter replaces the
    // emission time and nothing else, and reading does not check that a date is a date.
    Ide ide = lerRegistro<Ide>(QStringLiteral("<ide><nNF>1</nNF><dhEmi>2020-01-01T00:00:00-03:00</dhEmi><dhSaiEnt>x</dhSaiEnt></ide>"));
    ide.setDhEmi(QDateTime(QDate(2024, 1, 15), QTime(10, 30), QTimeZone(-3 * 3600)));
    EXPECT_EQ(xmlDe(ide), QStringLiteral("<ide><nNF>1</nNF><dhEmi>2024-01-15T10:30:00-03:00</dhEmi><dhSaiEnt>x</dhSaiEnt></ide>"));
}

TEST(NFref, ReadsTheThreeKindsAndRefusesOthers)
{
    // The child's element name decides the kind. An empty refNFe is kept too, since reading does
    // not apply the length check that the constructor makes.
    for (const char* xml : {"<NFref><refNF><cUF>35</cUF><AAMM>2401</AAMM><nNF>12</nNF></refNF></NFref>",
                            "<NFref><refECF><mod>2D</mod><nECF>001</nECF><nCOO>000123</nCOO></refECF></NFref>",
                            "<NFref><refNFe>35240112345678000190650010000012341000000017</refNFe></NFref>",
                            "<NFref><refNFe/></NFref>"})
        EXPECT_EQ(relido<NFref>(QString::fromUtf8(xml)), QString::fromUtf8(xml));
    // An unknown kind is refused with its element name in the message instead of being dropped, so
    // a reference cannot vanish unnoticed when a document is saved again.
    EXPECT_EQ(mensagemDe<AppException>([] { lerRegistro<NFref>(QStringLiteral("<NFref><refNFP><cUF>35</cUF></refNFP></NFref>")); }),
              QStringLiteral("Tipo de documento fiscal referenciado inválido. Tipo: refNFP."));
    // The whole "ide" fails with it.
    EXPECT_THROW(lerRegistro<Ide>(QStringLiteral("<ide><NFref><refCTe>1</refCTe></NFref></ide>")), FiskaroException);
    // Unlike reading, constructing a reference demands a key of full length.
    EXPECT_THROW(RefNfe(QStringLiteral("123")), CampoInvalidoException);
}
