// The closing screen's search as the operator types, at 2,000 tabs (300 of them open) over
// 500,000 items (mostly of finished sales), beside the same search on a database that holds the
// open sales alone; and the merge of 20 tabs of 50 items beside bare clones of the same items.
#include <benchmark/benchmark.h>

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "modules/mesas_comandas/submodules/finalizar_atendimentos/repositories/finalizar_atendimentos_repository.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/services/finalizar_atendimentos_service.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

// Two measurements share this harness, each with its own baseline. For the search, main installs
// this device context, preparar opens one of two SQLite databases kept in temporary folders,
// filling it on first use, and the repository then queries whichever is open. The merge does not
// call preparar: it works on sales that vinteComandas builds in memory before the timing starts.
// The database must be closed before the folders, which are function statics, are destroyed after
// main.
class DispositivoFinalizar : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return false; }
    QString idDispositivo() const override { return QStringLiteral("disp-bench"); }
};

constexpr int kComandas = 2000;
constexpr int kAbertas = 300;
// A target, not the exact count: the integer division in preparar gives 500000 / 10300 = 48 items
// per sale, so 494,400 with the history and 300 * 48 = 14,400 without it.
constexpr int kItens = 500000;
constexpr int kFinalizadas = 10000;

// One database with the finished history and one without; switching closes the other.
void preparar(bool historico)
{
    static std::unique_ptr<QTemporaryDir> pastas[2];
    // -1 equals neither false (0) nor true (1), so the first call always gets past the return
    // below.
    static int atual = -1;
    // The library may call a benchmark function several times while it settles the iteration
    // count; those repeats leave here with the database still open.
    if (atual == static_cast<int>(historico)) return;
    SQFLiteHelper::closeDb();
    auto& pasta = pastas[historico ? 1 : 0];
    // Read before the folder is made, as afterwards the pointer can no longer tell a first use
    // from a return to a filled folder.
    const bool nova = !pasta;
    if (nova) pasta = std::make_unique<QTemporaryDir>();
    // Must come before getDb, so that the database opens in this folder and not in the one used
    // before.
    QDir::setCurrent(pasta->path());
    atual = historico;
    // A known folder already holds its rows; inserting them again would repeat every id.
    if (!nova) return;
    auto db = SQFLiteHelper::getDb();
    // One transaction for all the rows; without it SQLite would commit each insert on its own,
    // which is far slower.
    Transaction txn(*db);
    Database& d = txn.db();
    // The subselects borrow a unit, subgroup and group that the new database already has; on an
    // empty table they would give NULL.
    d.execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
                             "codigo_produto, qtd_estoque) VALUES ('p', 'Produto', (SELECT id_prod_unidade FROM prod_unidade LIMIT 1), "
                             "(SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, 1, 0)"));
    for (int n = 1; n <= kComandas; ++n)
        d.execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, numero) VALUES (?, ?)"), {QStringLiteral("c%1").arg(n), n});
    const QString venda = QStringLiteral(
        "INSERT INTO venda (id_venda, data_hora_criado, data_hora_finalizada, codigo_venda, codigo_dispositivo, id_dispositivo, "
        "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
        "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
        "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda) "
        "VALUES (?, '2026-01-01T10:00:00', ?, ?, 9, 'outro', 0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 0, 0, 3)");
    const QString atendimento = QStringLiteral(
        "INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, id_comanda_config, identificador) "
        "VALUES (?, '2026-01-01T10:00:00', ?, ?, ?)");
    const QString item = QStringLiteral(
        "INSERT INTO venda_item (id_venda_item, id_venda, id_produto, descricao, unidade, casas_decimais_unidade, valor_unitario, qtd, "
        "valor_total_bruto, desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
        "desconto_reais_operacao, taxa_entrega_reais_operacao, valor_total_operacao, cancelado) "
        "VALUES (?, ?, 'p', 'Item', 'UN', 0, 10, 1, 10, 0, 0, 0, 10, 0, 0, 10, 0)");
    int itens = 0;
    const int total = kFinalizadas + kAbertas;
    const int porVenda = kItens / total;
    // Without the history the loop starts at 10000, so both databases hold the same open sales,
    // v10000 to v10299, with the same tabs and items.
    for (int i = historico ? 0 : kFinalizadas; i < total; ++i) {
        const bool aberta = i >= kFinalizadas;
        // Open sales take every sixth tab (2000 / 300 = 6): 1, 7, 13, up to 299 * 6 + 1 = 1795,
        // which leaves free tabs in between. Finished ones go round all the tabs, five sales to
        // each.
        const int comanda = aberta ? (i - kFinalizadas) * (kComandas / kAbertas) + 1 : i % kComandas + 1;
        const QString id = QStringLiteral("v%1").arg(i);
        d.execute(venda, {id, aberta ? QVariant() : QVariant(QStringLiteral("2026-01-01T11:00:00")), i + 1});
        d.execute(atendimento, {QStringLiteral("a%1").arg(i), id, QStringLiteral("c%1").arg(comanda), QString::number(comanda)});
        for (int k = 0; k < porVenda; ++k) d.execute(item, {QStringLiteral("i%1").arg(++itens), id});
    }
    txn.commit();
}

// One keystroke of the closing screen: tabs (free ones too) and walk-ins, rows built. The
// argument says whether the finished history is there (1) or only the open sales (0, the baseline).
void BM_BuscaFinalizacao(benchmark::State& state)
{
    preparar(state.range(0) == 1);
    FinalizarAtendimentosRepository repo;
    // One tab numbered 15, ten from 150 to 159 and a hundred from 1500 to 1599 make 111. On a
    // mismatch the error also keeps the timed loop from running.
    if (repo.getAtendimentosByIdentificador(QStringLiteral("15")).size() != 111) state.SkipWithError("the search did not find tabs 15, 150-159, 1500-1599");
    int i = 0;
    // Goes through 11 to 19. Each of these prefixes fits 1 + 10 + 100 tab numbers up to 2000, so
    // the iterations ask for equally large results.
    for (auto _ : state) benchmark::DoNotOptimize(repo.getAtendimentosByIdentificador(QString::number(i++ % 9 + 11)));
}

std::vector<std::shared_ptr<VendaStore>> vinteComandas()
{
    std::vector<std::shared_ptr<VendaStore>> vendas;
    for (int c = 0; c < 20; ++c) {
        VendaStore::Campos campos;
        campos.tipoVenda = EnumTipoVenda::atendimento;
        auto v = std::make_shared<VendaStore>(false, 1, std::move(campos));
        v->atendimento = std::make_shared<VendaAtendimentoStore>(BaseStoreFields(), v->base.peek().id, QString::number(c + 1), 1,
                                                                 std::nullopt, QStringLiteral("c%1").arg(c + 1));
        // Every item is one unit of the same product at the same price, 1,000 items over the
        // twenty sales.
        for (int k = 0; k < 50; ++k) {
            ProdutoVenda p;
            p.id = QStringLiteral("p");
            p.descricao = QStringLiteral("Item");
            p.unidadeDescricao = QStringLiteral("UN");
            p.unidadeNumeroCasasDecimais = 0;
            p.precoVenda = 10;
            v->adicionarItem(VendaItemStoreFactory::novo(p, 1, *v->base.peek().id));
        }
        vendas.push_back(std::move(v));
    }
    return vendas;
}

// The baseline of the merge: the same items cloned into one new sale, nothing else.
void BM_ClonesCrus(benchmark::State& state)
{
    // Built once, outside the timing, and only read below: the items are cloned, so the sources
    // serve every iteration.
    const auto vendas = vinteComandas();
    for (auto _ : state) {
        VendaStore::Campos campos;
        campos.tipoVenda = EnumTipoVenda::atendimento;
        // A new sale per iteration; a reused one would gain another 1,000 items each time and the
        // cost would drift.
        auto destino = std::make_shared<VendaStore>(false, 1, std::move(campos));
        for (const auto& v : vendas)
            for (const auto& i : v->listaItens()) destino->adicionarItem(i->clone());
        // The merge below ends with the same read, so the total weighs on both figures.
        benchmark::DoNotOptimize(destino->valorTotal());
    }
}

void BM_MesclarVinteComandas(benchmark::State& state)
{
    const auto vendas = vinteComandas();
    // The same twenty sales go in each time, so the iterations are comparable only while mesclar
    // leaves its sources as they were.
    for (auto _ : state) benchmark::DoNotOptimize(FinalizarAtendimentosService::mesclar(vendas, QDateTime::currentDateTime())->valorTotal());
}

}  // namespace

// The baseline runs first, then the history, so the pair switches databases only once.
BENCHMARK(BM_BuscaFinalizacao)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClonesCrus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MesclarVinteComandas)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BaseCentralizadaContext::install(std::make_shared<DispositivoFinalizar>());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // The temporary folders delete themselves after main returns, so the database file has to be
    // closed by then.
    SQFLiteHelper::closeDb();
    return 0;
}
