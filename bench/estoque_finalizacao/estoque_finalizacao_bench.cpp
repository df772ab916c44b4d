// Finalising a 500-item entry (500 items, 500 adjustments, 500 price updates) and finalising it
// again (the old version retired, 500 reversals and 500 new adjustments), through the service and
// as the same statements prepared on the bare SQLite API in one transaction, triggers on.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "finalizacao_fixture.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/estoque_finalizacao/services/estoque_finalizacao_entrada_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "raw_statement.h"
#include "shared/sqflite/creation_batch.h"

using namespace finalizacao_teste;

namespace {

// Measures finalising and refinalising an entry through the service and through prepared SQL, over
// one shared database. openDb seeds products and a supplier once, while entrada and linhas build
// inputs that vary with a version number. The refinalising cases form a chain: each iteration
// retires the entry produced by the one before, so they first create a starting entry outside the
// loop. The raw cases commit each iteration, so the tables grow as the run goes on.
constexpr int kItens = 500;

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The seed, the entry items, the cost lines and the raw statements all build product ids here,
// which is what makes their rows refer to the same products.
QString idProduto(int k) { return QStringLiteral("p%1").arg(k); }

std::shared_ptr<Database> openDb(FornecedorDto* fornecedor = nullptr)
{
    static bool ready = false;
    // Keeps the saved supplier, id included, so that callers after the first receive the same one
    // through the optional output pointer.
    static FornecedorDto f;
    auto db = SQFLiteHelper::getDb();
    if (!ready) {
        ready = true;
        Transaction txn(*db);
        for (int k = 0; k < kItens; ++k) inserirProduto(txn.db(), produtoFixo(idProduto(k)));
        txn.commit();
        f = salvarFornecedor(QStringLiteral("Serra Azul"), QStringLiteral("12345678000199"));
    }
    if (fornecedor) *fornecedor = f;
    return db;
}

// The service and its repositories are built on the first call and then reused, so iterations do
// not pay for constructing them again.
EstoqueFinalizacaoEntradaService& service()
{
    static EstoqueFinalizacaoEntradaService s(std::make_shared<EntradaRepositoryLocal>(), std::make_shared<ProdutoRepositoryLocal>(),
                                              std::make_shared<ProdAjusteEstoqueRepositoryLocal>(),
                                              std::make_shared<NotaFiscalCompraRepositoryLocal>(),
                                              std::make_shared<FornecedorRepositoryLocal>(), std::make_shared<CidadeRepositoryLocal>());
    return s;
}

EntradaDto entrada(const FornecedorDto& f, int versao)
{
    std::vector<EntradaItemDto> itens;
    // Quantities cycle through 1 to 3 and costs through 10 to 16. With versao 4 and k 5 the
    // quantity is 1 + 9 % 3 = 1 and the cost 15. FinalizacaoCrua::gravar repeats these formulas,
    // so change both together.
    for (int k = 0; k < kItens; ++k) itens.push_back(item(produtoFixo(idProduto(k)), 1 + (versao + k) % 3, 10 + k % 7));
    return entradaManual(f, std::move(itens));
}

std::vector<GerenciaCustoDto> linhas(int versao)
{
    std::vector<GerenciaCustoDto> r;
    // The value 20 + versao % 5 runs from 20 to 24, so consecutive versions bring a different
    // price and the update has something to change.
    for (int k = 0; k < kItens; ++k) r.push_back(linha(produtoFixo(idProduto(k)), 16, 20 + versao % 5, 25));
    return r;
}

void BM_Finalizar_Service(benchmark::State& state)
{
    FornecedorDto f;
    openDb(&f);
    int versao = 0;
    for (auto _ : state) {
        // Building the 500 items and lines is kept out of the measurement; only the call to the
        // service is timed.
        state.PauseTiming();
        const EntradaDto e = entrada(f, versao);
        // The increment comes after both inputs are built, so the entry and its lines share one
        // version.
        const auto l = linhas(versao++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(service().finalizar(l, e));
    }
}

void BM_Refinalizar_Service(benchmark::State& state)
{
    FornecedorDto f;
    openDb(&f);
    int versao = 0;
    // Creates the first entry to be retired, before timing starts.
    auto r = service().finalizar(linhas(versao), entrada(f, versao));
    auto repo = std::make_shared<EntradaRepositoryLocal>();
    for (auto _ : state) {
        state.PauseTiming();
        // Reloads the entry by the id the last call returned, so the service receives the stored
        // state. The result is dereferenced, so that entry must still be found.
        EntradaDto viva = *repo->getById(r.entrada.base.id);
        ++versao;
        // Gives the reloaded items new quantities: at versao 1 the first three become 2, 3 and 1.
        for (size_t k = 0; k < viva.itens.size(); ++k) viva.itens[k].quantidade = 1 + (versao + static_cast<int>(k)) % 3;
        const auto l = linhas(versao);
        state.ResumeTiming();
        r = service().finalizar(l, viva);
        // 500 reversals plus 500 new adjustments must come back; another count means the old
        // version was not undone item by item.
        if (r.ajustesEstoque.size() != 2 * kItens) state.SkipWithError("reversals missing");
    }
}

// The same rows by hand: the entry, its items, one adjustment per item and one price update per
// product.
struct FinalizacaoCrua {
    // ajuste writes both reversals and new adjustments. ajustesAntigos returns rows, so gravar
    // steps and resets it directly instead of calling run().
    Stmt entrada, item, ajuste, preco, apagarEntrada, apagarItens, ajustesAntigos;
    sqlite3* h;
    // The statements belong to the object, which the cases create before their loops, so
    // iterations rebind them instead of building them again. The connection must stay open while
    // it exists.
    explicit FinalizacaoCrua(sqlite3* db)
        : entrada(db, "INSERT INTO entrada (id_entrada, data_hora_criado, id_fornecedor, tipo_entrada, data_hora) VALUES (?, ?, ?, 1, ?)"),
          item(db, "INSERT INTO entrada_item (id_entrada_item, data_hora_criado, quantidade, preco_custo, preco_custo_total, id_produto, "
                   "id_entrada) VALUES (?, ?, ?, ?, ?, ?, ?)"),
          ajuste(db, "INSERT INTO prod_ajuste_estoque (id_prod_ajuste_estoque, data_hora_criado, id_produto, id_dispositivo, qtd_ajuste, "
                     "id_entrada) VALUES (?, ?, ?, ?, ?, ?)"),
          preco(db, "UPDATE produto SET preco_custo = ?, margem = ?, preco_venda = ? WHERE id_produto = ?"),
          apagarEntrada(db, "UPDATE entrada SET data_hora_deletado = ? WHERE id_entrada = ?"),
          apagarItens(db, "UPDATE entrada_item SET data_hora_deletado = ? WHERE id_entrada = ?"),
          ajustesAntigos(db, "SELECT id_produto, qtd_ajuste FROM prod_ajuste_estoque WHERE id_entrada = ? AND data_hora_deletado IS NULL"),
          h(db)
    {
    }
    // Writes one version and returns its new id. With antiga set it first retires that entry, so a
    // caller can pass each result back in to form a chain.
    QString gravar(const QString& idFornecedor, int versao, const std::optional<QString>& antiga)
    {
        const QString agora = DbTime::nowText();
        const QString dispositivo = BaseCentralizadaContext::idDispositivo();
        const QString id = UuidGenerator::v1();
        // One explicit transaction up to the COMMIT, so the many inserts and updates share a
        // single commit.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        if (antiga) {
            // The old adjustments are collected before any reversal is written. Reversals carry
            // the same entry id and are not deleted, so they match this SELECT and could turn up
            // in a scan still in progress.
            std::vector<std::pair<QString, double>> reversos;
            // SQLITE_TRANSIENT makes SQLite copy the text, since the temporary byte array is gone
            // once this statement ends.
            sqlite3_bind_text(ajustesAntigos.s, 1, antiga->toUtf8().constData(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(ajustesAntigos.s) == SQLITE_ROW)
                reversos.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ajustesAntigos.s, 0))),
                                      -sqlite3_column_double(ajustesAntigos.s, 1));
            // Ends the read; SQLite refuses to bind new values to a statement that has been
            // stepped and not reset.
            sqlite3_reset(ajustesAntigos.s);
            // Retiring only stamps the deletion time on the entry and its items. The rows stay,
            // and stock is undone by the reversals below.
            apagarEntrada.t(1, agora).t(2, *antiga).run();
            apagarItens.t(1, agora).t(2, *antiga).run();
            // Each reversal keeps the old entry id, so its adjustments cancel out: 3 and -3 sum to
            // 0.
            for (const auto& [p, q] : reversos) ajuste.t(1, UuidGenerator::v1()).t(2, agora).t(3, p).t(4, dispositivo).d(5, q).t(6, *antiga).run();
        }
        entrada.t(1, id).t(2, agora).t(3, idFornecedor).t(4, agora).run();
        for (int k = 0; k < kItens; ++k) {
            const double q = 1 + (versao + k) % 3;
            const double c = 10 + k % 7;
            // For versao 0 and k 5 the quantity is 3 and the cost 15, so the item total is 45.
            item.t(1, UuidGenerator::v1()).t(2, agora).d(3, q).d(4, c).d(5, q * c).t(6, idProduto(k)).t(7, id).run();
            ajuste.t(1, UuidGenerator::v1()).t(2, agora).t(3, idProduto(k)).t(4, dispositivo).d(5, q).t(6, id).run();
        }
        // Uses the same cost, margin and price values that linhas hands to the service.
        for (int k = 0; k < kItens; ++k) preco.d(1, 16).d(2, 25).d(3, 20 + versao % 5).t(4, idProduto(k)).run();
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        return id;
    }
};

void BM_Finalizar_RawSql(benchmark::State& state)
{
    FornecedorDto f;
    auto db = openDb(&f);
    FinalizacaoCrua crua(db->handle());
    int versao = 0;
    for (auto _ : state) benchmark::DoNotOptimize(crua.gravar(*f.base.id, versao++, std::nullopt));
}

void BM_Refinalizar_RawSql(benchmark::State& state)
{
    FornecedorDto f;
    auto db = openDb(&f);
    FinalizacaoCrua crua(db->handle());
    int versao = 0;
    QString viva = crua.gravar(*f.base.id, versao, std::nullopt);
    // viva is read as the entry to retire before the new id is assigned to it, so each pass
    // replaces the result of the previous one.
    for (auto _ : state) viva = crua.gravar(*f.base.id, ++versao, viva);
}

}  // namespace

// Each case runs for at least two seconds, which gives these slow iterations more samples to
// average.
BENCHMARK(BM_Finalizar_Service)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Finalizar_RawSql)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Refinalizar_Service)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Refinalizar_RawSql)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before a case first opens the database. main does not seed here; the first case to run
    // does so through openDb, ahead of its loop.
    QDir::setCurrent(workDir().path());
    QDir().mkpath(QStringLiteral("databases"));
    CreationBatch::setCityRowsSource({});
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
