// The number screen's save and the digital-menu QR codes beside their bare baselines: saving
// 1,000 tables of which 10 are new against one raw transaction writing those 10 rows; 200 codes
// and their ZIP against a bare loop over the same libraries.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <qrencode.h>

#include "../raw_statement.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/mesa_config_controller.h"
#include "modules/administrativo/config_mesas_comandas/utils/qr_code_mesas_comandas_utils.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/temp_directory.h"
#include "shared/utils/zip_utils.h"

namespace {

// Fixed device identity that main installs before any benchmark runs. The id is constant and
// ativada() is false, so the answers are the same in every run.
class DispositivoBench : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return false; }
    QString idDispositivo() const override { return QStringLiteral("disp-bench"); }
};

// preparar() stores numbers 1 to kMesas, and the benchmarks add kMesas + 1 to kMesas + kNovas,
// here 1001 to 1010. The two ranges must not overlap, because limparNovas() tells them apart by
// number alone.
constexpr int kMesas = 1000;
constexpr int kNovas = 10;
constexpr int kCodigos = 200;

// Created on the first call and removed when the process exits, which is after main has closed the
// database.
QTemporaryDir& pasta()
{
    static QTemporaryDir p;
    return p;
}

void preparar()
{
    // The benchmarks share one database, so the seeding runs once. A second pass would insert the
    // ids m1 to m1000 again.
    static bool feito = false;
    if (feito) return;
    feito = true;
    // Has to come before the getDb() below, so that anything opened by a relative path lands in
    // the temporary folder.
    QDir::setCurrent(pasta().path());
    auto db = SQFLiteHelper::getDb();
    // One transaction around the 1,000 inserts spares SQLite a commit for each row.
    Transaction txn(*db);
    for (int n = 1; n <= kMesas; ++n)
        db->execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, data_hora_criado, numero) VALUES (?, '2026-01-01T10:00:00', ?)"),
                    {QStringLiteral("m%1").arg(n), n});
    txn.commit();
}

void limparNovas() { SQFLiteHelper::getDb()->execute(QStringLiteral("DELETE FROM mesa_config WHERE numero > ?"), {kMesas}); }

// Blocks the caller until the task ends, in a nested event loop so that answers from other threads
// can still be delivered. The task's result is dropped, and its exception is thrown again here.
template <typename T>
void esperar(QCoro::Task<T> tarefa)
{
    bool pronto = false;
    std::exception_ptr erro;
    QEventLoop laco;
    // The lambda captures nothing and receives everything as parameters. Parameters live in the
    // coroutine frame, while captures would die with the temporary closure at the end of this
    // statement.
    auto vigia = [](QCoro::Task<T> t, bool& p, std::exception_ptr& e, QEventLoop& l) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        p = true;
        // Does nothing when the task ends before laco.exec() has started. That case is covered by
        // pronto, set just above, which makes the caller skip exec() instead of waiting forever.
        l.quit();
    }(std::move(tarefa), pronto, erro, laco);
    // Sleeps until the worker's answer arrives, as the screen does.
    if (!pronto) laco.exec();
    if (erro) std::rethrow_exception(erro);
}

// Builds a new controller over the stored tables and returns once load() has finished, so the
// caller can edit the list at once. The service and the controller share one repository.
std::shared_ptr<MesaConfigController> controllerCarregado()
{
    MesaConfigController::Dependencias d;
    d.repository = std::make_shared<MesaConfigRepositoryLocal>();
    d.service = std::make_shared<MesaConfigService>(d.repository, nullptr);
    auto c = std::make_shared<MesaConfigController>(std::move(d));
    esperar(c->load());
    return c;
}

void BM_SalvarMesas(benchmark::State& state)
{
    preparar();
    // Outside the loop, so that the screen's list is let go while the timing is paused.
    std::shared_ptr<MesaConfigController> c;
    for (auto _ : state) {
        // Each pass starts again from the 1,000 seeded tables with a freshly loaded controller.
        // Only save() and the wait for its answer are timed.
        state.PauseTiming();
        limparNovas();
        c = controllerCarregado();
        c->adicionar(kMesas + 1, kMesas + kNovas);
        state.ResumeTiming();
        esperar(c->save());
    }
    // Checked before the clean-up below: after the last pass the table must hold 1000 + 10 = 1010
    // rows, otherwise the timing describes a save that did not happen.
    if (SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT COUNT(*) FROM mesa_config")).toInt() != kMesas + kNovas)
        state.SkipWithError("the save did not write the new tables");
    limparNovas();
}

// The save's own writing, on this thread: what the screen hands to the worker.
void BM_GravarAlteracoes(benchmark::State& state)
{
    preparar();
    auto repo = std::make_shared<MesaConfigRepositoryLocal>();
    MesaConfigService service(repo, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        limparNovas();
        // Filled during the pause, so building the ten DTOs is not part of the figure. Only the
        // list of new numbers is filled in.
        AlteracoesNumeros<MesaConfigDto> a;
        for (int k = 1; k <= kNovas; ++k) {
            MesaConfigDto m;
            m.numero = kMesas + k;
            a.novos.push_back(m);
        }
        state.ResumeTiming();
        // No controller, coroutine or event loop here, so the distance to BM_SalvarMesas is what
        // those add.
        gravarAlteracoesNumeros(service, *repo, a, QStringLiteral("mesa"));
    }
    limparNovas();
}

void BM_SalvarMesasCru(benchmark::State& state)
{
    preparar();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    for (auto _ : state) {
        state.PauseTiming();
        limparNovas();
        state.ResumeTiming();
        const QString agora = DbTime::nowText();
        // Prepared inside the timed part, so the baseline also pays for compiling its SQL once per
        // pass. The ten rows share this statement and the one timestamp above.
        Stmt inserir(h, "INSERT INTO mesa_config (id_mesa_config, data_hora_criado, data_hora_ultima_alteracao, numero, bloqueada, versao) "
                        "VALUES (?, ?, ?, ?, 0, 2)");
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int k = 1; k <= kNovas; ++k) inserir.t(1, UuidGenerator::v1()).t(2, agora).t(3, agora).d(4, kMesas + k).run();
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    limparNovas();
}

std::vector<QRCodeContent> conteudos()
{
    std::vector<QRCodeContent> out;
    for (int n = 1; n <= kCodigos; ++n) out.push_back({QStringLiteral("loja"), n, true});
    return out;
}

void BM_QRCodes(benchmark::State& state)
{
    preparar();
    const std::vector<QRCodeContent> todos = conteudos();
    for (auto _ : state) benchmark::DoNotOptimize(QRCodeMesasComandasUtils::gerarArquivos(todos));
}

// The same libraries with nothing around them: encode, set the module pixels, save, zip.
void BM_QRCodesCru(benchmark::State& state)
{
    preparar();
    const QString temp = getCustomTemporaryDirectory();
    const std::vector<QRCodeContent> todos = conteudos();
    for (auto _ : state) {
        QStringList arquivos;
        for (const QRCodeContent& c : todos) {
            const QByteArray url = c.montarUrl().toUtf8();
            // Version 0 lets libqrencode pick the smallest symbol that holds the URL. The caller
            // owns the result, hence the QRcode_free() once the pixels are set.
            QRcode* q = QRcode_encodeString8bit(url.constData(), 0, QR_ECLEVEL_L);
            // 580 is the 500-pixel code plus a white margin of 40 on each side, which is where the
            // 40 + y and 40 + x offsets come from.
            QImage img(580, 580, QImage::Format_RGB32);
            img.fill(Qt::white);
            for (int y = 0; y < 500; ++y) {
                QRgb* linha = reinterpret_cast<QRgb*>(img.scanLine(40 + y));
                // Integer division maps a pixel row to its module row. With a width of 25 each
                // module covers 20 pixels, and y = 499 gives 12475 / 500 = 24, the last row.
                // Columns are scaled likewise, and the low bit of a module says whether it is
                // black.
                const int my = y * q->width / 500;
                for (int x = 0; x < 500; ++x)
                    if (q->data[my * q->width + x * q->width / 500] & 1) linha[40 + x] = qRgb(0, 0, 0);
            }
            QRcode_free(q);
            const QString caminho = temp + QStringLiteral("cru_") + QString::number(c.numero) + QStringLiteral(".png");
            img.save(caminho, "PNG");
            arquivos << caminho;
        }
        benchmark::DoNotOptimize(ZipUtils::create(QStringLiteral("cru"), arquivos));
    }
}

}  // namespace

BENCHMARK(BM_SalvarMesasCru)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GravarAlteracoes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SalvarMesas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QRCodesCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QRCodes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BaseCentralizadaContext::install(std::make_shared<DispositivoBench>());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // The database is closed while the application object still exists and before the static
    // temporary folder is deleted.
    SQFLiteHelper::closeDb();
    return 0;
}
