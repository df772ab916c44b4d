/*
 * Runs the sample tool once into a temporary directory and checks what it left there: the report,
 * the certificates, three notes in three wrappings each, and three messages. The report is read by
 * position, so the two tables of cases must keep the order in which the tool reports its files.
 * The certificate in ac.pem is the trust anchor for the signature checks of notes and messages
 * alike. The key parsed from nfce.xml then links the messages to that note.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "nfe_support.h"
#include "schema_validation.h"
#include "signer_support.h"

using namespace fiskaro;

namespace {

// A file that cannot be opened reads as empty, so a missing sample does not stop the test here but
// fails the checks made on its bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The tool's files as an outside checker gets them: each note (built by the sale service from a
// saved sale and authorised at the fake authority) as its batch, its bare NFe and its nfeProc,
// signed under the CA written beside them, valid against the official schemas, the batch rebuilt
// byte for byte from its parsed records, and holding what its sale had.
TEST(FiscalSamplesTest, FilesVerifyValidateAndRebuild)
{
    QTemporaryDir dir;
    QByteArray report;
    ASSERT_EQ(assinex_test::run(QStringLiteral(QUELVO_FISCAL_SAMPLES), {dir.path()}, &report), 0) << report.toStdString();
    // One line per file written (the scratch database's own console line aside).
    QStringList lines = QString::fromUtf8(report).trimmed().split(QLatin1Char('\n'));
    // A line stays when it begins with two words, a number and "bytes", as "nfce.xml enviNFe 5120
    // bytes" would. The pattern is anchored at the start alone, so a remark after "bytes", such as
    // the one about the CSC, is let through.
    lines.removeIf([](const QString& l) { return !QRegularExpression(QStringLiteral("^\\S+ \\S+ \\d+ bytes")).match(l).hasMatch(); });
    ASSERT_EQ(lines.size(), 14) << report.toStdString();

    const QString ca = QString::fromLatin1(readAll(dir.filePath(QStringLiteral("ac.pem"))));
    EXPECT_EQ(ca.count(QStringLiteral("BEGIN CERTIFICATE")), 1);
    const QString cadeia = QString::fromLatin1(readAll(dir.filePath(QStringLiteral("cadeia.pem"))));
    EXPECT_EQ(cadeia.count(QStringLiteral("BEGIN CERTIFICATE")), 2);
    // Both sides are trimmed so that a final line break does not decide the comparison.
    EXPECT_TRUE(cadeia.trimmed().endsWith(ca.trimmed())) << "the leaf, then the CA";

    const struct {
        const char* nome;
        bool nfce;
        const char* tpEmis;
        std::vector<const char*> contem;  // what the sale put into the document
    } cases[] = {
        {"nfce", true, "1",
         {"<CPF>12345678909</CPF>", "<det nItem=\"4\">", "<xProd>Taxa de servico</xProd>", "<vDesc>2.00</vDesc>", "<CSOSN>102</CSOSN>",
          "<CEST>0300700</CEST>", "<CSOSN>500</CSOSN>", "<cEAN>7891000315507</cEAN>", "<tPag>03</tPag>", "<tPag>01</tPag>",
          "<vTroco>4.01</vTroco>", "<vNF>55.99</vNF>"}},
        {"nfce-contingencia", true, "9",
         {"<dhCont>", "<xJust>Sem acesso ao servidor da SEFAZ no momento da venda</xJust>", "<vFrete>7.00</vFrete>",
          "<modFrete>3</modFrete>", "<vTroco>6.00</vTroco>", "<CEST>0300700</CEST>", "<vNF>44.00</vNF>"}},
        {"nfe", false, "1",
         {"<mod>55</mod>", "<CNPJ>11444777000161</CNPJ>", "<IE>123456789110</IE>", "<vDesc>4.00</vDesc>", "<CEST>0300700</CEST>",
          "<tPag>20</tPag>", "<vNF>227.00</vNF>", "<enderDest><xLgr>Avenida Paulista</xLgr>"}},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.nome);
        const QString nome = QString::fromLatin1(c.nome);
        const QByteArray bytes = readAll(dir.filePath(nome + QStringLiteral(".xml")));
        const QByteArray nfe = readAll(dir.filePath(nome + QStringLiteral("-nfe.xml")));
        const QByteArray proc = readAll(dir.filePath(nome + QStringLiteral("-proc.xml")));
        // The size reported has to be the size of the file just read, so a file that was cut short
        // or changed after its report line fails here.
        EXPECT_TRUE(lines[3 * i].startsWith(QStringLiteral("%1.xml enviNFe %2 bytes").arg(nome).arg(bytes.size()))) << lines[3 * i].toStdString();
        // Comparing with the flag tests both directions: the remark must be there for the two
        // NFC-e and absent for the NF-e.
        EXPECT_EQ(lines[3 * i].contains(QStringLiteral(" idCsc 1 CSC ")), c.nfce);
        EXPECT_TRUE(lines[3 * i + 1].startsWith(QStringLiteral("%1-nfe.xml NFe %2 bytes").arg(nome).arg(nfe.size())));
        EXPECT_TRUE(lines[3 * i + 2].startsWith(QStringLiteral("%1-proc.xml nfeProc %2 bytes").arg(nome).arg(proc.size())));
        EXPECT_TRUE(bytes.startsWith("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>"));
        // Raw bytes are compared, not parsed trees, so a copy written again with other spacing or
        // attribute order would fail even with the same content.
        EXPECT_TRUE(bytes.contains(nfe)) << "the bare NFe is the batch's own bytes";
        EXPECT_TRUE(proc.contains(nfe));

        // One signature is verified in three surroundings. The digest covers infNFe, so a wrapper
        // must not alter its canonical form, for instance by bringing another namespace into
        // scope.
        for (const QByteArray* documento : {&bytes, &nfe, &proc}) {
            QByteArray out;
            EXPECT_EQ(nfe_test::xmlsecVerify(*documento, ca, QStringLiteral("infNFe"), &out), 0) << out.toStdString();
        }
        // Comparing with an empty list, instead of asking whether the result is empty, makes a
        // failure print the validator's messages.
        EXPECT_EQ(test_support::validarXmlContraXsd(bytes, test_support::esquemaNfe(QStringLiteral("enviNFe_v4.00.xsd"))), QStringList());
        EXPECT_EQ(test_support::validarXmlContraXsd(nfe, test_support::esquemaNfe(QStringLiteral("nfe_v4.00.xsd"))), QStringList());
        EXPECT_EQ(test_support::validarXmlContraXsd(proc, test_support::esquemaNfe(QStringLiteral("procNFe_v4.00.xsd"))), QStringList());

        EnviNFe lote;
        lote.parse(parseXml(bytes));
        ASSERT_EQ(lote.nfe.size(), 1u);
        EXPECT_EQ(toXmlBytes(lote.build()), bytes);
        const InfNFe& inf = *lote.nfe[0].infNFe;
        EXPECT_EQ(inf.ide->tpEmis, QString::fromLatin1(c.tpEmis));
        for (const char* trecho : c.contem) EXPECT_TRUE(bytes.contains(trecho)) << trecho;
        // The key comes from the parsed batch and is looked for in the nfeProc, which ties the
        // protocol to this note and not to another of the samples.
        const QString key = inf.chaveAcesso();
        EXPECT_TRUE(QString::fromUtf8(proc).contains(QStringLiteral("<chNFe>") + key + QStringLiteral("</chNFe>")));
        EXPECT_TRUE(proc.contains("<cStat>100</cStat>"));
        if (c.nfce) {
            // After the key come the QR code's version and the tpAmb, both 2 here. Online and
            // offline codes differ only after that point, so one check serves both NFC-e.
            EXPECT_TRUE(lote.nfe[0].infNFeSupl->qrCode->contains(key + QStringLiteral("|2|2|"))) << lote.nfe[0].infNFeSupl->qrCode->toStdString();
            EXPECT_EQ(lote.nfe[0].infNFeSupl->urlQrCode, QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"));
        } else {
            EXPECT_FALSE(lote.nfe[0].infNFeSupl);
        }
    }

    // The messages about the sample NFC-e: the cancellation names its key, the void a range of its
    // series; the signed two verify under the same CA, and all three validate as sent.
    const QByteArray nfce = readAll(dir.filePath(QStringLiteral("nfce.xml")));
    EnviNFe lote;
    lote.parse(parseXml(nfce));
    const QString chave = lote.nfe[0].infNFe->chaveAcesso();
    const struct {
        const char* file;
        const char* root;
        const char* xsd;
        const char* signedId;  // nullptr: not signed
    } mensagens[] = {
        {"cancelamento.xml", "envEvento", "envEventoCancNFe_v1.00.xsd", "infEvento"},
        {"inutilizacao.xml", "inutNFe", "inutNFe_v4.00.xsd", "infInut"},
        {"consulta-situacao.xml", "consSitNFe", "consSitNFe_v4.00.xsd", nullptr},
    };
    for (int i = 0; i < int(std::size(mensagens)); ++i) {
        const auto& m = mensagens[i];
        SCOPED_TRACE(m.file);
        const QByteArray bytes = readAll(dir.filePath(QString::fromLatin1(m.file)));
        EXPECT_TRUE(lines[9 + i].startsWith(QStringLiteral("%1 %2 %3 bytes").arg(QString::fromLatin1(m.file), QString::fromLatin1(m.root)).arg(bytes.size())))
            << lines[9 + i].toStdString();
        EXPECT_EQ(test_support::validarXmlContraXsd(bytes, test_support::esquemaNfe(QString::fromLatin1(m.xsd))), QStringList());
        if (m.signedId) {
            QByteArray out;
            // The signed element differs by message, so its name is passed on for xmlsec1 to find
            // the Id that the reference points to.
            EXPECT_EQ(nfe_test::xmlsecVerify(bytes, ca, QString::fromLatin1(m.signedId), &out), 0) << out.toStdString();
        }
        // Index 1 is the void, which names a range of numbers and therefore has no access key to
        // look for.
        if (i != 1) EXPECT_TRUE(QString::fromUtf8(bytes).contains(chave));
    }
}
