// The export of one month of a busy shop: 10,000 authorised and 500 cancelled notes and 50 voids,
// stored messages of 6 to 10 KB. Rebuilding (query, checks, the files of the folders) runs beside
// libxml2 parsing the same blobs alone; archiving the written folders beside `zip -r` of them; and
// the whole export on the worker while a 5 ms timer on the UI thread reports its longest gap
// ("max_gap_ms"), beside the same timer while the worker only parses. QUELVO_BENCH_NOTAS changes
// the number of authorised notes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <libxml/parser.h>

#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_repository_local.h"
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_service.h"
#include "shared/classes/background.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqlite_database.h"
#include "shared/utils/temp_directory.h"
#include "shared/utils/zip_utils.h"
#include "../esperar_eventos.h"

#include <sqlite3.h>

namespace {

// Generates a month of fiscal messages, stores them through the repositories and measures
// rebuilding, archiving and exporting them. dados() seeds the database once and keeps the same
// messages in memory, so the libxml2 cases parse the bytes that were stored. Each case calls it
// before its loop, so any case can run alone and seeding is never timed. The two archiving cases
// share folders written once by pastasEscritas, and the two worker cases share medirIntervalo.
const QDate kInicio(2026, 3, 1);
const QDate kFim(2026, 3, 31);
const QByteArray kNs = "http://www.portalfiscal.inf.br/nfe";

int autorizadas()
{
    // An unset or non-numeric variable reads as 0, so those cases, zero and negative numbers all
    // fall back to 10,000.
    const int n = qEnvironmentVariableIntValue("QUELVO_BENCH_NOTAS");
    return n > 0 ? n : 10000;
}

// A 25-digit prefix and the index padded to 19 digits make a 44-digit key. The messages and the
// stored note both call this with the same index, so their keys agree.
QString chave(int i) { return QStringLiteral("3526031122233300018165001%1").arg(i, 19, 10, QLatin1Char('0')); }

// Builds a signature block of realistic size around ref. The digest, signature and certificate are
// fixed filler, not computed from the message, and add over 2 KB to each signed message.
QByteArray assinatura(const char* ref)
{
    return QByteArray("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
                      "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
                      "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#") +
           ref +
           "\"><DigestValue>vFL68WETQ+mvj1aJAMDx+oVi928=</DigestValue></Reference></SignedInfo><SignatureValue>" +
           QByteArray(344, 'A') + "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + QByteArray(1800, 'B') +
           "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// An enviNFe of 6 to 10 KB: the items make the size.
QByteArray enviNFe(int i)
{
    const QByteArray k = chave(i).toLatin1();
    QByteArray x = "<enviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><idLote>1</idLote><indSinc>1</indSinc><NFe xmlns=\"" + kNs +
                   "\"><infNFe Id=\"NFe" + k + "\" versao=\"4.00\"><ide><cUF>35</cUF><nNF>" + QByteArray::number(i) +
                   "</nNF><serie>1</serie><mod>65</mod></ide>";
    // From 8 to 27 items, so sizes vary from note to note: index 19 gives 27 and index 20 is back
    // to 8.
    const int itens = 8 + (i % 20);
    for (int d = 1; d <= itens; ++d)
        x += "<det nItem=\"" + QByteArray::number(d) + "\"><prod><cProd>" + QByteArray::number(1000 + d) +
             "</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO DE TESTE NUMERO " + QByteArray::number(d) +
             " &amp; CIA</xProd><NCM>21069090</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>3.50</vUnCom>"
             "<vProd>3.50</vProd></prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>";
    // The signature refers to the same Id that infNFe carries, NFe followed by the key.
    x += "<total><ICMSTot><vNF>100.00</vNF></ICMSTot></total></infNFe>" + assinatura("NFe" + k) + "</NFe></enviNFe>";
    return x;
}

// The answer paired with enviNFe(i): it repeats that note's key inside the protocol, where status
// 100 marks the note itself and 104 the batch around it.
QByteArray retEnviNFe(int i)
{
    const QByteArray k = chave(i).toLatin1();
    return "<retEnviNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>104</cStat><xMotivo>Lote processado</xMotivo><protNFe versao=\"4.00\">"
           "<infProt Id=\"ID135260000000001\"><tpAmb>2</tpAmb><chNFe>" +
           k + "</chNFe><nProt>135260000000001</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
               "</protNFe></retEnviNFe>";
}

// The cancellation event. Its Id joins the event code, the note's key and a sequence of 01, and
// the signature refers to that same Id.
QByteArray envEvento(int i)
{
    const QByteArray k = chave(i).toLatin1();
    return "<envEvento xmlns=\"" + kNs + "\" versao=\"1.00\"><idLote>1</idLote><evento xmlns=\"" + kNs +
           "\" versao=\"1.00\"><infEvento Id=\"ID110111" + k + "01\"><chNFe>" + k + "</chNFe></infEvento>" + assinatura("ID110111" + k + "01") +
           "</evento></envEvento>";
}

// Carries two statuses, 128 for the batch and 135 for the event on this key.
QByteArray retEnvEvento(int i)
{
    return "<retEnvEvento versao=\"1.00\"><cStat>128</cStat><retEvento versao=\"1.00\"><infEvento><chNFe>" + chave(i).toLatin1() +
           "</chNFe><cStat>135</cStat></infEvento></retEvento></retEnvEvento>";
}

QByteArray inutNFe(int i)
{
    return "<inutNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><infInut Id=\"ID35261122233300018165001" + QByteArray::number(i) +
           "\"><xJust>Numeracao pulada</xJust></infInut>" + assinatura("ID") + "</inutNFe>";
}

// One answer serves all the voids, as it holds nothing that depends on the range.
const QByteArray kRetInut = "<retInutNFe versao=\"4.00\"><infInut><cStat>102</cStat></infInut></retInutNFe>";

struct Dados {
    std::vector<QByteArray> blobs;  // every stored message, for the libxml2 baseline
};

// Fills the database and the blob list on the first call and returns the same static object
// afterwards, so references and pointers to it stay valid for the whole run. By default it holds
// 22,100 blobs: two for each of 10,500 notes, two more for each of 500 cancellations and two for
// each of 50 voids.
Dados& dados()
{
    static std::optional<Dados> d;
    if (d) return *d;
    d.emplace();
    NotaFiscalRepositoryLocal notas;
    NotaFiscalInutilizacaoRepositoryLocal inutilizacoes;
    // Notes and voids join the same batch, which the single commit at the end writes.
    Batch lote;
    std::vector<NotaFiscalDto> todas;
    const int total = autorizadas() + 500;
    for (int i = 1; i <= total; ++i) {
        NotaFiscalDto n;
        n.base.generateInitialFields();
        n.modelo = EnumModelo::NFCe;
        n.chaveAcesso = chave(i);
        n.serie = 1;
        n.numero = i;
        n.cnf = QStringLiteral("12345678");
        // Notes are 200 seconds apart. The default last one, 10,500, lands about 24 days and 7
        // hours after the start, still inside March and so inside the exported period.
        n.dataHoraEmissao = QDateTime(kInicio, QTime(8, 0)).addSecs(i * 200);
        n.valorTotal = 100;
        n.idDispositivo = QStringLiteral("d1");
        // The last 500 indexes are the cancelled ones, 10,001 to 10,500 by default. They keep
        // their authorisation messages and gain the cancellation pair below.
        n.situacao = i > autorizadas() ? EnumSituacaoNotaFiscal::cancelada : EnumSituacaoNotaFiscal::autorizada;
        n.autorizacao.xmlEnviado = enviNFe(i);
        n.autorizacao.xmlRetornado = retEnviNFe(i);
        // Taken before n is moved into the list. QByteArray shares its data, so this copies no
        // message bytes.
        d->blobs.push_back(*n.autorizacao.xmlEnviado);
        d->blobs.push_back(*n.autorizacao.xmlRetornado);
        if (n.situacao == EnumSituacaoNotaFiscal::cancelada) {
            n.cancelamento.xmlEnviado = envEvento(i);
            n.cancelamento.xmlRetornado = retEnvEvento(i);
            d->blobs.push_back(*n.cancelamento.xmlEnviado);
            d->blobs.push_back(*n.cancelamento.xmlRetornado);
        }
        todas.push_back(std::move(n));
    }
    notas.saveInBatch(todas, lote);
    std::vector<NotaFiscalInutilizacaoDto> faixas;
    for (int i = 1; i <= 50; ++i) {
        NotaFiscalInutilizacaoDto f;
        f.base.generateInitialFields();
        f.modelo = EnumModelo::NFCe;
        f.serie = 2;
        // Ranges of six numbers with gaps between them, 10 to 15 and then 20 to 25, so none
        // overlap. Series 2 keeps them apart from the notes, which use series 1.
        f.numeracaoInicial = i * 10;
        f.numeracaoFinal = i * 10 + 5;
        f.justificativa = QStringLiteral("Numeração pulada por falha");
        // The remainder keeps the date between 1 and 28 March, whatever the number of voids.
        f.dataInutilizacao = QDateTime(kInicio.addDays(i % 28), QTime(12, 0));
        DadosEnvioNotaFiscal e;
        e.xmlEnviado = inutNFe(i);
        e.xmlRetornado = kRetInut;
        d->blobs.push_back(*e.xmlEnviado);
        d->blobs.push_back(*e.xmlRetornado);
        f.autorizacao = e;
        faixas.push_back(std::move(f));
    }
    inutilizacoes.saveInBatch(faixas, lote);
    lote.commit(*SQFLiteHelper::getDb());
    return *d;
}

ExportarXmlService servico()
{
    return ExportarXmlService(std::make_shared<NotaFiscalRepositoryLocal>(), std::make_shared<NotaFiscalInutilizacaoRepositoryLocal>());
}

void BM_Libxml2SoLeitura(benchmark::State& state)
{
    const Dados& d = dados();
    for (auto _ : state) {
        for (const QByteArray& b : d.blobs) {
            // XML_PARSE_NONET stops the parser from fetching anything over the network. Each
            // document is freed before the next is parsed, so memory stays level and the release
            // is timed too.
            xmlDocPtr doc = xmlReadMemory(b.constData(), int(b.size()), nullptr, nullptr, XML_PARSE_NONET);
            benchmark::DoNotOptimize(doc);
            xmlFreeDoc(doc);
        }
    }
}
BENCHMARK(BM_Libxml2SoLeitura)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReconstruirPastas(benchmark::State& state)
{
    // Seeds the database before timing; the returned blobs are not needed, because the service
    // reads the notes through its repositories.
    dados();
    const ExportarXmlService s = servico();
    for (auto _ : state) {
        const ExportarXmlPastas p = s.escreverPastas(kInicio, kFim);
        // Notes that fail the checks are reported in erros, so an iteration that skipped work is
        // not accepted as a fast one.
        if (!p.erros.isEmpty()) state.SkipWithError(p.erros.front().toStdString().c_str());
    }
}
BENCHMARK(BM_ReconstruirPastas)->Unit(benchmark::kMillisecond)->UseRealTime();

QStringList pastasEscritas()
{
    // Writes the folders on the first call only. Both archiving cases then compress the same
    // files, and writing them stays outside their loops. dados() must have run, since the folders
    // come from the database.
    static QStringList pastas;
    if (pastas.isEmpty()) pastas = servico().escreverPastas(kInicio, kFim).pastas;
    return pastas;
}

void BM_ArquivarPastas(benchmark::State& state)
{
    dados();
    const QStringList pastas = pastasEscritas();
    for (auto _ : state) benchmark::DoNotOptimize(ZipUtils::createWithDirectory(pastas, QStringLiteral("bench_libzip")));
}
BENCHMARK(BM_ArquivarPastas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZipRDasPastas(benchmark::State& state)
{
    dados();
    QStringList nomes;
    // Only folder names are passed, because zip runs with the temporary directory as its working
    // directory. This needs the folders to sit directly inside it.
    for (const QString& p : pastasEscritas()) nomes << QDir(p).dirName();
    const QString temp = getCustomTemporaryDirectory();
    for (auto _ : state) {
        // zip -r updates an archive that already exists, so without this removal later iterations
        // would measure an update instead of a creation.
        QFile::remove(temp + QStringLiteral("bench_zip.zip"));
        QProcess zip;
        zip.setWorkingDirectory(temp);
        zip.start(QStringLiteral("zip"), QStringList{QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("bench_zip.zip")} + nomes);
        // Waits up to ten minutes. A program that cannot start, a timeout and a non-zero exit code
        // all mark the case as failed.
        if (!zip.waitForFinished(600000) || zip.exitCode() != 0) state.SkipWithError("zip -r falhou");
    }
}
// Real time is essential here: the compression happens in a child process, whose CPU time does not
// count for this one.
BENCHMARK(BM_ZipRDasPastas)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest gap of a 5 ms timer on the UI thread while `trabalho` runs on the worker.
template <typename Fn>
void medirIntervalo(benchmark::State& state, Fn trabalho)
{
    // Holds the longest gap of each iteration, from which the median is reported at the end.
    std::vector<double> maiores;
    for (auto _ : state) {
        QFuture<Background::detail::Outcome<bool>> f = Background::start([trabalho] {
            trabalho();
            return true;
        });
        QTimer tique;
        QElapsedTimer relogio;
        // Both are touched only on this thread, by the timer callback and the code after the wait,
        // so they need no locking.
        qint64 ultimo = 0, maior = 0;
        relogio.start();
        QObject::connect(&tique, &QTimer::timeout, [&] {
            const qint64 agora = relogio.elapsed();
            // With ticks at 5, 10 and 42 ms the longest gap becomes 32 ms.
            maior = std::max(maior, agora - ultimo);
            ultimo = agora;
        });
        tique.start(5);
        // Runs the event loop while waiting. Blocking on the future instead would stop the timer
        // and turn the whole job into a single gap.
        esperarEventos([&] { return f.isFinished(); });
        // Counts the stretch from the last tick to the end. If the timer never fired, ultimo is
        // still 0 and the whole duration counts as the gap.
        maior = std::max(maior, relogio.elapsed() - ultimo);
        if (f.result().error) state.SkipWithError("o trabalho falhou");
        maiores.push_back(double(maior));
    }
    std::sort(maiores.begin(), maiores.end());
    // The median keeps one disturbed iteration from deciding the result. With four values it takes
    // the third, the upper of the middle two, and with no iterations it reports 0 instead of
    // indexing an empty list.
    state.counters["max_gap_ms"] = maiores.empty() ? 0 : maiores[maiores.size() / 2];
}

// The whole export on the worker, as the page runs it.
void BM_ExportarComTimerNaUi(benchmark::State& state)
{
    dados();
    // Shared ownership lets the job copied to the worker keep the service alive for as long as it
    // runs.
    auto s = std::make_shared<ExportarXmlService>(servico());
    medirIntervalo(state, [s] { (void)s->createZipFileExportarXml(kInicio, kFim); });
}
BENCHMARK(BM_ExportarComTimerNaUi)->Unit(benchmark::kMillisecond)->UseRealTime();

// The machine's own noise: the same timer while the worker only parses the blobs.
void BM_Libxml2NoWorkerComTimerNaUi(benchmark::State& state)
{
    // A plain pointer is enough, as dados() returns a static object that outlives the worker's
    // job.
    const Dados* d = &dados();
    medirIntervalo(state, [d] {
        for (const QByteArray& b : d->blobs) xmlFreeDoc(xmlReadMemory(b.constData(), int(b.size()), nullptr, nullptr, XML_PARSE_NONET));
    });
}
BENCHMARK(BM_Libxml2NoWorkerComTimerNaUi)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Changed before any case runs, so relative paths resolve inside the temporary directory.
    QDir::setCurrent(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the database before dir is destroyed at the end of main, which deletes the folder and
    // its contents.
    SQFLiteHelper::closeDb();
    return 0;
}
