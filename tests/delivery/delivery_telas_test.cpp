/*
 * Drives the delivery screens through a running window, from the dashboard tile to the desk, its
 * orders and its dialogs. The tests built on the fixture share one road: save orders and settings
 * straight into the test database, start the application module at a chosen window size, enter the
 * desk by the dashboard, then act by mouse or keyboard. Saving comes before starting, and at least
 * one order has to exist, because the helper that enters the desk waits for a tile. Screens answer
 * asynchronously, so results are polled with waitUntil and then checked in the widgets, in the
 * controllers' state and by SQL. A single plain test needs no window and checks only the text of
 * an error row.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "app_module.h"
#include "escpos_decoder.h"
#include "fake_catalogo_online.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/utils/instalacao_settings.h"
#include "tcp_sink.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_item_widget.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_widget.h"
#include "modules/integracoes/delivery/pages/components/pedidos_com_erro_dialog.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/integracoes/delivery/pages/delivery_page.h"
#include "modules/integracoes/delivery/pages/delivery_pedido_page.h"
#include "modules/integracoes/delivery/pages/delivery_pedido_acoes.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "road_test_helpers.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/repositories/base_centralizada_context.h"

using S = EnumDeliveryPedidoStatus;

namespace {

// Fixture for the window tests. SetUp leaves a product with the id "hamb", a city and a company in
// the database, and the orders made by pedido() refer to the first two by those fixed ids, so
// changing an id here means changing it there too.
class DeliveryTelasTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base goes first because the steps below already read and write through db().
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // An empty handler keeps error beeps silent during the run; TearDown puts null back, since
        // the handler is set statically and would outlast this fixture.
        UiSound::setBeepErrorHandler([] {});
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = QStringLiteral("hamb");
        p.descricao = QStringLiteral("X-Burguer");
        p.precoVenda = 20;
        // Unit and group ids are looked up among the rows the database already holds instead of
        // being written here, so the product points at records that exist.
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        // The subgroup is chosen by the group just picked, so that the two belong together.
        p.prodSubgrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ?"), {*p.prodGrupo->base.id}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        ProdutoRepositoryLocal().save(p);
        // OR IGNORE skips the insert when it would break a uniqueness rule, so a city that is
        // already there does not stop the set-up. The company and the customers' addresses use
        // this id.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) "
                                    "VALUES ('cid-campinas', 3509502, 'Campinas', 'SP')"));
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Lanches da Praça");
        empresa.cpfCnpj = QStringLiteral("529.982.247-25");
        empresa.email = QStringLiteral("contato@lanches.com.br");
        empresa.endereco.logradouro = QStringLiteral("Rua das Flores");
        empresa.endereco.numero = QStringLiteral("10");
        empresa.endereco.cep = QStringLiteral("13010-000");
        empresa.endereco.bairro = QStringLiteral("Centro");
        empresa.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("cid-campinas")}};
        DadosEmpresaService().saveOrUpdate(empresa);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of the set-up: the window stops while the database is
        // still there, because its pages may be reading from it.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    // Saves one delivery order and returns the service's result, which is where tests take the id
    // from. Only status, delivery type and customer name vary. It builds its own service, so it
    // works before the application module is started.
    VendaDto pedido(S status, EnumDeliveryTipoEntrega tipo, const QString& nomeCliente)
    {
        VendaService::Dependencias d;
        // The service gets its collaborators handed in; only these two are set here, and d is
        // moved away right after.
        d.repository = std::make_shared<VendaRepositoryLocal>();
        d.contas = std::make_shared<ContaPagarReceberService>();
        VendaService vendas(std::move(d));
        VendaDto v;
        v.tipoVenda = EnumTipoVenda::delivery;
        // The order is recorded under this installation's own device id.
        v.idDispositivo = BaseCentralizadaContext::idDispositivo();
        v.codigoDispositivo = 1;
        VendaItemDto i;
        i.idProduto = QStringLiteral("hamb");
        i.descricao = QStringLiteral("X-Burguer");
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = 20;
        i.qtd = 2;
        // The totals are written by hand and have to agree with each other: 2 units at 20 give 40,
        // and with complements, discounts and service fees at 0 the gross, net and final totals
        // are 40 as well. Changing the price or quantity means changing all of them.
        i.valorTotalBruto = 40;
        i.valorTotalComplementos = 0;
        i.valorTotalLiquido = 40;
        i.valorTotalOperacao = 40;
        v.vendaItens.append(i);
        v.valorTotalComplementosItens = 0;
        v.valorTotalDescontoReaisItens = 0;
        v.valorTotalTaxasServico = 0;
        v.valorTotalBrutoItens = 40;
        v.valorTotalLiquidoItens = 40;
        v.valorTotalLiquido = 40;
        v.valorTotal = 40;
        VendaClienteDto c;
        c.nomeCliente = nomeCliente;
        EnderecoDto e;
        e.logradouro = QStringLiteral("Rua das Flores");
        e.numero = QStringLiteral("10");
        e.cep = QStringLiteral("13010-000");
        e.bairro = QStringLiteral("Centro");
        // Unlike the company's address, which names the city by id alone, the customer's carries
        // the city's code, name and state too, matching the row inserted in SetUp.
        e.cidade = CidadeDto{.base = {.id = QStringLiteral("cid-campinas")}, .codigoCidade = 3509502, .descricao = QStringLiteral("Campinas"),
                             .siglaEstado = QStringLiteral("SP")};
        c.endereco = e;
        v.cliente = c;
        VendaDelivery del;
        del.status = status;
        del.statusDataHora = QDateTime::currentDateTime();
        del.tipoEntrega = tipo;
        // Every order is to be charged on delivery, in cash.
        del.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega, EnumDeliveryFormaPagamentoEntrega::dinheiro, 50,
                                               std::nullopt};
        v.delivery = del;
        v.observacao = QStringLiteral("Sem cebola");
        return vendas.saveOrUpdate(v);
    }
    Router& router() { return view.router(); }
    // Gives the desk only when it is the current page and has finished loading. It is null while
    // another page is shown and also while the desk loads, which makes it usable as a waiting
    // condition; keep the pointer only as long as the page stays.
    DeliveryPage* desk()
    {
        auto* p = dynamic_cast<DeliveryPage*>(router().currentPage());
        return p && !p->desk().isLoading.peek() ? p : nullptr;
    }
    void shot(const QString& nome)
    {
        // Lets the window come to rest first, so the picture does not catch a half-drawn screen.
        // The pictures are for looking at; no test compares them.
        settle();
        view.shot(nome, QStringLiteral("/tmp"));
    }
    // The dashboard's tile "BtnDelivery" pressed.
    void abrirPeloPainel()
    {
        // The application needs time to reach the dashboard after start; on failure the message
        // lists the router's stack, which shows where it stopped.
        ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
            << router().stackPaths().join(QLatin1Char(',')).toStdString();
        // The result is ignored on purpose: a start-up dialog may or may not appear. If one comes
        // within two seconds it is dismissed below, otherwise it would cover the tile; if none
        // comes, the loop has nothing to do.
        waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        QWidget* tile = nullptr;
        // The search is repeated because the tile can appear after the page does. The named widget
        // is only the container, so its inner tool button has to exist as well: that is what gets
        // the click.
        ASSERT_TRUE(waitUntil([&] {
            tile = findIn<QWidget>(router().currentPage(), QStringLiteral("BtnDelivery"));
            return tile && tile->findChild<QToolButton*>();
        }, 8000));
        QTest::mouseClick(tile->findChild<QToolButton*>(), Qt::LeftButton);
        // Waits for a loaded desk with at least one tile. With no order saved beforehand this
        // would run out after eight seconds and fail, so even tests about something else save one.
        ASSERT_TRUE(waitUntil([&] { return desk() != nullptr && !desk()->tiles().empty(); }, 8000)) << router().currentPath().toStdString();
    }
    // Stores a failed import directly through the local repository, as if an integration had left
    // it. The kept JSON is an empty object, so there are no items to count and the dialog's row
    // says "0 itens".
    void erro(const QString& idPedido, EnumIntegrador integrador, const QString& texto)
    {
        IntegracoesPedidoErrorDto e;
        e.idPedido = idPedido;
        e.integrador = integrador;
        e.jsonNaoLido = QStringLiteral("{}");
        e.error = texto;
        IntegracoesPedidoErrorRepositoryLocal().save(e);
    }
    // First visible button under raiz whose text matches exactly, or null. Hidden buttons are
    // passed over, so a control that exists but is not on screen is not taken for the one the
    // operator sees.
    QAbstractButton* botaoComTexto(QWidget* raiz, const QString& texto)
    {
        for (auto* b : raiz->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text() == texto) return b;
        return nullptr;
    }
    // Reads the stored status number past all controllers, to prove that a change was saved and
    // not only shown. The id has to hold a value, since it is dereferenced unchecked; orders
    // returned by pedido() are used for that.
    int status(const std::optional<QString>& id)
    {
        return db().scalar(QStringLiteral("SELECT delivery_status FROM venda WHERE id_venda = ?"), {*id}).toInt();
    }

    // Started by each test itself, after its data is saved, because the window size is part of
    // what is tested. TearDown stops it.
    RootView view;
};

}  // namespace

// The road: dashboard, "BtnDelivery", the list, an order, its next status by keyboard and by the
// detail's button; the database follows.
TEST_F(DeliveryTelasTest, FromTheDashboardToAnOrderAndItsNextStatusByKeyboard)
{
    // The order of these two lines matters: b is saved last, and the list puts the newest first,
    // so b becomes tile 0 and a becomes tile 1.
    const VendaDto a = pedido(S::aguardandoConfirmacao, EnumDeliveryTipoEntrega::entregaNoEndereco, QStringLiteral("Maria Souza"));
    const VendaDto b = pedido(S::emPreparo, EnumDeliveryTipoEntrega::retiradaNoLocal, QStringLiteral("João Lima"));
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    ASSERT_EQ(d->tiles().size(), 2u);
    // Landscape: the first order is selected and shown beside the list.
    ASSERT_TRUE(waitUntil([&] { return d->desk().pedidoController().pedido.peek() != nullptr; }));
    EXPECT_EQ(d->desk().pedidoController().pedido.peek()->base.peek().id, b.base.id);  // newest first
    ASSERT_TRUE(d->detalhe()->isVisible());
    auto* proximo = d->detalhe()->findChild<QPushButton*>(QStringLiteral("btnProximoStatus"));
    ASSERT_NE(proximo, nullptr);
    // The selected order is b, which is in preparation, so the next step offered is to finish
    // preparing.
    EXPECT_EQ(proximo->text(), QStringLiteral("CONCLUIR PREPARO"));
    EXPECT_GE(proximo->minimumWidth(), 160);
    shot(QStringLiteral("delivery_lista_1280x720"));

    // Down to the second tile, Enter opens it; Right reveals its end pane, Tab and Enter run it.
    DeliveryPedidoItemWidget* primeiro = d->tiles()[0];
    // Focus is placed on the first tile by hand so that Down starts from a known place and lands
    // on index 1.
    primeiro->setFocus();
    QTest::keyClick(primeiro, Qt::Key_Down);
    DeliveryPedidoItemWidget* segundo = d->tiles()[1];
    ASSERT_TRUE(segundo->hasFocus());
    QTest::keyClick(segundo, Qt::Key_Return);
    // Comparing ids is what makes this wait meaningful: an order was already selected before
    // Enter, so a check for non-null would pass at once with b still shown.
    ASSERT_TRUE(waitUntil([&] { return d->desk().pedidoController().pedido.peek()->base.peek().id == a.base.id; }));
    EXPECT_EQ(segundo->acoes(SlidableRow::Side::start), (QStringList{QStringLiteral("EXCLUIR"), QStringLiteral("EDITAR")}));
    // The end pane holds the next status, which for an order awaiting confirmation is to confirm
    // it. The start pane keeps deleting and editing.
    EXPECT_EQ(segundo->acoes(SlidableRow::Side::end), QStringList{QStringLiteral("CONFIRMAR PEDIDO")});
    QTest::keyClick(segundo, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return segundo->isOpen(); }));
    shot(QStringLiteral("delivery_tile_aberto_1280x720"));
    // Opening the pane moves the focus to its action, so the button is taken from the
    // application's focus widget. No Tab is sent in between.
    QWidget* acao = QApplication::focusWidget();
    ASSERT_NE(acao, nullptr);
    ASSERT_TRUE(qobject_cast<QAbstractButton*>(acao)) << acao->metaObject()->className() << " " << acao->objectName().toStdString();
    EXPECT_EQ(qobject_cast<QAbstractButton*>(acao)->text(), QStringLiteral("CONFIRMAR PEDIDO"));
    QTest::keyClick(acao, Qt::Key_Return);
    // Two things have to be true: the new status is in the database, and no dialog is left on top
    // that would catch the next click. The failure message prints both, to tell which one was
    // missing.
    ASSERT_TRUE(waitUntil([&] { return status(a.base.id) == 1 && ModalRoute::top() == nullptr; }, 8000))
        << status(a.base.id) << " " << (ModalRoute::top() ? road::textos(ModalRoute::top()).join(QLatin1Char('|')).toStdString() : std::string());
    EXPECT_EQ(d->desk().pedidoController().pedido.peek()->delivery.peek()->status.peek(), S::aberto);

    // The detail's button moves it on again.
    proximo = d->detalhe()->findChild<QPushButton*>(QStringLiteral("btnProximoStatus"));
    // The button is looked up anew on each poll because the detail may rebuild its contents when
    // the status changes, which would leave the earlier pointer dangling. Its text shows when the
    // detail has caught up.
    ASSERT_TRUE(waitUntil([&] {
        proximo = d->detalhe()->findChild<QPushButton*>(QStringLiteral("btnProximoStatus"));
        return proximo && proximo->text() == QStringLiteral("INICIAR PREPARO");
    }));
    proximo->click();
    ASSERT_TRUE(waitUntil([&] { return status(a.base.id) == 2 && ModalRoute::top() == nullptr; }, 8000));
    shot(QStringLiteral("delivery_detalhe_1280x720"));
}

// Narrow: the list alone; an order opens on its own page with "MAIS OPÇÕES"; Esc goes back.
TEST_F(DeliveryTelasTest, NarrowWindowOpensTheOrderOnItsOwnPage)
{
    pedido(S::aberto, EnumDeliveryTipoEntrega::entregaNoEndereco, QStringLiteral("Maria Souza"));
    view.start(std::make_shared<AppModule>(), QSize(400, 480));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    // In contrast to the wide window, nothing is selected on entry here: with no detail beside the
    // list there is no place to show an order.
    EXPECT_FALSE(d->detalhe()->isVisible());
    EXPECT_EQ(d->desk().pedidoController().pedido.peek(), nullptr);
    EXPECT_FALSE(d->botaoImprimir()->isVisible());
    shot(QStringLiteral("delivery_lista_400x480"));
    d->tiles()[0]->setFocus();
    // The same key that filled the side detail in the wide window now pushes a separate page.
    QTest::keyClick(d->tiles()[0], Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<DeliveryPedidoPage*>(router().currentPage()) != nullptr; }));
    auto* pagina = dynamic_cast<DeliveryPedidoPage*>(router().currentPage());
    // The page can be current before its order's detail is filled in, so the button is waited for
    // rather than fetched once.
    ASSERT_TRUE(waitUntil([&] { return pagina->detalhe()->findChild<QPushButton*>(QStringLiteral("BtnMaisOpcoes")) != nullptr; }));
    shot(QStringLiteral("delivery_pedido_400x480"));
    {
        auto* mais = pagina->detalhe()->findChild<QPushButton*>(QStringLiteral("BtnMaisOpcoes"));
        QTest::mouseClick(mais, Qt::LeftButton);
        ModalRoute* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = ModalRoute::top()) != nullptr; }));
        shot(QStringLiteral("delivery_mais_opcoes_400x480"));
        // The route may be deleted when it closes, so the raw pointer cannot be asked afterwards.
        // QPointer turns null on deletion, and the wait accepts either a deleted route or one that
        // is still there but closed.
        QPointer<ModalRoute> vivo(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !vivo || vivo->isClosed(); }));
    }
    // Esc only closed the menu; the order's page is left through the router. Coming back also has
    // to clear the selection, which is checked below.
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return desk() != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return desk()->desk().pedidoController().pedido.peek() == nullptr; }));
    // A push without an order is refused before any page is built.
    bool falhou = false;
    // The router is passed as a parameter and not captured: parameters are kept in the coroutine's
    // own frame, while captures live in the lambda object, a temporary that is gone once this
    // statement ends. The coroutine may still be suspended then.
    auto t = startTask([](Router& r) -> QCoro::Task<void> {
        QCoro::Task<QVariant> a = r.push(QStringLiteral("/delivery/visualizar"));
        co_await std::move(a);
    }(router()));
    waitUntil([&] { return t->done; });
    // A refusal arrives as the task's stored error, so it can be read only once the task is done.
    falhou = t->error != nullptr;
    EXPECT_TRUE(falhou);
    EXPECT_NE(dynamic_cast<DeliveryPage*>(router().currentPage()), nullptr);
}

// The failed imports: the app bar's count opens their list, grouped by origin; each row goes
// after its confirmation and the list closes with the last one, the count following.
TEST_F(DeliveryTelasTest, FailedImportsAreListedAndRemovedOneByOne)
{
    // This order plays no part in the errors; it gives the desk the tile that abrirPeloPainel()
    // waits for.
    pedido(S::aberto, EnumDeliveryTipoEntrega::entregaNoEndereco, QStringLiteral("Maria Souza"));
    // Two different origins, so that the dialog has two groups to show and both headings can be
    // checked.
    erro(QStringLiteral("AB12"), EnumIntegrador::iFood, QStringLiteral("Produto não encontrado"));
    erro(QStringLiteral("CD34"), EnumIntegrador::catalogoOnline, QStringLiteral("Cliente sem endereço"));
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    ASSERT_TRUE(waitUntil([&] { return d->botaoErros()->isVisible(); }));
    auto* contador = d->botaoErros()->findChild<QLabel*>(QStringLiteral("ContadorPedidosComErro"));
    ASSERT_NE(contador, nullptr);
    EXPECT_EQ(contador->text(), QStringLiteral("2"));
    QTest::mouseClick(d->botaoErros(), Qt::LeftButton);
    PedidosComErroDialog* lista = nullptr;
    // Whatever is on top may be another dialog, hence the cast; the row count makes sure that the
    // records are loaded before their texts are read.
    ASSERT_TRUE(waitUntil([&] {
        lista = dynamic_cast<PedidosComErroDialog*>(ModalRoute::top());
        return lista && lista->registros().size() == 2;
    }));
    settle();
    QStringList t = road::textos(lista);
    EXPECT_TRUE(t.contains(QStringLiteral("Existem 2 pedido(s) com erro:"))) << t.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("iFood")));
    EXPECT_TRUE(t.contains(QStringLiteral("Catálogo Online")));
    // A row's title joins the order's id and the error text with a dash, from the values saved by
    // erro().
    EXPECT_TRUE(t.contains(QStringLiteral("AB12 - Produto não encontrado"))) << t.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("0 itens")));
    shot(QStringLiteral("delivery_pedidos_com_erro_1280x720"));

    // The marketplace's row warns that nothing is cancelled there.
    QTest::mouseClick(lista->findChild<QPushButton*>(QStringLiteral("BtnRemover AB12")), Qt::LeftButton);
    ModalRoute* confirma = nullptr;
    // The list itself stays open beneath and is the top route until the confirmation appears, so
    // the top has to differ from it and already show its button.
    ASSERT_TRUE(waitUntil([&] {
        confirma = ModalRoute::top();
        return confirma && confirma != lista && botaoComTexto(confirma, QStringLiteral("REMOVER"));
    }));
    EXPECT_TRUE(road::textos(confirma).join(QLatin1Char(' ')).contains(QStringLiteral("não será cancelado no iFood")));
    QTest::mouseClick(botaoComTexto(confirma, QStringLiteral("REMOVER")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return lista->registros().size() == 1; }, 4000));
    // Live rows are those without a deletion date: two were saved and one was removed, so one is
    // left.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM integracoes_pedido_error WHERE data_hora_deletado IS NULL")).toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return road::textos(lista).contains(QStringLiteral("Existem 1 pedido(s) com erro:")); }));

    // Guarded before the click, because removing the last row makes the dialog close itself and
    // lista may then point at nothing.
    QPointer<PedidosComErroDialog> vivo(lista);
    QTest::mouseClick(lista->findChild<QPushButton*>(QStringLiteral("BtnRemover CD34")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        confirma = ModalRoute::top();
        return confirma && confirma != lista && botaoComTexto(confirma, QStringLiteral("REMOVER"));
    }));
    QTest::mouseClick(botaoComTexto(confirma, QStringLiteral("REMOVER")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !vivo || vivo->isClosed(); }, 4000));
    // With no failed import left, the button that carried the count disappears from the bar.
    EXPECT_TRUE(waitUntil([&] { return !d->botaoErros()->isVisible(); }, 4000));
}

// The row's texts without a stored date.
TEST(PedidosComErroTextos, RowWithoutADate)
{
    // No date and no JSON are set: the row has to fall back to a fixed text for the missing date
    // and to a count of zero.
    IntegracoesPedidoErrorDto e;
    e.idPedido = QStringLiteral("X1");
    e.error = QStringLiteral("Falha");
    // The current time is handed in as an argument, so the function can be checked without a
    // dialog or a window.
    const QStringList l = PedidosComErroDialog::linhas(e, QDateTime::currentDateTime());
    EXPECT_EQ(l, (QStringList{QStringLiteral("X1 - Falha"), QStringLiteral("Data não disponível"), QStringLiteral("0 itens")}));
}

// The same dialog in a narrow window, left by Escape.
TEST_F(DeliveryTelasTest, FailedImportsInANarrowWindow)
{
    erro(QStringLiteral("AB12"), EnumIntegrador::iFood, QStringLiteral("Produto não encontrado"));
    pedido(S::aberto, EnumDeliveryTipoEntrega::entregaNoEndereco, QStringLiteral("Maria Souza"));
    view.start(std::make_shared<AppModule>(), QSize(400, 480));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    ASSERT_TRUE(waitUntil([&] { return d->botaoErros()->isVisible(); }));
    shot(QStringLiteral("delivery_lista_com_erro_400x480"));
    QTest::mouseClick(d->botaoErros(), Qt::LeftButton);
    PedidosComErroDialog* lista = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        lista = dynamic_cast<PedidosComErroDialog*>(ModalRoute::top());
        // Only one import was stored here, so one record means the list is complete.
        return lista && lista->registros().size() == 1;
    }));
    shot(QStringLiteral("delivery_pedidos_com_erro_400x480"));
    QPointer<PedidosComErroDialog> vivo(lista);
    QTest::keyClick(lista, Qt::Key_Escape);
    // Leaving by Escape removes nothing; the dialog goes and the desk beneath is current again.
    EXPECT_TRUE(waitUntil([&] { return !vivo || vivo->isClosed(); }));
    EXPECT_TRUE(waitUntil([&] { return desk() != nullptr; }));
}

// A full desk in a large window: orders of every status, the list and the detail with its three buttons.
TEST_F(DeliveryTelasTest, LargeWindowWithEveryStatus)
{
    // Six statuses in three rounds make 18 orders, enough to need scrolling to see how the list
    // copes.
    const S todos[] = {S::aguardandoConfirmacao, S::aberto, S::emPreparo, S::prontoParaRetirar, S::prontoParaEntregar, S::saiuParaEntrega};
    int n = 0;
    for (int volta = 0; volta < 3; ++volta)
        for (S s : todos)
            pedido(s,
                   s == S::prontoParaRetirar                                    ? EnumDeliveryTipoEntrega::retiradaNoLocal
                   : s == S::prontoParaEntregar || s == S::saiuParaEntrega || n % 2 ? EnumDeliveryTipoEntrega::entregaNoEndereco
                                                                                : EnumDeliveryTipoEntrega::retiradaNoLocal,
                   QStringLiteral("Cliente %1").arg(++n));
    view.start(std::make_shared<AppModule>(), QSize(1920, 1080));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    ASSERT_TRUE(waitUntil([&] { return d->detalhe()->findChild<QPushButton*>(QStringLiteral("btnProximoStatus")) != nullptr; }));
    shot(QStringLiteral("delivery_lista_1920x1080"));
    // Every order in sight has its tile: the built ones reach past the pane's bottom.
    auto* sc = d->findChild<QScrollArea*>(QStringLiteral("scroll pedidos"));
    ASSERT_FALSE(d->tiles().empty());
    // The list may build fewer tiles than there are orders, so the count alone proves nothing.
    // Either all 18 exist, or the last one built ends below the visible area, which leaves no gap
    // at the bottom. The comparison holds while the list is scrolled to its top.
    EXPECT_TRUE(static_cast<int>(d->tiles().size()) == n || d->tiles().back()->geometry().bottom() > sc->viewport()->height())
        << d->tiles().size() << " tiles, the last ending at " << d->tiles().back()->geometry().bottom() << " of " << sc->viewport()->height();
    // No tile is wider than the pane: a line that does not fit wraps.
    EXPECT_LE(sc->widget()->width(), sc->viewport()->width());
}

// The status filter by keyboard: the pop-up opens on Enter, arrows move, Enter chooses and the
// list keeps only that status; the button shows the filter; Escape closes the pop-up.
TEST_F(DeliveryTelasTest, StatusFilterByKeyboard)
{
    // One order for each of two statuses, so choosing one of them has to take the list from two
    // tiles to one.
    pedido(S::aberto, EnumDeliveryTipoEntrega::entregaNoEndereco, QStringLiteral("Maria Souza"));
    pedido(S::emPreparo, EnumDeliveryTipoEntrega::retiradaNoLocal, QStringLiteral("João Lima"));
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    ASSERT_EQ(d->tiles().size(), 2u);
    d->botaoFiltro()->setFocus();
    // Space presses a focused Qt button, so the pop-up is opened without the mouse.
    QTest::keyClick(d->botaoFiltro(), Qt::Key_Space);
    ModalRoute* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = ModalRoute::top()) != nullptr; }));
    // Each entry's object name is built from the status description, so the helper supplies the
    // text here instead of a copy that could drift.
    QWidget* emPreparo = findIn<QWidget>(menu, QStringLiteral("Filtro ") + EnumDeliveryHelper::descricao(S::emPreparo));
    ASSERT_NE(emPreparo, nullptr);
    shot(QStringLiteral("delivery_filtro_1280x720"));
    // Under the filter button, not in the middle of the window.
    EXPECT_LT(menu->panel()->geometry().top(), d->botaoFiltro()->mapTo(d->window(), QPoint(0, d->botaoFiltro()->height())).y() + 24);
    // The entry receives the focus directly, which keeps the test independent of where it stands
    // in the menu.
    emPreparo->setFocus();
    QTest::keyClick(emPreparo, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return d->tiles().size() == 1u; }));
    // A dynamic property on the button records that a filter is active.
    EXPECT_TRUE(d->botaoFiltro()->property("filtrado").toBool());
    // Opened again, the chosen status carries its mark; Escape leaves it as it is.
    waitUntil([] { return ModalRoute::top() == nullptr; });
    // The wait above lets the first pop-up go, so that the route found next is the new one and not
    // the old one still closing.
    QTest::keyClick(d->botaoFiltro(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return (menu = ModalRoute::top()) != nullptr; }));
    QPointer<ModalRoute> vivo(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !vivo || vivo->isClosed(); }));
    // Still one tile: closing the pop-up without choosing keeps the filter that was set.
    EXPECT_EQ(d->tiles().size(), 1u);
}

// "Compartilhar" on the selected order: the share choice, the real save dialog, the file where the
// operator put it and the notice that offers to open it.
TEST_F(DeliveryTelasTest, SharingAnOrdersReceiptSavesItWhereChosenAndOffersToOpenIt)
{
    pedido(S::emPreparo, EnumDeliveryTipoEntrega::entregaNoEndereco, QStringLiteral("Maria Souza"));
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    // Sharing acts on the selected order, so the selection has to be in place before the button is
    // used.
    ASSERT_TRUE(waitUntil([&] { return d->desk().pedidoController().pedido.peek() != nullptr; }));
    QToolButton* compartilhar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        compartilhar = findIn<QToolButton>(d, QStringLiteral("BtnCompartilhar"));
        return compartilhar && compartilhar->isVisible();
    }));
    compartilhar->click();

    QWidget* escolha = nullptr;
    // This dialog is searched by name inside the window rather than taken from the top of the
    // modal routes.
    ASSERT_TRUE(waitUntil([&] { return (escolha = view.window.findChild<QWidget*>(QStringLiteral("chooseShareDialog"))) != nullptr; }, 8000));
    QAbstractButton* salvar = botaoComTexto(escolha, QStringLiteral("Compartilhar"));
    ASSERT_NE(salvar, nullptr);
    salvar->click();

    QFileDialog* dialogo = nullptr;
    // The save dialog is a top-level window of its own, not a child of the main window, so all
    // top-level widgets are searched. Only a visible one counts.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible()) dialogo = f;
        return dialogo != nullptr;
    }, 8000));
    const QString destino = pathOf(QStringLiteral("pedido_compartilhado.pdf"));
    // This is the name Qt's own file dialog gives its name field; a platform-native dialog would
    // have no such child to find.
    auto* nome = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nome, nullptr);
    nome->setFocus();
    // A full path is typed, so the folder the dialog happens to open in makes no difference.
    nome->setText(destino);
    QTest::keyClick(nome, Qt::Key_Return);

    // The size is 0 for a missing file as well as for an empty one, so this one condition waits
    // for both creation and content.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(destino).size() > 0; }, 8000));
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF starts with this signature, which tells a real document from any other non-empty file.
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    ASSERT_TRUE(waitUntil([&] {
        for (QLabel* l : view.window.findChildren<QLabel*>())
            if (l->isVisible() && l->text() == QStringLiteral("Arquivo salvo com sucesso.")) return true;
        return false;
    }, 5000));
}

// "Transmitir" on an order: asked first, then refused while the fiscal note's issuing is off.
TEST_F(DeliveryTelasTest, TransmittingAnOrdersNoteAsksThenRefusesWhileIssuingIsOff)
{
    pedido(S::emPreparo, EnumDeliveryTipoEntrega::entregaNoEndereco, QStringLiteral("Maria Souza"));
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    ASSERT_TRUE(waitUntil([&] { return d->desk().pedidoController().pedido.peek() != nullptr; }));
    auto p = d->desk().pedidoController().pedido.peek();
    // The action is started without waiting for it, because it stops at dialogs that this test has
    // to answer. The lambda refers to local variables, which is fine only because the test waits
    // for the task's end below.
    auto t = startTask(DeliveryPedidoAcoes::rodar(d, [&] { return DeliveryPedidoAcoes::atuais().transmitirNotaFiscal(d, d->desk(), p); }));
    ModalRoute* pergunta = nullptr;
    // The text is checked along with the route, so that Enter accepts this question and not some
    // other dialog.
    ASSERT_TRUE(waitUntil([&] { return (pergunta = ModalRoute::top()) && road::textos(pergunta).join(QLatin1Char('|')).contains(QStringLiteral("Transmitir nota fiscal?")); }));
    QTest::keyClick(pergunta, Qt::Key_Return);
    ModalRoute* erro = nullptr;
    // The question may still be on top for a moment, so the refusal is recognised by its own
    // message.
    ASSERT_TRUE(waitUntil([&] {
        return (erro = ModalRoute::top()) && road::textos(erro).join(QLatin1Char('|')).contains(QStringLiteral("Emissão de nota fiscal está desabilitada."));
    })) << (ModalRoute::top() ? road::textos(ModalRoute::top()).join(QLatin1Char('|')).toStdString() : std::string("nenhum"));
    QTest::keyClick(erro, Qt::Key_Escape);
    // The action finishes only after its error has been dismissed, so this also shows that nothing
    // else is left waiting for an answer.
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    EXPECT_EQ(router().currentPath(), QStringLiteral("/delivery/"));
}

// The desk's road, on: a second order, from the online catalogue, deleted from its tile by
// keyboard; the catalogue is told, the cancellation receipt reaches the printer, and the order
// leaves the desk.
TEST_F(DeliveryTelasTest, ASecondOrderDeletedOnTheDeskIsCancelledAtTheCatalogueAndItsReceiptPrinted)
{
    test_support::FakeCatalogoOnline catalogo;
    // The address comes from the environment and the key from the installation's settings; both
    // are set before the application starts, and both belong to the fake server, which records the
    // requests it gets.
    qputenv("CATALOGO_ONLINE_API_URL", QByteArray::fromStdString(catalogo.url()));
    InstalacaoSettings::setValue(QStringLiteral("catalogoOnlineApiKey"), QString::fromStdString(catalogo.chave()));
    test_support::TcpSink impressora;
    ImpressoraConfigDto config;
    config.impressoraHabilitada = true;
    config.tipoComunicacaoImpressora = EnumPrinterType::network;
    // The sink stands in for a network printer: it listens on a local port, and that port is
    // written into the address the printing code will use.
    config.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(impressora.port());
    config.numeroColunas = 32;
    config.tamanhoBobinaImpressora = 58;
    config.configuracao = EnumPrinterMode::desabilitado;
    // Saved before the start, like the orders, so that the application finds a configured printer.
    ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).saveOrUpdate(config);
    // Both orders share status and type; only the second gets catalogue ids below. The first is
    // the control that has to survive.
    const VendaDto primeiro = pedido(S::emPreparo, EnumDeliveryTipoEntrega::entregaNoEndereco, QStringLiteral("Maria Souza"));
    const VendaDto segundo = pedido(S::emPreparo, EnumDeliveryTipoEntrega::entregaNoEndereco, QStringLiteral("João Lima"));
    // Arranged as the catalogue's import leaves it.
    db().execute(QStringLiteral("UPDATE venda SET delivery_catalogo_online_id = '20', delivery_catalogo_online_codigo = '20' WHERE id_venda = ?"),
                 {*segundo.base.id});
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrirPeloPainel();
    DeliveryPage* d = desk();
    ASSERT_EQ(d->tiles().size(), 2u);
    DeliveryPedidoItemWidget* tile = nullptr;
    // The tile is found by order id, not by position, so the test does not depend on how the list
    // is sorted.
    for (auto* t : d->tiles())
        if (t->pedido()->base.peek().id == segundo.base.id) tile = t;
    ASSERT_NE(tile, nullptr);
    tile->setFocus();
    // Left opens the start pane, the side that holds deletion, and the focus lands on its action.
    QTest::keyClick(tile, Qt::Key_Left);
    ASSERT_TRUE(waitUntil([&] { return tile->isOpen(); }));
    auto* excluir = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    ASSERT_NE(excluir, nullptr);
    // An ASSERT, because the next line presses whatever has the focus: continuing with a different
    // button would run the wrong action.
    ASSERT_EQ(excluir->text(), QStringLiteral("EXCLUIR"));
    QTest::keyClick(excluir, Qt::Key_Return);
    ModalRoute* pergunta = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pergunta = ModalRoute::top()) && road::textos(pergunta).join(QLatin1Char('|')).contains(QStringLiteral("Excluir o pedido?")); }, 15000))
        << (ModalRoute::top() ? road::textos(ModalRoute::top()).join(QLatin1Char('|')).toStdString() : std::string("nenhum"));
    QTest::keyClick(pergunta, Qt::Key_Return);
    StepperLoadingDialog* passos = nullptr;
    // After the confirmation a dialog with the steps takes the top; the cast tells it from the
    // question that was there before.
    ASSERT_TRUE(waitUntil([&] { return (passos = dynamic_cast<StepperLoadingDialog*>(ModalRoute::top())) != nullptr; }, 8000))
        << (ModalRoute::top() ? road::textos(ModalRoute::top()).join(QLatin1Char('|')).toStdString() : std::string("nenhum"));
    // The labels change as the steps advance, so they are read only once the whole operation
    // reports its end.
    ASSERT_TRUE(waitUntil([&] { return passos->controller().operacaoFinalizada.peek(); }, 15000)) << road::textos(passos).join(QLatin1Char('|')).toStdString();
    // The steps by index: the order deleted here, cancelled at the catalogue, and its receipt
    // printed.
    EXPECT_EQ(passos->labelShown(0), QStringLiteral("Pedido excluído"));
    EXPECT_EQ(passos->labelShown(1), QStringLiteral("Pedido cancelado"));
    EXPECT_EQ(passos->labelShown(2), QStringLiteral("Comprovante impresso"));
    shot(QStringLiteral("delivery_exclusao_1280x720"));
    // The finished steps stay on screen until the operator closes them.
    QTest::keyClick(passos, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));

    // Exactly one cancellation may be sent, and its path has to end in the 20 written into the
    // order's catalogue columns above.
    const auto cancelados = catalogo.requests("DELETE", "pedidos/");
    ASSERT_EQ(cancelados.size(), 1u);
    EXPECT_EQ(cancelados[0].path, "/v1/pedidos/20");
    // The receipt can be decoded only when it has arrived whole, and the closed connection marks
    // its end.
    ASSERT_TRUE(impressora.waitForCloses(1));
    const QString recibo = EscPosDecoder::plainText(QByteArray::fromStdString(impressora.connections().front()));
    // The customer was saved as "João Lima" but the printed text carries no accent, so the plain
    // spelling is what to look for.
    EXPECT_TRUE(recibo.contains(QStringLiteral("CANCELAMENTO")) && recibo.contains(QStringLiteral("Joao Lima"))) << recibo.toStdString();
    // Deleting keeps the row and fills in its deletion date. The second order has one now, while
    // the first, checked next, must not.
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT data_hora_deletado FROM venda WHERE id_venda = ?"), {*segundo.base.id}).isNull());
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT data_hora_deletado FROM venda WHERE id_venda = ?"), {*primeiro.base.id}).isNull());
    ASSERT_TRUE(waitUntil([&] { return d->tiles().size() == 1u; }));
    // The variable belongs to the whole process, so without this later tests would go on seeing
    // the address of a server that ends with this test.
    qunsetenv("CATALOGO_ONLINE_API_URL");
}
