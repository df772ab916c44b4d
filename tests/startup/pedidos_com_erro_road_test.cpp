/*
 * Runs the real application against a fake catalogue server and follows one order that cannot be
 * taken in, from the server to the screen. SetUp stores the company, the tables, the digital menu
 * and an open cash session, so they are in place when the test body starts the view. Control then
 * moves in one direction: dashboard, delivery desk, tables page pushed over it, poll, database
 * row, error button, list dialog. Loading and polling are asynchronous, so the steps wait on a
 * condition with a time limit before they act. The desk controller, the tables page and its button
 * are fetched once and used to the end, so the tables page has to stay on the stack.
 */
#include <gtest/gtest.h>

#include <QLabel>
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
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/pages/components/pedidos_com_erro_dialog.h"
#include "modules/integracoes/delivery/pages/delivery_page.h"
#include "modules/mesas_comandas/components/grid_mesas_comandas.h"
#include "modules/mesas_comandas/pages/mesas_comandas_page.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "road_test_helpers.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/pedido_erro_icon_button.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/stores/observable.h"
#include "shared/utils/instalacao_settings.h"

namespace {

using Json = nlohmann::ordered_json;

// A digital-menu order for a table the shop does not have, placed while the desk and the tables
// screen are open: the catalogue's poller fails to take it in, the desk reloads and the tables
// screen counts it on its error button, which opens the digital menu's failed-order list.
class PedidosComErroRoadTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // The handler is static and would outlast the test, so the silent one set here is replaced
        // by null in TearDown.
        UiSound::setBeepErrorHandler([] {});
        // Must be set before view.start, which launches the code that polls this URL. The variable
        // belongs to the whole process, so TearDown removes it again.
        qputenv("CATALOGO_ONLINE_API_URL", QByteArray::fromStdString(catalogo.url()));
        InstalacaoSettings::setValue(QStringLiteral("catalogoOnlineApiKey"), QString::fromStdString(catalogo.chave()));
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Cantina da Praça");
        empresa.cpfCnpj = QStringLiteral("11222333000181");
        DadosEmpresaService().saveOrUpdate(empresa);

        ConfigMesasComandasDto config;
        config.habilitado = true;
        config.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
        ConfigMesasComandasService(std::make_shared<ConfigMesasComandasRepositoryLocal>(), nullptr).saveOrUpdate(config);
        MesaConfigService mesas(std::make_shared<MesaConfigRepositoryLocal>(), nullptr);
        // Tables 1 to 3 exist, so the order's table 99 matches none of them. Table 1 is also the
        // card that grade() looks for.
        for (int n = 1; n <= 3; ++n) {
            MesaConfigDto m;
            m.numero = n;
            mesas.saveOrUpdate(m);
        }
        ConfiguracaoCatalogoDto menu;
        menu.menuDigitalHabilitado = true;
        menu.subdominio = QStringLiteral("cantina");
        menu.corPrimaria = QStringLiteral("ffff5252");
        menu.corSecundaria = QStringLiteral("ff000000");
        // Makes this installation the polling device, under the same id that opens the cash
        // session below.
        menu.idDispositivoPolling = BaseCentralizadaContext::idDispositivo();
        ConfiguracaoCatalogoRepositoryLocal().save(menu);
        FechamentoCaixaService::criar()->abrirCaixa(BaseCentralizadaContext::idDispositivo(), 0, QDateTime::currentDateTime());

        // The amounts agree: quantity 1 at price 8 gives an item total of 8 and an order total of
        // 8. That leaves the table as the reason for the failure. The ordered JSON type dumps the
        // keys in the order written here.
        const Json pedido = {
            {"Codigo", "M91"},
            {"MesaComanda", Json{{"Id", "mc-99"}, {"Numero", 99}, {"IsMesa", true}}},
            {"DataHoraCriadoTz", "2026-12-17T20:00:00-03:00"},
            {"Status", "Novo"},
            {"Itens", Json::array({Json{{"IdCarrinhoItem", "c1"},
                                        {"Produto", Json{{"Id", "suco"}, {"Nome", "Suco"}, {"Preco", 8}, {"TipoProdutoComposicao", 1}}},
                                        {"Quantidade", 1},
                                        {"Total", 8}}})},
            {"Total", 8},
            {"Id", 91}};
        // The subdomain has to equal menu.subdominio and the number has to equal the order's own
        // Id, here 91.
        catalogo.colocarPedido("cantina", 91, pedido.dump());
    }
    void TearDown() override
    {
        // The application stops first, while the database, the handler and the server URL it may
        // still use are in place.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        qunsetenv("CATALOGO_ONLINE_API_URL");
        DbTest::TearDown();
    }

    Router& router() { return view.router(); }
    // Gives the tables page once it can be used, and null until then: it must be the current page,
    // have finished loading, have no dialog over it and already show the card of table 1. That
    // makes it a ready condition for waitUntil.
    MesasComandasPage* grade()
    {
        auto* g = dynamic_cast<MesasComandasPage*>(router().currentPage());
        return g && !g->controller().loading.peek() && ModalRoute::top() == nullptr && g->grid()->card(QStringLiteral("1")) ? g : nullptr;
    }
    // Clicks the tool button inside the dashboard tile with this object name. The tile is looked
    // up again on each poll, as it may not exist yet. A timeout ends this helper alone, because
    // ASSERT_TRUE returns from the function it stands in.
    void abrirPeloPainel(const QString& botao)
    {
        QWidget* tile = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            tile = findIn<QWidget>(router().currentPage(), botao);
            return tile && tile->findChild<QToolButton*>();
        }, 8000)) << botao.toStdString();
        QTest::mouseClick(tile->findChild<QToolButton*>(), Qt::LeftButton);
    }

    // Declared before the view, so it is destroyed after it and the server outlives its client.
    test_support::FakeCatalogoOnline catalogo;
    RootView view;
};

}  // namespace

TEST_F(PedidosComErroRoadTest, AFailedDigitalMenuOrderReloadsTheDeskAndShowsOnTheTablesScreenButton)
{
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    // The result is ignored on purpose: a startup dialog may or may not come. After at most 2
    // seconds whatever is open is dismissed, so that it cannot take the clicks and keys that
    // follow.
    waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    // The desk from the dashboard, then the tables screen over it: both open when the poller fetches.
    abrirPeloPainel(QStringLiteral("BtnDelivery"));
    // isBound is tested before get, so the controller is not requested until the page has
    // registered it.
    ASSERT_TRUE(waitUntil([&] {
        auto* d = dynamic_cast<DeliveryPage*>(router().currentPage());
        return d && view.injector.isBound<DeliveryController>() && !view.injector.get<DeliveryController>()->isLoading.peek();
    }, 8000)) << router().currentPath().toStdString();
    auto desk = view.injector.get<DeliveryController>();
    int cargas = 0;
    // Adds the bool itself, so true counts 1 and false counts 0: one reload, true then false, adds
    // one. It is set up after the desk's first load has ended, which is why cargas is still 0 when
    // the tables page opens.
    Reaction<bool> contandoCargas([&] { return desk->isLoading(); }, [&](const bool& carregando) { cargas += carregando; });
    // The router is passed as an argument and not captured. A coroutine keeps its parameters in
    // its frame, while the captures of this temporary lambda would be gone once the statement
    // ends.
    detach([](Router& r) -> QCoro::Task<void> { co_await r.push(QStringLiteral("/mesas_comandas/")); }(router()));
    ASSERT_TRUE(waitUntil([&] { return grade() != nullptr; }, 8000)) << router().currentPath().toStdString();
    MesasComandasPage* g = grade();
    PedidoErroIconButton* botao = g->botaoErros();
    ASSERT_TRUE(botao);
    EXPECT_FALSE(botao->isVisible());
    EXPECT_EQ(cargas, 0);

    // The poller's first fetch comes one period (30 s) after the dashboard started it.
    ASSERT_TRUE(waitUntil([&] { return !catalogo.requests("GET", "integracoes/").empty(); }, 45000));
    // On a timeout the message lists the errors stored in the table, which tells an order that
    // failed differently from one that was never recorded.
    ASSERT_TRUE(waitUntil([&] { return botao->isVisible(); }, 10000))
        << db().scalar(QStringLiteral("SELECT group_concat(error, ' | ') FROM integracoes_pedido_error")).toString().toStdString();
    EXPECT_EQ(botao->contador()->text(), QStringLiteral("1"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM integracoes_pedido_error WHERE integrador = 3")).toInt(), 1);
    // At least one reload must have started and the last one must be over. More than one is
    // accepted.
    EXPECT_TRUE(waitUntil([&] { return cargas >= 1 && !desk->isLoading.peek(); }, 5000)) << cargas;
    settle();
    view.shot(QStringLiteral("mesas_pedidos_com_erro_1280"), QStringLiteral("/tmp"));

    // By keyboard: Tab reaches the button, Enter opens the digital menu's list alone.
    g->setFocus();
    // Each Tab goes to the widget that has the focus at that moment, so the walk follows the real
    // tab order. It stops at the button or after 12 steps, and the assertion below then names
    // where the focus ended.
    for (int i = 0; i < 12 && !botao->hasFocus(); ++i) road::tecla(road::foco(), Qt::Key_Tab);
    ASSERT_TRUE(botao->hasFocus()) << (road::foco() ? road::foco()->objectName().toStdString() : std::string("nada"));
    road::tecla(botao, Qt::Key_Return);
    PedidosComErroDialog* lista = nullptr;
    // The dialog may be a child of the top route or the route itself, so both are tried. Waiting
    // for one record also waits for the list to load.
    ASSERT_TRUE(waitUntil([&] {
        lista = ModalRoute::top() ? ModalRoute::top()->findChild<PedidosComErroDialog*>() : nullptr;
        if (!lista && ModalRoute::top()) lista = dynamic_cast<PedidosComErroDialog*>(ModalRoute::top());
        return lista && lista->registros().size() == 1;
    }, 5000));
    settle();
    const QString texto = road::textos(ModalRoute::top()).join(QLatin1Char('|'));
    EXPECT_TRUE(texto.contains(QStringLiteral("Existem 1 pedido(s) com erro:"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Menu Digital"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Catálogo Online"))) << texto.toStdString();
    view.shot(QStringLiteral("mesas_pedidos_com_erro_lista_1280"), QStringLiteral("/tmp"));
    // The window keeps this small size to the end, so the last picture is taken at 400 wide too.
    view.window.resize(400, 480);
    settle();
    view.shot(QStringLiteral("mesas_pedidos_com_erro_lista_400"), QStringLiteral("/tmp"));

    // Esc closes it; the screen counts again and still shows the order waiting.
    road::tecla(road::foco(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }, 3000));
    settle();
    EXPECT_TRUE(botao->isVisible());
    EXPECT_EQ(botao->contador()->text(), QStringLiteral("1"));
    view.shot(QStringLiteral("mesas_pedidos_com_erro_400"), QStringLiteral("/tmp"));
}
