// The local part of deleting a marketplace order on the desk: a sale of 30 items with three
// receivables cancelled with the order's marketplace flags in one transaction, beside the same
// rows marked by bare UPDATEs in one transaction.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "../raw_statement.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

constexpr int kItens = 30;
constexpr int kContas = 3;

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Sets up the database with one product and a service that shares `repo`. The sharing lets the
// benchmark write the marketplace flags through the same repository the service uses for the sale.
struct Cenario {
    std::shared_ptr<VendaService> vendas;
    // Initialised before the constructor's body runs, so it is already there when the body hands
    // it to the service.
    std::shared_ptr<VendaRepositoryLocal> repo = std::make_shared<VendaRepositoryLocal>();

    Cenario()
    {
        // main doesn't set the directory, so it has to happen here, before the first getDb().
        QDir::setCurrent(workDir().path());
        auto db = SQFLiteHelper::getDb();
        ProdutoDto p = ProdutoDto::novo();
        // All 30 items refer to this one product, which must be stored before any order is saved.
        p.base.id = QStringLiteral("p");
        p.descricao = QStringLiteral("Produto");
        p.precoVenda = 10;
        p.prodUnidade->base.id = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodSubgrupo->base.id = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        p.prodGrupo->base.id = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo LIMIT 1")).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        ProdutoRepositoryLocal().save(p);
        VendaService::Dependencias d;
        d.repository = repo;
        d.contas = std::make_shared<ContaPagarReceberService>();
        vendas = std::make_shared<VendaService>(std::move(d));
    }

    // A stored marketplace order of 30 items with its receivables.
    VendaDto pedido()
    {
        // Each call stores a new order, because a pass uses its order up by cancelling it. The
        // totals must match the items: 30 items of 10 give 300, with no add-ons, discount or fee.
        VendaDto v;
        v.tipoVenda = EnumTipoVenda::delivery;
        v.idDispositivo = BaseCentralizadaContext::idDispositivo();
        v.codigoDispositivo = 1;
        for (int k = 0; k < kItens; ++k) {
            VendaItemDto i;
            i.idProduto = QStringLiteral("p");
            i.descricao = QStringLiteral("Item %1").arg(k);
            i.unidade = QStringLiteral("UN");
            i.valorUnitario = 10;
            i.qtd = 1;
            i.valorTotalBruto = 10;
            i.valorTotalComplementos = 0;
            i.valorTotalLiquido = 10;
            i.valorTotalOperacao = 10;
            v.vendaItens.append(i);
        }
        v.valorTotalComplementosItens = 0;
        v.valorTotalDescontoReaisItens = 0;
        v.valorTotalTaxasServico = 0;
        v.valorTotalBrutoItens = 10 * kItens;
        v.valorTotalLiquidoItens = 10 * kItens;
        v.valorTotalLiquido = 10 * kItens;
        v.valorTotal = 10 * kItens;
        VendaDelivery d;
        d.status = EnumDeliveryPedidoStatus::emPreparo;
        d.statusDataHora = QDateTime::currentDateTime();
        d.tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
        d.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega, EnumDeliveryFormaPagamentoEntrega::dinheiro, 0, std::nullopt};
        // This block is what makes the sale a marketplace order; its id is new each time, so no
        // two orders share one.
        VendaDeliveryIFood f;
        f.id = UuidGenerator::v1();
        f.codigo = QStringLiteral("1234");
        d.iFood = f;
        v.delivery = d;
        VendaClienteDto cliente;
        cliente.nomeCliente = QStringLiteral("Ana Prado");
        v.cliente = cliente;
        // `v` itself has no use after this; the id needed below is read from the saved copy.
        const VendaDto salvo = vendas->saveOrUpdate(v);
        auto db = SQFLiteHelper::getDb();
        const QString agora = DbTime::nowText();
        // Three receivables of 100 add up to the order's 300. They are tied to the sale by
        // id_venda, the column by which the raw benchmark finds them.
        for (int k = 0; k < kContas; ++k)
            db->execute(QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, id_venda, "
                                       "positiva_negativa, valor, vencimento) VALUES (?, ?, 0, ?, 1, 100, '2027-01-17')"),
                        {UuidGenerator::v1(), agora, *salvo.base.id});
        // Read back from the service, so the benchmark starts from the order as stored and not
        // from the object built above.
        return vendas->getById(*salvo.base.id).value();
    }
};

// Built on first use and kept for the whole process, so both benchmarks work on one database and
// the set-up stays outside their loops.
Cenario& cenario()
{
    static Cenario c;
    return c;
}

void BM_ExcluirPedido30Itens_Servico(benchmark::State& state)
{
    Cenario& c = cenario();
    for (auto _ : state) {
        state.PauseTiming();
        // Storing the order takes many more writes than cancelling it, so it happens with the
        // clock stopped.
        const VendaDto v = c.pedido();
        state.ResumeTiming();
        auto repo = c.repo;
        const std::optional<QString> motivo = QStringLiteral("Pedido excluído pelo operador.");
        // The callback gets the service's own transaction, so the marketplace flags commit or roll
        // back together with the cancelling. It captures copies, so it depends on no local
        // variable.
        benchmark::DoNotOptimize(c.vendas->cancelarComTransacao(v, [repo, v, motivo](Transaction& txn) { repo->deletePedidoIFood(v, false, motivo, txn); }));
    }
}
BENCHMARK(BM_ExcluirPedido30Itens_Servico)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExcluirPedido30Itens_SqlCru(benchmark::State& state)
{
    Cenario& c = cenario();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    // The statements are prepared once, before the loop. Parameters 1 and 2 take the same
    // timestamp, 3 the reason and 4 the sale's id, and the version goes up by one.
    Stmt venda(h, "UPDATE venda SET data_hora_deletado = ?, data_hora_ultima_alteracao = ?, versao = versao + 1, delivery_ifood_cancelado_pelo_ifood = 0, "
                  "delivery_ifood_motivo_cancelamento = ?, delivery_ifood_consumidor_solicitou_cancelamento = 0 WHERE id_venda = ?");
    Stmt itens(h, "UPDATE venda_item SET data_hora_deletado = ? WHERE id_venda = ?");
    Stmt contas(h, "UPDATE conta_pagar_receber SET data_hora_deletado = ? WHERE id_venda = ?");
    for (auto _ : state) {
        state.PauseTiming();
        // The rows are only marked, not removed, so orders of earlier passes stay in the tables;
        // id_venda limits each UPDATE to the new one.
        const VendaDto v = c.pedido();
        state.ResumeTiming();
        const QString agora = DbTime::nowText();
        // IMMEDIATE takes the write lock at the start, and the three updates then share a single
        // commit.
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // One run marks the three receivables, the next the 30 items, and the last the sale
        // itself, all with the same timestamp.
        contas.t(1, agora).t(2, *v.base.id).run();
        itens.t(1, agora).t(2, *v.base.id).run();
        venda.t(1, agora).t(2, agora).t(3, QStringLiteral("Pedido excluído pelo operador.")).t(4, *v.base.id).run();
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_ExcluirPedido30Itens_SqlCru)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The database isn't touched here: the first benchmark to call cenario() sets the directory
    // and opens it.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
