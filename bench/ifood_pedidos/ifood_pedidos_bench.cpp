// `placed` for an order of 20 items with add-ons and a three-flavour pizza, beside the same
// lookups and inserts as bare prepared statements in one transaction; and the 30-day purge of
// 100,000 event rows (half of them old) beside the bare DELETE.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "../raw_statement.h"
#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/event_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service_local.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/prod_composicao_item_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

using ojson = nlohmann::ordered_json;
// Order lines without the pizza, and also how many plain products are created. The money totals in
// pedido() are written out for 20 lines (20 x 22 + 30 = 470), so changing this count means
// changing the 470 there and in the raw payment as well.
constexpr int kItens = 20;
// Even on purpose: encherEventos() alternates old and recent rows, so exactly 50,000 of them fall
// to the purge.
constexpr int kEventos = 100000;

// The folder is created on the first call, which happens inside the Cenario constructor. It is
// therefore complete before the static Cenario is, and is removed at exit only after that Cenario
// has been destroyed.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The fixture shared by all four benchmarks: its constructor fills a new database with the rows
// the order refers to and wires the order service to the real local repositories.
struct Cenario {
    std::shared_ptr<OrderIFoodService> pedidos;
    // Number of the last order handed out; pedido() increments it before use, so the ids run b-1,
    // b-2 and so on.
    int sequencia = 0;

    Cenario()
    {
        // The change of directory has to come before the first getDb(), so that the database is
        // opened in the temporary folder and not where the program was started.
        QDir::setCurrent(workDir().path());
        auto db = SQFLiteHelper::getDb();
        const QString agora = DbTime::nowText();
        // Unit, subgroup and group are looked up, not inserted: they are rows the new database
        // already holds, and the products below need their ids.
        const QString un = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        const QString sub = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        const QString grupo = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo LIMIT 1")).toString();
        ProdutoRepositoryLocal repo;
        // Saves one product priced at 10 through the repository. The id also goes into the
        // description, and is what the order's external codes are built from.
        auto produto = [&](const QString& id, EnumTipoProdutoComposicao tipo) {
            ProdutoDto p = ProdutoDto::novo();
            p.base.id = id;
            p.descricao = QStringLiteral("Produto ") + id;
            p.precoVenda = 10;
            p.prodUnidade->base.id = un;
            p.prodUnidade->descricao = QStringLiteral("UN");
            p.prodSubgrupo->base.id = sub;
            p.prodGrupo->base.id = grupo;
            p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
            p.tipoProdutoComposicao = tipo;
            // Only the pizza gets the multi-flavour part, with the proportional way of pricing its
            // flavours.
            if (tipo == EnumTipoProdutoComposicao::multissabor) {
                p.prodMultissabor = std::make_shared<ProdMultissaborDto>();
                p.prodMultissabor->formaCalculoMultissabor = EnumFormaCalculoMultissabor::proporcional;
            }
            repo.save(p);
        };
        // Creates p0 to p19, which pedido() refers to as Pp0 to Pp19: a letter P followed by the
        // product id.
        for (int k = 0; k < kItens; ++k) produto(QStringLiteral("p%1").arg(k), EnumTipoProdutoComposicao::normal);
        produto(QStringLiteral("pizza"), EnumTipoProdutoComposicao::multissabor);
        // Each flavour takes two rows: a product (s0 to s2) and a composition row (f0 to f2) tying
        // it to the pizza. The order names the composition row, so the option Sf1 leads to f1 and
        // from there to product s1.
        for (int k = 0; k < 3; ++k) {
            produto(QStringLiteral("s%1").arg(k), EnumTipoProdutoComposicao::normal);
            db->execute(QStringLiteral("INSERT INTO prod_composicao_item (id_prod_composicao_item, data_hora_criado, id_produto_composto, "
                                       "id_produto_item, qtd) VALUES (?, ?, 'pizza', ?, 1)"),
                        {QStringLiteral("f%1").arg(k), agora, QStringLiteral("s%1").arg(k)});
        }
        // The add-on group has to exist before its item below, which points to it. It allows 0 to
        // 3 choices, and the order takes one per line.
        db->execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, limite_minimo, limite_maximo, "
                                   "id_prod_subgrupo) VALUES ('g', ?, 'Adicionais', 0, 3, ?)"),
                    {agora, sub});
        // The order refers to this item as Cci, and its price of 1 is the unit price the order
        // gives for the bacon.
        db->execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, preco, "
                                   "id_prod_complemento) VALUES ('ci', ?, 'Bacon', 1, 'g')"),
                    {agora});
        // A cash session for this very device, opened long before the order's date, with only its
        // opening filled in.
        db->execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES ('cx', "
                                   "'2000-01-01T00:00:00', ?)"),
                    {BaseCentralizadaContext::idDispositivo()});

        // Both dependency structs are moved into their services, so every field must be set before
        // the make_shared call that takes them.
        VendaService::Dependencias dv;
        dv.repository = std::make_shared<VendaRepositoryLocal>();
        dv.contas = std::make_shared<ContaPagarReceberService>();
        dv.analytics = std::make_shared<VendaAnalyticsColetaErros>();
        OrderIFoodService::Dependencias d;
        d.configuracao = std::make_shared<ConfiguracaoIFoodService>();
        // One product repository serves both the order service and the composition repository.
        auto produtos = std::make_shared<ProdutoRepositoryLocal>();
        d.produtos = produtos;
        d.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
        d.composicoes = std::make_shared<ProdComposicaoItemRepositoryLocal>(produtos);
        d.erros = std::make_shared<IntegracoesPedidoErrorRepositoryLocal>();
        d.cidades = std::make_shared<CidadeRepositoryLocal>();
        d.clientes = std::make_shared<ClienteService>();
        d.taxas = std::make_shared<TaxaServicoService>(std::make_shared<TaxaServicoRepositoryLocal>(), nullptr);
        d.eventos = std::make_shared<EventIFoodRepositoryLocal>();
        d.vendas = std::make_shared<VendaService>(std::move(dv));
        d.caixas = std::make_shared<FechamentoCaixaRepositoryLocal>();
        pedidos = std::make_shared<OrderIFoodService>(std::move(d));
    }

    // Builds the order as JSON text and parses it, so the benchmark gets an Order made by the same
    // fromJson a received text would go through. Each call returns a new id with otherwise equal
    // content.
    ifood::Order pedido()
    {
        ojson itens = ojson::array();
        // A line's total includes its add-on: 2 x (10 + 1) = 22, so the 20 lines come to 440.
        for (int k = 0; k < kItens; ++k)
            itens.push_back({{"name", "Item"}, {"quantity", 2}, {"unitPrice", 10.0}, {"totalPrice", 22.0},
                             {"externalCode", "Pp" + std::to_string(k)},
                             {"options", ojson::array({ojson{{"name", "Bacon"}, {"externalCode", "Cci"}, {"quantity", 1}, {"unitPrice", 1.0}, {"price", 1.0}}})}});
        ojson sabores = ojson::array();
        // Three flavours at 10 each add up to the pizza's total of 30.
        for (int k = 0; k < 3; ++k)
            sabores.push_back({{"name", "Sabor"}, {"externalCode", "Sf" + std::to_string(k)}, {"quantity", 1}, {"unitPrice", 10.0}, {"price", 10.0}});
        itens.push_back({{"name", "Pizza"}, {"quantity", 1}, {"totalPrice", 30.0}, {"externalCode", "Ppizza"}, {"options", sabores}});
        // The id changes with each call so that a repeated iteration is a new order and not one
        // already stored. The amounts agree with each other: 440 + 30 = 470, no delivery fee, and
        // a single payment of 470.
        const ojson j{{"id", "b-" + std::to_string(++sequencia)},
                      {"displayId", "1"},
                      {"orderType", "TAKEOUT"},
                      {"createdAt", "2026-12-17T10:00:00.000Z"},
                      {"customer", {{"name", "Cliente"}}},
                      {"delivery", {{"deliveredBy", "IFOOD"}}},
                      {"items", itens},
                      {"total", {{"subTotal", 470.0}, {"deliveryFee", 0.0}, {"orderAmount", 470.0}}},
                      {"payments", {{"methods", ojson::array({ojson{{"value", 470.0}, {"type", "ONLINE"}, {"method", "CREDIT"}}})}}}};
        return ifood::Order::fromJson(QByteArray::fromStdString(j.dump()));
    }
};

// Built on the first call and then shared, so any one benchmark can be run alone through a filter.
// The benchmarks call it before their timed loop, which keeps the setup out of the results.
Cenario& cenario()
{
    static Cenario c;
    return c;
}

void BM_Placed20Itens_Servico(benchmark::State& state)
{
    Cenario& c = cenario();
    for (auto _ : state) {
        state.PauseTiming();
        // Building and parsing the order happens with the clock stopped; only placed() is
        // measured.
        const ifood::Order o = c.pedido();
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.pedidos->placed(o));
    }
}
// Wall-clock time is reported because a commit may wait for the disk, which CPU time would not
// show.
BENCHMARK(BM_Placed20Itens_Servico)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same reads (each product, the add-on item and its group, the flavours) and writes (the
// sale, its 23 items with their add-ons, the composition, the payment) by hand.
void BM_Placed20Itens_SqlCru(benchmark::State& state)
{
    // Called only for its effect: the tables and rows must be there before the statements below
    // are prepared.
    cenario();
    // The application's own connection, so both variants work on the same database with the same
    // connection settings.
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    // The statements are prepared once, outside the loop, so an iteration pays only for binding
    // and stepping.
    Stmt produto(h, "SELECT * FROM produto p JOIN prod_unidade u ON u.id_prod_unidade = p.id_prod_unidade WHERE p.id_produto = ? "
                    "AND p.data_hora_deletado IS NULL");
    Stmt item(h, "SELECT * FROM prod_complemento_item WHERE id_prod_complemento_item = ?");
    // The left join returns the group even if it has no items, in which case the item columns are
    // null.
    Stmt grupo(h, "SELECT * FROM prod_complemento c LEFT JOIN prod_complemento_item i ON i.id_prod_complemento = c.id_prod_complemento "
                  "WHERE c.id_prod_complemento = ?");
    Stmt sabores(h, "SELECT * FROM prod_composicao_item c JOIN produto p ON p.id_produto = c.id_produto_item WHERE c.id_produto_composto = ?");
    // Only the two ids and the creation time are bound; the pizza's amounts are fixed at the 30
    // the order gives it.
    Stmt composicao(h, "INSERT INTO venda_item_composicao (id_venda_item_composicao, data_hora_criado, id_venda, id_produto, descricao, "
                       "unidade, casas_decimais_unidade, qtd, valor_unitario, valor_total_bruto, desconto_percentual, desconto_reais, "
                       "valor_total_liquido, cancelado, tipo_produto_composicao) VALUES (?, ?, ?, 'pizza', 'Pizza', 'UN', 0, 1, 30, 30, 0, "
                       "0, 30, 0, 2)");
    VendaCrua200 crua(h);
    // Steps through every row and reads its first column, so the query runs to its end. The reset
    // is needed because SQLite refuses new bindings on a statement that has been stepped and not
    // reset.
    const auto ler = [](Stmt& s) {
        while (sqlite3_step(s.s) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(s.s, 0));
        sqlite3_reset(s.s);
    };
    for (auto _ : state) {
        const QString agora = DbTime::nowText();
        // The add-on and its group are read again for every line although they are the same row
        // each time: 3 queries x 20 lines = 60.
        for (int k = 0; k < kItens; ++k) {
            produto.t(1, QStringLiteral("p%1").arg(k));
            ler(produto);
            item.t(1, QStringLiteral("ci"));
            ler(item);
            grupo.t(1, QStringLiteral("g"));
            ler(grupo);
        }
        // The pizza adds its product, its flavours and one more add-on lookup, which makes 63
        // queries.
        produto.t(1, QStringLiteral("pizza"));
        ler(produto);
        sabores.t(1, QStringLiteral("pizza"));
        ler(sabores);
        item.t(1, QStringLiteral("ci"));
        ler(item);
        // The reads are finished before the transaction opens. IMMEDIATE takes the write lock here
        // instead of at the first insert, and the 49 inserts (1 sale, 23 items, 23 add-ons, 1
        // composition, 1 payment) share one commit.
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const QString idVenda = UuidGenerator::v1();
        crua.venda.t(1, idVenda).t(2, agora).t(3, BaseCentralizadaContext::idDispositivo()).t(4, agora).run();
        // 23 items stand for the 20 lines and the three flavours. There is no p20 to p22, so the
        // remainder brings the last three back to p0, p1 and p2.
        for (int k = 0; k < kItens + 3; ++k) {
            const QString idItem = UuidGenerator::v1();
            crua.item.t(1, idItem).t(2, agora).t(3, idVenda).t(4, QStringLiteral("p%1").arg(k % kItens)).run();
            crua.adicional.t(1, UuidGenerator::v1()).t(2, agora).t(3, idItem).t(4, QStringLiteral("Bacon")).run();
        }
        composicao.t(1, UuidGenerator::v1()).t(2, agora).t(3, idVenda).run();
        crua.pagamento.t(1, UuidGenerator::v1()).t(2, agora).t(3, idVenda).t(4, BaseCentralizadaContext::idDispositivo()).d(5, 1).d(6, 470).d(7, 470).run();
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_Placed20Itens_SqlCru)->Unit(benchmark::kMillisecond)->UseRealTime();

// Half of the rows older than 30 days.
void encherEventos()
{
    // Empties and refills the event table, so each purge starts from the same 100,000 rows
    // whatever the one before left behind.
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    // A purge leaves the recent half in place; without this delete those rows would still be there
    // when the same ids are inserted again.
    sqlite3_exec(h, "DELETE FROM event_ifood", nullptr, nullptr, nullptr);
    // One transaction for all the inserts; otherwise each row would be a commit of its own.
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    Stmt ins(h, "INSERT INTO event_ifood (id_event_ifood, data_hora_criado, id_order, polling_event_type, metadata) "
                "VALUES (?, ?, ?, 'PLACED', '{}')");
    // 40 days and 1 day lie far on either side of the 30-day limit, so the time the benchmark
    // takes cannot move a row across it.
    const QDateTime agora = QDateTime::currentDateTime();
    const QString velho = DbTime::toText(agora.addDays(-40));
    const QString novo = DbTime::toText(agora.addDays(-1));
    // Odd rows are old and even rows recent, so the two kinds are interleaved in the table. With
    // 5,000 order ids each order gets 20 events, all of the same age, because k and k % 5000 are
    // both odd or both even.
    for (int k = 0; k < kEventos; ++k)
        ins.t(1, QStringLiteral("e%1").arg(k)).t(2, k % 2 ? velho : novo).t(3, QStringLiteral("o%1").arg(k % 5000)).run();
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_Purga100k_Repositorio(benchmark::State& state)
{
    cenario();
    EventIFoodRepositoryLocal repo;
    for (auto _ : state) {
        state.PauseTiming();
        // The purge uses up its input, so the table is refilled before every iteration, off the
        // clock.
        encherEventos();
        state.ResumeTiming();
        repo.deleteOldestsEventsIFood();
    }
}
// The count is fixed because the library would otherwise choose it from the measured time, which
// leaves out the refills, and could run a great many of them.
BENCHMARK(BM_Purga100k_Repositorio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Purga100k_SqlCru(benchmark::State& state)
{
    cenario();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    for (auto _ : state) {
        state.PauseTiming();
        encherEventos();
        // Prepared while the clock is stopped, so the measured part is binding and running the
        // delete.
        Stmt del(h, "delete from event_ifood where data_hora_criado < ?");
        state.ResumeTiming();
        // 2,592,000 seconds are 30 x 24 x 60 x 60, or 30 days; the 40-day-old rows go and the
        // 1-day-old ones stay.
        del.t(1, DbTime::toText(QDateTime::currentDateTime().addSecs(-2592000))).run();
    }
}
BENCHMARK(BM_Purga100k_SqlCru)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own options out of argc and argv, so it must come before the benchmarks
    // are run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
