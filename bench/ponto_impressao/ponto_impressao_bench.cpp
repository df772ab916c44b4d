// The print point list: 5,000 points fetched and sorted on the worker against a bare SELECT and a
// plain sort, with the longest pause of the UI thread's event loop meanwhile.
// Ten print points, one order each to ten local printers, through the receipt service, against a
// bare socket loop sending the same ten jobs; and, with one printer that never accepts, how long
// the other nine wait for their orders (it must be well before that printer's time-out).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include "aguardar.h"
#include "modules/administrativo/ponto_impressao_config/controllers/ponto_impressao_config_busca_controller.h"
#include "imprilo/src/printers/printer_plugin.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/produto/services/produto_service.h"
#include "shared/comprovante/comprovante_service.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "tcp_sink.h"

using test_support::TcpSink;

namespace {

// The number of printers, points and order items alike: montar() makes one of each per index.
constexpr int kPontos = 10;

// Supplies a fixed company name for the receipts, so no company record has to be stored.
class Empresa : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> getFirst() override
    {
        DadosEmpresaDto e;
        e.nome = QStringLiteral("Fulano Lanches");
        return e;
    }
};

// Made on main's first call and removed at exit, after main has closed the database.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A single instance serves montar(), the receipt service and the list, so points saved by one are
// read through the same service by the others.
std::shared_ptr<PontoImpressaoConfigService> pontos()
{
    static auto s = std::make_shared<PontoImpressaoConfigService>(
        std::make_shared<PontoImpressaoConfigRepositoryLocal>(), nullptr,
        std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>()));
    return s;
}

// Built once, on first use, so its construction falls into the first call that needs it.
std::shared_ptr<ComprovanteService> servico()
{
    static auto s = std::make_shared<ComprovanteService>(
        std::make_shared<Empresa>(), std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>()),
        std::make_shared<ConfigComprovantesService>(), pontos());
    return s;
}

// The points of a run: the first `parado` one may be a printer that never accepts.
struct Cenario {
    // Sink i is the printer of point i and of item i. They must outlive the printing that uses
    // their ports, so the scenario is kept until the jobs are done.
    std::vector<std::unique_ptr<TcpSink>> sinks;
    // One sale with an item for each point, so printing it sends one order to each printer.
    VendaDto venda;
};

// Clears the stored points first, so a run prints to its own ten and not to the ports of an
// earlier scenario. Then each index gets a listening sink, a point saved with that sink's port,
// and a sale item tied to the point.
Cenario montar(bool comParado)
{
    SQFLiteHelper::getDb()->execute(QStringLiteral("DELETE FROM config_ponto_impressao"));
    Cenario c;
    c.venda.base.id = QStringLiteral("v1");
    c.venda.codigoDispositivo = 1;
    c.venda.codigoVenda = 57;
    c.venda.tipoVenda = EnumTipoVenda::atendimento;
    for (int i = 0; i < kPontos; ++i) {
        // Just index 0 can be the printer that does not accept, which is why the waiting loop in
        // BM_PontosComUmParado starts at 1.
        c.sinks.push_back(std::make_unique<TcpSink>(comParado && i == 0 ? TcpSink::Modo::naoAceita : TcpSink::Modo::normal));
        PontoImpressaoConfigDto p;
        p.descricao = QStringLiteral("Ponto %1").arg(i);
        p.servidor = QStringLiteral("127.0.0.1");
        p.porta = QString::number(c.sinks.back()->port());
        p.numeroColunas = 48;
        p.impressaoHabilitada = true;
        // The result replaces p because the item below needs the id of the saved point.
        p = pontos()->saveOrUpdate(p);
        VendaItemDto item;
        item.base.id = QStringLiteral("i%1").arg(i);
        item.descricao = QStringLiteral("Produto %1").arg(i);
        item.unidade = QStringLiteral("UN");
        item.qtd = 1;
        item.idPontoImpressaoConfig = p.base.id;
        c.venda.vendaItens.append(item);
    }
    return c;
}

void enviar(int porta, const std::string& bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(porta));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    size_t feito = 0;
    // send() may take just part of the data, so the loop goes on from the first unsent byte until
    // all is sent or an error stops it.
    while (feito < bytes.size()) {
        // MSG_NOSIGNAL turns a connection closed by the other end into an error return instead of
        // a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, bytes.data() + feito, bytes.size() - feito, MSG_NOSIGNAL);
        if (n <= 0) break;
        feito += static_cast<size_t>(n);
    }
    ::close(fd);
}

void BM_PontosImpressao(benchmark::State& state)
{
    Cenario c = montar(false);
    for (auto _ : state) aguardar(servico()->imprimirPedidoAtendimento(c.venda, true, true));
    // Outside the timing: waits until every sink has seen one closed connection per iteration, so
    // the sinks are not destroyed with jobs still arriving.
    for (auto& s : c.sinks) s->waitForCloses(static_cast<int>(state.iterations()));
}
BENCHMARK(BM_PontosImpressao)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same ten jobs, as the service sent them, one after the other on bare sockets.
void BM_LacoSocket(benchmark::State& state)
{
    Cenario c = montar(false);
    // Prints once through the service to obtain the exact bytes; the loop below then replays what
    // each sink recorded, to the same ports.
    aguardar(servico()->imprimirPedidoAtendimento(c.venda, true, true));
    std::vector<std::pair<int, std::string>> jobs;
    for (auto& s : c.sinks) {
        // The recorded bytes are complete only once the connection has closed, so the wait comes
        // before reading them.
        s->waitForCloses(1);
        jobs.emplace_back(s->port(), s->connections().front());
    }
    for (auto _ : state)
        for (const auto& [porta, bytes] : jobs) enviar(porta, bytes);
}
BENCHMARK(BM_LacoSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

// One printer never accepts, its time-out injected at 2 s: the time until the nine others hold
// their order, and whether that came before the time-out ended.
void BM_PontosComUmParado(benchmark::State& state)
{
    const auto limite = std::chrono::milliseconds(2000);
    // The time-out is global to the printing library, so the old value is kept and put back after
    // the loop for the benchmarks that follow.
    const auto anterior = imprilo::tempoLimite();
    imprilo::setTempoLimite(limite);
    // Starts as 1 and drops to 0 if any iteration reaches the limit, so a single late run shows in
    // the counter.
    double antes = 1;
    for (auto _ : state) {
        // A new scenario each time, so waitForCloses(1) counts this iteration's jobs; manual
        // timing leaves the set-up out.
        Cenario c = montar(true);
        const auto inicio = std::chrono::steady_clock::now();
        // The task is kept and not awaited yet: awaiting it would also wait for the stuck printer.
        auto tarefa = servico()->imprimirPedidoAtendimento(c.venda, true, true);
        bool nove = false;
        while (!nove) {
            // Keeps the event loop turning, so parts of the task that resume on this thread can go
            // on while the sinks are polled.
            QCoreApplication::processEvents();
            nove = true;
            // A zero wait makes this a plain check. Once one sink is not ready, the && skips the
            // rest until the next round, about 200 microseconds later.
            for (int i = 1; i < kPontos; ++i) nove = nove && c.sinks[static_cast<size_t>(i)]->waitForCloses(1, std::chrono::milliseconds(0));
            if (!nove) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto tempo = std::chrono::steady_clock::now() - inicio;
        state.SetIterationTime(std::chrono::duration<double>(tempo).count());
        if (tempo >= limite) antes = 0;
        try {
            // The clock has already been read; the task is still run to its end here because the
            // scenario it prints from is destroyed at the end of the iteration.
            aguardar(std::move(tarefa));
        } catch (...) {  // the stuck point's failure, as expected
        }
    }
    imprilo::setTempoLimite(anterior);
    state.counters["nove_antes_do_limite"] = antes;
}
// Manual time reports the wait for the nine alone. The count is fixed at three because each
// iteration also sits through the stuck printer's time-out.
BENCHMARK(BM_PontosComUmParado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

constexpr int kLista = 5000;

// Starts by deleting all points, so every call leaves exactly 5,000 rows even after the
// ten-printer benchmarks or an earlier run of the same one.
void montarLista()
{
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("DELETE FROM config_ponto_impressao"));
    Transaction txn(*db);
    auto repo = std::make_shared<PontoImpressaoConfigRepositoryLocal>();
    // Accents and mixed case make the order depend on the folded name: by raw code points "bar"
    // would follow "Forno" and "Área" would come last but one.
    const QString nomes[] = {QStringLiteral("Cozinha"), QStringLiteral("Área"), QStringLiteral("bar"), QStringLiteral("Église"),
                             QStringLiteral("Forno")};
    for (int i = 0; i < kLista; ++i) {
        PontoImpressaoConfigDto p;
        // 7919 shares no factor with 5,000, so each number from 0 to 4,999 appears once, out of
        // order: i = 1 gives "Área 2919" and i = 2 gives "bar 838".
        p.descricao = nomes[i % 5] + QStringLiteral(" %1").arg((i * 7919) % kLista);
        // The last two parts come from i and stay within 0-19 and 0-249; i = 777 gives 3 and 27.
        p.servidor = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250);
        p.porta = QStringLiteral("9100");
        p.impressaoHabilitada = i % 2 == 0;
        // All rows go into the one open transaction, which avoids 5,000 separate commits.
        repo->saveInTransaction(p, txn);
    }
    txn.commit();
}

void BM_ListaPontosNoWorker(benchmark::State& state)
{
    montarLista();
    PontoImpressaoConfigBuscaController lista(pontos(), nullptr, QStringLiteral("/configuracoes/ponto_impressao_config"));
    // Kept across the iterations, so the counter reports the worst pause of the run and not an
    // average.
    qint64 maiorPausa = 0;
    for (auto _ : state) {
        // A 1 ms timer on the UI thread: the longest gap between its ticks is the UI's longest pause.
        QElapsedTimer relogio;
        relogio.start();
        qint64 ultimo = 0;
        QTimer tique;
        tique.setInterval(1);
        // Ticks at 2 ms and then at 9 ms give a gap of 7. A free event loop still shows the
        // timer's own interval, so the figure does not fall to zero.
        QObject::connect(&tique, &QTimer::timeout, [&] {
            const qint64 agora = relogio.elapsed();
            maiorPausa = std::max(maiorPausa, agora - ultimo);
            ultimo = agora;
        });
        tique.start();
        const auto todos = aguardar(lista.fetch());
        tique.stop();
        // Counts the stretch after the last tick as well; a block lasting until the fetch ended
        // would otherwise leave no tick to reveal it.
        maiorPausa = std::max(maiorPausa, relogio.elapsed() - ultimo);
        benchmark::DoNotOptimize(todos.size());
    }
    state.counters["maior_pausa_ui_ms"] = static_cast<double>(maiorPausa);
}
BENCHMARK(BM_ListaPontosNoWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the time goes: the service's read alone, on this thread.
void BM_GetAllDoServico(benchmark::State& state)
{
    montarLista();
    // No worker and no sort by name are added here, so the difference from the list benchmark is
    // what those two cost.
    for (auto _ : state) benchmark::DoNotOptimize(pontos()->getAll().size());
}
BENCHMARK(BM_GetAllDoServico)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows read by a bare statement into plain records and sorted by the folded name.
void BM_SelectCruMaisSort(benchmark::State& state)
{
    montarLista();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    for (auto _ : state) {
        std::vector<PontoImpressaoConfigDto> todos;
        sqlite3_stmt* st = nullptr;
        // Preparing and finalizing happen in each iteration, so the parse is part of this
        // baseline.
        sqlite3_prepare_v2(h,
                           "SELECT id_config_ponto_impressao, descricao, servidor, porta, tamanho_bobina_impressora, "
                           "aumentar_fonte_impressao, numero_colunas, impressao_habilitada, monitor_kds_habilitado, "
                           "monitor_kds_id_vinculacao, data_hora_criado FROM config_ponto_impressao WHERE data_hora_deletado IS NULL",
                           -1, &st, nullptr);
        // A NULL column gives a null pointer, which fromUtf8 turns into a null QString.
        auto texto = [st](int c) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); };
        while (sqlite3_step(st) == SQLITE_ROW) {
            PontoImpressaoConfigDto p;
            p.base.id = texto(0);
            p.descricao = texto(1);
            p.servidor = texto(2);
            p.porta = texto(3);
            p.tamanhoBobinaImpressora = PontoImpressaoConfigDto::bobinaDoNumero(sqlite3_column_int64(st, 4));
            p.aumentarFonteImpressao = sqlite3_column_int(st, 5) == 1;
            p.numeroColunas = sqlite3_column_int(st, 6);
            p.impressaoHabilitada = sqlite3_column_int(st, 7) == 1;
            p.monitorKdsHabilitado = sqlite3_column_int(st, 8) == 1;
            // Leaves the field as constructed when the column is NULL, instead of storing an empty
            // text in it.
            if (sqlite3_column_type(st, 9) != SQLITE_NULL) p.monitorKdsIdVinculacao = texto(9);
            p.base.dataHoraCriado = DbTime::parse(texto(10));
            todos.push_back(std::move(p));
        }
        sqlite3_finalize(st);
        // Sorts pairs of folded name and position: the folding is done once per record and not per
        // comparison, the records stay where they are, and equal names keep the order in which
        // they were read.
        std::vector<std::pair<QString, size_t>> chaves;
        for (size_t i = 0; i < todos.size(); ++i)
            chaves.emplace_back(RecordListController<PontoImpressaoConfigDto>::folded(*todos[i].descricao), i);
        std::sort(chaves.begin(), chaves.end());
        benchmark::DoNotOptimize(chaves.data());
    }
}
BENCHMARK(BM_SelectCruMaisSort)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Relative paths resolve inside the temporary directory from here on, including the databases
    // folder made on the next line.
    QDir::setCurrent(workDir().path());
    QDir().mkpath(QStringLiteral("databases"));
    // Set before any benchmark touches the database, with an empty source for the city rows.
    CreationBatch::setCityRowsSource({});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // All benchmarks are over by now, and the directory is still there until the statics are
    // destroyed.
    SQFLiteHelper::closeDb();
    return 0;
}
