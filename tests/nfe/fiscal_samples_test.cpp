#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "nfe_support.h"
#include "schema_validation.h"
#include "signer_support.h"

using namespace fiskaro;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The tool's files as an outside checker gets them: each XML signed under the CA written beside
// it, valid against the official schemas, and rebuilt byte for byte from its parsed records.
TEST(FiscalSamplesTest, FilesVerifyValidateAndRebuild)
{
    QTemporaryDir dir;
    QByteArray report;
    ASSERT_EQ(assinex_test::run(QStringLiteral(QUELVO_FISCAL_SAMPLES), {dir.path()}, &report), 0) << report.toStdString();
    const QStringList lines = QString::fromUtf8(report).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 8) << report.toStdString();

    const QString ca = QString::fromLatin1(readAll(dir.filePath(QStringLiteral("ac.pem"))));
    EXPECT_EQ(ca.count(QStringLiteral("BEGIN CERTIFICATE")), 1);
    const QString cadeia = QString::fromLatin1(readAll(dir.filePath(QStringLiteral("cadeia.pem"))));
    EXPECT_EQ(cadeia.count(QStringLiteral("BEGIN CERTIFICATE")), 2);
    EXPECT_TRUE(cadeia.trimmed().endsWith(ca.trimmed())) << "the leaf, then the CA";

    const struct {
        const char* file;
        const char* qr;  // what the QR code's parameters hold after the key; nullptr: an NF-e
        const char* tpEmis;
    } cases[] = {
        {"nfce.xml", "|2|2|1|", "1"},
        {"nfce-contingencia.xml", "|3|2|05|", "9"},
        {"nfe.xml", nullptr, "1"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.file);
        const QByteArray bytes = readAll(dir.filePath(QString::fromLatin1(c.file)));
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("%1 enviNFe %2 bytes").arg(QString::fromLatin1(c.file)).arg(bytes.size())))
            << lines[i].toStdString();
        EXPECT_EQ(lines[i].contains(QStringLiteral(" idCsc 1 CSC ")), c.qr != nullptr);
        EXPECT_TRUE(bytes.startsWith("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>"));

        QByteArray out;
        EXPECT_EQ(nfe_test::xmlsecVerify(bytes, ca, QStringLiteral("infNFe"), &out), 0) << out.toStdString();

        EnviNFe lote;
        lote.parse(parseXml(bytes));
        ASSERT_EQ(lote.nfe.size(), 1u);
        EXPECT_EQ(toXmlBytes(lote.build()), bytes);
        EXPECT_EQ(lote.nfe[0].infNFe->ide->tpEmis, QString::fromLatin1(c.tpEmis));
        if (c.qr) {
            const QString key = lote.nfe[0].infNFe->chaveAcesso();
            EXPECT_TRUE(lote.nfe[0].infNFeSupl->qrCode->contains(key + QString::fromLatin1(c.qr)))
                << lote.nfe[0].infNFeSupl->qrCode->toStdString();
            EXPECT_EQ(lote.nfe[0].infNFeSupl->urlQrCode, QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"));
        }

        EXPECT_EQ(test_support::validarXmlContraXsd(bytes, test_support::esquemaNfe(QStringLiteral("enviNFe_v4.00.xsd"))),
                  QStringList());
        EXPECT_EQ(test_support::validarXmlContraXsd(toXmlBytes(lote.nfe[0].build()),
                                                    test_support::esquemaNfe(QStringLiteral("nfe_v4.00.xsd"))),
                  QStringList());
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
        EXPECT_TRUE(lines[3 + i].startsWith(QStringLiteral("%1 %2 %3 bytes").arg(QString::fromLatin1(m.file), QString::fromLatin1(m.root)).arg(bytes.size())))
            << lines[3 + i].toStdString();
        EXPECT_EQ(test_support::validarXmlContraXsd(bytes, test_support::esquemaNfe(QString::fromLatin1(m.xsd))), QStringList());
        if (m.signedId) {
            QByteArray out;
            EXPECT_EQ(nfe_test::xmlsecVerify(bytes, ca, QString::fromLatin1(m.signedId), &out), 0) << out.toStdString();
        }
        if (i != 1) EXPECT_TRUE(QString::fromUtf8(bytes).contains(chave));
    }
}
