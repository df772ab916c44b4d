// One answer of 50 authorised documents of 100 items each, handled by the purchase-invoice service
// (base64, gzip, parse, checks, zip, one transaction) against the bare work: zlib inflate, libxml2
// xmlReadMemory and one prepared insert per document. Then 100 manifestation events (5 batches of
// 20) built and signed in process against the xmlsec1 program signing each event.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <libxml/parser.h>
#include <sqlite3.h>
#include <zlib.h>

#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "fiskaro/src/distribuicao/dist_dfe_int.h"
#include "fiskaro/src/xml/xml_element.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/administrativo/dfe_config/services/dfe_config_service.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "shared/sqflite/creation_batch.h"
#include "signer_support.h"
#include "test_pki.h"

namespace {

// The number of docZip elements in the answer and the row count the service benchmark demands. The
// ultNSU and maxNSU texts in Ambiente are written out for 50, so they must follow if this changes.
constexpr int kDocumentos = 50;
constexpr int kItens = 100;
// Must stay a multiple of 20: the batch loops take the range from i to i + 20 with no clamp, so
// 100 gives starts 0, 20, 40, 60 and 80, while 90 would read past the end of the vector.
constexpr int kEventos = 100;

const amostras::EnderecosNfce kSp{QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"),
                                  QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica")};

// Created on the first call, which main makes, and removed with its contents when statics are
// destroyed after main returns. The databases in it must be closed by then.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Compresses the whole input in one deflate call. That works because the buffer is sized by
// deflateBound before any data goes in; with less room Z_FINISH could stop with output still
// pending.
QByteArray gzip(const QByteArray& in)
{
    z_stream z{};
    // Window bits 31 is 15, the largest window, plus 16, which asks zlib for a gzip header and
    // trailer in place of the zlib ones. gunzip passes the same value.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(in.size())) + 32), '\0');
    // zlib declares next_in as non-const by default but does not write through it, hence the
    // const_cast.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

// Inflates in pieces of 64 KiB, since the unpacked size is not known beforehand. 150,000 bytes of
// XML come out as 65,536, 65,536 and 18,928.
QByteArray gunzip(const QByteArray& in)
{
    z_stream z{};
    inflateInit2(&z, 31);
    QByteArray out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    int rc = Z_OK;
    // Z_OK means there is more to do. Z_STREAM_END is the normal way out, and an error code also
    // ends the loop, so truncated input yields the bytes decoded up to that point.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        // avail_out is what inflate left unused, so the difference is the fresh output of this
        // pass; the last pass is usually a partial buffer.
        out.append(buf, int(sizeof buf - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

// Inputs shared by the benchmarks, built once so that signing and compressing the fixtures stay
// out of the figures. The member initialisers run before the constructor body, which needs
// certificado for its signer.
struct Ambiente {
    Certificate certificado = assinex_test::a1();
    std::vector<QByteArray> base64;   // the docZip texts
    fiskaro::XmlElement retorno;      // the answer as the web service hands it over
    std::vector<QByteArray> eventos;  // one unsigned event with its signature template each

    Ambiente()
    {
        const auto signer = std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), certificado, true);
        // The head of the answer, with cStat 138, the status for documents found. The docZip
        // elements are appended below and the two open elements are closed just before parsing.
        QString lote = QStringLiteral("<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><tpAmb>2</tpAmb>"
                                      "<verAplic>1</verAplic><cStat>138</cStat><xMotivo>Documento localizado</xMotivo>"
                                      "<dhResp>2026-03-10T14:00:00-03:00</dhResp><ultNSU>000000000000050</ultNSU>"
                                      "<maxNSU>000000000000050</maxNSU><loteDistDFeInt>");
        for (int n = 1; n <= kDocumentos; ++n) {
            // n is the note's number here and the docZip NSU further down, so the fifty documents
            // differ from one another.
            const fiskaro::EnviNFe envi = amostras::nfceDeItens(signer, kSp, kItens, n);
            const fiskaro::XmlElement e = envi.build();
            const QString chave = envi.nfe[0].infNFe->chaveAcesso();
            // Takes the signed NFe out of the enviNFe and puts it in an nfeProc with a minimal
            // protocol: the note's own access key and cStat 100, the status of an authorised note.
            const QByteArray xml = (QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") +
                                    fiskaro::toXmlString(*e.child(QStringLiteral("NFe"))) +
                                    QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>") + chave +
                                    QStringLiteral("</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>"))
                                       .toUtf8();
            // The same text goes into the vector and, through back(), into the answer, so the
            // service and the bare baseline unpack identical bytes.
            base64.push_back(gzip(xml).toBase64());
            // The NSU is padded with zeros to 15 digits: n = 7 becomes 000000000000007, the width
            // used by ultNSU and maxNSU above.
            lote += QStringLiteral("<docZip NSU=\"%1\" schema=\"procNFe_v4.00\">").arg(n, 15, 10, QLatin1Char('0')) +
                    QString::fromLatin1(base64.back()) + QStringLiteral("</docZip>");
        }
        // The outer answer is parsed here, once. Its cost is therefore in neither benchmark; what
        // the service is timed on starts from the element tree.
        retorno = fiskaro::parseXml(lote + QStringLiteral("</loteDistDFeInt></retDistDFeInt>"));
    }
};

Ambiente& ambiente()
{
    static Ambiente a;
    return a;
}

// Sources with a fixed clock, set to the moment in the answer's dhResp, so that a run does not
// depend on the day it is made.
NotaFiscalCompraDfeFontes fontes()
{
    NotaFiscalCompraDfeFontes f;
    f.dfeConfig = std::make_shared<DfeConfigService>();
    f.agora = [] { return QDateTime(QDate(2026, 3, 10), QTime(14, 0)); };
    f.certificado = [] { return ambiente().certificado; };
    return f;
}

// One instance serves both the document and the manifestation benchmarks. It is built with the
// local repositories, so what it stores lands in the SQLite database that the first benchmark
// counts.
NotaFiscalCompraService& service()
{
    static NotaFiscalCompraService s(std::make_shared<NotaFiscalCompraRepositoryLocal>(), std::make_shared<NotaFiscalCompraSincService>(),
                                     std::make_shared<EntradaRepositoryLocal>(), std::make_shared<ProdAjusteEstoqueRepositoryLocal>(),
                                     fontes());
    return s;
}

// Times reading the answer into its typed form and handing it to the service, which unpacks and
// stores the documents. Emptying the table is kept out of the time.
void BM_RespostaComDocumentos_Servico(benchmark::State& state)
{
    Ambiente& a = ambiente();
    auto db = SQFLiteHelper::getDb();
    DfeConfigDto dfe = std::make_shared<DfeConfigService>()->getConfig();
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration has to start from an empty table; otherwise the second one would meet
        // the fifty documents stored by the first and measure another path.
        db->execute(QStringLiteral("DELETE FROM nota_fiscal_compra"));
        QString log;
        state.ResumeTiming();
        const fiskaro::RetDistDFeInt r = fiskaro::RetDistDFeInt::fromElement(a.retorno);
        service()._documentoLocalizado(r, dfe, log);
    }
    // Because the table is emptied before each pass, this counts the rows of the last one. A pass
    // that dropped documents would look faster than it is, so it is reported as an error.
    if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal_compra")).toInt() != kDocumentos)
        state.SkipWithError("not every document was stored");
    state.SetItemsProcessed(state.iterations() * kDocumentos);
}

// The floor for the service figure: same payloads, same number of rows and one transaction, with
// no business checks. It writes to a database file of its own, away from the service's tables.
void BM_RespostaComDocumentos_RawInflateLibxml2Insert(benchmark::State& state)
{
    Ambiente& a = ambiente();
    sqlite3* h = nullptr;
    sqlite3_open(QDir(workDir().path()).filePath(QStringLiteral("bruto.db")).toUtf8().constData(), &h);
    // The library may call this function several times while it looks for an iteration count, and
    // the file outlives each call, hence IF NOT EXISTS.
    sqlite3_exec(h, "CREATE TABLE IF NOT EXISTS doc (nsu INTEGER, xml BLOB)", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // Prepared once outside the loop, so the timed part pays for binding and stepping but not for
    // compiling SQL.
    sqlite3_prepare_v2(h, "INSERT INTO doc (nsu, xml) VALUES (?, ?)", -1, &st, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(h, "DELETE FROM doc", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // A single transaction round the fifty inserts. Without it SQLite would commit each row
        // separately and the disk would dominate the figure.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        int nsu = 0;
        for (const QByteArray& b : a.base64) {
            const QByteArray xml = gunzip(QByteArray::fromBase64(b));
            // XML_PARSE_NONET keeps libxml2 off the network. The tree is built for its cost alone
            // and freed at once; what is stored is the text.
            xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
            benchmark::DoNotOptimize(doc);
            xmlFreeDoc(doc);
            sqlite3_bind_int(st, 1, ++nsu);
            // SQLITE_TRANSIENT makes SQLite copy the bytes. xml dies at the end of this pass,
            // while the binding stays on the statement until the next bind.
            sqlite3_bind_blob(st, 2, xml.constData(), int(xml.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            // A statement that has been stepped must be reset before it can be bound again;
            // without this the next document's binds would be refused.
            sqlite3_reset(st);
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Finalised before the close, because sqlite3_close refuses a connection that still has
    // prepared statements.
    sqlite3_finalize(st);
    sqlite3_close(h);
    state.SetItemsProcessed(state.iterations() * kDocumentos);
}

// Notes that differ in id and access key. The key is 25 fixed digits, i padded to 9 and 10 fixed
// digits, 44 in all; i = 7 puts 000000007 in the middle.
std::vector<NotaFiscalCompraDto> notasParaManifestar()
{
    std::vector<NotaFiscalCompraDto> out;
    for (int i = 0; i < kEventos; ++i) {
        NotaFiscalCompraDto n = NotaFiscalCompraDto::novo(QStringLiteral("n%1").arg(i));
        n.chaveAcesso = QStringLiteral("3526011234567800019955001") + QStringLiteral("%1").arg(i, 9, 10, QLatin1Char('0')) +
                        QStringLiteral("1000000000");
        out.push_back(n);
    }
    return out;
}

DadosEmpresaDto empresa()
{
    DadosEmpresaDto e;
    e.cpfCnpj = amostras::kCnpj;
    return e;
}

// Each iteration builds, signs and serialises all the batches. Serialising is inside the time
// because the bytes are the finished product, as the output file is for xmlsec1.
void BM_Manifestacao_EmProcesso(benchmark::State& state)
{
    const std::vector<NotaFiscalCompraDto> notas = notasParaManifestar();
    NfeConfigDto config;
    config.ambiente = EnumAmbiente::homologacao;
    for (auto _ : state) {
        for (size_t i = 0; i < notas.size(); i += 20) {
            const std::vector<NotaFiscalCompraDto> lote(notas.begin() + qsizetype(i), notas.begin() + qsizetype(i + 20));
            benchmark::DoNotOptimize(fiskaro::toXmlBytes(service()._montarXmlManifestacaoDFe(
                EnumTipoManifestacao::cienciaOperacao, lote, empresa(), config, ambiente().certificado)));
        }
    }
    state.SetItemsProcessed(state.iterations() * kEventos);
}

// The same events, unsigned with an empty template, each signed by one xmlsec1 run.
void BM_Manifestacao_ReferenciaXmlsec1PorEvento(benchmark::State& state)
{
    // All the preparation below, from building the events to writing them to disk, happens before
    // the timed loop, which then holds nothing but the xmlsec1 runs.
    Ambiente& a = ambiente();
    QTemporaryDir dir;
    // xmlsec1 takes the key file and its certificates as one comma-separated argument; the
    // certificate is what it can put in the signature's X509 data.
    const QString keys = dir.filePath(QStringLiteral("key.pem")) + QLatin1Char(',') + dir.filePath(QStringLiteral("cert.pem"));
    for (const auto& [nome, texto] : {std::pair{QStringLiteral("key.pem"), *a.certificado.privateKeyCertBase64},
                                      std::pair{QStringLiteral("cert.pem"), *a.certificado.rootCertBase64}}) {
        // The file is closed when f goes out of scope at the end of each pass, so both are
        // complete on disk before xmlsec1 opens them.
        QFile f(dir.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(texto.toLatin1());
    }
    const std::vector<NotaFiscalCompraDto> notas = notasParaManifestar();
    NfeConfigDto config;
    config.ambiente = EnumAmbiente::homologacao;
    std::vector<QString> modelos;
    // Matches a signature value with its text. The back reference demands the same closing tag,
    // and the text may not contain another tag, so one match cannot run over into the next
    // element.
    static const QRegularExpression valores(QStringLiteral("<(DigestValue|SignatureValue|X509Certificate)>[^<]*</\\1>"));
    for (size_t i = 0; i < notas.size(); i += 20) {
        const std::vector<NotaFiscalCompraDto> lote(notas.begin() + qsizetype(i), notas.begin() + qsizetype(i + 20));
        const QString xml = fiskaro::toXmlString(service()._montarXmlManifestacaoDFe(EnumTipoManifestacao::cienciaOperacao, lote,
                                                                                     empresa(), config, a.certificado));
        // Walks the serialised batch from one opening evento tag to the next and cuts each event
        // out as a document of its own.
        for (qsizetype de = xml.indexOf(QStringLiteral("<evento")); de >= 0; de = xml.indexOf(QStringLiteral("<evento"), de + 1)) {
            // The 9 is the length of the closing tag, so the cut includes it.
            const qsizetype ate = xml.indexOf(QStringLiteral("</evento>"), de) + 9;
            QString evento = xml.mid(de, ate - de);
            // An event cut from its parent loses a namespace declared only up there, and its
            // elements would then belong to none. Only the start tag is searched, since the
            // Signature inside has an xmlns of its own. Position 7 is just after "<evento".
            if (!evento.left(evento.indexOf(QLatin1Char('>'))).contains(QStringLiteral("xmlns=")))
                evento.insert(7, QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
            // Turns, for example, <DigestValue>abc</DigestValue> into <DigestValue/>. xmlsec1
            // fills such empty elements in when it signs, so the service's signature becomes a
            // template.
            modelos.push_back(evento.replace(valores, QStringLiteral("<\\1/>")));
        }
    }
    for (size_t i = 0; i < modelos.size(); ++i) {
        QFile f(dir.filePath(QStringLiteral("ev%1.xml").arg(i)));
        f.open(QIODevice::WriteOnly);
        f.write(modelos[i].toUtf8());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < modelos.size(); ++i) {
            QProcess p;
            // With no DTD, xmlsec1 cannot know that Id on infEvento is an identifier; --id-attr
            // tells it, so that the signature's reference can find the element.
            p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--sign"), QStringLiteral("--privkey-pem"), keys, QStringLiteral("--id-attr:Id"),
                                                QStringLiteral("infEvento"), QStringLiteral("--output"),
                                                dir.filePath(QStringLiteral("out%1.xml").arg(i)), dir.filePath(QStringLiteral("ev%1.xml").arg(i))});
            // False from waitForFinished covers both a program that could not be started and one
            // still running after 60 seconds. The exit code catches a run that ended without
            // signing.
            if (!p.waitForFinished(60000) || p.exitCode() != 0) {
                state.SkipWithError("xmlsec1 --sign failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kEventos);
}

}  // namespace

BENCHMARK(BM_RespostaComDocumentos_Servico)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RespostaComDocumentos_RawInflateLibxml2Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Manifestacao_EmProcesso)->Unit(benchmark::kMillisecond);
// One iteration starts 100 processes, so the count is fixed at 3, or 300 runs, rather than left
// for the library to search for.
BENCHMARK(BM_Manifestacao_ReferenciaXmlsec1PorEvento)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The working directory changes before anything opens a database; the benchmarks open theirs
    // later, from RunSpecifiedBenchmarks.
    QDir::setCurrent(workDir().path());
    QDir().mkpath(QStringLiteral("databases"));
    CreationBatch::setCityRowsSource({});
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closed while the temporary directory still exists, so that its removal at exit does not meet
    // an open database file.
    SQFLiteHelper::closeDb();
    return 0;
}
