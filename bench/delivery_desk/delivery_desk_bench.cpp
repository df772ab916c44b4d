// The desk's `load` with 500 orders of the day among 5,000 finished days ago, beside the bare
// SELECT of the same sales with their items, add-ons and payments; and the list page drawn
// after a load, beside that load alone (tiles for what is in sight, not for all 500).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "../esperar_eventos.h"
#include "../raw_statement.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/pages/delivery_page.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

constexpr int kDoDia = 500;
constexpr int kAntigos = 5000;

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Builds an order in memory without storing it; `n` only sets the customer's name. The totals are
// written by hand and must agree with the items: each is 10 plus an add-on of 1, so two give 20 +
// 2 = 22, and the one cash payment is 22 as well.
VendaDto pedidoDelivery(int n, EnumDeliveryPedidoStatus status)
{
    VendaDto v;
    v.tipoVenda = EnumTipoVenda::delivery;
    v.idDispositivo = BaseCentralizadaContext::idDispositivo();
    v.codigoDispositivo = 1;
    for (int k = 0; k < 2; ++k) {
        VendaItemDto i;
        // The ids p0 and p1 are those of the products that preparar saves before any order.
        i.idProduto = QStringLiteral("p%1").arg(k);
        i.descricao = QStringLiteral("Produto %1").arg(k);
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = 10;
        i.qtd = 1;
        i.valorTotalBruto = 10;
        i.valorTotalComplementos = 1;
        i.valorTotalLiquido = i.valorTotalOperacao = 11;
        VendaItemComplementoItemDto a;
        a.descricao = QStringLiteral("Bacon");
        a.descricaoComplemento = QStringLiteral("Adicionais");
        a.preco = 1;
        i.vendaItemComplementoItems.append(a);
        v.vendaItens.append(i);
    }
    v.valorTotalBrutoItens = 20;
    v.valorTotalComplementosItens = 2;
    v.valorTotalDescontoReaisItens = v.valorTotalTaxasServico = 0;
    v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = 22;
    VendaClienteDto c;
    c.nomeCliente = QStringLiteral("Cliente %1").arg(n);
    v.cliente = c;
    VendaDelivery d;
    d.status = status;
    d.statusDataHora = QDateTime::currentDateTime();
    d.tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
    d.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega, EnumDeliveryFormaPagamentoEntrega::dinheiro, 0, std::nullopt};
    v.delivery = d;
    VendaFormaPagamentoDto p;
    p.formaPagamento = EnumFormaPagamento::dinheiro;
    p.valor = p.valorVenda = 22;
    p.idDispositivo = v.idDispositivo;
    v.pagamento.formasPagamento.append(p);
    return v;
}

// The file: 500 open orders of the day, and 5,000 finished three days ago copied from one.
void preparar()
{
    // Each benchmark calls this before its loop, and only the first call does the work, so any
    // filter finds the same data.
    static bool feito = false;
    if (feito) return;
    feito = true;
    // Must come before the first getDb(), so that a relative database path falls in the temporary
    // directory.
    QDir::setCurrent(workDir().path());
    auto db = SQFLiteHelper::getDb();
    // The unit, subgroup and group are looked up in the new database, as their ids aren't known
    // here.
    const QString un = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
    const QString sub = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
    const QString grupo = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo LIMIT 1")).toString();
    for (int k = 0; k < 2; ++k) {
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = QStringLiteral("p%1").arg(k);
        p.descricao = QStringLiteral("Produto %1").arg(k);
        p.precoVenda = 10;
        p.prodUnidade->base.id = un;
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodSubgrupo->base.id = sub;
        p.prodGrupo->base.id = grupo;
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        ProdutoRepositoryLocal().save(p);
    }
    VendaRepositoryLocal repo;
    // Pick-up orders in the statuses a pick-up goes through.
    const EnumDeliveryPedidoStatus abertos[] = {EnumDeliveryPedidoStatus::aguardandoConfirmacao, EnumDeliveryPedidoStatus::aberto,
                                                EnumDeliveryPedidoStatus::emPreparo, EnumDeliveryPedidoStatus::prontoParaRetirar};
    // The index modulo 4 spreads the 500 orders evenly, 125 in each status.
    for (int n = 0; n < kDoDia; ++n) {
        VendaDto v = pedidoDelivery(n, abertos[n % 4]);
        repo.save(v);
    }
    // One finished order goes through the repository, which gives it its id and a full set of
    // columns. It then serves as the template for the SQL copies.
    VendaDto velho = pedidoDelivery(-1, EnumDeliveryPedidoStatus::finalizado);
    repo.save(velho);
    const QString modelo = *velho.base.id;
    QStringList colunas;
    // The column names are read from the table itself, so the copy carries every column without a
    // list to maintain here.
    db->forEachRow(QStringLiteral("PRAGMA table_info(venda)"), {}, [&](const Row& r) { colunas << r.text(u"name"); });
    QStringList origem = colunas;
    // `origem` must keep the order of `colunas`, since the INSERT matches them by position. Only
    // the id, the two dates and the status are replaced: columns (id_venda, numero) would give
    // SELECT ?1, numero. The rest is taken from the template.
    for (QString& c : origem) {
        if (c == u"id_venda") c = QStringLiteral("?1");
        else if (c == u"data_hora_finalizada" || c == u"data_hora_criado") c = QStringLiteral("?2");
        else if (c == u"delivery_status") c = QStringLiteral("6");
    }
    const QString copia = QStringLiteral("INSERT INTO venda (%1) SELECT %2 FROM venda WHERE id_venda = ?3").arg(colunas.join(u','), origem.join(u','));
    // The copies get bare items, without add-ons or payments of their own.
    const QString itemSql = QStringLiteral(
        "INSERT INTO venda_item (id_venda_item, data_hora_criado, id_venda, id_produto, descricao, unidade, casas_decimais_unidade, "
        "valor_unitario, qtd, valor_total_bruto, valor_total_complementos, desconto_percentual, desconto_reais, "
        "informado_desconto_percentual_ou_reais, valor_total_liquido, desconto_reais_operacao, taxa_entrega_reais_operacao, "
        "valor_total_operacao, cancelado) VALUES (?, ?, ?, 'p0', 'Produto', 'UN', 0, 10, 1, 10, 0, 0, 0, 0, 10, 0, 0, 10, 0)");
    // Three days is 72 hours, well past the 24 hours for which the filter in the SQL benchmark
    // still shows a finished order.
    const QString antigo = DbTime::toText(QDateTime::currentDateTime().addDays(-3));
    // A register open since before the old orders: a finished sale needs one.
    db->execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, id_dispositivo) "
                               "VALUES ('cx-1', ?, ?, ?)"),
                {DbTime::nowText(), DbTime::toText(QDateTime::currentDateTime().addDays(-4)), BaseCentralizadaContext::idDispositivo()});
    {
        // One transaction covers all 15,000 inserts, 5,000 sales and two items for each, rather
        // than a commit per row.
        Transaction txn(*db, Transaction::Kind::Immediate);
        for (int n = 0; n < kAntigos; ++n) {
            const QString id = UuidGenerator::v1();
            txn.db().execute(copia, {id, antigo, modelo});
            for (int k = 0; k < 2; ++k) txn.db().execute(itemSql, {UuidGenerator::v1(), antigo, id});
        }
        txn.commit();
    }
    // The template is a sale in the table too. With the same old finish date it stays out of the
    // day's list, where exactly 500 orders are expected.
    db->execute(QStringLiteral("UPDATE venda SET data_hora_finalizada = ?, delivery_status = 6 WHERE id_venda = ?"), {antigo, modelo});
}

std::shared_ptr<DeliveryController> novoDesk()
{
    DeliveryController::Dependencias d;
    d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
    d.pedidoController = std::make_shared<DeliveryPedidoController>();
    return std::make_shared<DeliveryController>(std::move(d));
}

// Runs the asynchronous load to its end from ordinary code. The lambda captures nothing and takes
// references as parameters, because a coroutine keeps its parameters but not the captures of a
// temporary lambda. Both references stay valid, as the function waits for `pronto` before it
// returns.
void carregar(DeliveryController& desk)
{
    bool pronto = false;
    auto t = [](DeliveryController& c, bool& fim) -> QCoro::Task<void> {
        co_await c.load();
        fim = true;
    }(desk, pronto);
    esperarEventos([&] { return pronto; });
}

void BM_DeskLoad500Entre5000_Desk(benchmark::State& state)
{
    preparar();
    auto desk = novoDesk();
    for (auto _ : state) {
        carregar(*desk);
        // Checks that the old finished orders stay out and that none of the day's are lost.
        if (desk->listaPedidos.items().size() != static_cast<size_t>(kDoDia)) state.SkipWithError("pedidos a mais ou a menos");
    }
    desk->dispose();
}

// The same sales and child rows on the bare API: the open deliveries through the index, then
// their items, add-ons and payments.
void BM_DeskLoad500Entre5000_SqlCru(benchmark::State& state)
{
    preparar();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    // All four queries share this filter, so the child rows belong to the same sales. JULIANDAY
    // counts in days, hence the * 24. The cast drops the fraction: an order finished 24.9 hours
    // ago counts as 24 and still passes, one of 72 hours doesn't.
    const char* filtro =
        "v.tipo_venda = 2 AND v.data_hora_deletado IS NULL AND (v.delivery_status IN (0, 1, 2, 3, 4, 5) OR (v.delivery_status = 6 AND "
        "CAST(((JULIANDAY('now', 'localtime') - JULIANDAY(v.data_hora_finalizada)) * 24) AS INTEGER) <= 24))";
    const std::string vendas = std::string("SELECT v.* FROM venda v WHERE ") + filtro + " ORDER BY v.data_hora_criado DESC";
    const std::string itens = std::string("SELECT i.* FROM venda v JOIN venda_item i ON i.id_venda = v.id_venda WHERE ") + filtro;
    const std::string adicionais = std::string(
                                       "SELECT a.* FROM venda v JOIN venda_item i ON i.id_venda = v.id_venda JOIN venda_item_complemento_item a "
                                       "ON a.id_venda_item = i.id_venda_item WHERE ") +
                                   filtro;
    const std::string pagamentos = std::string("SELECT p.* FROM venda v JOIN venda_forma_pagamento p ON p.id_venda = v.id_venda WHERE ") + filtro;
    // Prepared once before the loop, so compiling the SQL isn't part of the time.
    Stmt s1(h, vendas.c_str()), s2(h, itens.c_str()), s3(h, adicionais.c_str()), s4(h, pagamentos.c_str());
    for (auto _ : state) {
        int linhas = 0;
        for (Stmt* s : {&s1, &s2, &s3, &s4}) {
            while (sqlite3_step(s->s) == SQLITE_ROW) {
                const int n = sqlite3_column_count(s->s);
                // Stepping alone doesn't hand over the values; reading every column as text makes
                // SQLite produce each one, as a real reader would need.
                for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(sqlite3_column_text(s->s, c));
                ++linhas;
            }
            // Sends the statement back to its start for the next pass and ends its read.
            sqlite3_reset(s->s);
        }
        benchmark::DoNotOptimize(linhas);
    }
}

// The list page opened over the desk: its load, the tiles it builds and one paint.
void BM_DeskPagina500_Pagina(benchmark::State& state)
{
    preparar();
    std::unique_ptr<DeliveryPage> page;
    for (auto _ : state) {
        state.PauseTiming();
        // The page of the previous pass is destroyed while the clock is stopped. Deferred
        // deletions are then carried out at once, or they would run in the timed event loop below.
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto desk = novoDesk();
        auto selecionado = std::make_shared<DeliveryPedidoController>();
        state.ResumeTiming();
        page = std::make_unique<DeliveryPage>(desk, selecionado, std::weak_ptr<Router>());
        page->resize(1280, 720);
        page->show();
        // Both conditions are needed: before the load begins the desk may not be loading yet, and
        // then there are no tiles either.
        esperarEventos([&] { return !desk->isLoading.peek() && !page->tiles().empty(); });
        QCoreApplication::processEvents();
        // repaint() draws at once, while update() would only queue a paint that might fall outside
        // the timing.
        page->repaint();
    }
    page.reset();
}

void BM_DeskPagina500_Load(benchmark::State& state)
{
    preparar();
    for (auto _ : state) {
        state.PauseTiming();
        // A new desk for each pass, as in the page benchmark, so the difference between the two is
        // the page's own work.
        auto desk = novoDesk();
        state.ResumeTiming();
        carregar(*desk);
    }
}

}  // namespace

// Real time is measured because the load is waited for in the event loop, and waiting doesn't show
// up as CPU time of this thread.
BENCHMARK(BM_DeskLoad500Entre5000_Desk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeskLoad500Entre5000_SqlCru)->Unit(benchmark::kMillisecond)->UseRealTime();
// Five passes per repetition, five times over: 25 page openings, with mean and deviation reported
// across the repetitions.
BENCHMARK(BM_DeskPagina500_Pagina)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5);
BENCHMARK(BM_DeskPagina500_Load)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5);

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the QApplication is built, so this must come first.
    // Offscreen lets the pages paint without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closed before the static temporary directory is destroyed and takes the file with it.
    SQFLiteHelper::closeDb();
    return 0;
}
