/*
 * Checks the reports area from its menu down to the printed PDF: menu search and access, the
 * sales, per-product, evolution and stock reports, and the pages that show them. The database
 * tests mostly follow one path: rows seeded by SQL, a service or repository query, a controller
 * that keeps rows and totals, then a report or page read back. Their fixtures form a chain:
 * VendasRelTest seeds sales, RelatoriosTelasTest adds a window and an injector scope,
 * EstoqueMinimoRelTest adds products with minimums, and EstoqueRelTest replaces the live products.
 * A changed seed can therefore shift expected lists and sums further down the chain. Filtering
 * runs as a task, so tests wait for it to end before they judge the result.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app_controller.h"
#include "caixa_fixture.h"
#include "component_test.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/relatorios/components/card_totalizadores.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/components/relatorio_por_produto_page.h"
#include "modules/relatorios/pages/dispositivos/dispositivo_controller.h"
#include "modules/relatorios/pages/dispositivos/dispositivo_module.h"
#include "modules/relatorios/relatorios_controller.h"
#include "modules/relatorios/relatorios_module.h"
#include "modules/relatorios/relatorios_page.h"
#include "modules/relatorios/submodules/estoque/estoque_rel_controller.h"
#include "modules/relatorios/submodules/estoque/estoque_rel_page.h"
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_controller.h"
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_page.h"
#include "modules/relatorios/submodules/evolucao_vendas/chart_widget.h"
#include "modules/relatorios/submodules/evolucao_vendas/evolucao_vendas_controller.h"
#include "modules/relatorios/submodules/evolucao_vendas/evolucao_vendas_page.h"
#include "modules/relatorios/submodules/margem_bruta_sobre_vendas/margem_bruta_sobre_vendas_controller.h"
#include "modules/relatorios/submodules/vendas/vendas_rel_controller.h"
#include "modules/relatorios/submodules/vendas/vendas_rel_page.h"
#include "modules/relatorios/submodules/vendas_por_produto/vendas_por_produto_controller.h"
#include "report_test_support.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/list/default_list.h"
#include "shared/components/menu/menu_widgets.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/exportar_button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/injector.h"
#include "tela_relatorio_host.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Gives the controller just two scripted answers, so menu tests need neither database nor
// registered routes. Leaving out existe makes each route count as existing.
RelatoriosController hub(bool juridica, std::function<bool(const QString&)> existe = {})
{
    RelatoriosController::Dependencias d;
    d.isPessoaJuridica = [juridica] { return juridica; };
    // Calling an empty std::function throws std::bad_function_call, so an omitted existe is
    // replaced by a lambda that answers true. The emptiness test is evaluated before the move,
    // which happens only in the branch taken.
    d.rotaExiste = existe ? std::move(existe) : [](const QString&) { return true; };
    return RelatoriosController(std::move(d));
}

// "Grupo: item, item | Grupo: ..." of what the hub shows.
QString mostrado(const std::vector<MenuGrupo>& grupos)
{
    // Invisible items are skipped here, and a group left with none adds no text. The string can
    // therefore name fewer groups than the vector holds, which is why one test below also checks
    // the vector's size.
    QStringList out;
    for (const MenuGrupo& g : grupos) {
        QStringList itens;
        for (const MenuItem& i : g.items)
            if (i.visible) itens << i.title;
        if (!itens.isEmpty()) out << g.title.value_or(QString()) + QStringLiteral(": ") + itens.join(QStringLiteral(", "));
    }
    return out.join(QStringLiteral(" | "));
}

TEST(RelatoriosHubTest, SearchKeepsItemsWithEveryWordAndGroupsNamedByAWord)
{
    // The rows pin how words combine. "caixa" yields a single item although its group title holds
    // the word too, while "comercial xyz" opens the whole group although "xyz" alone finds
    // nothing. "vendas mes" finds an item whose title lacks "mes", so more than the title is
    // searched. Accents, case and doubled spaces make no difference, and "fiscais" finds nothing
    // when the company is not a pessoa jurídica.
    const struct {
        const char* busca;
        bool juridica;
        const char* esperado;
    } casos[] = {
        {"estoque", true, "Estoque: Balanço de estoque, Estoque de produtos, Estoque mínimo"},
        {"caixa", true, "Operações de Caixa: Totais em caixa"},
        {"negociacao", true, "Operações de Caixa: Totais em caixa, Totais por forma de pagamento"},
        {"vendas mes", true, "Comercial: Evolução de vendas"},
        {"vendas  mes", true, "Comercial: Evolução de vendas"},
        {"comercial xyz", true,
         "Comercial: Comissões sobre vendas, Evolução de vendas, Extrato de vendas, Margem bruta de vendas, Taxas de serviço, "
         "Vendas por produto"},
        {"NFC-E", true, "Fiscal: Exportar XML das notas fiscais"},
        {"fiscais", false, ""},
        {"xyz", true, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.busca);
        // A new controller for each row keeps the search text of one case from reaching the next.
        RelatoriosController h = hub(c.juridica);
        h.setSearch(QString::fromUtf8(c.busca));
        EXPECT_EQ(mostrado(h.menuGruposDisplay()), QString::fromUtf8(c.esperado));
    }
}

TEST(RelatoriosHubTest, TheWholeMenuIsSortedByFoldedTitleAndLeavesOutWhatHasNoRoute)
{
    RelatoriosController h = hub(false);
    // Titles are sorted inside a group, while the groups keep an order of their own: Estoque comes
    // last, after Operações de Caixa.
    EXPECT_EQ(mostrado(h.menuGruposDisplay()),
              QStringLiteral("Comercial: Comissões sobre vendas, Evolução de vendas, Extrato de vendas, Margem bruta de vendas, "
                             "Taxas de serviço, Vendas por produto | Controle de Crediário: Contas a receber | Operações de Caixa: "
                             "Totais em caixa, Totais por forma de pagamento | Estoque: Balanço de estoque, Estoque de produtos, "
                             "Estoque mínimo"));
    // A search of spaces alone counts as no search. The vector holds 5 groups while the text above
    // names 4: the remaining one has no visible item for a company that is not a pessoa jurídica,
    // and mostrado drops it.
    h.setSearch(QStringLiteral("   "));
    EXPECT_EQ(h.menuGruposDisplay().size(), 5u);

    // Only the routes that exist are drawn; a group left without items is not.
    RelatoriosController parcial = hub(true, [](const QString& r) { return r == QStringLiteral("/relatorios/vendas"); });
    EXPECT_EQ(mostrado(parcial.menuGruposDisplay()), QStringLiteral("Comercial: Extrato de vendas"));
    // The search cannot bring back an item whose route is absent: "estoque" matches three items in
    // the full menu but none here.
    parcial.setSearch(QStringLiteral("estoque"));
    EXPECT_EQ(mostrado(parcial.menuGruposDisplay()), QString());
}

TEST(RelatoriosHubTest, TheDashboardsRequestTravelsWithItsOpeningAndEndsWithIt)
{
    // The flag travels inside the arguments of one opening. Two openings built from the same map
    // must hold separate state, otherwise clearing the first would also cancel the request of the
    // second.
    const QString flag = QString::fromLatin1(RelatorioAmbiente::kArgAbertoPeloDashboard);
    const QVariantMap doDashboard{{QStringLiteral("filtro_periodo"), 2}, {flag, true}};
    RelatorioAmbiente::AberturaDashboard primeira = RelatorioAmbiente::aberturaDashboard(doDashboard);
    RelatorioAmbiente::AberturaDashboard segunda = RelatorioAmbiente::aberturaDashboard(doDashboard);
    RelatorioAmbiente::AberturaDashboard doHub =
        RelatorioAmbiente::aberturaDashboard({{QStringLiteral("filtro_periodo"), 2}});
    EXPECT_EQ(primeira.filtroPeriodo, std::optional<int>(2));
    EXPECT_TRUE(primeira.aberto());
    EXPECT_FALSE(doHub.aberto());
    // Clearing one opening leaves another one's request alone.
    primeira.limpar();
    EXPECT_FALSE(primeira.aberto());
    EXPECT_TRUE(segunda.aberto());
    // The value of the flag counts, not its presence: a false flag reads the same as a missing
    // one.
    EXPECT_FALSE(RelatorioAmbiente::aberturaDashboard({{flag, false}}).aberto());
}

TEST(RelatoriosHubTest, OnlyTheCashierIsRefused)
{
    auto app = std::make_shared<AppController>(nullptr);
    // Before an operator is set on the controller, the check lets the caller through.
    EXPECT_NO_THROW(RelatoriosModule::verificarPermissao(app.get()));
    OperadorDto op;
    for (auto [funcao, recusa] : {std::pair{EnumFuncaoOperador::admin, false}, std::pair{EnumFuncaoOperador::atendente, false},
                                  std::pair{EnumFuncaoOperador::caixa, true}}) {
        op.funcao = funcao;
        app->operador = op;
        if (!recusa) {
            EXPECT_NO_THROW(RelatoriosModule::verificarPermissao(app.get()));
            continue;
        }
        // A try block instead of EXPECT_THROW, because the text shown to the user is checked too.
        // ADD_FAILURE marks the case where nothing is thrown.
        try {
            RelatoriosModule::verificarPermissao(app.get());
            ADD_FAILURE() << "caixa passou";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Usuário caixa não tem permissão para acessar os relatórios."));
        }
    }
    // With no operator registered everyone is the administrator.
    app->fontes.semOperadores = [] { return true; };
    // The loop ended with the cashier as operator, so this passes only because semOperadores
    // overrides the operator's role. Reordering the pairs above would weaken the check.
    EXPECT_NO_THROW(RelatoriosModule::verificarPermissao(app.get()));
}

class RelatoriosPageTest : public ComponentTest {};

TEST_F(RelatoriosPageTest, TypingAnywhereSearchesAndKeyRepeatsAddNothing)
{
    auto c = std::make_shared<RelatoriosController>([] {
        RelatoriosController::Dependencias d;
        d.isPessoaJuridica = [] { return true; };
        d.rotaExiste = [](const QString&) { return true; };
        return d;
    }());
    host.resize(400, 480);
    auto* page = new RelatoriosPage(c, &host);
    page->resize(host.size());
    page->show();
    // Qt gives a widget keyboard focus only inside the active window, so the window must be active
    // before hasFocus and the typed keys can mean anything.
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    settle();
    ASSERT_TRUE(page->hasFocus());
    EXPECT_EQ(page->cards().size(), 5u);
    shot(page, QStringLiteral("relatorios_400"));

    QTest::keyClick(page, Qt::Key_Backspace);  // blank search: nothing
    EXPECT_TRUE(c->search.peek().isEmpty());
    QTest::keyClicks(page, QStringLiteral("caixa"));
    // The last constructor argument marks the event as an auto-repeat. If it were treated as a new
    // key press, the search would become "caixaa" instead of staying "caixa".
    QKeyEvent repetida(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    page->handleKeyEvent(&repetida);
    settle();
    EXPECT_EQ(c->search.peek(), QStringLiteral("caixa"));
    EXPECT_EQ(page->searchBar()->field()->text(), QStringLiteral("caixa"));
    // The text reaches both the controller and the search field, and the five cards shrink to the
    // one group that still has a match.
    ASSERT_EQ(page->cards().size(), 1u);
    EXPECT_NE(page->entrada(QStringLiteral("/pdv/fechamento_caixa/")), nullptr);
    shot(page, QStringLiteral("relatorios_busca_400"));
    // Focus goes back to the page first, so the Backspace is handled by the page and not by the
    // search field. It removes one character, "caixa" to "caix", where the same key on a blank
    // search did nothing.
    page->setFocus();
    settle();
    QTest::keyClick(page, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(c->search.peek(), QStringLiteral("caix"));
}

// Sales straight in the tables, read through the sale service: two devices, late-night sales,
// a cancelled and a deleted one.
class VendasRelTest : public CaixaDbTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first: the service and the inserts below work on the database it
        // prepares.
        CaixaDbTest::SetUp();
        VendaService::Dependencias d;
        d.repository = std::make_shared<VendaRepositoryLocal>();
        d.contas = std::make_shared<ContaPagarReceberService>();
        service = std::make_shared<VendaService>(std::move(d));
        VendasRelController::Ambiente a;
        // The lambda reads the member empresa at the time of the call, so a test can fill it in
        // after SetUp. The counter shows how often the controller really asks.
        a.dadosEmpresa = [this] { ++leiturasEmpresa; return empresa; };
        controller = std::make_unique<VendasRelController>(service, std::move(a));

        // Amounts are chosen so that a sum reveals which sales were taken. In the period of
        // filtrar, the active ones are f 10, c 35 and a 70, together 115, and the cancelled b adds
        // 20 for 135. Sale d would add 50 if it slipped in. Sale e adds nothing to a sum, so its
        // absence shows only in the id lists and the count.
        vendaCom("a", 57, "disp-1", 1, "2026-03-01T22:30:00.000", 70, "tipo_venda = 1, nome_cliente = 'Ana'");
        vendaCom("b", 57, "disp-2", 2, "2026-03-02T01:15:00.000", 20,
                 "tipo_venda = 2, cancelada_pelo_usuario = 1, data_hora_deletado = '2026-03-02T01:20:00.000'");
        vendaCom("c", 58, "disp-2", 2, "2026-03-02T09:00:00.000", 35, "tipo_venda = 2, delivery_ifood_id = 'if-1'");
        // Deleted without the user cancelling it, and one without value.
        vendaCom("d", 59, "disp-1", 1, "2026-03-02T10:00:00.000", 50, "data_hora_deletado = '2026-03-02T10:05:00.000'");
        // Without value this sale stays out of the sales list, yet the evolution tests still find
        // its hour, 11, as a group worth 0.
        vendaCom("e", 60, "disp-1", 1, "2026-03-02T11:00:00.000", 0, "tipo_venda = 1");
        // The last instant of the day.
        vendaCom("f", 61, "disp-1", 1, "2026-03-02T23:59:59.700", 10, "tipo_venda = 1");
        // After midnight, the day after the sales report's period.
        vendaCom("g", 62, "disp-1", 1, "2026-03-03T01:15:00.000", 8, "tipo_venda = 1");

        // These are the current costs. They differ from the costs stored in the items below for
        // all but Açúcar, so a margin tells which of the two was used. The lower-case "bolo" and
        // the accented names are there for the sort tests.
        produto("agua", "Água", 5);
        produto("pao", "Pão", 2);
        produto("bolo", "bolo", 30);
        produto("acucar", "Açúcar", 3);
        // Counted items are a1, a2, c1 and g1: quantities 2 + 3 + 1.5 + 1 = 7.5 and values 20 + 15
        // + 30 + 8 = 73. The cancelled a3 and the deleted c2 carry large values, 99 and 90, so a
        // query that let them in would miss the expected totals by far.
        item("a1", "a", "agua", "Água", 2, 20, 4);
        item("a2", "a", "pao", "Pão", 3, 15, 1);
        item("a3", "a", "bolo", "bolo", 1, 99, 1, "cancelado = 1");
        item("c1", "c", "bolo", "bolo", 1.5, 30, 25);
        item("c2", "c", "agua", "Água", 9, 90, 4, "data_hora_deletado = '2026-03-02T09:01:00.000'");
        item("g1", "g", "acucar", "Açúcar", 1, 8, 3);
    }
    void produto(const char* id, const char* descricao, double custo)
    {
        // The code comes from the counter codigos, which minimo shares in a derived fixture, so
        // products seeded by either helper get different codes.
        linha(QStringLiteral("produto"),
              {"id_produto", "data_hora_criado", "descricao", "preco_custo", "outros_custos", "qtd_estoque", "codigo_produto"},
              {QString::fromLatin1(id), QStringLiteral("2026-01-01T00:00:00.000"), QString::fromUtf8(descricao), custo, 0.0, 2.5, ++codigos});
    }
    void item(const char* id, const char* venda, const char* produto, const char* descricao, double qtd, double valor, double custo,
              const char* sets = nullptr)
    {
        // Only bolo is sold by weight, with unit KG and three decimals. The other products are
        // whole units, which lets one data set cover both ways of showing a quantity.
        const bool kg = QString::fromLatin1(produto) == QStringLiteral("bolo");
        linha(QStringLiteral("venda_item"),
              {"id_venda_item", "data_hora_criado", "id_venda", "id_produto", "descricao", "unidade", "casas_decimais_unidade", "qtd",
               "valor_total_operacao", "preco_custo_unitario", "outros_custos_unitario", "cancelado"},
              {QString::fromLatin1(id), QStringLiteral("2026-03-01T00:00:00.000"), QString::fromLatin1(venda), QString::fromLatin1(produto),
               QString::fromUtf8(descricao), kg ? QStringLiteral("KG") : QStringLiteral("UN"), kg ? 3 : 0, qtd, valor, custo, 0.0, 0});
        // Runs after the insert and overrides columns of the new row. The fragment goes into the
        // SQL as text, so it must be a valid SET list; a null pointer leaves the row as inserted.
        if (sets) db().execute(QStringLiteral("UPDATE venda_item SET %1 WHERE id_venda_item = ?").arg(QLatin1String(sets)), {QString::fromLatin1(id)});
    }
    void vendaCom(const char* id, int codigo, const char* disp, int codDisp, const char* criada, double liquido, const char* sets)
    {
        // The sale is first created by the base fixture's helper, then its amounts and special
        // columns are overwritten, since these decide whether the reports take it.
        venda(QString::fromLatin1(id), codigo, 0, QString::fromLatin1(disp), codDisp, criada);
        // The fragment follows a comma in the SET list, so sets may not be empty here: the
        // statement would end in ", WHERE" and fail. Net and gross value receive the same amount.
        db().execute(QStringLiteral("UPDATE venda SET valor_total_liquido = ?, valor_total = ?, %1 WHERE id_venda = ?").arg(QLatin1String(sets)),
                     {liquido, liquido, QString::fromLatin1(id)});
    }
    void filtrar(std::optional<EnumTipoVendaFiltro> tipo, std::optional<EnumVendaSituacao> situacao,
                 std::optional<DispositivoClienteDto> dispositivo = std::nullopt)
    {
        // The period is constant: both ends of the two days, to the last millisecond. Sale f at
        // 23:59:59.700 is inside and sale g, after the next midnight, is outside.
        auto t = startTask(controller->filtrar(caixaHora("2026-03-01T00:00:00.000"), caixaHora("2026-03-02T23:59:59.999"), tipo, situacao,
                                               std::nullopt, std::nullopt, dispositivo));
        // A fatal assertion returns from this helper only, so after a timeout the calling test
        // goes on with whatever rows the controller holds.
        ASSERT_TRUE(waitUntil([&] { return t->done; }));
        // An error caught in the task is thrown again here, which lets callers use EXPECT_THROW on
        // a filtering as if it were a plain call.
        if (t->error) std::rethrow_exception(t->error);
    }
    QStringList ids() const
    {
        QStringList out;
        for (const VendaSimpleDto& v : controller->vendas()) out << v.base.id.value_or(QString());
        return out;
    }

    // Members are destroyed in reverse order, so the controller goes first, while the service and
    // the fields its company lambda reads still exist.
    std::shared_ptr<VendaService> service;
    int codigos = 0;
    std::optional<DadosEmpresaDto> empresa;
    int leiturasEmpresa = 0;
    std::unique_ptr<VendasRelController> controller;
};

TEST_F(VendasRelTest, TypeSituationAndDeviceChooseTheSalesNewestFirst)
{
    DispositivoClienteDto segundo;
    // The row's own id is deliberately different from the device id. A filter that used base.id
    // would look for "row-key" and find no sale.
    segundo.base.id = QStringLiteral("row-key");
    segundo.idDispositivo = QStringLiteral("disp-2");
    segundo.nome = QStringLiteral("Caixa 2");
    const struct {
        EnumTipoVendaFiltro tipo;
        EnumVendaSituacao situacao;
        std::optional<DispositivoClienteDto> dispositivo;
        const char* esperado;
    } casos[] = {
        {EnumTipoVendaFiltro::qualquer, EnumVendaSituacao::ativa, std::nullopt, "f,c,a"},
        {EnumTipoVendaFiltro::qualquer, EnumVendaSituacao::qualquer, std::nullopt, "f,c,b,a"},
        {EnumTipoVendaFiltro::qualquer, EnumVendaSituacao::cancelada, std::nullopt, "b"},
        {EnumTipoVendaFiltro::delivery, EnumVendaSituacao::qualquer, std::nullopt, "c,b"},
        {EnumTipoVendaFiltro::caixa, EnumVendaSituacao::ativa, std::nullopt, "f,a"},
        {EnumTipoVendaFiltro::atendimento, EnumVendaSituacao::ativa, std::nullopt, ""},
        // The device filters by its centralised-base id, what the sales hold.
        {EnumTipoVendaFiltro::qualquer, EnumVendaSituacao::qualquer, segundo, "c,b"},
    };
    // Comparing the joined ids checks the selection and the newest-first order at once. Sale d
    // appears in none of the lists: it was deleted without being cancelled, so not even the
    // situation "qualquer" brings it back.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        filtrar(c.tipo, c.situacao, c.dispositivo);
        EXPECT_EQ(ids().join(','), QString::fromLatin1(c.esperado));
    }
    // The last table row left a device filter behind, so the sales are filtered again without it:
    // 10 + 35 + 20 + 70 = 135 over four sales.
    filtrar(EnumTipoVendaFiltro::qualquer, EnumVendaSituacao::qualquer);
    EXPECT_EQ(controller->qtdVendas(), 4);
    EXPECT_DOUBLE_EQ(controller->valorTotalVendas(), 135);
    EXPECT_TRUE(controller->filtrado.peek());
    EXPECT_FALSE(controller->loading.peek());

    // Rows as the list paints them and as the report writes them.
    const auto& v = controller->vendas();
    // The order is f, c, b, a, so index 2 is the cancelled b. Its number joins the device code,
    // padded to three digits, with the sale code: device 2 and sale 57 give 002.57. That tells it
    // from sale a, which has code 57 on device 1.
    const RelatorioLinha cancelada = VendasRelController::linhaTela(v[2]);
    EXPECT_EQ(cancelada.titulo, QStringLiteral("Nº 002.57"));
    EXPECT_EQ(cancelada.complemento, QStringLiteral("(delivery)"));
    EXPECT_EQ(cancelada.selo, QStringLiteral("Cancelada"));
    EXPECT_TRUE(cancelada.riscado);
    EXPECT_EQ(VendasRelController::linhaTela(v[1]).complemento, QStringLiteral("(iFood)"));
    // Sale a, seeded with the customer name Ana, takes two sub-lines, while f takes one. The
    // report puts the same name in its third column.
    EXPECT_EQ(VendasRelController::linhaTela(v[3]).subs.size(), 2u);
    EXPECT_EQ(VendasRelController::linhaTela(v[0]).subs.size(), 1u);
    EXPECT_EQ(VendasRelController::linhaRelatorio(v[2])[0].toString(), QStringLiteral("002.57 (delivery) Canc."));
    EXPECT_EQ(VendasRelController::linhaRelatorio(v[3])[2].toString(), QStringLiteral("Ana"));
}

TEST_F(VendasRelTest, TheReportNeedsTheCompanyReadsItOnceAndPrintsTheFilters)
{
    DispositivoClienteDto segundo;
    segundo.idDispositivo = QStringLiteral("disp-2");
    segundo.nome = QStringLiteral("Caixa 2");
    // The filter comes before the report because the report describes it: chosen filters become
    // header lines, and the two sales of disp-2, c and b, become the counted total.
    filtrar(EnumTipoVendaFiltro::delivery, EnumVendaSituacao::qualquer, segundo);
    try {
        controller->gerarReport();
        ADD_FAILURE() << "sem empresa";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível carregar os dados da empresa."));
    }
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Padaria Estrela");
    // The first call after the company is set reads it, and the second uses what was kept.
    // Together with the earlier failure that makes two reads, so a missing company is not
    // remembered and a later attempt can succeed.
    auto r = controller->gerarReport();
    controller->gerarReport();
    EXPECT_EQ(leiturasEmpresa, 2);  // one failed, then one kept
    EXPECT_EQ(r->title, QStringLiteral("Vendas"));
    EXPECT_EQ(r->subtitle, QStringLiteral("Padaria Estrela"));
    QStringList filtros;
    for (const ReportFilter& f : r->filters) filtros << f.label + f.value;
    // The period is printed to the minute, so the end 23:59:59.999 appears as 23:59.
    EXPECT_EQ(filtros, (QStringList{QStringLiteral("Período: 01/03/2026 00:00 até 02/03/2026 23:59"), QStringLiteral("Dispositivo: Caixa 2"),
                                    QStringLiteral("Situação da venda: Qualquer"), QStringLiteral("Tipo de venda: Delivery")}));
    ASSERT_EQ(r->columns.size(), 4u);
    EXPECT_EQ(r->columns[0].customTotalizador, QStringLiteral("Qtd. de vendas: 2"));
    EXPECT_TRUE(r->columns[3].totalizar);
}

TEST_F(VendasRelTest, ThePdfIsWrittenOffTheUiThreadAndReadsBack)
{
    // Scripts the sharing step: one mode is queued for the one export, and the opened addresses
    // are recorded so the test can find the file.
    reports_test::ScriptedShare share;
    share.ui.modes = {EnumSharingMode::SO};
    VendasRelController::Ambiente a;
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Padaria Estrela");
    a.dadosEmpresa = [this] { return empresa; };
    a.report = share.environment(workDir(), caixaHora("2026-03-03T14:05:09.000"));
    // The report environment goes in through the constructor, so the controller from SetUp is
    // replaced, and the filtering must be done again on the new one.
    controller = std::make_unique<VendasRelController>(service, std::move(a));
    filtrar(EnumTipoVendaFiltro::qualquer, EnumVendaSituacao::qualquer);
    bool ocupadoDurante = false;
    // Notes whether gerandoRelatorio was true at some moment of the export. Checking it only
    // afterwards would miss this, since it is false again by then.
    Reaction<bool> r([this] { return controller->gerandoRelatorio(); }, [&](const bool& v) { ocupadoDurante |= v; });
    reports_test::concluir(controller->exportarParaPdf());
    EXPECT_TRUE(ocupadoDurante);
    EXPECT_FALSE(controller->gerandoRelatorio.peek());
    ASSERT_EQ(share.urls.opened.size(), 1);
    const QString pdf = share.urls.opened[0].toLocalFile();
    // The name is built from the constant clock handed to the environment; the hour 14 of 14:05:09
    // appears in it as 02.
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("vendas20260303020509.pdf"));
    // Keeps a copy for viewing when the variable is set. QFile::copy does not overwrite, so an
    // older vendas.pdf in that folder stays as it is.
    if (const QString dir = qEnvironmentVariable("REPORTS_SHOT_DIR"); !dir.isEmpty()) QFile::copy(pdf, dir + QStringLiteral("/vendas.pdf"));
    // Needs the pdftotext program on the machine. Searching the extracted text shows that accents
    // and the amount 135,00 survive the writing of the PDF.
    const QString texto = reports_test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString& t : {QStringLiteral("Padaria Estrela"), QStringLiteral("Período: 01/03/2026 00:00 até 02/03/2026 23:59"),
                             QStringLiteral("Situação da venda: Qualquer"), QStringLiteral("Tipo de venda: Qualquer"),
                             QStringLiteral("002.57 (delivery) Canc."), QStringLiteral("Qtd. de vendas: 4"), QStringLiteral("135,00")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
}

// A sale service whose query fails from the second call on.
class VendasQueFalham : public IVendaService {
public:
    explicit VendasQueFalham(std::shared_ptr<IVendaService> real) : real_(std::move(real)) {}
    // Filtering needs only getVendasSimple. The other overrides exist because the interface
    // demands them: they hand back their argument, return nothing or do nothing, and so never
    // touch the database.
    VendaDto saveOrUpdate(const VendaDto& v, const std::vector<VendaDto>&) override { return v; }
    VendaDto saveOrUpdateComTransacao(const VendaDto& v, const std::function<void(Transaction&)>&) override { return v; }
    std::optional<VendaDto> getByIdIFood(const QString&) override { return std::nullopt; }
    void validarVenda(const VendaDto&) override {}
    void cancelar(const VendaDto&) override {}
    void deleteVenda(const VendaDto&) override {}
    void updateStatusPedidoDelivery(VendaDto&) override {}
    void atualizarVendaOrdemPagamento(VendaDto&, const VendaOrdemPagamentoDto&) override {}
    void cancelarPedidoCatalogoOnline(const VendaDto&) override {}
    std::optional<VendaDto> getById(const QString&, bool) override { return std::nullopt; }
    std::vector<VendaDto> getVendasById(const QStringList&) override { return {}; }
    std::vector<VendaSimpleDto> getVendasSimple(const VendaSimpleFiltro& f) override
    {
        // The old value is compared, so the first call sees 0 and goes to the wrapped service, and
        // later ones throw. Being atomic, the counter stays exact even if calls come from
        // different threads.
        if (chamadas++ > 0) throw AppException(QStringLiteral("disco cheio"));
        return real_->getVendasSimple(f);
    }
    std::atomic<int> chamadas{0};

private:
    std::shared_ptr<IVendaService> real_;
};

TEST_F(VendasRelTest, AFailedFilteringKeepsThePreviousRowsAndReachesThePage)
{
    auto falha = std::make_shared<VendasQueFalham>(service);
    controller = std::make_unique<VendasRelController>(falha, VendasRelController::Ambiente{});
    filtrar(EnumTipoVendaFiltro::qualquer, EnumVendaSituacao::ativa);
    EXPECT_EQ(ids().join(','), QStringLiteral("f,c,a"));
    // The failed request would have given c and b. The rows f, c, a and their sum 10 + 35 + 70 =
    // 115 must both remain, so that list and total never describe different filterings, and
    // loading must be off again or the page would stay busy.
    EXPECT_THROW(filtrar(EnumTipoVendaFiltro::delivery, EnumVendaSituacao::qualquer), AppException);
    EXPECT_EQ(ids().join(','), QStringLiteral("f,c,a"));
    EXPECT_DOUBLE_EQ(controller->valorTotalVendas(), 115);
    EXPECT_FALSE(controller->loading.peek());
}

// ---- per product ----

QString descricoes(const std::vector<VendaPorProdutoDto>& linhas)
{
    QStringList out;
    for (const VendaPorProdutoDto& l : linhas) out << l.descricao;
    return out.join(',');
}

TEST_F(VendasRelTest, PerProductRowsSortByFoldedDescriptionCapitalsFirstAndMarginFollowsTheCostChoice)
{
    auto repo = std::make_shared<VendaRepositoryLocal>();
    RelatorioPorProdutoController::Ambiente a;
    // The shared repository is captured by value, so it lives as long as the functions that use
    // it. The flag custo selects the cost stored in the sale item when true, or the product's
    // current cost when false.
    a.consulta = [repo](const VendasFiltroRelatorio& f, bool custo) { return repo->getVendasPorProduto(f, custo); };
    VendasPorProdutoController porProduto(a);
    MargemBrutaSobreVendasController margem(a);
    using O = VendasPorProdutoConsulta::Ordem;
    auto filtrar = [](RelatorioPorProdutoController& c, O ordem, bool asc, bool custoDaVenda) {
        // This period runs to the end of March 3, a day longer than that of the fixture's filtrar,
        // so sale g and its Açúcar count here.
        auto t = startTask(c.filtrar(caixaHora("2026-03-01T00:00:00.000"), caixaHora("2026-03-03T23:59:59.999"), nullptr, nullptr, std::nullopt,
                                     std::nullopt, ordem, asc, custoDaVenda, std::nullopt));
        ASSERT_TRUE(waitUntil([&] { return t->done; }));
        if (t->error) std::rethrow_exception(t->error);
    };
    // Accents are folded but case is not: "Açúcar" sorts before "Água" as if unaccented, and
    // "bolo" follows "Pão" because capitals have lower character codes. By value the order is 30,
    // 20, 15, 8; by quantity it is 1, 1.5, 2, 3.
    const struct {
        O ordem;
        bool asc;
        const char* esperado;
    } ordens[] = {
        {O::descricao, true, "Açúcar,Água,Pão,bolo"},
        {O::descricao, false, "bolo,Pão,Água,Açúcar"},
        {O::valor, false, "bolo,Água,Pão,Açúcar"},
        {O::quantidade, true, "Açúcar,bolo,Água,Pão"},
    };
    for (const auto& o : ordens) {
        SCOPED_TRACE(o.esperado);
        filtrar(porProduto, o.ordem, o.asc, true);
        EXPECT_EQ(descricoes(porProduto.vendasPorProdutoItems()), QString::fromUtf8(o.esperado));
    }
    // Cancelled and deleted items count nowhere; units and kilograms add into one quantity.
    EXPECT_DOUBLE_EQ(porProduto.qtdTotalVendas(), 7.5);
    EXPECT_DOUBLE_EQ(porProduto.valorTotalVendas(), 73);

    filtrar(margem, O::margemBruta, false, true);
    const auto& m = margem.vendasPorProdutoItems();
    // Margins at the sale's cost are Água 20 - 8 = 12, Pão 15 - 3 = 12, Açúcar 8 - 3 = 5 and bolo
    // 30 - 37.5 = -7.5, in total 21.5. Água and Pão tie, so only the positions after them are
    // checked.
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[2].descricao, QStringLiteral("Açúcar"));
    EXPECT_EQ(m[3].descricao, QStringLiteral("bolo"));  // sold below its cost
    EXPECT_DOUBLE_EQ(m[3].valorTotalOperacao - m[3].custoTotal, -7.5);
    EXPECT_DOUBLE_EQ(margem.margemBrutaTotal(), 21.5);
    // The current cost changes only costs and margins.
    filtrar(margem, O::descricao, true, false);
    // At current costs the margins are 20 - 10, 15 - 6, 8 - 3 and 30 - 45, that is 10 + 9 + 5 - 15
    // = 9. Quantity and value do not depend on the cost and must stay as they were.
    EXPECT_DOUBLE_EQ(margem.margemBrutaTotal(), 9);
    EXPECT_DOUBLE_EQ(margem.qtdTotalVendas(), 7.5);
    EXPECT_DOUBLE_EQ(margem.valorTotalVendas(), 73);

    // The reports: titles, columns, footnote, and the operator only in the margin's filters.
    DadosEmpresaDto empresa;
    empresa.nome = QStringLiteral("Padaria Estrela");
    a.dadosEmpresa = [empresa] { return std::optional<DadosEmpresaDto>(empresa); };
    // A new controller is needed because margem was built before the company source was set. The
    // last check relies on that: margem still has no company, so its report throws although its
    // rows are loaded.
    VendasPorProdutoController comEmpresa(a);
    filtrar(comEmpresa, O::descricao, true, true);
    const auto r = comEmpresa.gerarReport();
    EXPECT_EQ(r->title, QStringLiteral("Vendas por Produto"));
    ASSERT_EQ(r->columns.size(), 5u);
    EXPECT_EQ(r->columns[4].title, QStringLiteral("Total vendas"));
    EXPECT_THROW(margem.gerarReport(), AppException);
}

TEST(VendasPorProdutoConsultaTest, DecimalsShownFollowTheNumberOrTheUnitUpToFour)
{
    // The larger count wins, up to 4: 1.5 has one decimal but a unit with three shows three, while
    // 2.5 in a unit without decimals still shows one. 1.23456 would need five and is cut to four.
    const struct {
        double valor;
        int casas;
        int esperado;
    } casos[] = {{2.5, 0, 1}, {1.23456, 0, 4}, {3, 3, 3}, {1.5, 3, 3}, {7, 0, 0}};
    for (const auto& c : casos) EXPECT_EQ(VendasPorProdutoConsulta::casasDecimais(c.valor, c.casas), c.esperado) << c.valor;
}

TEST_F(VendasRelTest, AFailedPerProductFilteringKeepsThePreviousRowsAndIsPassedOn)
{
    auto repo = std::make_shared<VendaRepositoryLocal>();
    // The count sits behind a shared pointer, so copies of the query function go on counting
    // together.
    auto chamadas = std::make_shared<std::atomic<int>>(0);
    RelatorioPorProdutoController::Ambiente a;
    a.consulta = [repo, chamadas](const VendasFiltroRelatorio& f, bool custo) {
        if ((*chamadas)++ > 0) throw AppException(QStringLiteral("disco cheio"));
        return repo->getVendasPorProduto(f, custo);
    };
    VendasPorProdutoController c(a);
    // Returns the task's error instead of throwing, so a plain true or false check tells failure
    // from success. The wait uses EXPECT because fatal assertions are not allowed in a function
    // that returns a value.
    auto filtrar = [&] {
        auto t = startTask(c.filtrar(std::nullopt, std::nullopt, nullptr, nullptr, std::nullopt, std::nullopt,
                                     VendasPorProdutoConsulta::Ordem::descricao, true, true, std::nullopt));
        EXPECT_TRUE(waitUntil([&] { return t->done; }));
        return t->error;
    };
    // Without period bounds the four products are still found, as the seeded sales lie within
    // three days. The second call fails and must leave those rows, their sum 73 and a cleared
    // filtrando.
    EXPECT_FALSE(filtrar());
    EXPECT_EQ(c.vendasPorProdutoItems().size(), 4u);
    EXPECT_TRUE(filtrar());
    EXPECT_EQ(c.vendasPorProdutoItems().size(), 4u);
    EXPECT_DOUBLE_EQ(c.valorTotalVendas(), 73);
    EXPECT_FALSE(c.filtrando.peek());
}

// ---- evolution ----

// Fails every query from the `falharEm`-th on.
class EvolucaoQueFalha : public IEvolucaoVendasService {
public:
    explicit EvolucaoQueFalha(int falharEm) : falharEm_(falharEm) {}
    std::vector<EvolucaoVendaDto> getEvolucaoVendas(const VendasFiltroRelatorio& f, int g, int t, int i, int fim) override
    {
        // The count is raised before the comparison, so falharEm is 1-based: with 7, calls 1 to 6
        // succeed and the seventh and later ones throw. Successful calls go to the repository, so
        // the results before the failure are genuine rows.
        if (++chamadas_ >= falharEm_) throw AppException(QStringLiteral("disco cheio"));
        return VendaRepositoryLocal().getEvolucaoVendas(f, g, t, i, fim);
    }

private:
    int falharEm_;
    std::atomic<int> chamadas_{0};
};

QString chaves(const std::vector<EvolucaoVendaDto>& serie)
{
    QStringList out;
    // Keeps only the group keys, such as hours or days, in the order of the series, because these
    // tests care about which groups exist and not about their amounts.
    for (const EvolucaoVendaDto& e : serie) out << QString::number(e.agrupador);
    return out.join(',');
}

TEST_F(VendasRelTest, EvolutionSlotsWrapPastMidnightAndAFailureKeepsAllFourLists)
{
    EvolucaoVendasController c(std::make_shared<EvolucaoVendasService>(std::make_shared<VendaRepositoryLocal>()));
    auto filtrar = [](EvolucaoVendasController& c, int inicio, int fim) {
        // The period covers sales a, c, e, f and g. The two numbers are the first and last hour,
        // both included.
        auto t = startTask(c.filtrar(caixaHora("2026-03-01T00:00:00.000"), caixaHora("2026-03-03T23:59:59.999"), 0, inicio, fim));
        EXPECT_TRUE(waitUntil([&] { return t->done; }));
        return t->error;
    };
    // Sales fall in hours 22, 9, 11, 23 and 1. A start after the end wraps past midnight, so 22 to
    // 2 takes 22, 23 and 1, listed by hour and not from the start of the range. From 2 to 22 the
    // sale of 22:30 still counts. The full range stands last because the checks after the loop
    // read its result.
    const struct {
        int inicio, fim;
        const char* horas;
    } faixas[] = {{22, 2, "1,22,23"}, {2, 21, "9,11"}, {2, 22, "9,11,22"}, {0, 23, "1,9,11,22,23"}};
    for (const auto& f : faixas) {
        SCOPED_TRACE(f.horas);
        EXPECT_FALSE(filtrar(c, f.inicio, f.fim));
        EXPECT_EQ(chaves(c.vendasPorHora()), QString::fromLatin1(f.horas));
    }
    // A sale without counted items still forms its group, with 0.
    EXPECT_DOUBLE_EQ(c.valorTotal(), 73);
    EXPECT_EQ(chaves(c.vendasPorMes()), QStringLiteral("3"));
    // Day 2 stands for three sales, c, e and f, gathered under one key.
    EXPECT_EQ(chaves(c.vendasPorDiaMes()), QStringLiteral("1,2,3"));
    EXPECT_FALSE(c.filtrando.peek());

    // One filtering makes four queries, one per list. The first uses calls 1 to 4, so call 7 is
    // the third query of the second filtering, after two have already succeeded.
    EvolucaoVendasController falha(std::make_shared<EvolucaoQueFalha>(7));
    EXPECT_FALSE(filtrar(falha, 0, 23));
    // The third query of the second filtering fails: no list takes new rows.
    EXPECT_TRUE(filtrar(falha, 22, 2));
    // This list gives the proof: had the finished queries been stored, it would now read 1,22,23.
    // The state flag from the first filtering also survives, so the page goes on showing the old
    // charts.
    EXPECT_EQ(chaves(falha.vendasPorHora()), QStringLiteral("1,9,11,22,23"));
    EXPECT_EQ(chaves(falha.vendasPorDiaMes()), QStringLiteral("1,2,3"));
    EXPECT_FALSE(falha.filtrando.peek());
    EXPECT_TRUE(falha.evolucaoDasVendasFiltrada.peek());
}

TEST(EvolucaoVendasTest, BarLabels)
{
    // The first number picks the grouping: 0 hour, 1 day of the month, 2 weekday counted from 0
    // for Sunday, 3 month counted from 1. A key outside its range, such as weekday 7, and an
    // unknown grouping, such as 4, give an empty label.
    const struct {
        int agrupamento, chave;
        const char* texto;
    } casos[] = {{0, 7, "07:00"}, {0, 0, "00:00"}, {0, 23, "23:00"}, {1, 5, "5"}, {2, 0, "Domingo"}, {2, 6, "Sábado"},
                 {3, 1, "Janeiro"}, {3, 12, "Dezembro"}, {2, 7, ""}, {4, 1, ""}};
    for (const auto& c : casos)
        EXPECT_EQ(EvolucaoVendasController::getDescricaoAgrupador(c.agrupamento, c.chave), QString::fromUtf8(c.texto)) << c.agrupamento;
}

// ---- device picker ----

TEST(DispositivoControllerTest, EveryWordInTheNameAndTheOwnDeviceMarked)
{
    // A device may have no name, so the name is optional. Device 3 below uses this to show that it
    // is found only by a blank search.
    auto d = [](const char* id, std::optional<QString> nome) {
        DispositivoClienteDto x;
        x.idDispositivo = QString::fromLatin1(id);
        x.nome = std::move(nome);
        return x;
    };
    const std::vector<DispositivoClienteDto> todos{d("1", QStringLiteral("Caixa Balcão")), d("2", QStringLiteral("Balcao dos fundos")),
                                                   d("3", std::nullopt), d("4", QStringLiteral("Caixa Salão"))};
    DispositivoController c(nullptr);
    const struct {
        const char* busca;
        const char* ids;
    } casos[] = {{"", "1,2,3,4"}, {"  ", "1,2,3,4"}, {"BALCÃO", "1,2"}, {"balcao caixa", "1"}, {"caixa  salao", "4"}, {"x", "1,4"}};
    // Words match as parts of the name, without accents or case and in any order: "x" finds both
    // names with "Caixa", and "balcao caixa" needs both words, which only device 1 has.
    for (const auto& k : casos) {
        QStringList ids;
        for (const DispositivoClienteDto& x : c.where(todos, QString::fromUtf8(k.busca))) ids << x.idDispositivo;
        EXPECT_EQ(ids.join(','), QString::fromLatin1(k.ids)) << k.busca;
    }
    EXPECT_EQ(DispositivoController::titulo(todos[1], QStringLiteral("2")), QStringLiteral("Balcao dos fundos (Meu dispositivo)"));
    EXPECT_EQ(DispositivoController::titulo(todos[1], QStringLiteral("9")), QStringLiteral("Balcao dos fundos"));
    // Without a name the mark stands alone and keeps its leading space.
    EXPECT_EQ(DispositivoController::titulo(todos[2], QStringLiteral("3")), QStringLiteral(" (Meu dispositivo)"));
}

// ---- screens ----

class DispositivosDois : public IDispositivoClienteService {
public:
    std::vector<DispositivoClienteDto> getAll() const override
    {
        // Just one of the two ids should match this terminal, so the picker test can check that
        // the mark appears on one name and not on the other.
        DispositivoClienteDto a, b;
        a.idDispositivo = QStringLiteral("disp-1");
        a.nome = QStringLiteral("Caixa Balcão");
        b.idDispositivo = QStringLiteral("disp-2");
        b.nome = QStringLiteral("Caixa Salão");
        return {a, b};
    }
};

class RelatoriosTelasTest : public VendasRelTest {
protected:
    void SetUp() override
    {
        // The sales are seeded before the window opens, so a page that loads as soon as it is
        // shown finds its rows.
        VendasRelTest::SetUp();
        host = reports_test::abrirHostTela(1280, 720);
        // The services below are bound in a scope of their own, which TearDown takes away again,
        // so these bindings do not remain in the shared injector for later tests.
        escopo = &Injector::instance().pushScope("telas relatorios");
        Injector::instance().bindInstance<BaseCentralizadaStore>(std::make_shared<BaseCentralizadaStore>());
        Injector::instance().bindInstance<IDispositivoClienteService>(std::make_shared<DispositivosDois>());
    }
    void TearDown() override
    {
        // The window closes before the scope is popped and the database fixture ends, so pages do
        // not outlive the services and rows they read. The null check covers a SetUp that stopped
        // before the scope was pushed.
        reports_test::fecharHostTela(host);
        if (escopo) Injector::instance().popScope(*escopo);
        VendasRelTest::TearDown();
    }
    void mostrar(QWidget* page)
    {
        // Adding the page to the layout makes the host its parent, which is why tests create pages
        // with plain new and mostly do not delete them.
        host->layout()->addWidget(page);
        settle();
    }
    void tamanho(int w, int h)
    {
        host->resize(w, h);
        settle();
    }
    void shot(const QString& nome)
    {
        // Pictures go to the folder named by the variable, or to the test's work folder when it is
        // unset. The result of save is not checked, so a picture that cannot be written does not
        // fail the test.
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/relatorio_") + nome + QStringLiteral(".png"));
    }
    std::shared_ptr<VendasRelController> vendasController()
    {
        // Leaves the report environment at its default, because these tests show pages and do not
        // export. The company is still read from the fixture's field.
        VendasRelController::Ambiente a;
        a.dadosEmpresa = [this] { return empresa; };
        return std::make_shared<VendasRelController>(service, std::move(a));
    }
    // The pages take their clock from here, so a preset period means the same days on whatever
    // date the tests run. March 2 is the day of sales b to f.
    static QDateTime agora() { return caixaHora("2026-03-02T10:00:00.000"); }

    std::unique_ptr<QWidget> host;
    BindingScope* escopo = nullptr;
};

TEST_F(RelatoriosTelasTest, SalesFromTheDashboardFilterAtOnceAndClearTheFlag)
{
    bool flag = true;
    VendasRelPage::Ambiente amb;
    amb.agora = &RelatoriosTelasTest::agora;
    // The flag is a local variable that the page asks for and clears through the two functions, so
    // the test sees when the page has taken up the request.
    amb.abertoPeloDashboard = [&] { return flag; };
    amb.limparAbertoPeloDashboard = [&] { flag = false; };
    auto c = vendasController();
    auto* page = new VendasRelPage(c, 0, amb);
    mostrar(page);
    // The page clears the flag itself; no filter button is pressed in this test.
    ASSERT_TRUE(waitUntil([&] { return !flag; }));
    settle();
    QStringList vistos;
    for (const VendaSimpleDto& v : c->vendas()) vistos << v.base.id.value_or(QString());
    // Preset 0 covers the whole of March 2: f at 23:59:59.700 is listed although the clock says
    // 10:00. Sale a belongs to the day before, and the cancelled b is absent, so the page starts
    // with active sales.
    EXPECT_EQ(vistos.join(','), QStringLiteral("f,c"));
    EXPECT_FALSE(page->frame()->filtros()->drawerOpen());
    EXPECT_TRUE(page->frame()->exportar()->isVisible());
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->lista()->parentWidget());
    shot(QStringLiteral("vendas_linhas_1280"));
    tamanho(400, 480);
    shot(QStringLiteral("vendas_linhas_400"));
}

TEST_F(RelatoriosTelasTest, SalesFromTheHubWaitForTheFilterAndShowEachState)
{
    tamanho(400, 480);
    VendasRelPage::Ambiente amb;
    amb.agora = &RelatoriosTelasTest::agora;
    auto c = vendasController();
    auto* page = new VendasRelPage(c, std::nullopt, amb);
    mostrar(page);
    // Nothing queried; the drawer opened once, after the first frame.
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->semFiltragem());
    EXPECT_FALSE(page->frame()->rodape()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return page->frame()->filtros()->drawerOpen(); }));
    EXPECT_FALSE(c->filtrado.peek());
    shot(QStringLiteral("vendas_sem_filtro_400"));
    // Presses the drawer's own filter action. With the page's defaults it finds c and f, the same
    // two sales as an opening from the dashboard.
    page->frame()->filtros()->drawerPanel()->filtrar();
    ASSERT_TRUE(waitUntil([&] { return c->filtrado.peek() && !c->loading.peek(); }));
    settle();
    EXPECT_EQ(c->qtdVendas(), 2);

    // A period without sales.
    page->periodo().setDataHoraInicial(caixaHora("2026-04-01T00:00:00.000"));
    page->periodo().setDataHoraFinal(caixaHora("2026-04-01T23:59:59.000"));
    auto t = startTask(page->aplicarFiltros());
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    settle();
    // Filtered without a result is a different state from not yet filtered: another body is shown,
    // and the export button goes away because there is nothing to export.
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->vazio());
    EXPECT_FALSE(page->frame()->exportar()->isVisible());
    shot(QStringLiteral("vendas_vazio_400"));

    tamanho(1280, 720);
    EXPECT_NE(page->frame()->filtros()->sidePanel(), nullptr);
    page->periodo().setPreset(1);
    auto t2 = startTask(page->aplicarFiltros());
    ASSERT_TRUE(waitUntil([&] { return t2->done; }));
    // Sets the busy flag by hand, so the overlay can be checked and photographed without a running
    // export. It is cleared before the last picture, which would otherwise show the overlay.
    c->setGerandoRelatorio(true);
    settle();
    ASSERT_NE(page->frame()->carregando(), nullptr);
    EXPECT_EQ(page->frame()->carregando()->text(), QStringLiteral("Gerando relatório"));
    shot(QStringLiteral("vendas_exportando_1280"));
    c->setGerandoRelatorio(false);
    settle();
    shot(QStringLiteral("vendas_linhas_painel_1280"));
}

TEST_F(RelatoriosTelasTest, MarginAndEvolutionScreens)
{
    auto repo = std::make_shared<VendaRepositoryLocal>();
    RelatorioPorProdutoController::Ambiente a;
    a.consulta = [repo](const VendasFiltroRelatorio& f, bool custo) { return repo->getVendasPorProduto(f, custo); };
    auto margem = std::make_shared<MargemBrutaSobreVendasController>(a);
    RelatorioPorProdutoPage::Ambiente amb;
    amb.agora = &RelatoriosTelasTest::agora;
    auto* page = new RelatorioPorProdutoPage(RelatorioPorProdutoPage::Tipo::margemBruta, margem, amb);
    mostrar(page);
    page->periodo().setDataHoraInicial(caixaHora("2026-03-01T00:00:00.000"));
    page->periodo().setDataHoraFinal(caixaHora("2026-03-03T23:59:59.000"));
    auto t = startTask(page->aplicarFiltros());
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    settle();
    ASSERT_EQ(page->frame()->lista()->model()->rowCount(), 4);
    // Row 3 is bolo: 1.5 kg sold for 30 at a cost of 37.5, a margin of -7.5. Its quantity shows
    // three decimals because the unit is KG. The card carries the sum of the four margins, 21.5.
    EXPECT_EQ(page->frame()->linha(3).valor, DoubleExtension::money(-7.5));
    EXPECT_EQ(page->frame()->linha(3).subs.at(1).esquerda, QStringLiteral("Qtd. vendida: 1,500 KG"));
    EXPECT_EQ(page->frame()->card()->rightValue()->text(), DoubleExtension::money(21.5));
    shot(QStringLiteral("margem_1280"));
    tamanho(400, 480);
    shot(QStringLiteral("margem_400"));
    // Deleting the page takes it out of the host's layout, so the evolution page does not have to
    // share the window with it.
    delete page;

    tamanho(1280, 720);
    auto evolucao = std::make_shared<EvolucaoVendasController>(std::make_shared<EvolucaoVendasService>(repo));
    EvolucaoVendasPage::Ambiente ea;
    ea.agora = &RelatoriosTelasTest::agora;
    auto* ev = new EvolucaoVendasPage(evolucao, ea);
    mostrar(ev);
    shot(QStringLiteral("evolucao_sem_filtro_1280"));
    ev->periodo().setDataHoraInicial(caixaHora("2026-03-01T00:00:00.000"));
    ev->periodo().setDataHoraFinal(caixaHora("2026-03-03T23:59:59.000"));
    auto t2 = startTask(ev->aplicarFiltros());
    ASSERT_TRUE(waitUntil([&] { return t2->done; }));
    settle();
    EXPECT_EQ(ev->total()->text(), DoubleExtension::money(73));
    // One bar for each hour with sales: 1, 9, 11, 22 and 23. Hours without sales get no label,
    // while 11 and 23 have one although their sales count as 0.
    EXPECT_EQ(ev->grafico(0)->rotulos().size(), 5);
    shot(QStringLiteral("evolucao_hora_1280"));
    // The button of the page shown is inert; another one turns the pages in 500 ms.
    ev->botao(0)->click();
    EXPECT_EQ(evolucao->agrupador.peek(), 0);
    ev->botao(2)->click();
    EXPECT_EQ(evolucao->agrupador.peek(), 2);
    // The condition never holds, so this is purely a pause of 700 ms, longer than the 500 ms turn
    // of the pages. A shorter one could photograph the page in mid-movement.
    waitUntil([] { return false; }, 700);
    shot(QStringLiteral("evolucao_semana_1280"));
    tamanho(400, 480);
    shot(QStringLiteral("evolucao_semana_400"));
    EXPECT_EQ(ChartWidget::altura(40, 800), 648);
    EXPECT_EQ(ChartWidget::altura(40, 1000), 780);
}

TEST_F(RelatoriosTelasTest, DevicePickerMarksThisTerminal)
{
    tamanho(400, 480);
    // Builds the page through the module's route, so the test also covers the wiring: the device
    // service comes from the injector, where SetUp bound DispositivosDois.
    const auto rotas = DispositivoModule().routes();
    ASSERT_EQ(rotas.size(), 1u);
    RouteArgs args{QStringLiteral("/dispositivo/buscar"), {}, &Injector::instance()};
    auto* page = qobject_cast<DefaultListPage*>(rotas[0].page(args));
    ASSERT_NE(page, nullptr);
    mostrar(page);
    ASSERT_TRUE(waitUntil([&] { return page->bodyState() == QStringLiteral("rows"); }));
    QStringList titulos;
    for (int i = 0; i < page->listView()->model()->rowCount(); ++i) titulos << page->listView()->model()->index(i, 0).data().toString();
    // The titles are joined so that the check does not depend on the order of the rows.
    EXPECT_TRUE(titulos.join('|').contains(QStringLiteral("Caixa Balcão (Meu dispositivo)"))) << titulos.join('|').toStdString();
    EXPECT_FALSE(titulos.join('|').contains(QStringLiteral("Caixa Salão (Meu dispositivo)")));
    shot(QStringLiteral("dispositivos_400"));
}

}  // namespace

namespace {

class EstoqueMinimoFalha : public IEstoqueMinimoService {
public:
    explicit EstoqueMinimoFalha(std::shared_ptr<IEstoqueMinimoService> real) : real_(std::move(real)) {}
    std::vector<ProdutoDto> getProdutosEstoqueMinimo() const override
    {
        // A switch instead of a call count: the test loads once, sets falhar and loads again.
        // Without the switch the call goes to the wrapped service and reads the database.
        if (falhar) throw AppException(QStringLiteral("banco indisponível"));
        return real_->getProdutosEstoqueMinimo();
    }
    bool falhar = false;

private:
    std::shared_ptr<IEstoqueMinimoService> real_;
};

}  // namespace

class EstoqueMinimoRelTest : public RelatoriosTelasTest {
protected:
    void SetUp() override
    {
        // The sales fixture's four products stay in the table. They were inserted without a
        // minimum, so the lists below do not contain them.
        RelatoriosTelasTest::SetUp();
        // Stock against minimum: only strictly below a minimum above 0, none counting as 0, live rows.
        minimo("igual", "Igual ao mínimo", "UN", 5, 5);
        // The rows sit on both sides of the limit: 4.999 is below 5 and is listed, while 5 against
        // 5 is not. A stock of -1 under a minimum of 0 or null is not listed either. Stock without
        // a value counts as 0, which is below 2.
        minimo("quase", "Quase no mínimo", "UN", 5, 4.999);
        minimo("zero", "Mínimo zero", "UN", 0, -1);
        minimo("nulo", "Mínimo nulo", "UN", QVariant(), -1);
        minimo("semestoque", "Sem estoque lido", "KG", 2, QVariant());
        minimo("negativo", "Negativo", "UN", 3, -2);
        minimo("meio", "Meio quilo", "UN", 4, 1.5);
        minimo("apagado", "Apagado", "UN", 5, 1);
        // With 1 in stock against 5 this product would be listed, so only the deletion mark keeps
        // it out.
        db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2026-02-01T00:00:00.000' WHERE id_produto = 'apagado'"));
        falhas = std::make_shared<EstoqueMinimoFalha>(std::make_shared<EstoqueMinimoService>(std::make_shared<ProdutoRepositoryLocal>()));
    }
    void minimo(const char* id, const char* descricao, const char* unidade, QVariant min, QVariant estoque)
    {
        // Takes the first row for the unit name, so the unit must already exist in the seeded
        // database: front on an empty result is undefined. Minimum and stock are QVariant so that
        // a test can store a null.
        const QString idUnidade =
            db().query(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = ?"), {QString::fromLatin1(unidade)})
                .front()
                .text(u"id_prod_unidade");
        // The seeded group and subgroup: the catalogue's reads join them.
        const auto sub = db().query(QStringLiteral("SELECT id_prod_subgrupo, id_prod_grupo FROM prod_subgrupo LIMIT 1")).front();
        linha(QStringLiteral("produto"),
              {"id_produto", "data_hora_criado", "descricao", "preco_custo", "outros_custos", "qtd_estoque", "qtd_estoque_minimo",
               "codigo_produto", "id_prod_unidade", "id_prod_grupo", "id_prod_subgrupo"},
              {QString::fromLatin1(id), QStringLiteral("2026-01-01T00:00:00.000"), QString::fromUtf8(descricao), 1.0, 0.0, estoque, min,
               ++codigos, idUnidade, sub.text(u"id_prod_grupo"), sub.text(u"id_prod_subgrupo")});
    }
    // With a list given, opened routes are recorded instead of shown, and the task ends at once,
    // as if the user had left the page immediately. The list is held by pointer, so it must
    // outlive the calls that open routes.
    std::shared_ptr<EstoqueMinimoController> controle(std::vector<std::pair<QString, QVariantMap>>* abertas = nullptr)
    {
        EstoqueMinimoController::Ambiente a;
        a.dadosEmpresa = [this] { return empresa; };
        if (abertas)
            a.abrir = [abertas](QString rota, QVariantMap args) -> QCoro::Task<QVariant> {
                abertas->emplace_back(rota, args);
                co_return QVariant();
            };
        return std::make_shared<EstoqueMinimoController>(falhas, std::move(a));
    }
    static void esperar(QCoro::Task<void> t)
    {
        auto o = startTask(std::move(t));
        // As in filtrar, a timeout ends only this helper, and an error from the task is thrown on
        // to the caller.
        ASSERT_TRUE(waitUntil([&] { return o->done; }));
        if (o->error) std::rethrow_exception(o->error);
    }
    static QStringList mostrados(const EstoqueMinimoController& c)
    {
        // Writes each product as id=minimum/stock, using the controller's own texts, and sorts the
        // result so the test does not depend on the order of the query.
        QStringList out;
        for (const ProdutoDto& p : c.produtos())
            out << p.base.id.value_or(QString()) + QLatin1Char('=') + EstoqueMinimoController::estoqueMinimoTexto(p) + QLatin1Char('/') +
                       EstoqueMinimoController::estoqueAtualTexto(p);
        out.sort();
        return out;
    }

    std::shared_ptr<EstoqueMinimoFalha> falhas;
};

TEST_F(EstoqueMinimoRelTest, ListsOnlyStockStrictlyBelowAPositiveMinimumAndAFailureKeepsTheList)
{
    auto c = controle();
    esperar(c->carregarProdutosEstoqueMinimo());
    // The minimum with the unit's decimals, the stock with the product's stock decimals.
    EXPECT_EQ(mostrados(*c).join(' '), QStringLiteral("meio=4/1,5 negativo=3/-2 quase=5/4,999 semestoque=2,000/0,000"));

    // The second load fails, so the four products of the first must remain and isLoading must be
    // false again.
    falhas->falhar = true;
    EXPECT_THROW(esperar(c->carregarProdutosEstoqueMinimo()), AppException);
    EXPECT_EQ(c->produtos().size(), 4u);
    EXPECT_FALSE(c->isLoading.peek());
}

TEST_F(EstoqueMinimoRelTest, EditingAProductReloadsAndAProductWithoutIdIsRefused)
{
    std::vector<std::pair<QString, QVariantMap>> abertas;
    auto c = controle(&abertas);
    esperar(c->carregarProdutosEstoqueMinimo());
    ProdutoDto semId;
    try {
        esperar(c->toProdutoRoute(semId));
        ADD_FAILURE() << "sem id";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao carregar o produto."));
    }
    // The refusal comes before the route is opened, so nothing was recorded.
    EXPECT_TRUE(abertas.empty());

    ProdutoDto quase;
    for (const ProdutoDto& p : c->produtos())
        if (p.base.id == QStringLiteral("quase")) quase = p;
    // Corrected on the edit page: gone from the list once it is left.
    db().execute(QStringLiteral("UPDATE produto SET qtd_estoque = 5 WHERE id_produto = 'quase'"));
    // The stock was changed beforehand because the recorded route returns at once. The controller
    // loads again afterwards, and since 5 is not below 5 the list drops from four products to
    // three.
    esperar(c->toProdutoRoute(quase));
    ASSERT_EQ(abertas.size(), 1u);
    EXPECT_EQ(abertas[0].first, QStringLiteral("/produto/atualizar"));
    EXPECT_EQ(abertas[0].second.value(QStringLiteral("produto")).value<ProdutoDto>().base.id, QStringLiteral("quase"));
    EXPECT_EQ(c->produtos().size(), 3u);
}

TEST_F(EstoqueMinimoRelTest, TheReportNeedsTheCompanyAndHasNoFiltersNorTotals)
{
    auto c = controle();
    esperar(c->carregarProdutosEstoqueMinimo());
    // The products are already loaded, so the missing company is the one thing that can stop the
    // report.
    try {
        c->gerarReport();
        ADD_FAILURE() << "sem empresa";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dados da empresa não encontrados."));
    }
    DadosEmpresaDto e;
    e.nome = QStringLiteral("Padaria Central");
    empresa = e;
    const auto r = c->gerarReport();
    EXPECT_EQ(r->title, QStringLiteral("Estoque Mínimo"));
    EXPECT_EQ(r->subtitle, QStringLiteral("Padaria Central"));
    EXPECT_TRUE(r->filters.empty());
    QStringList colunas;
    for (const ReportColumn& col : r->columns) {
        colunas << col.title;
        EXPECT_FALSE(col.totalizar);
    }
    EXPECT_EQ(colunas.join('|'), QStringLiteral("Produto|Estoque mínimo|Estoque atual"));
    // The test fills in the rows itself and then builds the content, which must hold the same four
    // products.
    r->data = c->produtos();
    const ReportContent conteudo = r->content();
    EXPECT_EQ(conteudo.rows.count, 4u);
}

TEST_F(EstoqueMinimoRelTest, TheScreenListsLoadsOnOpeningAndShowsTheEmptyState)
{
    auto* page = new EstoqueMinimoPage(controle());
    mostrar(page);
    // No filter is applied here: the page loads by itself on opening, so waiting for four rows is
    // enough.
    ASSERT_TRUE(waitUntil([&] { return page->lista()->model()->rowCount() == 4; }));
    settle();
    EXPECT_TRUE(page->exportar()->isVisible());
    EXPECT_EQ(page->carregando(), nullptr);
    shot(QStringLiteral("estoque_minimo_1280"));
    tamanho(400, 480);
    shot(QStringLiteral("estoque_minimo_400"));
    // Keyboard: an arrow reaches the list, Return opens the row (no route here: the list reloads).
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Down);
    EXPECT_TRUE(page->lista()->hasFocus());

    // A minimum of 0 lists nothing, so setting it everywhere empties the list without deleting
    // products. The page does not watch the table and has to be loaded again.
    db().execute(QStringLiteral("UPDATE produto SET qtd_estoque_minimo = 0"));
    esperar(page->carregar());
    settle();
    EXPECT_TRUE(page->vazio()->isVisible());
    EXPECT_FALSE(page->exportar()->isVisible());
    shot(QStringLiteral("estoque_minimo_vazio_400"));
}

class EstoqueRelTest : public EstoqueMinimoRelTest {
protected:
    void SetUp() override
    {
        EstoqueMinimoRelTest::SetUp();
        // Marks the earlier products as deleted, so that just the rows added below count in lists
        // and totals. It has to run before the inserts, or it would remove those as well.
        db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2026-02-01T00:00:00.000'"));
        estoque("e_agua", "Água", 10, 2, 3, "g1");
        estoque("e_abacaxi", "Abacaxi", QVariant(), 4, 6, "g1");
        estoque("e_banana", "Banana", -3, 5, 8, "g2");
        estoque("e_zebra", "Zebra", 0, 1, 2, "g2");
        estoque("e_abacate", "abacate", 2.5, 1, 1, "g2");
        // No unit row: not listed.
        estoque("e_orfao", "Sem unidade", 1, 1, 1, "g1");
        // The row is created with a valid unit first, because the helper looks the unit up, and is
        // then pointed at one that does not exist.
        db().execute(QStringLiteral("UPDATE produto SET id_prod_unidade = 'nenhuma' WHERE id_produto = 'e_orfao'"));
    }
    void estoque(const char* id, const char* descricao, QVariant qtd, double custo, double venda, const char* grupo)
    {
        // Reuses minimo with a null minimum, so these products stay out of the minimum-stock
        // report until a test gives one a minimum. Prices and group are set afterwards because
        // that helper does not take them.
        minimo(id, descricao, "UN", QVariant(), qtd);
        db().execute(QStringLiteral("UPDATE produto SET preco_custo = ?, preco_venda = ?, id_prod_grupo = ? WHERE id_produto = ?"),
                     {custo, venda, QString::fromLatin1(grupo), QString::fromLatin1(id)});
    }
    QString filtrar(EstoqueRelController& c, std::optional<double> maximo, std::optional<double> minimo, EstoqueRelOrdenacao ordem,
                    bool ascendente, std::shared_ptr<ProdGrupoStore> grupo = nullptr)
    {
        // The upper bound comes before the lower one, here and in the controller's filtrar. A call
        // with 1.0 and 2.0 thus means at most 1 and at least 2, which no product can meet.
        esperar(c.filtrar(maximo, minimo, ordem, ascendente, std::move(grupo), nullptr));
        QStringList out;
        for (const ProdutoEstoqueRelDto& p : c.produtos()) out << p.descricao;
        return out.join(',');
    }
    std::shared_ptr<EstoqueRelController> estoqueController()
    {
        EstoqueRelController::Ambiente a;
        a.dadosEmpresa = [this] { return empresa; };
        return std::make_shared<EstoqueRelController>(std::make_shared<EstoqueRelService>(), std::move(a));
    }
};

TEST_F(EstoqueRelTest, OrdersBoundsAndTotalsFollowTheStockRules)
{
    auto c = estoqueController();
    // By value, Água leads, abacate follows with 2.5, Abacaxi and Zebra are 0, and Banana is last
    // with its -3 units. With both bounds at 0, Abacaxi, which has no stock value, passes just
    // like Zebra.
    const struct {
        std::optional<double> maximo, minimo;
        EstoqueRelOrdenacao ordem;
        bool ascendente;
        const char* esperado;
    } casos[] = {
        // Unaccented by character code: capitals first.
        {{}, {}, EstoqueRelOrdenacao::Descricao, true, "Abacaxi,Água,Banana,Zebra,abacate"},
        // The plain product: a negative stock sorts below zero.
        {{}, {}, EstoqueRelOrdenacao::Valor, false, "Água,abacate,Abacaxi,Zebra,Banana"},
        {{}, {}, EstoqueRelOrdenacao::Qtd, true, "Banana,Abacaxi,Zebra,abacate,Água"},
        // No stock counts as 0 for the bounds.
        {0.0, 0.0, EstoqueRelOrdenacao::Descricao, true, "Abacaxi,Zebra"},
        {{}, 1.0, EstoqueRelOrdenacao::Descricao, true, "Água,abacate"},
        {1.0, 2.0, EstoqueRelOrdenacao::Descricao, true, ""},
    };
    for (const auto& k : casos)
        EXPECT_EQ(filtrar(*c, k.maximo, k.minimo, k.ordem, k.ascendente), QString::fromUtf8(k.esperado)) << k.esperado;

    // Filters again because the last case left an empty list. The ascending order by description
    // also puts Banana at index 2, which the row check below relies on.
    filtrar(*c, {}, {}, EstoqueRelOrdenacao::Descricao, true);
    // The negative stock counts in the quantity, not in the value.
    EXPECT_DOUBLE_EQ(c->qtdTotalProdutos(), 10 + 0 - 3 + 0 + 2.5);
    // Água gives 10 × 2 = 20 and abacate 2.5 × 1 = 2.5. Banana's -3 × 5 is taken as 0; counted in
    // full it would pull the total down to 7.5.
    EXPECT_DOUBLE_EQ(c->custoTotalProdutos(), 20 + 2.5);
    const RelatorioLinha banana = EstoqueRelController::linhaTela(c->produtos()[2]);
    EXPECT_EQ(banana.valor, QStringLiteral("-3 UN"));
    EXPECT_EQ(banana.subs[0].direita, QStringLiteral("Custo: ") + DoubleExtension::money(0));

    auto grupo = std::make_shared<ProdGrupoStore>();
    grupo->base.id = QStringLiteral("g1");
    grupo->descricao = QStringLiteral("Bebidas");
    // Group g1 also holds the product without a unit, which stays out here too.
    EXPECT_EQ(filtrar(*c, {}, {}, EstoqueRelOrdenacao::Descricao, true, grupo), QStringLiteral("Abacaxi,Água"));
    try {
        c->gerarReport();
        ADD_FAILURE() << "sem empresa";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível carregar os dados da empresa."));
    }
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Mercado Sol");
    const auto r = c->gerarReport();
    EXPECT_EQ(r->title, QStringLiteral("Estoque de Produtos"));
    ASSERT_EQ(r->filters.size(), 1u);
    // Only the group is printed: bounds that were not set leave no line in the header.
    EXPECT_EQ(r->filters[0].label + r->filters[0].value, QStringLiteral("Grupo: Bebidas"));
    QStringList colunas;
    // A star marks the columns that are summed, so one string checks titles, order and totals. The
    // unit prices have none, since adding prices of different products says nothing.
    for (const ReportColumn& col : r->columns) colunas << col.title + (col.totalizar ? QStringLiteral("*") : QString());
    EXPECT_EQ(colunas.join('|'), QStringLiteral("Produto|UN|Estoque*|P. custo|Custo total*|P.venda|Venda total*"));
    ProdutoEstoqueRelDto negativo{QStringLiteral("X"), QStringLiteral("UN"), -3, 5, 8};
    const auto linha = r->toRow(negativo);
    // The row keeps the rule of the totals: both total columns are 0 for a stock of -3, not -15
    // and -24.
    EXPECT_DOUBLE_EQ(linha[4].toDouble(), 0);
    EXPECT_DOUBLE_EQ(linha[6].toDouble(), 0);
}

TEST_F(EstoqueRelTest, TheScreenWaitsForTheFilterRefusesALoneMinusAndShowsTheRows)
{
    tamanho(400, 480);
    auto c = estoqueController();
    auto* page = new EstoqueRelPage(c, nullptr);
    mostrar(page);
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->semFiltragem());
    ASSERT_TRUE(waitUntil([&] { return page->frame()->filtros()->drawerOpen(); }));
    shot(QStringLiteral("estoque_filtros_400"));

    // A lone minus is accepted as text but is no number: nothing is queried.
    page->minimo()->setText(QStringLiteral("-"));
    // The task may wait for its message to be closed, so the test looks for an open route or the
    // end of the task, closes what is open, and only then expects the task to finish.
    auto t = startTask(page->aplicarFiltros());
    ASSERT_TRUE(waitUntil([&] { return !ModalRoute::openRoutes().empty() || t->done; }));
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    EXPECT_FALSE(c->filtrado.peek());

    // An emptied field means no bound, unlike the lone minus, so the five products with a valid
    // unit are listed.
    page->minimo()->setText(QString());
    auto t2 = startTask(page->aplicarFiltros());
    ASSERT_TRUE(waitUntil([&] { return t2->done; }));
    settle();
    EXPECT_EQ(c->produtos().size(), 5u);
    EXPECT_TRUE(page->frame()->exportar()->isVisible());
    shot(QStringLiteral("estoque_linhas_400"));
    tamanho(1280, 720);
    shot(QStringLiteral("estoque_linhas_1280"));
}

TEST_F(EstoqueRelTest, BothStockPdfsReadBack)
{
    reports_test::ScriptedShare share;
    // Two modes are queued, one for each of the two exports below.
    share.ui.modes = {EnumSharingMode::SO, EnumSharingMode::SO};
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Mercado Sol");
    EstoqueRelController::Ambiente a;
    a.dadosEmpresa = [this] { return empresa; };
    a.report = share.environment(workDir(), caixaHora("2026-03-03T14:05:09.000"));
    // Inside this test the local names estoque and minimo hide the fixture's helpers of the same
    // names, so further products cannot be added with plain calls after these lines.
    EstoqueRelController estoque(std::make_shared<EstoqueRelService>(), std::move(a));
    filtrar(estoque, {}, {}, EstoqueRelOrdenacao::Descricao, true);
    // This export must come before the updates below. The expected 22,50 is the total cost with 10
    // Água in stock; with 4 it would be 4 × 2 + 2.5 = 10.5.
    reports_test::concluir(estoque.exportarParaPdf());

    // Gives Água a minimum of 5, and the next statement lowers its stock to 4, which makes it the
    // product expected in the second PDF.
    db().execute(QStringLiteral("UPDATE produto SET qtd_estoque_minimo = 5 WHERE id_produto = 'e_agua'"));
    // Back in the seeded group: the catalogue's read joins it.
    db().execute(QStringLiteral("UPDATE produto SET qtd_estoque = 4, id_prod_grupo = (SELECT s.id_prod_grupo FROM prod_subgrupo s "
                                "WHERE s.id_prod_subgrupo = produto.id_prod_subgrupo) WHERE id_produto = 'e_agua'"));
    EstoqueMinimoController::Ambiente m;
    m.dadosEmpresa = [this] { return empresa; };
    m.report = share.environment(workDir(), caixaHora("2026-03-03T14:05:09.000"));
    EstoqueMinimoController minimo(falhas, std::move(m));
    esperar(minimo.carregarProdutosEstoqueMinimo());
    reports_test::concluir(minimo.exportarParaPdf());

    ASSERT_EQ(share.urls.opened.size(), 2);
    // The index follows the order of the exports: 0 is the stock report and 1 the minimum-stock
    // report.
    const auto texto = [&](int i) {
        const QString pdf = share.urls.opened[i].toLocalFile();
        if (const QString dir = qEnvironmentVariable("REPORTS_SHOT_DIR"); !dir.isEmpty())
            QFile::copy(pdf, dir + QStringLiteral("/estoque_%1.pdf").arg(i));
        return reports_test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    };
    const QString rel = texto(0);
    for (const QString& t : {QStringLiteral("Estoque de Produtos"), QStringLiteral("Mercado Sol"), QStringLiteral("Banana"),
                             QStringLiteral("Venda total"), QStringLiteral("22,50")})
        EXPECT_TRUE(rel.contains(t)) << t.toStdString() << "\n" << rel.toStdString();
    const QString min = texto(1);
    for (const QString& t : {QStringLiteral("Estoque Mínimo"), QStringLiteral("Água"), QStringLiteral("Estoque atual")})
        EXPECT_TRUE(min.contains(t)) << t.toStdString() << "\n" << min.toStdString();
    // The minimum-stock report has no filters, so no period line may appear in its header.
    EXPECT_FALSE(min.contains(QStringLiteral("Período")));
}
