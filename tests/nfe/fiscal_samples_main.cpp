// fiscal_samples OUTDIR: writes the fiscal documents of a fixed sample company (São Paulo,
// homologation) and fixed sample sales, signed with a test A1 certificate made on the spot, as the
// exact bytes the system stores and sends; beside them the test CA (the only trust anchor) and the
// certificate chain, for checks with outside tools.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "certano/src/certificate.h"
#include "enderecos_sefaz.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "test_pki.h"

namespace {

bool gravar(const QDir& dir, const QString& nome, const QByteArray& bytes, const QString& extra = {})
{
    QFile f(dir.filePath(nome));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "Não foi possível gravar %s\n", qPrintable(f.fileName()));
        return false;
    }
    QString raiz = QStringLiteral("-");
    if (nome.endsWith(QStringLiteral(".xml"))) raiz = fiskaro::parseXml(bytes).name();
    std::printf("%s %s %lld bytes%s\n", qPrintable(nome), qPrintable(raiz), static_cast<long long>(bytes.size()),
                qPrintable(extra));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: fiscal_samples PASTA\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "Não foi possível criar a pasta %s\n", argv[1]);
        return 1;
    }
    try {
        const test_support::TestCa ca("Quelvo Test CA");
        test_support::A1Options options;
        options.razaoSocial = amostras::kRazaoSocial.toStdString();
        options.cnpj = amostras::kCnpj.toStdString();
        const Certificate certificado = Certificate::load(QByteArray::fromStdString(test_support::makeA1Pkcs12(ca, options)),
                                                          QString::fromStdString(options.password));
        const auto signer = std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), certificado, true);
        const amostras::EnderecosNfce sp = amostras::enderecosNfce(QStringLiteral("SP"), 2);
        const QString csc = QStringLiteral(" idCsc %1 CSC %2").arg(amostras::kIdCsc, amostras::kCsc);
        // The messages about the sample NFC-e: its cancellation and status query, and a void of the series.
        const QString chave = amostras::nfce(signer, sp).nfe[0].infNFe->chaveAcesso();
        const auto assinaEvento = std::make_shared<SignatureHelper>(QStringLiteral("infEvento"), certificado, true);
        const auto assinaInut = std::make_shared<SignatureHelper>(QStringLiteral("infInut"), certificado, true);

        const bool ok = gravar(dir, QStringLiteral("nfce.xml"), fiskaro::toXmlBytes(amostras::nfce(signer, sp).build()), csc) &&
                        gravar(dir, QStringLiteral("nfce-contingencia.xml"),
                               fiskaro::toXmlBytes(amostras::nfce(signer, sp, true).build()), csc) &&
                        gravar(dir, QStringLiteral("nfe.xml"), fiskaro::toXmlBytes(amostras::nfe(signer).build())) &&
                        gravar(dir, QStringLiteral("cancelamento.xml"), fiskaro::toXmlBytes(amostras::cancelamento(chave, false, assinaEvento).build())) &&
                        gravar(dir, QStringLiteral("inutilizacao.xml"), fiskaro::toXmlBytes(amostras::inutilizacao(assinaInut).build())) &&
                        gravar(dir, QStringLiteral("consulta-situacao.xml"), fiskaro::toXmlBytes(amostras::consultaSituacao(chave).build())) &&
                        gravar(dir, QStringLiteral("ac.pem"), QByteArray::fromStdString(ca.certPem())) &&
                        gravar(dir, QStringLiteral("cadeia.pem"), certificado.chainCertBase64.value_or(QString()).toLatin1());
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
