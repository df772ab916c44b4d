// The catalogue's product selection saved from its page: 2,000 products of which 50 changed,
// the centralised base off, beside one raw transaction writing those 50 flags.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include "../raw_statement.h"
#include "modules/administrativo/catalogo_online/controllers/configuracao_catalogo_controllers.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

// Answers that the base is off, so code asking the installed context takes the local path. The
// fixed id serves callers that still want a device name.
class DispositivoBench : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return false; }
    QString idDispositivo() const override { return QStringLiteral("disp-bench"); }
};

constexpr int kProdutos = 2000;
constexpr int kAlterados = 50;

// The directory is created on the first call and removed when statics are destroyed after main
// returns, which is why main closes the database before that.
QTemporaryDir& pasta()
{
    static QTemporaryDir p;
    return p;
}

// Each benchmark calls this first, and the framework may enter a benchmark function several times
// while it settles the iteration count, so the flag lets only the first call seed the products.
void preparar()
{
    static bool feito = false;
    if (feito) return;
    feito = true;
    // The working directory moves before the first getDb here, so files opened by relative path
    // land in the temporary directory.
    QDir::setCurrent(pasta().path());
    auto db = SQFLiteHelper::getDb();
    const QString un = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
    const QString sub = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
    const QString grupo = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo LIMIT 1")).toString();
    ProdutoService service(std::make_shared<ProdutoRepositoryLocal>(), nullptr);
    // One transaction covers all 2,000 saves, so seeding pays for a single commit. The ids run
    // from p0 to p1999, and the raw benchmark addresses p0 to p49 by name.
    Transaction txn(*db);
    for (int k = 0; k < kProdutos; ++k) {
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = QStringLiteral("p%1").arg(k);
        p.descricao = QStringLiteral("Produto %1").arg(k);
        p.precoVenda = 10;
        p.prodUnidade->base.id = un;
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodSubgrupo->base.id = sub;
        p.prodGrupo->base.id = grupo;
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        service.saveOrUpdateInTransaction(p, txn);
    }
    txn.commit();
}

// Runs a coroutine to its end from ordinary code: a wrapper awaits the task, records completion or
// the exception, and stops a local event loop. The task's result, if it has one, is dropped.
template <typename T>
void esperar(QCoro::Task<T> tarefa)
{
    bool pronto = false;
    std::exception_ptr erro;
    QEventLoop laco;
    // The lambda captures nothing and receives its state as parameters, because a coroutine frame
    // keeps its parameters but not the closure object, which is gone after this statement. The
    // references stay valid since this function waits for completion.
    auto vigia = [](QCoro::Task<T> t, bool& p, std::exception_ptr& e, QEventLoop& l) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        p = true;
        l.quit();
    }(std::move(tarefa), pronto, erro, laco);
    // A task that finished without suspending has already called quit, which has no effect on a
    // loop not yet running; entering exec then would wait forever.
    if (!pronto) laco.exec();
    if (erro) std::rethrow_exception(erro);
}

void BM_SalvarSelecao2000_Pagina(benchmark::State& state)
{
    preparar();
    ConfiguracaoCatalogoService::Dependencias d;
    d.repository = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
    auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(), nullptr);
    d.produtos = produtos;
    CatalogoAmbiente a;
    a.service = std::make_shared<ConfiguracaoCatalogoService>(std::move(d));
    CatalogoOnlineController c(a);
    // The rows as the selection page hands them over: every product read whole.
    ProdutoSelecionarLista linhas;
    for (ProdutoDto& p : ProdutoRepositoryLocal().getFull()) linhas.push_back(std::make_shared<ProdutoSelecionarStore>(p, false, false));
    bool valor = true;
    for (auto _ : state) {
        state.PauseTiming();
        // The same first 50 rows are given opposite initial and current states on every pass, so
        // they count as changed each time, while the other rows stay at false and false. This
        // setup is outside the timing.
        for (int k = 0; k < kAlterados; ++k) {
            linhas[size_t(k)]->iniciouSelecionado = !valor;
            linhas[size_t(k)]->selecionado = valor;
        }
        state.ResumeTiming();
        esperar(c.salvarSelecao(linhas));
        valor = !valor;
    }
    // The flag was flipped after the last save, so valor now holds the opposite of what was
    // written: after one pass it is false and 50 marks are expected, after two it is true and none
    // are.
    const int marcados = SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE vendido_no_catalogo = 1")).toInt();
    if (marcados != (valor ? 0 : kAlterados)) state.SkipWithError("the save did not write the changed products");
}

// The service's write alone, on this thread: what the page hands to the worker.
void BM_GravarProdutos50_Servico(benchmark::State& state)
{
    preparar();
    auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(), nullptr);
    ConfiguracaoCatalogoService::Dependencias d;
    d.repository = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
    d.produtos = produtos;
    ConfiguracaoCatalogoService service(std::move(d));
    std::vector<ProdutoDto> todos = ProdutoRepositoryLocal().getFull();
    todos.resize(kAlterados);
    bool valor = true;
    for (auto _ : state) {
        // Flipping the value on each pass makes every save change the stored flag instead of
        // rewriting the same one.
        for (ProdutoDto& p : todos) p.vendidoNoCatalogo = valor;
        service.salvarProdutosCatalogoOnline(todos);
        valor = !valor;
    }
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE produto SET vendido_no_catalogo = 0"));
}

void BM_SalvarSelecao2000_Cru(benchmark::State& state)
{
    preparar();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    bool valor = true;
    for (auto _ : state) {
        const QString agora = DbTime::nowText();
        // The statement is prepared inside the timed loop, so its compilation is part of the raw
        // figure, as is the single transaction around the 50 updates.
        Stmt atualizar(h, "UPDATE produto SET vendido_no_catalogo = ?, data_hora_ultima_alteracao = ? WHERE id_produto = ?");
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int k = 0; k < kAlterados; ++k) atualizar.d(1, valor ? 1 : 0).t(2, agora).t(3, QStringLiteral("p%1").arg(k)).run();
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        valor = !valor;
    }
    // The page benchmark counts marks over the whole table, so rows left marked here would be
    // added to its own 50.
    sqlite3_exec(h, "UPDATE produto SET vendido_no_catalogo = 0", nullptr, nullptr, nullptr);
}

}  // namespace

BENCHMARK(BM_SalvarSelecao2000_Cru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalvarSelecao2000_Pagina)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GravarProdutos50_Servico)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The context goes in before any benchmark runs, since the seeding and the services run with
    // it in place.
    BaseCentralizadaContext::install(std::make_shared<DispositivoBench>());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
