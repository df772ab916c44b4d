// The desk's remaining screens: the new order's customer form with "PULAR", the failed
// imports' detail with its retry, removal and cancel, and the list built a part at a time.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <nlohmann/json.hpp>

#include "app_module.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/controllers/integracoes_pedido_error_controller.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_item_widget.h"
#include "modules/integracoes/delivery/pages/components/pedido_erro_detalhe_dialog.h"
#include "modules/integracoes/delivery/pages/components/pedidos_com_erro_dialog.h"
#include "modules/integracoes/delivery/pages/delivery_page.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/dtos/importar_pedido_catalogo_dto.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "road_test_helpers.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/repositories/base_centralizada_context.h"

using S = EnumDeliveryPedidoStatus;
using Json = nlohmann::json;

namespace {

// A catalogue order as the catalogue sends it, for product `produto`.
Json pedidoCatalogo(long long id, const std::string& produto)
{
    // The code is made from the id, so 4321 becomes "C4321", the text the screens later put before
    // the customer's name. "Id" itself stays a number, because erroCatalogo reads it back as a
    // long long. The totals agree with each other: 2 units at 20 give 40.
    return Json{{"Codigo", "C" + std::to_string(id)},
                {"DataHoraCriadoTz", "2026-12-17T10:00:00-03:00"},
                {"Status", "Novo"},
                {"Itens", Json::array({Json{{"IdCarrinhoItem", "c1"},
                                            {"Produto", Json{{"Id", produto}, {"Nome", "X-Burguer"}, {"Preco", 20}, {"TipoProdutoComposicao", 1}}},
                                            {"Quantidade", 2},
                                            {"Total", 40}}})},
                {"Cliente", Json{{"Nome", "Ana Lopes"}, {"Telefone", "19999990000"}, {"Logradouro", "Rua das Flores"}, {"Numero", "10"},
                                 {"Bairro", "Centro"}, {"Cidade", "Campinas"}, {"CodigoCidade", 3509502}, {"Uf", "SP"}}},
                {"FormaEntrega", Json{{"Codigo", 1}, {"Nome", "Retirada"}}},
                {"FormaPagamento", Json{{"Codigo", 1}, {"Nome", "Dinheiro"}}},
                {"CobrancaAntecipada", false},
                {"Total", 40},
                {"Troco", 0},
                {"Id", id}};
}

// Each test gets a database with one product, one city and one company, then saves its own orders
// and failed imports and only afterwards starts the view, so the desk finds them when it loads.
// The helpers walk the real screens by mouse and keyboard and answer null when a screen or dialog
// doesn't show up in time, which the tests turn into failures carrying the text of the top dialog.
class DeliveryRestantesTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base class comes first, since everything seeded below goes through the database it
        // prepares.
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // An empty handler keeps error dialogs silent during the run. TearDown sets it back to
        // null so it doesn't outlive the test.
        UiSound::setBeepErrorHandler([] {});
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = QStringLiteral("hamb");
        p.descricao = QStringLiteral("X-Burguer");
        p.precoVenda = 20;
        // The unit, group and subgroup aren't created here: their ids are looked up, so those rows
        // have to be present once DbTest::SetUp is done. An id that isn't found would turn into an
        // empty string.
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        // The subgroup is searched under the group just picked, so the product never pairs a group
        // with another group's subgroup.
        p.prodSubgrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ?"), {*p.prodGrupo->base.id}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        ProdutoRepositoryLocal().save(p);
        // 3509502 is the same city code that pedidoCatalogo puts in the customer, and
        // 'cid-campinas' is the id the company's address refers to below. OR IGNORE lets the
        // insert pass when it collides with a row already there.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) "
                                    "VALUES ('cid-campinas', 3509502, 'Campinas', 'SP')"));
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Lanches da Praça");
        empresa.cpfCnpj = QStringLiteral("529.982.247-25");
        empresa.endereco.logradouro = QStringLiteral("Rua das Flores");
        empresa.endereco.numero = QStringLiteral("10");
        empresa.endereco.cep = QStringLiteral("13010-000");
        empresa.endereco.bairro = QStringLiteral("Centro");
        // Only the id is filled in, which is why the city row has to be inserted before the
        // company is saved.
        empresa.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("cid-campinas")}};
        DadosEmpresaService().saveOrUpdate(empresa);
    }
    void TearDown() override
    {
        // The view stops first, while the database is still available to it; the base class is
        // torn down last.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    // Saves one delivery order through a sale service of its own, so it works before the view is
    // started. Every test that opens the desk calls it at least once, because abrirPeloPainel
    // waits for a desk that has a tile.
    VendaDto pedido(S status, const QString& nomeCliente)
    {
        VendaService::Dependencias d;
        d.repository = std::make_shared<VendaRepositoryLocal>();
        d.contas = std::make_shared<ContaPagarReceberService>();
        VendaService vendas(std::move(d));
        VendaDto v;
        v.tipoVenda = EnumTipoVenda::delivery;
        v.idDispositivo = BaseCentralizadaContext::idDispositivo();
        v.codigoDispositivo = 1;
        VendaItemDto i;
        i.idProduto = QStringLiteral("hamb");
        i.descricao = QStringLiteral("X-Burguer");
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = 20;
        i.qtd = 1;
        i.valorTotalBruto = 20;
        // The totals are written by hand and must agree with each other: one unit at 20, with no
        // add-ons, discount or service fee, makes each gross, net and final total 20 and each
        // adjustment 0. Change the price or the quantity and all of them have to follow.
        i.valorTotalComplementos = 0;
        i.valorTotalLiquido = 20;
        i.valorTotalOperacao = 20;
        v.vendaItens.append(i);
        v.valorTotalComplementosItens = 0;
        v.valorTotalDescontoReaisItens = 0;
        v.valorTotalTaxasServico = 0;
        v.valorTotalBrutoItens = 20;
        v.valorTotalLiquidoItens = 20;
        v.valorTotalLiquido = 20;
        v.valorTotal = 20;
        VendaClienteDto c;
        c.nomeCliente = nomeCliente;
        v.cliente = c;
        VendaDelivery del;
        del.status = status;
        del.statusDataHora = QDateTime::currentDateTime();
        // The order is a pickup and its customer carries nothing but a name, so no address is set
        // up for it.
        del.tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
        del.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega, EnumDeliveryFormaPagamentoEntrega::dinheiro, 0,
                                               std::nullopt};
        v.delivery = del;
        return vendas.saveOrUpdate(v);
    }
    void erroCatalogo(const Json& pedido, const QString& texto)
    {
        IntegracoesPedidoErrorDto e;
        // The row's id is the order's number as text: 4321 is stored as "4321". The same text
        // names the list's button, "BtnDetalhe 4321", and is later looked up in the sale's
        // delivery_catalogo_online_id.
        e.idPedido = QString::number(pedido["Id"].get<long long>());
        e.integrador = EnumIntegrador::catalogoOnline;
        // The order is written out as text and parsed by the DTO's own reader, so the saved row
        // holds what that reader makes of the JSON and not a DTO filled in by hand.
        e.itens = std::make_shared<ImportarPedidoCatalogoDto>(ImportarPedidoCatalogoDto::fromJsonText(QByteArray::fromStdString(pedido.dump())));
        e.error = texto;
        IntegracoesPedidoErrorRepositoryLocal().save(e);
    }
    Router& router() { return view.router(); }
    DeliveryPage* desk()
    {
        // Gives the desk only when it is the current page and has finished loading. Null covers
        // both "another page" and "still loading", so a wait can simply poll this. The cast also
        // gives null when there is no current page.
        auto* p = dynamic_cast<DeliveryPage*>(router().currentPage());
        return p && !p->desk().isLoading.peek() ? p : nullptr;
    }
    void shot(const QString& nome)
    {
        // Pending layout and painting are settled before the picture is taken, so it doesn't catch
        // a half-built screen.
        settle();
        view.shot(nome, QStringLiteral("/tmp"));
    }
    // Reaches the desk as a user would, through its tile on the dashboard. It returns void because
    // gtest's ASSERT macros can't be used in a function that returns a value.
    void abrirPeloPainel()
    {
        ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000));
        // Dialogs may open over the dashboard and would take the click meant for the tile. The
        // result of this wait is ignored on purpose: having no dialog is fine and just costs the
        // full 2 seconds. Whatever is open afterwards is dismissed.
        waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        QWidget* tile = nullptr;
        // The tile is searched again at each poll, since the page can be current before its tiles
        // are built. Finding the outer widget isn't enough: the click goes to the tool button
        // inside it, so that must exist too.
        ASSERT_TRUE(waitUntil([&] {
            tile = findIn<QWidget>(router().currentPage(), QStringLiteral("BtnDelivery"));
            return tile && tile->findChild<QToolButton*>();
        }, 8000));
        QTest::mouseClick(tile->findChild<QToolButton*>(), Qt::LeftButton);
        // Being loaded isn't enough here, the desk must also show a tile. A test that saved no
        // order would wait out the 8 seconds and fail at this point.
        ASSERT_TRUE(waitUntil([&] { return desk() != nullptr && !desk()->tiles().empty(); }, 8000)) << router().currentPath().toStdString();
    }
    QAbstractButton* botao(QWidget* raiz, const QString& texto)
    {
        // Hidden buttons are skipped and the text must match exactly, so null means the button
        // isn't offered to the user. The unreadable row's test relies on that to show there is no
        // retry.
        for (auto* b : raiz->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text() == texto) return b;
        return nullptr;
    }
    // The top dialog once it shows `texto` somewhere.
    ModalRoute* dialogoCom(const QString& texto, int ms = 4000)
    {
        ModalRoute* r = nullptr;
        // The top route is read anew at each poll, because another dialog may still be on top or
        // the text may come later. The outcome of the wait is dropped, so the condition is checked
        // once more below: after a timeout r may hold a dialog with other text, and that has to
        // come out as null.
        waitUntil([&] { return (r = ModalRoute::top()) && road::textos(r).join(QLatin1Char('|')).contains(texto); }, ms);
        return r && road::textos(r).join(QLatin1Char('|')).contains(texto) ? r : nullptr;
    }
    ModalRoute* detalheAberto()
    {
        ModalRoute* r = nullptr;
        // The cast inside the wait tells the detail from the list beneath it, which is also a
        // modal route and stays on top until the detail opens. After a timeout the last cast gives
        // null.
        waitUntil([&] { return dynamic_cast<PedidoErroDetalheDialog*>(r = ModalRoute::top()) != nullptr; }, 4000);
        return dynamic_cast<PedidoErroDetalheDialog*>(r);
    }
    // Used only in failure messages: the texts of the top dialog, or "nenhum" when none is open.
    static std::string topo() { return ModalRoute::top() ? road::textos(ModalRoute::top()).join(QLatin1Char('|')).toStdString() : "nenhum"; }
    // A removed row counts as gone once data_hora_deletado is set, so only rows without that time
    // are counted.
    int errosVivos() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM integracoes_pedido_error WHERE data_hora_deletado IS NULL")).toInt(); }

    RootView view;
};

// The sale screen the desk opened, once it is on top.
PdvController* pdvAberto(Router& r)
{
    // Null until the sale page is the current one. The pointer is borrowed from the page's smart
    // pointer, so callers ask for it again each time and don't keep it across a change of page.
    auto* p = dynamic_cast<PdvPage*>(r.currentPage());
    return p ? p->controller().get() : nullptr;
}

}  // namespace

// "Adicionar" (Insert) opens the customer form; Escape leaves it with nothing opened, "PULAR"
// opens the sale screen for a delivery without a customer, a typed customer goes with the sale.
TEST_F(DeliveryRestantesTest, NewOrderGoesThroughTheCustomerFormToTheSaleScreen)
{
    pedido(S::aberto, QStringLiteral("Maria Souza"));
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrirPeloPainel();
    auto abrirForm = [&]() -> ModalRoute* {
        DeliveryPage* d = desk();
        if (!d) return nullptr;
        // The Insert key is sent to the page itself, so the page takes the focus first. The form
        // is then recognised by its "BtnPular" button and not by its type, and null is returned if
        // it doesn't appear within 4 seconds.
        d->setFocus();
        QTest::keyClick(d, Qt::Key_Insert);
        ModalRoute* f = nullptr;
        waitUntil([&] { return (f = ModalRoute::top()) && findIn<QPushButton>(f, QStringLiteral("BtnPular")); }, 4000);
        return f && findIn<QPushButton>(f, QStringLiteral("BtnPular")) ? f : nullptr;
    };

    ModalRoute* form = abrirForm();
    ASSERT_NE(form, nullptr) << topo();
    shot(QStringLiteral("delivery_novo_cliente_1280x720"));
    // A closed dialog may be deleted or may linger for a while, and a raw pointer can't tell
    // which. The QPointer turns null on deletion, so the wait accepts either state without
    // touching freed memory.
    QPointer<ModalRoute> vivo(form);
    // The key goes to whatever holds the focus, as it would for someone typing; the form gets it
    // only when nothing does.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !vivo || vivo->isClosed(); }));
    settle();
    EXPECT_EQ(router().currentPath(), QStringLiteral("/delivery/"));

    // "PULAR" by keyboard: a delivery sale with no customer.
    form = abrirForm();
    ASSERT_NE(form, nullptr) << topo();
    auto* pular = findIn<QPushButton>(form, QStringLiteral("BtnPular"));
    pular->setFocus();
    QTest::keyClick(pular, Qt::Key_Space);
    // The page can be current before its sale exists, so the wait asks for the page, then the
    // sale, then the delivery flag. The order matters: each check protects the next from a null
    // pointer.
    ASSERT_TRUE(waitUntil([&] { return pdvAberto(router()) && pdvAberto(router())->venda.peek() && pdvAberto(router())->isDelivery(); }, 8000))
        << router().currentPath().toStdString();
    EXPECT_EQ(router().currentPath(), QStringLiteral("/pdv/"));
    EXPECT_TRUE(pdvAberto(router())->isDelivery());
    EXPECT_EQ(pdvAberto(router())->venda.peek()->cliente.peek(), nullptr);
    // The last part starts from the desk again, and abrirForm needs the desk current and loaded,
    // hence the wait after the pop.
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return desk() != nullptr; }, 8000)) << router().currentPath().toStdString() << " " << topo();

    // A customer typed in: the sale screen starts with it.
    form = abrirForm();
    ASSERT_NE(form, nullptr) << topo();
    auto* nome = findIn<QLineEdit>(form, QStringLiteral("TextForm nome"));
    ASSERT_NE(nome, nullptr);
    nome->setFocus();
    QTest::keyClicks(nome, QStringLiteral("Carla Dias"));
    auto* selecionar = findIn<QAbstractButton>(form, QStringLiteral("Btn selecionar"));
    ASSERT_NE(selecionar, nullptr);
    selecionar->setFocus();
    // Return is pressed with the focus on the button, so the name is taken from what was typed,
    // with no existing customer picked. The sale must then hold a customer with exactly that name,
    // where "PULAR" left it null.
    QTest::keyClick(selecionar, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pdvAberto(router()) && pdvAberto(router())->venda.peek() && pdvAberto(router())->isDelivery(); }, 8000))
        << topo();
    auto cliente = pdvAberto(router())->venda.peek()->cliente.peek();
    ASSERT_NE(cliente, nullptr);
    EXPECT_EQ(cliente->nome.peek(), QStringLiteral("Carla Dias"));
    EXPECT_TRUE(pdvAberto(router())->isDelivery());
}

// The form in a narrow window: "PULAR" stays in sight beside the switch.
TEST_F(DeliveryRestantesTest, NewOrderCustomerFormInANarrowWindow)
{
    pedido(S::aberto, QStringLiteral("Maria Souza"));
    view.start(std::make_shared<AppModule>(), QSize(400, 480));
    abrirPeloPainel();
    auto* novo = findIn<QPushButton>(desk(), QStringLiteral("BtnNovoDelivery"));
    ASSERT_NE(novo, nullptr);
    // Here the form is opened from the desk's own button with Space, the other way in besides
    // Insert.
    novo->setFocus();
    QTest::keyClick(novo, Qt::Key_Space);
    ModalRoute* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = ModalRoute::top()) && findIn<QPushButton>(form, QStringLiteral("BtnPular")); }, 4000));
    auto* pular = findIn<QPushButton>(form, QStringLiteral("BtnPular"));
    settle();
    EXPECT_TRUE(pular->isVisible());
    // The button's bottom right corner is translated into the form's coordinates and must fall
    // inside the form. Being visible isn't enough, since Qt also calls a widget visible when it is
    // clipped: in a form 400 wide, a corner at x 410 would fail here.
    EXPECT_TRUE(form->rect().contains(pular->mapTo(form, pular->rect().bottomRight()))) << "PULAR is cut off";
    shot(QStringLiteral("delivery_novo_cliente_400x480"));
}

// A failed catalogue import: its detail shows the order; a retry that fails again shows the
// error and keeps the row; once the product exists the retry takes it in, removes the row and
// the list closes with its last one.
TEST_F(DeliveryRestantesTest, FailedCatalogueImportDetailRetriesThroughTheIntake)
{
    pedido(S::aberto, QStringLiteral("Maria Souza"));
    const Json falho = pedidoCatalogo(4321, "hamb");
    // The text starts with "Exception: " on purpose: the detail must show it without that prefix.
    erroCatalogo(falho, QStringLiteral("Exception: Produto \"X-Burguer\" não encontrado."));
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    // The errors button is shown only while there are failed rows, so its appearance also tells
    // that the desk has read the one saved above. At the end of the test it must be hidden again.
    ASSERT_TRUE(waitUntil([&] { return d->botaoErros()->isVisible(); }));
    d->botaoErros()->setFocus();
    QTest::keyClick(d->botaoErros(), Qt::Key_Space);
    PedidosComErroDialog* lista = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (lista = dynamic_cast<PedidosComErroDialog*>(ModalRoute::top())) && lista->registros().size() == 1; }));
    settle();
    EXPECT_TRUE(road::textos(lista).contains(QStringLiteral("C4321 - Ana Lopes"))) << road::textos(lista).join(QLatin1Char('|')).toStdString();
    // This counts order lines, not units: the order has one line with a quantity of 2. The detail
    // shows the same line as "2x X-Burguer".
    EXPECT_TRUE(road::textos(lista).contains(QStringLiteral("1 item")));
    auto* abrir = findIn<QPushButton>(lista, QStringLiteral("BtnDetalhe 4321"));
    ASSERT_NE(abrir, nullptr);
    abrir->setFocus();
    QTest::keyClick(abrir, Qt::Key_Return);
    ModalRoute* detalhe = detalheAberto();
    ASSERT_NE(detalhe, nullptr) << topo();
    ASSERT_NE(botao(detalhe, QStringLiteral("TENTAR NOVAMENTE")), nullptr);
    const QStringList t = road::textos(detalhe);
    EXPECT_TRUE(t.contains(QStringLiteral("Produto \"X-Burguer\" não encontrado."))) << t.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("2x X-Burguer")));
    EXPECT_TRUE(t.contains(QStringLiteral("Ana Lopes")));
    shot(QStringLiteral("delivery_erro_catalogo_1280x720"));

    // Fails again (the file refuses the sale): the error in its dialog, the detail and the row stay.
    db().execute(QStringLiteral("CREATE TRIGGER recusar_venda BEFORE INSERT ON venda BEGIN SELECT RAISE(ABORT, 'Disco cheio.'); END"));
    // With the trigger in place any insert into venda is aborted, so the retry reads the order
    // properly and fails only when the sale is stored.
    QAbstractButton* tentar = botao(detalhe, QStringLiteral("TENTAR NOVAMENTE"));
    tentar->setFocus();
    QTest::keyClick(tentar, Qt::Key_Return);
    ModalRoute* erro = nullptr;
    // The detail itself is the top route until the error appears, so the wait has to rule it out
    // as well as check the type.
    ASSERT_TRUE(waitUntil([&] { return (erro = ModalRoute::top()) && erro != detalhe && dynamic_cast<ErrorDialog*>(erro); }, 8000)) << topo();
    QPointer<ModalRoute> erroVivo(erro);
    QTest::keyClick(erro, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !erroVivo || erroVivo->isClosed(); }));
    // Closing the error must bring back the same detail, not a new one, with its row still
    // counted, so the user can try again from there.
    EXPECT_EQ(ModalRoute::top(), detalhe);
    EXPECT_EQ(errosVivos(), 1);

    // The file takes it again: the retry goes through.
    db().execute(QStringLiteral("DROP TRIGGER recusar_venda"));
    // Success closes both the detail and the list, so both are watched from before the retry;
    // afterwards the raw pointers may no longer be valid.
    QPointer<ModalRoute> detalheVivo(detalhe);
    QPointer<PedidosComErroDialog> listaViva(lista);
    // The button is looked up again and the pointer from the failed attempt isn't reused, so the
    // test doesn't depend on the detail keeping the same widget between attempts.
    tentar = botao(detalhe, QStringLiteral("TENTAR NOVAMENTE"));
    tentar->setFocus();
    QTest::keyClick(tentar, Qt::Key_Return);
    ModalRoute* sucesso = dialogoCom(QStringLiteral("Pedido sincronizado com sucesso."), 8000);
    ASSERT_NE(sucesso, nullptr) << topo();
    QTest::keyClick(sucesso, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return (!detalheVivo || detalheVivo->isClosed()) && (!listaViva || listaViva->isClosed()); }, 4000)) << topo();
    EXPECT_EQ(errosVivos(), 0);
    // Exactly one sale carries the catalogue id: the aborted attempt left nothing behind and the
    // second stored it once.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE delivery_catalogo_online_id = '4321'")).toInt(), 1);
    EXPECT_TRUE(waitUntil([&] { return desk() && !desk()->botaoErros()->isVisible(); }, 4000));
}

// Removal from the detail, in a narrow window: asked first, then the row goes; an unreadable
// row offers no retry.
TEST_F(DeliveryRestantesTest, FailedImportDetailRemovesAfterAskingAndUnreadableRowsHaveNoRetry)
{
    pedido(S::aberto, QStringLiteral("Maria Souza"));
    erroCatalogo(pedidoCatalogo(77, "hamb"), QStringLiteral("Cliente sem endereço"));
    // An unreadable row has no parsed order: itens stays unset and the raw text is kept in
    // jsonNaoLido, where "Total" is a word in place of a number. The id and the error are then all
    // that can be shown for it.
    IntegracoesPedidoErrorDto ilegivel;
    ilegivel.idPedido = QStringLiteral("88");
    ilegivel.integrador = EnumIntegrador::catalogoOnline;
    ilegivel.jsonNaoLido = QStringLiteral("{\"Id\": 88, \"Total\": \"muito\"}");
    ilegivel.error = QStringLiteral("Valor inválido.");
    IntegracoesPedidoErrorRepositoryLocal().save(ilegivel);
    view.start(std::make_shared<AppModule>(), QSize(400, 480));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    ASSERT_TRUE(waitUntil([&] { return d->botaoErros()->isVisible(); }));
    QTest::mouseClick(d->botaoErros(), Qt::LeftButton);
    PedidosComErroDialog* lista = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (lista = dynamic_cast<PedidosComErroDialog*>(ModalRoute::top())) && lista->registros().size() == 2; }));
    shot(QStringLiteral("delivery_pedidos_com_erro_detalhe_400x480"));

    // The unreadable one: listed with its id and error, no retry in its detail.
    auto* abrir = findIn<QPushButton>(lista, QStringLiteral("BtnDetalhe 88"));
    ASSERT_NE(abrir, nullptr);
    abrir->click();
    ModalRoute* detalhe = detalheAberto();
    ASSERT_NE(detalhe, nullptr) << topo();
    EXPECT_EQ(botao(detalhe, QStringLiteral("TENTAR NOVAMENTE")), nullptr);
    QPointer<ModalRoute> vivo(detalhe);
    // This detail has to be gone before the next is opened, because detalheAberto takes whichever
    // detail is on top and could return the old one.
    QTest::keyClick(detalhe, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !vivo || vivo->isClosed(); }));

    findIn<QPushButton>(lista, QStringLiteral("BtnDetalhe 77"))->click();
    detalhe = detalheAberto();
    ASSERT_NE(detalhe, nullptr) << topo();
    ASSERT_NE(botao(detalhe, QStringLiteral("TENTAR NOVAMENTE")), nullptr);
    shot(QStringLiteral("delivery_erro_catalogo_400x480"));
    auto* remover = findIn<QPushButton>(detalhe, QStringLiteral("BtnRemoverDaLista"));
    ASSERT_NE(remover, nullptr);
    remover->setFocus();
    QTest::keyClick(remover, Qt::Key_Return);
    // Removing opens a question first and the row goes only after it is accepted, which the Return
    // key does below.
    ModalRoute* confirma = dialogoCom(QStringLiteral("Deseja realmente remover o pedido?"));
    ASSERT_NE(confirma, nullptr) << topo();
    QTest::keyClick(confirma, Qt::Key_Return);
    vivo = detalhe;
    ASSERT_TRUE(waitUntil([&] { return !vivo || vivo->isClosed(); }, 4000)) << topo();
    // The list stays open this time, since row 88 is still in it; it closes by itself only with
    // its last row.
    ASSERT_TRUE(waitUntil([&] { return lista->registros().size() == 1; }));
    EXPECT_EQ(errosVivos(), 1);
    // One row left could be either of the two, so this makes sure it was 77 that went.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM integracoes_pedido_error WHERE id_pedido = '77' AND data_hora_deletado IS NULL")).toInt(), 0);
}

// What the details read from the orders: first "Exception: " only, decimals by the unit,
// add-ons joined, compositions in plain notation, the phone without a localizer, times in UTC
// shown in local time, no time at all.
TEST(PedidoErroDetalheTextos, WhatTheDetailsShow)
{
    // One "now" is shared by every call below. The text after the comma in a date depends on it,
    // so the test compares only the part before it.
    const QDateTime agora = QDateTime::currentDateTime();
    EXPECT_EQ(PedidoErroDetalheDialog::semPrefixoException(QStringLiteral("Exception: falhou; Exception: outra")),
              QStringLiteral("falhou; Exception: outra"));
    EXPECT_EQ(PedidoErroDetalheDialog::realizadoEm(QString(), agora), QStringLiteral("Data não disponível"));
    // The expected text is worked out with toLocalTime, so the test holds in any time zone: 13:00
    // UTC reads 10:00 on a machine at UTC-3 and 13:00 on one at UTC.
    const QDateTime utc(QDate(2026, 12, 17), QTime(13, 0), Qt::UTC);
    EXPECT_TRUE(PedidoErroDetalheDialog::realizadoEm(QStringLiteral("2026-12-17T13:00:00.000Z"), agora)
                    .startsWith(utc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) + QStringLiteral(", ")));

    Json j = pedidoCatalogo(5, "p");
    // With a unit of 3 decimal places, 1.5 must come out as "1,500x", with a decimal comma.
    // Compositions follow another rule: 1 and 0.5 become "1.0x" and "0.5x", with a point and no
    // regard for the unit.
    j["Itens"][0]["Quantidade"] = 1.5;
    j["Itens"][0]["Produto"]["Unidade"] = Json{{"Nome", "KG"}, {"NumeroCasasDecimais", 3}};
    j["Itens"][0]["SubItens"] = Json::array({Json{{"Complemento", Json{{"Id", "g"}, {"Nome", "Adicionais"}, {"QuantidadeMinima", 0}, {"QuantidadeMaxima", 3}}},
                                                  {"Itens", Json::array({Json{{"Nome", "Bacon"}, {"Valor", 1}}, Json{{"Nome", "Ovo"}, {"Valor", 1}}})}}});
    j["Itens"][0]["Composicoes"] = Json::array({Json{{"Nome", "Calabresa"}, {"Quantidade", 1}, {"Preco", 0}},
                                                Json{{"Nome", "Mussarela"}, {"Quantidade", 0.5}, {"Preco", 0}}});
    IntegracoesPedidoErrorDto cat;
    cat.idPedido = QStringLiteral("5");
    cat.integrador = EnumIntegrador::catalogoOnline;
    cat.itens = std::make_shared<ImportarPedidoCatalogoDto>(ImportarPedidoCatalogoDto::fromJsonText(QByteArray::fromStdString(j.dump())));
    cat.error = QStringLiteral("Exception: Falhou");
    const QStringList l = PedidoErroDetalheDialog::linhas(cat, agora);
    EXPECT_EQ(PedidoErroDetalheDialog::titulo(cat), QStringLiteral("C5 - Ana Lopes"));
    // contains on a string list compares whole entries, so finding "Falhou" also proves the prefix
    // was removed, and "Bacon | Ovo" that both add-ons share one line.
    for (const QString& esperado : {QStringLiteral("Falhou"), QStringLiteral("1,500x X-Burguer"), QStringLiteral("Bacon | Ovo"),
                                    QStringLiteral("1.0x Calabresa"), QStringLiteral("0.5x Mussarela"), QStringLiteral("19999990000")})
        EXPECT_TRUE(l.contains(esperado)) << esperado.toStdString() << " in " << l.join(QLatin1Char('|')).toStdString();

    // The phone has no "localizer" here, so the number must stand alone; the marketplace test
    // further down has one and expects it in brackets after the number.
    const Json o{{"id", "o-9"},
                 {"displayId", "9876"},
                 {"createdAt", "2026-12-17T13:00:00.000Z"},
                 {"customer", {{"name", "Rui"}, {"phone", {{"number", "0800 700 1234"}}}}},
                 {"items", Json::array({Json{{"name", "Pizza"}, {"quantity", 2}, {"options", Json::array({Json{{"name", "Borda"}}})}}})}};
    IntegracoesPedidoErrorDto ifd;
    ifd.idPedido = QStringLiteral("o-9");
    ifd.integrador = EnumIntegrador::iFood;
    ifd.itens = std::make_shared<ifood::Order>(ifood::Order::fromJson(QByteArray::fromStdString(o.dump())));
    ifd.error = QStringLiteral("Sem produto");
    const QStringList li = PedidoErroDetalheDialog::linhas(ifd, agora);
    EXPECT_EQ(PedidoErroDetalheDialog::titulo(ifd), QStringLiteral("9876 - Rui"));
    for (const QString& esperado : {QStringLiteral("Código do iFood:"), QStringLiteral("9876"), QStringLiteral("o-9"), QStringLiteral("0800 700 1234"),
                                    QStringLiteral("2x Pizza"), QStringLiteral("Borda")})
        EXPECT_TRUE(li.contains(esperado)) << esperado.toStdString() << " in " << li.join(QLatin1Char('|')).toStdString();
    // The list's row: the order's own code.
    EXPECT_EQ(PedidosComErroDialog::linhas(ifd, agora).front(), QStringLiteral("9876 - Rui"));
    // The first line of a row in the list reads the same as the detail's title, whichever
    // integrator the order came from.
    EXPECT_EQ(PedidosComErroDialog::linhas(cat, agora).front(), QStringLiteral("C5 - Ana Lopes"));
}

// 200 orders: only the first tiles are built; scrolling and walking down by keyboard build the next.
TEST_F(DeliveryRestantesTest, TilesAreBuiltAsTheListIsWalked)
{
    const S todos[] = {S::aguardandoConfirmacao, S::aberto, S::emPreparo, S::prontoParaRetirar};
    // n % 4 goes through the four statuses in turn, which gives 50 orders of each and customers
    // numbered from 1 to 200.
    for (int n = 0; n < 200; ++n) pedido(todos[n % 4], QStringLiteral("Cliente %1").arg(n + 1));
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    // All 200 orders are loaded and pass the filter from the start; it is only their widgets that
    // are built in parts.
    ASSERT_EQ(d->desk().pedidosFiltrados().size(), 200u);
    // What fills the list pane and a little more, no more than one part.
    const size_t construidos = d->tiles().size();
    EXPECT_LE(construidos, static_cast<size_t>(DeliveryPage::kLoteTiles));
    auto* sc = d->findChild<QScrollArea*>(QStringLiteral("scroll pedidos"));
    settle();
    // The last tile must end below the visible area. Otherwise the first part would leave a gap in
    // the pane and nothing to scroll.
    EXPECT_GT(d->tiles().back()->geometry().bottom(), sc->viewport()->height()) << construidos;
    shot(QStringLiteral("delivery_200_pedidos_1280x720"));
    // Down from the last built tile: the next part is built and the focus goes on.
    DeliveryPedidoItemWidget* ultimo = d->tiles().back();
    ultimo->setFocus();
    QTest::keyClick(ultimo, Qt::Key_Down);
    // The old count is the index of the first new tile. If 20 were built, they are 0 to 19, and
    // the focus must land on tile 20.
    ASSERT_GT(d->tiles().size(), construidos);
    EXPECT_TRUE(d->tiles()[construidos]->hasFocus());
    // A taller window: the tiles that come into sight are there.
    view.window.resize(1280, 2000);
    // The resize has to be processed before measuring, since the taller pane is what makes the
    // list build further tiles.
    settle();
    EXPECT_GT(d->tiles().back()->geometry().bottom(), sc->viewport()->height());
    view.window.resize(1280, 720);
    settle();
    // Scrolled to the end again and again: everything in the end.
    for (int volta = 0; volta < 10 && d->tiles().size() < 200u; ++volta) {
        // Settling comes before reading the maximum, so that it already includes the tiles added
        // in the previous round.
        settle();
        sc->verticalScrollBar()->setValue(sc->verticalScrollBar()->maximum());
    }
    EXPECT_EQ(d->tiles().size(), 200u);
}


// A failed marketplace import: its detail with the marketplace's code and id, "CANCELAR PEDIDO"
// and "SINCRONIZAR", wide and narrow, left by Escape.
TEST_F(DeliveryRestantesTest, FailedMarketplaceImportDetailWideAndNarrow)
{
    pedido(S::aberto, QStringLiteral("Maria Souza"));
    const Json o{{"id", "o-55"},
                 {"displayId", "5566"},
                 {"createdAt", "2026-12-17T13:00:00.000Z"},
                 {"customer", {{"name", "Rui Alves"}, {"phone", {{"number", "0800 700 1234"}, {"localizer", "11223344"}}}}},
                 {"items", Json::array({Json{{"name", "Pizza grande"}, {"quantity", 1}, {"options", Json::array({Json{{"name", "Borda catupiry"}}})}}})}};
    IntegracoesPedidoErrorDto e;
    e.idPedido = QStringLiteral("o-55");
    e.integrador = EnumIntegrador::iFood;
    e.itens = std::make_shared<ifood::Order>(ifood::Order::fromJson(QByteArray::fromStdString(o.dump())));
    e.error = QStringLiteral("Exception: Produto \"Pizza grande\" sem código externo.");
    IntegracoesPedidoErrorRepositoryLocal().save(e);
    // Both sizes use the same saved row, so nothing in the loop may retry, cancel or remove it.
    for (const QSize tamanho : {QSize(1280, 720), QSize(400, 480)}) {
        SCOPED_TRACE(tamanho.width());
        // The second round needs a fresh start at its own size. In the first round nothing is
        // running yet, so stop is called on a view that was never started.
        view.stop();
        view.start(std::make_shared<AppModule>(), tamanho);
        abrirPeloPainel();
        DeliveryPage* d = desk();
        ASSERT_TRUE(waitUntil([&] { return d->botaoErros()->isVisible(); }));
        QTest::mouseClick(d->botaoErros(), Qt::LeftButton);
        PedidosComErroDialog* lista = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (lista = dynamic_cast<PedidosComErroDialog*>(ModalRoute::top())) && lista->registros().size() == 1; }));
        auto* abrir = findIn<QPushButton>(lista, QStringLiteral("BtnDetalhe o-55"));
        ASSERT_NE(abrir, nullptr);
        abrir->setFocus();
        QTest::keyClick(abrir, Qt::Key_Return);
        ModalRoute* detalhe = detalheAberto();
        ASSERT_NE(detalhe, nullptr) << topo();
        const QStringList t = road::textos(detalhe);
        // The code people read, 5566, goes in the title with the customer's name, while the long
        // id, o-55, has a line of its own. The error is expected without its "Exception: " prefix.
        for (const QString& esperado : {QStringLiteral("5566 - Rui Alves"), QStringLiteral("Produto \"Pizza grande\" sem código externo."),
                                        QStringLiteral("Identificador único iFood:"), QStringLiteral("o-55"), QStringLiteral("0800 700 1234 (11223344)"),
                                        QStringLiteral("1x Pizza grande"), QStringLiteral("Borda catupiry")})
            EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString() << " in " << t.join(QLatin1Char('|')).toStdString();
        EXPECT_NE(botao(detalhe, QStringLiteral("CANCELAR PEDIDO")), nullptr);
        EXPECT_NE(botao(detalhe, QStringLiteral("SINCRONIZAR")), nullptr);
        // Every visible button must end inside the dialog, which matters most at 400x480, where
        // the actions have little room.
        for (QAbstractButton* b : detalhe->findChildren<QAbstractButton*>())
            if (b->isVisible()) EXPECT_TRUE(detalhe->rect().contains(b->mapTo(detalhe, b->rect().bottomRight()))) << b->text().toStdString();
        shot(QStringLiteral("delivery_erro_ifood_%1x%2").arg(tamanho.width()).arg(tamanho.height()));
        QPointer<ModalRoute> vivo(detalhe);
        QTest::keyClick(detalhe, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !vivo || vivo->isClosed(); }));
        // Escape only closes the detail: the row is still there, and the next round depends on
        // finding it.
        EXPECT_EQ(errosVivos(), 1);
    }
}
