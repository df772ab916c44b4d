/*
 * Tests closing several open attendances as one sale, from the search down to the screen's
 * controller. The search yields rows that pair a tab with its open sale, if it has one. The
 * service loads the stored sales of the chosen rows and merges them into a new sale in memory,
 * charges a single one as itself, or deletes those without items. The controller keeps the chosen
 * rows, checks the operator and picks one of these roads, reaching the screen through an interface
 * that is faked here. Sales are written directly through the local repository, so the tests start
 * from stored rows.
 */
#include "mesas_comandas_fixture.h"

#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/stores/comanda_config_store.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/finalizar_atendimentos_controller.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/repositories/finalizar_atendimentos_repository.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/services/finalizar_atendimentos_service.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/stores/finalizacao_atendimento_store.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/stores/venda_item_transferencia_store.h"
#include "shared/utils/barcode_utils.h"
#include "venda_test_support.h"

using namespace mesas_comandas_test;

namespace {

// Runs a task to its end from ordinary test code and returns its value. An exception is caught
// inside the coroutine, carried out as a pointer and rethrown here, so the caller sees it with its
// original type.
template <typename T>
T aguardarFin(QCoro::Task<T>&& t)
{
    std::exception_ptr erro;
    // A void task has no value to keep, so a bool takes its place and optional stays well formed.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> valor;
    // The task is moved into the coroutine as a parameter, while the error and the value are
    // references to locals of this function. They stay valid because waitFor returns only when the
    // coroutine has finished.
    QCoro::waitFor([](QCoro::Task<T> tarefa, std::exception_ptr& e, auto& v) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(tarefa);
                v = true;
            } else {
                v = co_await std::move(tarefa);
            }
        } catch (...) {
            e = std::current_exception();
        }
    }(std::move(t), erro, valor));
    if (erro) std::rethrow_exception(erro);
    // With no exception the value has been set, so reading the optional needs no further check.
    if constexpr (!std::is_void_v<T>) return std::move(*valor);
}

// An attendance sale in memory: a tab's (with its number) or a walk-in's.
std::shared_ptr<VendaStore> atendimentoFin(const QString& identificador, std::optional<QString> idComanda = std::nullopt)
{
    // The attendance must carry the id of the sale it hangs on, so the sale is created first and
    // its id is read from it. An absent idComanda is what makes the attendance a walk-in.
    VendaStore::Campos c;
    c.tipoVenda = EnumTipoVenda::atendimento;
    auto v = std::make_shared<VendaStore>(false, 1, std::move(c));
    v->atendimento = std::make_shared<VendaAtendimentoStore>(BaseStoreFields(), v->base.peek().id, identificador, 1, std::nullopt, idComanda);
    return v;
}

std::shared_ptr<VendaTaxaServicoStore> taxaFin(const char* nome, EnumTipoTaxaServico tipo, double valor, bool selecionada)
{
    auto t = std::make_shared<VendaTaxaServicoStore>();
    // The names contain accented letters written as UTF-8 in the source, hence the explicit
    // conversion.
    t->nome = QString::fromUtf8(nome);
    t->tipo = static_cast<int>(tipo);
    t->valor = valor;
    t->selecionada = selecionada;
    return t;
}

// Tabs 1, 5, 10, 12 and 100 configured (and a deleted 15); open: tab 5 (items 30.00),
// tab 12 (only a cancelled item), deleted tab 15 still open, walk-ins "#B" and "#1_X".
class FinalizarAtendimentosTest : public MesasComandasTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the products and tabs below are written through its
        // database.
        MesasComandasTest::SetUp();
        for (int i = 1; i <= 3; ++i) produto(QStringLiteral("p%1").arg(i));
        for (int n : {1, 5, 10, 12, 100})
            db().execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, numero) VALUES (?, ?)"), {QStringLiteral("c%1").arg(n), n});
        // This tab is deleted in the configuration, but a test gives it an open sale, and then the
        // search must still find it.
        db().execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, numero, data_hora_deletado) VALUES ('c15', 15, '2026-03-01T00:00:00')"));
        // Deleted as well and never given a sale, so it must not be found.
        db().execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, numero, data_hora_deletado) VALUES ('c16', 16, '2026-03-01T00:00:00')"));
        config.habilitado = true;
        config.tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
        MesaComandaService::Dependencias d;
        d.repository = std::make_shared<MesaComandaRepository>();
        // The configuration is read on each call, not copied here, so a test can switch
        // config.habilitado off halfway and the services see it.
        d.configMesasComandas = [this] { return std::optional(config); };
        d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
        grade = std::make_shared<MesaComandaService>(std::move(d));
        VendaService::Dependencias vd;
        vd.repository = std::make_shared<VendaRepositoryLocal>();
        vd.contas = std::make_shared<ContaPagarReceberService>();
        vendas = std::make_shared<VendaService>(std::move(vd));
        // The service shares vendas and grade with the fixture, so the search and the closing work
        // on the same database.
        service = std::make_shared<FinalizarAtendimentosService>(std::make_shared<FinalizarAtendimentosRepository>(), vendas, grade);
    }

    // Stores the attendance sale with one item per price (the last `cancelados` cancelled).
    QString salvar(const std::shared_ptr<VendaStore>& v, std::vector<double> precos, int cancelados = 0)
    {
        // Counts from 1, to match the product ids p1 to p3 made in SetUp. A list of more than
        // three prices would name a product that was not created.
        int i = 0;
        for (double p : precos) {
            auto item = venda_test::item(*v, QStringLiteral("p%1").arg(++i).toLatin1().constData(), p);
            // Marks the tail of the list. With one price and cancelados 1 the test is 1 > 0, so
            // the single item is cancelled; with two prices and 1 it is i > 1, so the second is.
            if (i > static_cast<int>(precos.size()) - cancelados) item->cancelado = true;
        }
        // The creation time, sale code and device are set on the DTO after conversion, and the
        // code rises with each call so that no two stored sales share it. The id returned is the
        // one the store already had.
        VendaDto dto = v->toDto();
        dto.base.dataHoraCriado = QDateTime(QDate(2026, 3, 6), QTime(18, 0));
        dto.codigoVenda = ++codigo_;
        dto.codigoDispositivo = 9;
        dto.idDispositivo = QStringLiteral("outro");
        VendaRepositoryLocal().save(dto);
        return *dto.base.id;
    }
    std::vector<FinalizacaoAtendimentoDto> busca(const QString& texto) { return service->getAtendimentosByIdentificador(texto); }
    // Goes through the store because the displayed text, such as "Comanda 1 (vazia)", is put
    // together there and not in the DTO.
    static QStringList nomes(const std::vector<FinalizacaoAtendimentoDto>& rows)
    {
        QStringList out;
        for (const auto& r : rows) out << FinalizacaoAtendimentoStoreFactory::fromDto(r)->identificadorDisplay();
        return out;
    }

    ConfigMesasComandasDto config;
    std::shared_ptr<MesaComandaService> grade;
    std::shared_ptr<VendaService> vendas;
    std::shared_ptr<FinalizarAtendimentosService> service;

private:
    int codigo_ = 0;
};

}  // namespace

// Covers the order of the results, the prefix rule and the SQL wildcards in one table of cases.
// The sales are stored first because tab 15 and the walk-ins appear solely through them.
TEST_F(FinalizarAtendimentosTest, SearchFindsTabsByPrefixThenWalkInsWithLikeCharactersTakenLiterally)
{
    salvar(atendimentoFin(QStringLiteral("5"), QStringLiteral("c5")), {10, 20});
    // The one item is cancelled, so tab 12 has an open sale and is still shown as "(vazia)".
    salvar(atendimentoFin(QStringLiteral("12"), QStringLiteral("c12")), {7}, 1);
    salvar(atendimentoFin(QStringLiteral("15"), QStringLiteral("c15")), {3});
    salvar(atendimentoFin(QStringLiteral("#B")), {4});
    salvar(atendimentoFin(QStringLiteral("#1_X")), {4});
    salvar(atendimentoFin(QStringLiteral("10")), {4});  // a walk-in named by digits

    // Tabs come first in numeric order, so 15 stands before 100, and the walk-in named "10"
    // follows them. Matching is by prefix: "5" does not bring tab 15, and "1" does not bring
    // "#1_X". Case is ignored, as "#b" shows. A "%" or "_" stands for itself, so "#1_" finds
    // "#1_X" while "#1%" finds nothing.
    const std::vector<std::pair<QString, QStringList>> casos{
        {QStringLiteral("1"), {QStringLiteral("Comanda 1 (vazia)"), QStringLiteral("Comanda 10 (vazia)"), QStringLiteral("Comanda 12 (vazia)"),
                               QStringLiteral("Comanda 15"), QStringLiteral("Comanda 100 (vazia)"), QStringLiteral("10")}},
        {QStringLiteral("5"), {QStringLiteral("Comanda 5")}},
        {QStringLiteral("#"), {QStringLiteral("#1_X"), QStringLiteral("#B")}},
        {QStringLiteral("#b"), {QStringLiteral("#B")}},
        {QStringLiteral("#1_"), {QStringLiteral("#1_X")}},
        {QStringLiteral("#1%"), {}},
        {QStringLiteral("_"), {}},
        {QStringLiteral("%"), {}},
        {QStringLiteral("16"), {}},  // deleted and without an open sale
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(nomes(busca(texto)), esperado) << texto.toStdString();

    const auto cinco = busca(QStringLiteral("5"));
    ASSERT_TRUE(cinco.front().venda);
    EXPECT_TRUE(cinco.front().venda->possuiItens);
    // The two items of 10 and 20 make up the 30.00 carried by the row.
    EXPECT_DOUBLE_EQ(cinco.front().venda->valorTotalLiquido, 30.0);
    EXPECT_EQ(cinco.front().comanda->numero, 5);
    EXPECT_EQ(cinco.front().venda->atendimento.identificador, QStringLiteral("5"));
    const auto doze = busca(QStringLiteral("12"));
    // The row keeps its sale even though it counts as having no items. That is how a tab with an
    // empty sale differs from a free one.
    ASSERT_TRUE(doze.front().venda);
    EXPECT_FALSE(doze.front().venda->possuiItens) << "only a cancelled item";
}

TEST_F(FinalizarAtendimentosTest, MergeCopiesItemsFeesAndDiscountsAndRecordsWhereEachItemCameFrom)
{
    // The first sale has a valid item of 40, a cancelled one of 9, a selected 10% fee and an
    // unselected fixed fee. The second has an item of 20 and a selected fixed fee of 2.
    auto primeira = atendimentoFin(QStringLiteral("5"), QStringLiteral("c5"));
    venda_test::item(*primeira, "a", 40);
    auto cancelado = venda_test::item(*primeira, "b", 9);
    cancelado->cancelado = true;
    primeira->setTaxasServico({taxaFin("Serviço", EnumTipoTaxaServico::percentual, 10, true), taxaFin("Couvert", EnumTipoTaxaServico::valor, 5, false)});
    auto avulso = atendimentoFin(QStringLiteral("#Ana"));
    venda_test::item(*avulso, "c", 20);
    avulso->setTaxasServico({taxaFin("Entrega", EnumTipoTaxaServico::valor, 2, true)});
    const QDateTime agora(QDate(2026, 3, 6), QTime(20, 15));

    const auto fechamento = FinalizarAtendimentosService::mesclar({primeira, avulso}, agora);

    EXPECT_TRUE(fechamento->finalizacaoAtendimentos);
    // Holds the very same store objects, in the order given, not copies.
    EXPECT_EQ(fechamento->vendasFinalizadas, (std::vector<std::shared_ptr<VendaStore>>{primeira, avulso}));
    EXPECT_EQ(fechamento->tipoVenda.peek(), EnumTipoVenda::atendimento);
    const auto a = fechamento->atendimento.peek();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->identificador.peek(), QStringLiteral("Finalização de atendimentos"));
    // The merged sale belongs to no tab, so its attendance counts as a walk-in.
    EXPECT_TRUE(a->avulso());
    EXPECT_EQ(a->idVenda, fechamento->base.peek().id);

    const auto& itens = fechamento->listaItens();
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_TRUE(itens[1]->cancelado.peek()) << "cancelled items travel as cancelled";
    // The expected source sale of each merged item: two from the tab, then one from the walk-in.
    // Items keep the order of the sales and their order within each sale.
    const std::vector<std::optional<QString>> origens{primeira->base.peek().id, primeira->base.peek().id, avulso->base.peek().id};
    for (std::size_t i = 0; i < itens.size(); ++i) {
        const auto& t = itens[i]->itemTransferencia;
        ASSERT_TRUE(t);
        EXPECT_EQ(t->operacao.peek(), EnumOperacaoTransferencia::finalizacaoAtendimentos);
        EXPECT_EQ(t->idVendaOriginal.peek(), origens[i]);
        EXPECT_EQ(t->idVendaItem.peek(), itens[i]->base.peek().id) << "follows the renewed item id";
        EXPECT_EQ(t->dataHoraAberturaVendaOriginal.peek(), agora);
        EXPECT_EQ(itens[i]->idVenda, fechamento->base.peek().id);
        // Items get new ids, so the merged sale does not clash with the sources, which stay as
        // they are.
        EXPECT_NE(itens[i]->base.peek().id, primeira->listaItens()[0]->base.peek().id);
    }

    const auto& taxas = fechamento->taxasServico.peek()->items();
    ASSERT_EQ(taxas.size(), 2u) << "an unselected fee is not carried";
    EXPECT_EQ(taxas[0]->nome, QStringLiteral("Serviço (Comanda 5)"));
    // A percentage cannot travel as such, since on the merged sale it would also apply to the
    // other sales' items. It is turned into the amount it had at its source: 10% of 40 is 4.00,
    // the cancelled 9 left out.
    EXPECT_EQ(taxas[0]->tipo, static_cast<int>(EnumTipoTaxaServico::valor));
    EXPECT_DOUBLE_EQ(taxas[0]->valor, 4.0);
    EXPECT_EQ(taxas[1]->nome, QStringLiteral("Entrega (#Ana)")) << "a walk-in's title is its identifier alone";
    EXPECT_TRUE(taxas[1]->selecionada.peek());
    EXPECT_DOUBLE_EQ(fechamento->valorTotalTaxasServico(), 6.0);
    // Items 40 and 20 plus fees 4 and 2 give 66. The cancelled item adds nothing although it is in
    // the list.
    EXPECT_DOUBLE_EQ(fechamento->valorTotal(), 66.0);
}

// Two halves of a pizza share one composition object. The merge has to copy that link as a group,
// not item by item, or each half would end up in a composition of its own.
TEST_F(FinalizarAtendimentosTest, MergeSumsTheSalesDiscountsInReaisAndKeepsFlavourGroups)
{
    auto um = atendimentoFin(QStringLiteral("1"), QStringLiteral("c1"));
    venda_test::item(*um, "a", 50);
    um->descontoPercentual = 10;
    auto dois = atendimentoFin(QStringLiteral("10"), QStringLiteral("c10"));
    auto metade1 = venda_test::item(*dois, "m1", 15, 0.5);
    auto metade2 = venda_test::item(*dois, "m2", 15, 0.5);
    auto pizza = std::make_shared<VendaItemComposicaoStore>(VendaItemComposicaoStore::Campos{.descricao = QStringLiteral("Pizza"), .base = BaseStoreFields()});
    pizza->itens.set({metade1, metade2});
    metade1->composicao = pizza;
    metade2->composicao = pizza;
    // The composition was set on items already in the list. An empty modify touches the list
    // without changing its contents before composicoes() is read, and the assertion below confirms
    // that the group is seen.
    dois->itens.peek()->modify([](auto&) {});
    dois->descontoPercentual = 10;
    ASSERT_EQ(dois->composicoes().size(), 1u);
    // Read from the source sale before merging, so the expected discount does not depend on the
    // result under test.
    const double base2 = dois->preco.baseCalculoDesconto();

    const auto fechamento = FinalizarAtendimentosService::mesclar({um, dois}, QDateTime::currentDateTime());

    // Each 10% is taken on its own sale, so the first gives 5.00 on its 50. The tolerance is half
    // a cent.
    EXPECT_NEAR(fechamento->preco.descontoReaisTotal(), 5.0 + PrecoUtils::calcularDescontoReais(base2, 10), 0.005);
    const auto& itens = fechamento->listaItens();
    ASSERT_EQ(itens.size(), 3u);
    ASSERT_TRUE(itens[1]->composicao);
    EXPECT_EQ(itens[1]->composicao, itens[2]->composicao) << "both flavours stay in one group";
    // The group is a new object. Sharing the old one would tie the merged sale to the composition
    // of the source sale.
    EXPECT_NE(itens[1]->composicao, pizza);
    EXPECT_EQ(itens[1]->composicao->itensVivos(), (std::vector<VendaItemPtr>{itens[1], itens[2]}));
    ASSERT_EQ(fechamento->composicoes().size(), 1u);
    EXPECT_EQ(fechamento->composicoes().front()->idVenda, fechamento->base.peek().id);
}

// The plain case with round numbers: 10% of 50 is 5 and 10% of 30 is 3, so the merged sale carries
// 8.00.
TEST_F(FinalizarAtendimentosTest, DiscountsOfTenPercentOnFiftyAndThirtyGiveEightReais)
{
    auto um = atendimentoFin(QStringLiteral("1"), QStringLiteral("c1"));
    venda_test::item(*um, "a", 50);
    um->descontoPercentual = 10;
    auto dois = atendimentoFin(QStringLiteral("5"), QStringLiteral("c5"));
    venda_test::item(*dois, "b", 30);
    dois->descontoPercentual = 10;
    const auto fechamento = FinalizarAtendimentosService::mesclar({um, dois}, QDateTime::currentDateTime());
    EXPECT_DOUBLE_EQ(fechamento->preco.descontoReaisTotal(), 8.0);
}

// The paid sales are given as Zé, Ágata, bia and must come out as Ágata, bia, Zé. A plain
// comparison of character codes would put Ágata last, after the unaccented letters.
TEST_F(FinalizarAtendimentosTest, PaymentMessageNamesOnlyThePaidSalesSortedIgnoringCaseAndAccents)
{
    auto pagas = {atendimentoFin(QStringLiteral("#Zé")), atendimentoFin(QStringLiteral("#Ágata")), atendimentoFin(QStringLiteral("#bia"))};
    // Tab 7 has no payment. It goes first in the list and must not be named in the message.
    std::vector<std::shared_ptr<VendaStore>> vendasLista{atendimentoFin(QStringLiteral("7"), QStringLiteral("c7"))};
    for (const auto& v : pagas) {
        venda_test::item(*v, "a", 10);
        // A payment of 5 on an item of 10 is enough; the sale need not be paid in full to be kept
        // apart.
        v->setPagamento(std::make_shared<VendaPagamentoStore>(std::vector<FormaPagamentoPtr>{venda_test::pagamento(EnumFormaPagamento::dinheiro, 5)}));
        vendasLista.push_back(v);
    }
    EXPECT_EQ(FinalizarAtendimentosService::mensagemComPagamento(vendasLista),
              QStringLiteral("Atendimentos com pagamento devem ser finalizados separadamente.\n\nAtendimentos com pagamento:\n•#Ágata\n•#bia\n•#Zé"));
    // An empty message means that no sale in the list has a payment.
    EXPECT_EQ(FinalizarAtendimentosService::mensagemComPagamento({vendasLista.front()}), QString());
}

TEST_F(FinalizarAtendimentosTest, ClosingLoadsTheStoredSalesOneIsItselfAndRefusalsComeFirst)
{
    const QString cinco = salvar(atendimentoFin(QStringLiteral("5"), QStringLiteral("c5")), {10, 20});
    const QString doze = salvar(atendimentoFin(QStringLiteral("12"), QStringLiteral("c12")), {5});
    // Takes the first match, so the text must find something. "1" also matches 10, 12 and 100, but
    // numeric order puts tab 1 in front.
    const auto linha = [&](const QString& texto) { return busca(texto).front(); };

    // Tab 1 has no sale, so one sale remains. It keeps its id, its items carry no transfer record,
    // and vendasFinalizadas stays empty because nothing was merged.
    const auto so = aguardarFin(service->finalizarAtendimentos({linha(QStringLiteral("5")), linha(QStringLiteral("1"))}));
    EXPECT_EQ(so->base.peek().id, cinco) << "one sale is charged as itself; the free tab takes no part";
    EXPECT_TRUE(so->finalizacaoAtendimentos);
    EXPECT_TRUE(so->vendasFinalizadas.empty());
    EXPECT_FALSE(so->listaItens().front()->itemTransferencia);

    // Two sales do make a new one: a fresh id, 2 + 1 = 3 items, and both sources listed.
    const auto junta = aguardarFin(service->finalizarAtendimentos({linha(QStringLiteral("5")), linha(QStringLiteral("12"))}));
    EXPECT_NE(junta->base.peek().id, cinco);
    EXPECT_EQ(junta->listaItens().size(), 3u);
    ASSERT_EQ(junta->vendasFinalizadas.size(), 2u);
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("data_hora_deletado IS NULL")), 2) << "nothing is written";

    // Gives tab 12's sale an unsettled payment order. From here on closing that sale is refused,
    // even on its own.
    db().execute(QStringLiteral("INSERT INTO venda_ordem_pagamento (id_venda_ordem_pagamento, id_ordem_pagamento, id_venda, status, nome_pos, "
                                "data_hora_criado) VALUES ('o1', 7, ?, 0, 'POS 1', '2026-03-06T18:30:00')"),
                 {doze});
    EXPECT_EQ(erro([&] { aguardarFin(service->finalizarAtendimentos({linha(QStringLiteral("12"))})); }),
              QStringLiteral("Não é possível finalizar atendimentos com ordens de pagamento pendentes."))
        << "also for a single sale";

    // The rows are taken while both sales still exist. They play the part of a list left on screen
    // while the data beneath it changes.
    const auto antigas = std::vector{linha(QStringLiteral("5")), linha(QStringLiteral("12"))};
    config.habilitado = false;
    // Uses tab 5 alone, which has no payment order, so the refusal can come only from the disabled
    // configuration.
    EXPECT_EQ(erro([&] { aguardarFin(service->finalizarAtendimentos({antigas.front()})); }),
              QStringLiteral("Configuração de mesas e comandas não está habilitada."));
    config.habilitado = true;
    // Both sales went away meanwhile: nothing is left to charge.
    db().execute(QStringLiteral("UPDATE venda SET data_hora_deletado = '2026-03-06T19:00:00'"));
    // The rows still refer to their sales, but closing reads the stored ones again and finds both
    // deleted. The payment order of tab 12 no longer decides the outcome.
    EXPECT_EQ(erro([&] { aguardarFin(service->finalizarAtendimentos(antigas)); }), QStringLiteral("Nenhum atendimento para finalizar."));
}

TEST_F(FinalizarAtendimentosTest, ClosingWithoutValueDeletesEverySaleInOneTransaction)
{
    // No prices means no items, so both sales are open but empty. Tab 10 joins them below as a row
    // without any sale, which the deletion has to pass over.
    salvar(atendimentoFin(QStringLiteral("5"), QStringLiteral("c5")), {});
    salvar(atendimentoFin(QStringLiteral("#B")), {});
    const std::vector<FinalizacaoAtendimentoDto> linhas{busca(QStringLiteral("5")).front(), busca(QStringLiteral("#B")).front(),
                                                        busca(QStringLiteral("10")).front()};
    EXPECT_EQ(erro([&] { service->finalizarAtendimentosSemItens({}); }), QStringLiteral("Nenhum atendimento para finalizar."));

    // A failing deletion leaves all of them in place.
    db().execute(QStringLiteral("CREATE TRIGGER falha BEFORE UPDATE OF data_hora_deletado ON venda WHEN NEW.id_venda = (SELECT id_venda FROM "
                                "venda_atendimento WHERE identificador = '#B') BEGIN SELECT RAISE(ABORT, 'Falha na exclusão.'); END"));
    // The trigger stops just the sale of "#B", the second row given. If tab 5's sale has been
    // deleted by then, the count of 2 below holds only because that deletion is rolled back.
    EXPECT_EQ(erro([&] { service->finalizarAtendimentosSemItens(linhas); }), QStringLiteral("Falha na exclusão."));
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("data_hora_deletado IS NULL")), 2);
    // The trigger has to go, or the second attempt would fail in the same way.
    db().execute(QStringLiteral("DROP TRIGGER falha"));

    service->finalizarAtendimentosSemItens(linhas);
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("data_hora_deletado IS NULL")), 0);
    // The attendance rows are marked as deleted along with their sales.
    EXPECT_EQ(contar(QStringLiteral("venda_atendimento"), QStringLiteral("data_hora_deletado IS NULL")), 0);
    EXPECT_TRUE(busca(QStringLiteral("#")).empty());
}

// ---- the screen's controller ----

namespace {

// Records what the controller asks of the screen, so tests can tell the roads apart: progress
// messages, sales opened and the number of times it was closed.
class UiFinalizarFalsa : public IFinalizarAtendimentosUi {
public:
    QStringList progresso;
    std::vector<std::shared_ptr<VendaStore>> abertas;
    int fechadas = 0;
    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override
    {
        progresso << mensagem;
        // The operation is really run and awaited, not just noted. Its effects are therefore
        // complete when the controller goes on, and an exception in it reaches the controller as
        // it would from the real screen.
        co_await operacao();
    }
    QCoro::Task<void> abrirPdv(std::shared_ptr<VendaStore> venda) override
    {
        abertas.push_back(std::move(venda));
        co_return;
    }
    void fechar() override { ++fechadas; }
};

class FinalizarAtendimentosControllerTest : public FinalizarAtendimentosTest {
protected:
    void SetUp() override
    {
        // The base SetUp creates the service that is handed to the controller, so it has to run
        // first.
        FinalizarAtendimentosTest::SetUp();
        FinalizarAtendimentosController::Dependencias d;
        d.service = service;
        // The operator is read on each check, so a test can change who is logged in without
        // building a new controller.
        d.operador = [this] { return operador; };
        controller = std::make_unique<FinalizarAtendimentosController>(std::move(d));
        controller->setUi(&ui);
    }
    QStringList listados() const
    {
        QStringList out;
        for (const auto& a : controller->atendimentos.items()) out << a->identificadorDisplay();
        return out;
    }
    std::optional<OperadorDto> operador;
    // The controller keeps a plain pointer to this object. It is declared before the controller,
    // so it is destroyed after it and the pointer never outlives its target.
    UiFinalizarFalsa ui;
    std::unique_ptr<FinalizarAtendimentosController> controller;
};

QString ean13Fin(const QString& doze)
{
    // Appends the EAN-13 check digit to twelve digits, with weights 1 and 3 in turn from the left.
    // For "200000000012" the sum is 2 + 1 + 2 * 3 = 9, so the digit is 1. The outer modulo turns
    // 10 into 0 when the sum is a multiple of ten.
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += doze.at(i).digitValue() * (i % 2 ? 3 : 1);
    return doze + QString::number((10 - soma % 10) % 10);
}

}  // namespace

TEST_F(FinalizarAtendimentosControllerTest, NumbersAreTakenFromLabelsAndLoseTheirLeadingZeros)
{
    ASSERT_TRUE(BarcodeUtils::isValidEAN13(ean13Fin(QStringLiteral("200000000012"))));
    QString errado = ean13Fin(QStringLiteral("200000000012"));
    // Moves the check digit up by one, wrapping 9 to 0, so it is certainly wrong while the text
    // still has thirteen digits.
    errado[12] = QChar(u'0' + (errado.at(12).digitValue() + 1) % 10);
    // A valid label starting with 2 gives a tab number and one starting with 3 gives a walk-in
    // with its hash, both without the padding zeros. A label with a wrong check digit is left as
    // typed. Leading zeros go from plain numbers, but one digit stays, so "000" becomes "0"; after
    // a hash the zeros belong to the name and remain.
    const std::vector<std::pair<QString, QString>> casos{
        {ean13Fin(QStringLiteral("200000000012")), QStringLiteral("12")},
        {ean13Fin(QStringLiteral("300000000345")), QStringLiteral("#345")},
        {errado, errado},
        {QStringLiteral("007"), QStringLiteral("7")},
        {QStringLiteral("0"), QStringLiteral("0")},
        {QStringLiteral("000"), QStringLiteral("0")},
        {QStringLiteral("#007"), QStringLiteral("#007")},
    };
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(FinalizarAtendimentosController::trataNumeroFiltrado(texto), esperado) << texto.toStdString();
}

TEST_F(FinalizarAtendimentosControllerTest, AddingByNumberRefusesRepeatsAndUnknownsAndSuggestionsSkipListedRows)
{
    salvar(atendimentoFin(QStringLiteral("5"), QStringLiteral("c5")), {10});
    // "005" is reduced to "5" before the search, which is also why typing "5" next is refused as a
    // repeat.
    controller->adicionarAtendimento(QStringLiteral("005"));
    EXPECT_EQ(listados(), QStringList{QStringLiteral("Comanda 5")});
    EXPECT_EQ(erro([&] { controller->adicionarAtendimento(QStringLiteral("5")); }), QStringLiteral("Atendimento já adicionado."));
    // No tab 77 is configured and no sale carries that identifier, so neither half of the search
    // finds it.
    EXPECT_EQ(erro([&] { controller->adicionarAtendimento(QStringLiteral("77")); }), QStringLiteral("Nenhum atendimento encontrado."));
    EXPECT_TRUE(controller->buscarAtendimentos(QStringLiteral("5")).empty()) << "the listed tab is no longer offered";

    // Enter in the field: the exact match, else the only one, else nothing and no message.
    EXPECT_TRUE(controller->adicionarPelaBusca(QStringLiteral("10")));
    EXPECT_TRUE(controller->adicionarPelaBusca(QStringLiteral("10"))) << "10 is listed: 100 is the only match left";
    EXPECT_FALSE(controller->adicionarPelaBusca(QStringLiteral("77")));
    salvar(atendimentoFin(QStringLiteral("#Ana")), {5});
    salvar(atendimentoFin(QStringLiteral("#Bia")), {5});
    EXPECT_FALSE(controller->adicionarPelaBusca(QStringLiteral("#"))) << "two walk-ins and no exact one";
    EXPECT_EQ(listados(), (QStringList{QStringLiteral("Comanda 5"), QStringLiteral("Comanda 10 (vazia)"), QStringLiteral("Comanda 100 (vazia)")}));
    EXPECT_TRUE(controller->temAtendimentosComValor());
    // The first row is tab 5, the one listed row that has a sale. Without it just free tabs
    // remain.
    EXPECT_TRUE(controller->removerAtendimento(controller->atendimentos.items().front()));
    EXPECT_FALSE(controller->temAtendimentosComVenda());
}

TEST_F(FinalizarAtendimentosControllerTest, ClosingTakesTheRightRoadForFreeTabsValuesAndEmptySales)
{
    // An empty list is refused, unlike a list of free tabs, which closes the screen without an
    // error.
    EXPECT_EQ(erro([&] { aguardarFin(controller->finalizarAtendimentos()); }), QStringLiteral("Nenhum atendimento para finalizar."));

    controller->adicionarAtendimento(QStringLiteral("1"));
    aguardarFin(controller->finalizarAtendimentos());
    EXPECT_EQ(ui.fechadas, 1) << "only free tabs: the screen just closes";
    EXPECT_TRUE(ui.progresso.isEmpty());

    salvar(atendimentoFin(QStringLiteral("5"), QStringLiteral("c5")), {10});
    salvar(atendimentoFin(QStringLiteral("#B")), {});
    controller->adicionarAtendimento(QStringLiteral("5"));
    controller->adicionarAtendimento(QStringLiteral("#b"));
    // One sale with value is enough to take the road to the sale screen, and the empty "#B" goes
    // along: two sales are merged, while the free tab 1 takes no part.
    aguardarFin(controller->finalizarAtendimentos());
    ASSERT_EQ(ui.abertas.size(), 1u);
    EXPECT_EQ(ui.progresso, QStringList{QStringLiteral("Finalizando atendimentos...")});
    EXPECT_EQ(ui.abertas.front()->vendasFinalizadas.size(), 2u);
    EXPECT_EQ(controller->atendimentos.size(), 3u) << "the list stays underneath the sale screen";
    EXPECT_EQ(ui.fechadas, 1);

    // Row 1 is tab 5, the one with value. Left are the free tab 1 and the empty sale "#B", so
    // closing now takes the deleting road.
    controller->removerAtendimento(controller->atendimentos.items()[1]);
    aguardarFin(controller->finalizarAtendimentos());
    EXPECT_EQ(ui.fechadas, 2) << "nothing of value: deleted, then the screen closes";
    // The sale still open is tab 5's. Taking a row off the list does not touch its sale.
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("data_hora_deletado IS NULL")), 1);
}

TEST_F(FinalizarAtendimentosControllerTest, AnAttendantIsRefusedEvenWithoutTheMenu)
{
    salvar(atendimentoFin(QStringLiteral("5"), QStringLiteral("c5")), {10});
    for (const auto& [funcao, permitido] : std::vector<std::pair<EnumFuncaoOperador, bool>>{
             {EnumFuncaoOperador::admin, true}, {EnumFuncaoOperador::caixa, true}, {EnumFuncaoOperador::atendente, false}}) {
        OperadorDto op;
        op.funcao = funcao;
        operador = op;
        const QString esperado = permitido ? QString() : QStringLiteral("Operação não permitida para o operador atendente.");
        // erro gives an empty text when nothing is thrown, so the allowed roles expect exactly
        // that.
        EXPECT_EQ(erro([&] { controller->verificarPermissao(); }), esperado);
        // The list is empty on purpose. Allowed roles get past the permission check and fail on
        // the empty list, while the attendant gets the permission message, which shows that the
        // permission is checked first.
        EXPECT_EQ(erro([&] { aguardarFin(controller->finalizarAtendimentos()); }),
                  permitido ? QStringLiteral("Nenhum atendimento para finalizar.") : esperado);
    }
    // The operator is still the attendant from the last turn of the loop. The refusal comes before
    // anything is added, so the list stays empty.
    EXPECT_EQ(erro([&] { controller->adicionarAtendimento(QStringLiteral("5")); }), QStringLiteral("Operação não permitida para o operador atendente."));
    EXPECT_TRUE(controller->atendimentos.items().empty());
    // With no operator the permission check lets the call through, and tab 5 is added without an
    // error.
    operador.reset();
    EXPECT_EQ(erro([&] { controller->adicionarAtendimento(QStringLiteral("5")); }), QString()) << "nobody logged in";
}
