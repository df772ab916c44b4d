// 1,000 NFC-e of 20 items: our records built and signed in process, against the same unsigned
// documents signed by the xmlsec1 program (one process per document, as a shell script would) and
// by libxmlsec1 in process with the key loaded once.
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "test_pki.h"

namespace {

// Serves both as the number of templates prepared and as the fixed iteration count of each row, so
// one iteration is one document and a reference row goes through the templates exactly once per
// run.
constexpr int kDocumentos = 1000;
constexpr int kItens = 20;

const amostras::EnderecosNfce kSp{QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"),
                                  QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica")};

// State shared by the three rows: one certificate for all of them, so each signs with the same
// key. The folder also receives the input and output files of the xmlsec1 row and is removed with
// the object.
struct Ambiente {
    test_support::CertifiedKey leaf;
    Certificate certificado;
    std::shared_ptr<SignatureHelper> signer;
    std::vector<QByteArray> modelos;  // unsigned documents with an empty signature template
    QTemporaryDir dir;

    Ambiente()
    {
        test_support::A1Options options;
        certificado = Certificate::load(QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), options)),
                                        QString::fromStdString(options.password));
        signer = std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), certificado, true);
        // The baselines read the key from files; a key made for this run only.
        QFile key(dir.filePath(QStringLiteral("key.pem"))), cert(dir.filePath(QStringLiteral("cert.pem")));
        key.open(QIODevice::WriteOnly);
        // Despite the member's name, the baselines read this text as PEM. Neither file is closed
        // here: QFile writes out its buffer when destroyed at the end of the constructor, before
        // ambiente() hands the object to a benchmark.
        key.write(certificado.privateKeyCertBase64->toLatin1());
        cert.open(QIODevice::WriteOnly);
        cert.write(certificado.rootCertBase64->toLatin1());
        // Numbers run from 1 to 1000, as ++n does in the library's own row, so modelos[0] and that
        // row's first iteration both stand for document 1.
        for (int n = 1; n <= kDocumentos; ++n) modelos.push_back(modelo(n));
    }

    // Builds the document without a signer, reopens its serialised text at the end and adds the
    // signature skeleton as the last child of the root.
    static QByteArray modelo(int n)
    {
        fiskaro::EnviNFe lote = amostras::nfceDeItens(nullptr, kSp, kItens, n);
        // The reference below covers only the element whose Id it names, so leaving this part out
        // shortens the document without changing what is digested.
        lote.nfe[0].infNFeSupl.reset();
        fiskaro::XmlElement nfe = lote.nfe[0].build();
        const QString id = *nfe.child(QStringLiteral("infNFe"))->attribute(QStringLiteral("Id"));
        QByteArray xml = fiskaro::toXmlBytes(nfe);
        // Needs the bytes to end in exactly this closing tag, with no line break after it:
        // "...</infNFe></NFe>" loses its last six characters, and the tag is written again after
        // the signature.
        xml.chop(int(qstrlen("</NFe>")));
        // The empty DigestValue, SignatureValue and X509Certificate elements are the places xmlsec
        // fills in while signing; the algorithms it uses are the ones named here.
        xml += "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
               "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
               "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#" +
               id.toLatin1() +
               "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
               "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
               "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference>"
               "</SignedInfo><SignatureValue/><KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature></NFe>";
        return xml;
    }
};

// Built on the first call, which each benchmark makes before its loop, so making the key and the
// templates is not timed.
Ambiente& ambiente()
{
    static Ambiente a;
    return a;
}

void BM_Assinar1000_RegistrosEAssinex(benchmark::State& state)
{
    Ambiente& a = ambiente();
    int n = 0;
    for (auto _ : state) {
        // Creating the records is timed too, along with building, signing and serialising them,
        // whereas the two reference rows start from finished XML. The signer is shared, so the
        // certificate is not loaded again.
        const fiskaro::EnviNFe lote = amostras::nfceDeItens(a.signer, kSp, kItens, ++n);
        benchmark::DoNotOptimize(fiskaro::toXmlBytes(lote.build()));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Assinar1000_ReferenciaXmlsec1Processo(benchmark::State& state)
{
    Ambiente& a = ambiente();
    const QString tmpl = a.dir.filePath(QStringLiteral("tmpl.xml"));
    const QString out = a.dir.filePath(QStringLiteral("out.xml"));
    // xmlsec1 takes the key and its certificate as one comma-separated argument; the certificate
    // is what lets it fill in X509Certificate.
    const QString keys = a.dir.filePath(QStringLiteral("key.pem")) + QLatin1Char(',') + a.dir.filePath(QStringLiteral("cert.pem"));
    std::size_t n = 0;
    for (auto _ : state) {
        // Only writing the input is left out of the time; starting the process, reading the key,
        // signing and writing the output all count.
        state.PauseTiming();
        QFile f(tmpl);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(a.modelos[n++ % a.modelos.size()]);
        f.close();
        state.ResumeTiming();
        QProcess p;
        // No DTD declares Id as an identifier, so --id-attr has to name the attribute and its
        // element; otherwise the "#..." reference would find nothing.
        p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--sign"), QStringLiteral("--privkey-pem"), keys,
                                            QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"),
                                            QStringLiteral("--output"), out, tmpl});
        // The wait also fails when the program cannot be started or runs for over 60 seconds; the
        // row then reports an error instead of a time.
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("xmlsec1 --sign failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Assinar1000_ReferenciaLibxmlsec(benchmark::State& state)
{
    Ambiente& a = ambiente();
    xmlInitParser();
    if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0) {
        state.SkipWithError("xmlsec init failed");
        return;
    }
    const QByteArray keyPem = a.certificado.privateKeyCertBase64->toLatin1();
    const QByteArray certPem = a.certificado.rootCertBase64->toLatin1();
    xmlSecKeyPtr key = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(keyPem.constData()),
                                                     static_cast<xmlSecSize>(keyPem.size()), xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr);
    // Attaches the certificate to the key, so the signature can carry it. When the key did not
    // load, the || stops before this call.
    if (!key || xmlSecCryptoAppKeyCertLoadMemory(key, reinterpret_cast<const xmlSecByte*>(certPem.constData()),
                                                  static_cast<xmlSecSize>(certPem.size()), xmlSecKeyDataFormatPem) < 0) {
        state.SkipWithError("key not loaded");
        return;
    }
    std::size_t n = 0;
    for (auto _ : state) {
        const QByteArray& xml = a.modelos[n++ % a.modelos.size()];
        // Parsed anew in each iteration because signing fills in the tree itself; a signed
        // document could not serve as a template again.
        xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        xmlNodePtr root = xmlDocGetRootElement(doc);
        xmlNodePtr inf = xmlSecFindChild(root, BAD_CAST "infNFe", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
        xmlAttrPtr id = xmlHasProp(inf, BAD_CAST "Id");
        xmlChar* value = xmlNodeListGetString(doc, id->children, 1);
        // Does in process what --id-attr does for the program: registers the value so that the
        // reference resolves. libxml2 keeps its own copy of the string, hence the xmlFree right
        // after.
        xmlAddID(nullptr, doc, value, id);
        xmlFree(value);
        xmlNodePtr signature = xmlSecFindNode(root, xmlSecNodeSignature, xmlSecDSigNs);
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        // The context destroys its signKey along with itself, so it gets a duplicate; the key
        // loaded once stays valid until the end of the row.
        ctx->signKey = xmlSecKeyDuplicate(key);
        if (xmlSecDSigCtxSign(ctx, signature) < 0) {
            state.SkipWithError("xmlSecDSigCtxSign failed");
            xmlSecDSigCtxDestroy(ctx);
            xmlFreeDoc(doc);
            break;
        }
        xmlChar* out = nullptr;
        int size = 0;
        // Serialising is part of the work, since the library's row also ends in bytes. The buffer
        // is allocated by libxml2 and must go back through xmlFree.
        xmlDocDumpMemory(doc, &out, &size);
        benchmark::DoNotOptimize(out);
        xmlFree(out);
        // The context refers to nodes of the document, so it is destroyed first.
        xmlSecDSigCtxDestroy(ctx);
        xmlFreeDoc(doc);
    }
    xmlSecKeyDestroy(key);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Fixed iterations keep the library from choosing its own count; the time shown is per document,
// so 2 ms means 2 s for the whole set.
BENCHMARK(BM_Assinar1000_RegistrosEAssinex)->Iterations(kDocumentos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assinar1000_ReferenciaLibxmlsec)->Iterations(kDocumentos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assinar1000_ReferenciaXmlsec1Processo)->Iterations(kDocumentos)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
