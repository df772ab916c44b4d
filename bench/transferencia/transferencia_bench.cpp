// Moving every item of a 50-item table (two add-ons each, two of them two-flavour pizzas) to a
// free table through the transfer service, against a plain insert of the rows the move writes,
// by prepared statements in one transaction. No centralised base.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/mesas_comandas/dtos/mesa_comanda_dto.h"
#include "modules/mesas_comandas/services/venda_transferencia_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_filhos_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/stores/venda_item_transferencia_store.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "../raw_statement.h"

namespace {

// Shared by the catalogue, the sale and the plain insert. The sale's totals (144, 50 and 194) are
// written by hand for 50 items, both in mesaCheia and in the SQL of the plain insert, so a new
// count needs new totals in both places.
constexpr int kItens = 50;
const QString kDisp = BaseCentralizadaContext::kIdDispositivoPadrao;

QTemporaryDir& workDir()
{
    // Made on the first call and destroyed after main has returned, when QTemporaryDir deletes the
    // folder with its contents; main closes the database before that.
    static QTemporaryDir dir;
    return dir;
}

void preparar()
{
    // Both benchmarks call this, and the service one runs once for each argument. The rows have
    // fixed ids, so a second pass would insert them again; the flag lets only the first call
    // through.
    static bool feito = false;
    if (feito) return;
    feito = true;
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES ('cx', "
                               "'2000-01-01T00:00:00', ?)"),
                {kDisp});
    // Products p0 to p49, the ids that mesaCheia and the plain insert build from their loop
    // counters. Unit, subgroup and group are looked up in their tables, so those rows have to be
    // there beforehand.
    for (int i = 0; i < kItens; ++i)
        db->execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                   "origem_mercadoria, codigo_produto, qtd_estoque) VALUES (?, ?, (SELECT id_prod_unidade FROM "
                                   "prod_unidade WHERE descricao = 'UN'), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
                                   "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, 1000000)"),
                    {QStringLiteral("p%1").arg(i), QStringLiteral("Produto %1").arg(i), i + 1});
    // m1 is the table mesaCheia seats its sale at, m2 the destination in both benchmarks.
    db->execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, data_hora_criado, numero, bloqueada, versao) VALUES "
                               "('m1', '2026-01-01T08:00:00', 1, 0, 1), ('m2', '2026-01-01T08:00:00', 2, 0, 1)"));
}

// Table 1's open sale, new ids every time: 50 items with two add-ons each; items 0-3 are the flavours of two pizzas.
VendaDto mesaCheia()
{
    VendaDto v;
    v.tipoVenda = EnumTipoVenda::atendimento;
    v.idDispositivo = kDisp;
    v.atendimento = VendaAtendimentoDto{};
    v.atendimento->identificador = QStringLiteral("1");
    v.atendimento->idMesa = QStringLiteral("m1");
    // The compositions come before the items because the flavours point at them. Their ids are
    // made here, ahead of the save, so that the items can take them below.
    for (int c = 0; c < 2; ++c) {
        VendaItemComposicaoDto pizza;
        pizza.base.id = UuidGenerator::v1();
        pizza.idProduto = QStringLiteral("p0");
        pizza.descricao = QStringLiteral("Pizza");
        pizza.unidade = QStringLiteral("UN");
        pizza.valorUnitario = pizza.valorTotalBruto = pizza.valorTotalLiquido = 8;
        v.composicoes.append(pizza);
    }
    for (int k = 0; k < kItens; ++k) {
        VendaItemDto i;
        i.idProduto = QStringLiteral("p%1").arg(k);
        i.descricao = QStringLiteral("Produto");
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = 3;
        // A flavour is half a unit: 0.5 x 3 = 1.5 gross, plus 1 of add-ons, gives 2.5 net. A whole
        // item gives 3 + 1 = 4.
        i.qtd = k < 4 ? 0.5 : 1;
        i.valorTotalBruto = 3 * i.qtd;
        i.valorTotalComplementos = 1;
        i.valorTotalLiquido = i.valorTotalOperacao = i.valorTotalBruto + 1;
        // k / 2 pairs the flavours: items 0 and 1 go to the first pizza, 2 and 3 to the second.
        if (k < 4) i.idVendaItemComposicao = v.composicoes[k / 2].base.id;
        for (int c = 0; c < 2; ++c) {
            VendaItemComplementoItemDto a;
            a.descricao = QStringLiteral("Adicional %1").arg(c);
            a.descricaoComplemento = QStringLiteral("Grupo");
            // Two add-ons at 0.5 make the 1 set as valorTotalComplementos above.
            a.preco = 0.5;
            i.vendaItemComplementoItems.append(a);
        }
        v.vendaItens.append(i);
    }
    // 46 whole items at 3 and four halves at 1.5 give 138 + 6 = 144; 50 items with 1 of add-ons
    // each give 50; with no discount or service fee the net is their sum, 194.
    v.valorTotalBrutoItens = 144;
    v.valorTotalComplementosItens = 50;
    v.valorTotalDescontoReaisItens = v.valorTotalTaxasServico = 0;
    v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = 194;
    return v;
}

std::shared_ptr<VendaService> servicoVendas()
{
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    return std::make_shared<VendaService>(std::move(d));
}

// range(0) 1: only the preparation in memory (both sales read and rebuilt), nothing stored.
void BM_Transferir50_Servico(benchmark::State& state)
{
    preparar();
    auto vendas = servicoVendas();
    VendaTransferenciaService::Dependencias d;
    // The transfer gets the same service instance that stores the origin sale below.
    d.vendaService = vendas;
    VendaTransferenciaService servico(std::move(d));
    MesaComandaDto livre;
    livre.mesa = MesaConfigDto(BaseDtoFields{QStringLiteral("m2"), {}, {}, {}}, 2, false, 1);
    for (auto _ : state) {
        // Storing the origin and building the stores is setup, kept off the clock. Each iteration
        // needs a fresh sale because a full move uses up the one before.
        state.PauseTiming();
        // The sale returned by the save is used from here on, not the one passed in: mesaCheia
        // leaves the sale's id unset, and the stores below need it.
        const VendaDto origem = vendas->saveOrUpdate(mesaCheia());
        const VendaStorePtr tela = VendaStoreFactory::fromDto(origem);
        std::vector<std::shared_ptr<VendaItemTransferenciaStore>> stores;
        for (const VendaItemPtr& item : tela->itensNaoCancelados()) {
            VendaItemTransferenciaStore::Campos c;
            c.dataHoraAberturaVendaOriginal = origem.atendimento->base.dataHoraCriado;
            c.idVendaItem = item->base.peek().id;
            c.idVendaOriginal = origem.base.id;
            c.item = item;
            // The item's whole quantity, 0.5 for a flavour and 1 for the others, so nothing is
            // left behind on table 1.
            c.qtd = item->qtd.peek();
            stores.push_back(std::make_shared<VendaItemTransferenciaStore>(std::move(c)));
        }
        state.ResumeTiming();
        // Argument 0 times preparation and storing together, argument 1 preparation alone, so the
        // difference between the two results is roughly the cost of salvar.
        if (state.range(0) == 1) {
            benchmark::DoNotOptimize(servico.preparar(stores, livre));
        } else {
            servico.salvar(servico.preparar(stores, livre));
        }
    }
}

// The rows the move inserts: the sale with its attendance and fee-less totals, two
// compositions, 50 items with 100 add-ons, and 50 transfer rows; the origin soft-deleted.
void BM_Transferir50_InsercaoCrua(benchmark::State& state)
{
    // Called here too, so that this benchmark can run alone under a filter.
    preparar();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    // This statement and the next five are prepared once, before the loop, so that cost stays out
    // of the timing. Only what changes from row to row is bound; the rest is literal. The sale's
    // number comes from a subquery: the highest of device 1 plus one, or 1 when it has no sale.
    Stmt venda(h, "INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, "
                  "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
                  "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
                  "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda, versao) VALUES "
                  "(?, ?, (SELECT COALESCE(MAX(codigo_venda), 0) + 1 FROM venda WHERE codigo_dispositivo = 1), 1, ?, 144, 50, 0, 194, "
                  "0, 0, 0, 194, 0, 194, 0, 0, 3, 1)");
    Stmt atendimento(h, "INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, id_mesa_config, identificador, "
                        "em_fechamento, versao) VALUES (?, ?, ?, 'm2', '2', 0, 1)");
    Stmt composicao(h, "INSERT INTO venda_item_composicao (id_venda_item_composicao, data_hora_criado, id_venda, id_produto, descricao, "
                       "unidade, casas_decimais_unidade, tipo_produto_composicao, qtd, valor_unitario, valor_total_bruto, "
                       "desconto_percentual, desconto_reais, valor_total_liquido, cancelado, observacao) VALUES "
                       "(?, ?, ?, 'p0', 'Pizza', 'UN', 0, 2, 1, 8, 8, 0, 0, 8, 0, 'Transf. da Mesa 1')");
    // Parameter 5 is the pizza a flavour belongs to, null for the other items; parameter 6 is the
    // quantity.
    Stmt item(h, "INSERT INTO venda_item (id_venda_item, data_hora_criado, id_venda, id_produto, id_venda_item_composicao, descricao, "
                 "unidade, casas_decimais_unidade, valor_unitario, qtd, valor_total_bruto, valor_total_complementos, desconto_percentual, "
                 "desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, desconto_reais_operacao, "
                 "taxa_entrega_reais_operacao, valor_total_operacao, cancelado, observacao) VALUES "
                 "(?, ?, ?, ?, ?, 'Produto', 'UN', 0, 3, ?, 3, 1, 0, 0, 0, 4, 0, 0, 4, 0, 'Transf. da Mesa 1\n')");
    Stmt adicional(h, "INSERT INTO venda_item_complemento_item (id_venda_item_complemento_item, data_hora_criado, id_venda_item, "
                      "descricao, preco, descricao_complemento) VALUES (?, ?, ?, ?, 0.5, 'Grupo')");
    Stmt registro(h, "INSERT INTO venda_item_transferencia (id_venda_item_transferencia, data_hora_criado, id_venda_original, "
                     "id_venda_item, data_hora_abertura_venda_original, qtd, operacao) VALUES (?, ?, ?, ?, ?, ?, 1)");
    auto vendas = servicoVendas();
    for (auto _ : state) {
        state.PauseTiming();
        const VendaDto origem = vendas->saveOrUpdate(mesaCheia());
        state.ResumeTiming();
        const QString agora = DbTime::nowText();
        // One transaction holds 205 statements (1 sale, 1 attendance, 2 compositions, 50 items,
        // 100 add-ons, 50 transfer rows and the update of the origin), so there is a single commit
        // to pay for. IMMEDIATE takes the write lock here instead of at the first insert.
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const QString idVenda = UuidGenerator::v1();
        // Parents are written before the rows that carry their ids: sale, attendance and
        // compositions, then each item followed by its add-ons and transfer row.
        venda.t(1, idVenda).t(2, agora).t(3, kDisp).run();
        atendimento.t(1, UuidGenerator::v1()).t(2, agora).t(3, idVenda).run();
        const QString comps[2] = {UuidGenerator::v1(), UuidGenerator::v1()};
        for (const QString& c : comps) composicao.t(1, c).t(2, agora).t(3, idVenda).run();
        for (int k = 0; k < kItens; ++k) {
            const QString idItem = UuidGenerator::v1();
            item.t(1, idItem).t(2, agora).t(3, idVenda).t(4, QStringLiteral("p%1").arg(k));
            // Parameter 5 is bound on both branches because sqlite3_reset leaves old bindings in
            // place: without the null, item 4 could keep the pizza of item 3.
            if (k < 4) item.t(5, comps[k / 2]);
            else sqlite3_bind_null(item.s, 5);
            item.d(6, k < 4 ? 0.5 : 1).run();
            for (int c = 0; c < 2; ++c)
                adicional.t(1, UuidGenerator::v1()).t(2, agora).t(3, idItem).t(4, QStringLiteral("Adicional %1").arg(c)).run();
            registro.t(1, UuidGenerator::v1()).t(2, agora).t(3, *origem.base.id).t(4, idItem).t(5, agora).d(6, k < 4 ? 0.5 : 1).run();
        }
        Stmt apagar(h, "UPDATE venda SET data_hora_deletado = ? WHERE id_venda = ?");
        apagar.t(1, agora).t(2, *origem.base.id).run();
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
}

}  // namespace

// Argument 0 is the full move, 1 the preparation alone. The count is fixed at 30, as in the plain
// insert, because each iteration adds a sale to the database and pays for a save the clock does
// not see.
BENCHMARK(BM_Transferir50_Servico)->ArgName("soPreparo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_Transferir50_InsercaoCrua)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before the first getDb, which happens inside the benchmarks, so that relative
    // paths resolve to the temporary folder.
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closed while the folder still exists: workDir's static is destroyed only after main returns.
    SQFLiteHelper::closeDb();
    return 0;
}
