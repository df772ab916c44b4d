/*
 * Drives the real root view against a fake online catalogue and follows one digital-menu order
 * from the network to the screen. SetUp writes the company, tables, product, menu settings and
 * open cash register to the test database and queues the order in the fake; only then does the
 * test start the view. From there it polls the fake's request log, the database and the current
 * page until each stage shows, then clicks and types as an operator would. The product, subdomain
 * and order ids tie the settings, the order and the checks together, so they must change together.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include "app_module.h"
#include "db_test.h"
#include "fake_catalogo_online.h"
#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/mesas_comandas/components/card_mesa_comanda.h"
#include "modules/mesas_comandas/components/grid_mesas_comandas.h"
#include "modules/mesas_comandas/pages/mesas_comandas_page.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "road_test_helpers.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/instalacao_settings.h"
#include "shared/utils/perform_action.h"

namespace {

using Json = nlohmann::ordered_json;

// A digital-menu order placed at table 5 while the program runs: the catalogue's poller, started
// by the dashboard, takes it in, and the tables screen shows table 5 occupied with the order's item.
class MenuDigitalRoadTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        // Set before the view starts, so the program talks to the fake. The variable belongs to
        // the whole process, which is why TearDown unsets it.
        qputenv("CATALOGO_ONLINE_API_URL", QByteArray::fromStdString(catalogo.url()));
        // The key is taken from the fake itself, so both sides agree on it.
        InstalacaoSettings::setValue(QStringLiteral("catalogoOnlineApiKey"), QString::fromStdString(catalogo.chave()));
        // The company's address below refers to this city by its id; OR IGNORE keeps a row that is
        // already there.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Cantina da Praça");
        empresa.cpfCnpj = QStringLiteral("11222333000181");
        empresa.endereco.logradouro = QStringLiteral("Rua das Flores");
        empresa.endereco.numero = QStringLiteral("10");
        empresa.endereco.cep = QStringLiteral("88000-000");
        empresa.endereco.bairro = QStringLiteral("Centro");
        empresa.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
        DadosEmpresaService().saveOrUpdate(empresa);

        ConfigMesasComandasDto config;
        config.habilitado = true;
        config.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
        ConfigMesasComandasService(std::make_shared<ConfigMesasComandasRepositoryLocal>(), nullptr).saveOrUpdate(config);
        MesaConfigService mesas(std::make_shared<MesaConfigRepositoryLocal>(), nullptr);
        // Six tables: the order goes to 5, while 1, 4 and 6 serve as the free ones to compare
        // with.
        for (int n = 1; n <= 6; ++n) {
            MesaConfigDto m;
            m.numero = n;
            mesas.saveOrUpdate(m);
        }
        ProdutoDto p = ProdutoDto::novo();
        // A fixed id, because the order's item names its product by "lasanha".
        p.base.id = QStringLiteral("lasanha");
        p.descricao = QStringLiteral("Lasanha");
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        // The subgroup is looked up by the group just chosen, so the two belong together; the
        // dereference relies on the group id assigned above.
        p.prodSubgrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ?"), {*p.prodGrupo->base.id}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.precoVenda = 30;
        ProdutoRepositoryLocal().save(p);

        // The digital menu on (stored as a previous session left it).
        ConfiguracaoCatalogoDto menu;
        menu.menuDigitalHabilitado = true;
        menu.subdominio = QStringLiteral("cantina");
        menu.corPrimaria = QStringLiteral("ffff5252");
        menu.corSecundaria = QStringLiteral("ff000000");
        // This installation is named as the polling device, and the subdomain above is the one the
        // order is queued under.
        menu.idDispositivoPolling = BaseCentralizadaContext::idDispositivo();
        ConfiguracaoCatalogoRepositoryLocal().save(menu);

        FechamentoCaixaService::criar()->abrirCaixa(BaseCentralizadaContext::idDispositivo(), 0, QDateTime::currentDateTime());

        // Two lasagnes at 30 make the 60 in both totals. The Id, 77, is what the test later looks
        // for in venda_item, and Numero 5 picks the table.
        const Json pedido = {
            {"Codigo", "M77"},
            {"MesaComanda", Json{{"Id", "mc-5"}, {"Numero", 5}, {"IsMesa", true}}},
            {"DataHoraCriadoTz", "2026-12-17T20:00:00-03:00"},
            {"Status", "Novo"},
            {"Itens", Json::array({Json{{"IdCarrinhoItem", "c1"},
                                        {"Produto", Json{{"Id", "lasanha"}, {"Nome", "Lasanha"}, {"Preco", 30}, {"TipoProdutoComposicao", 1}}},
                                        {"Quantidade", 2},
                                        {"Observacao", "sem queijo"},
                                        {"Total", 60}}})},
            {"Total", 60},
            {"Id", 77}};
        catalogo.colocarPedido("cantina", 77, pedido.dump());
    }
    void TearDown() override
    {
        // The view stops first, while the database and the catalogue's address are still in place.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        qunsetenv("CATALOGO_ONLINE_API_URL");
        DbTest::TearDown();
    }

    Router& router() { return view.router(); }
    template <typename P>
    P* pagina() { return dynamic_cast<P*>(router().currentPage()); }
    static QStringList textos(QWidget* raiz) { return road::textos(raiz); }
    QString topo() const { return ModalRoute::top() ? textos(ModalRoute::top()).join(QLatin1Char('|')) : QString(); }
    // Returns null until the grid has finished loading, no dialog covers it and card 1 exists, so
    // it can be polled as a condition.
    MesasComandasPage* grade()
    {
        auto* g = pagina<MesasComandasPage>();
        return g && !g->controller().loading.peek() && ModalRoute::top() == nullptr && g->grid()->card(QStringLiteral("1")) ? g : nullptr;
    }
    // Null while another page is showing, while loading or filtering goes on, or while a dialog is
    // open. It does not look at the sale's items, so callers wait for those themselves.
    PdvPage* pdvPronto()
    {
        auto* p = pagina<PdvPage>();
        return p && !p->controller()->isLoading.peek() && !p->controller()->filtrando.peek() && ModalRoute::top() == nullptr ? p : nullptr;
    }

    // Declared before the view, so it is built first and destroyed last.
    test_support::FakeCatalogoOnline catalogo;
    RootView view;
};

}  // namespace

TEST_F(MenuDigitalRoadTest, ATableOrderFromTheDigitalMenuShowsOnTheTablesScreen)
{
    view.start(std::make_shared<AppModule>());
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    // The result is ignored on purpose: a dialog may or may not appear within two seconds, and
    // those that did are dismissed next.
    waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    // The poller's first fetch comes one period (30 s) after the dashboard started it.
    ASSERT_TRUE(waitUntil([&] { return !catalogo.requests("GET", "integracoes/").empty(); }, 45000));
    // A request alone does not prove the order was stored, so the item row is awaited too. On
    // failure the message carries the integration errors the program recorded.
    ASSERT_TRUE(waitUntil([&] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda_item WHERE id_pedido_menu_digital = '77'")).toInt() == 1;
    }, 10000)) << db().scalar(QStringLiteral("SELECT group_concat(error, ' | ') FROM integracoes_pedido_error")).toString().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM integracoes_pedido_error")).toInt(), 0);

    // "Mesas" from the dashboard: table 5 is occupied, the others free.
    QWidget* tile = nullptr;
    // The button inside the tile is awaited as well, because the click goes to it.
    ASSERT_TRUE(waitUntil([&] {
        tile = findIn<QWidget>(router().currentPage(), QStringLiteral("BtnMesasComandas"));
        return tile && tile->findChild<QToolButton*>();
    }, 8000));
    QTest::mouseClick(tile->findChild<QToolButton*>(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return grade() != nullptr; }, 5000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    MesasComandasPage* g = grade();
    // Polled, since grade() says nothing about the cards' statuses.
    ASSERT_TRUE(waitUntil([&] { return g->grid()->card(QStringLiteral("5"))->entrada()->status() == EnumStatusMesaComanda::ocupada; }, 5000));
    for (const QString& livre : {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("6")})
        EXPECT_EQ(g->grid()->card(livre)->entrada()->status(), EnumStatusMesaComanda::livre) << livre.toStdString();
    settle();
    view.shot(QStringLiteral("menu_digital_road_grade"), QStringLiteral("/tmp"));

    // "5" and Enter open the attendance: the order's two lasagnes, with the customer's note.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::keyClicks(g, QStringLiteral("5"));
    QTest::keyClick(g, Qt::Key_Return);
    // The item count is part of the wait, because the page can be ready before the sale's item is
    // in it.
    ASSERT_TRUE(waitUntil([&] { return pdvPronto() != nullptr && pdvPronto()->controller()->venda.peek()->listaItens().size() == 1; }, 8000))
        << router().currentPath().toStdString() << " " << topo().toStdString();
    auto c = pdvPronto()->controller();
    ASSERT_TRUE(c->isAtendimento());
    // The wait above guarantees one item, so front() is valid. Its quantity and note must match
    // the order's Quantidade and Observacao.
    const auto& item = c->venda.peek()->listaItens().front();
    EXPECT_EQ(item->descricao.peek(), QStringLiteral("Lasanha"));
    EXPECT_EQ(item->qtd.peek(), 2);
    EXPECT_EQ(item->observacao.peek(), QStringLiteral("sem queijo"));
    settle();
    view.shot(QStringLiteral("menu_digital_road_mesa5"), QStringLiteral("/tmp"));
}
