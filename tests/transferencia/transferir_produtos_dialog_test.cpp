/*
 * Clicks and types through the product transfer dialog, then checks what the screen shows and what
 * reached the database. SetUp opens sales on three tables and builds the controller over real
 * services; abrirDialogo shows the dialog on a host window and waits for its sale to load. A test
 * then picks quantities on page 0 and a destination on page 1, and the outcome of the show task
 * tells when and how the dialog closed. The fixture owns the controller, so successive openings in
 * one test share it. The last two tests skip the dialog and use the controller and the module
 * bindings directly.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "component_test.h"
#include "transferencia_fixture.h"

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/mesas_comandas/components/card_config_mesa_comanda.h"
#include "modules/mesas_comandas/components/grid_selecao_mesas_comandas.h"
#include "modules/mesas_comandas/components/transferir_produtos_dialog.h"
#include "modules/mesas_comandas/controllers/transferir_produtos_controller.h"
#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/stores/venda_transferencia_store.h"
#include "modules/mesas_comandas/transferencia_bindings.h"
#include "modules/pdv/pdv_atendimento_tipos.h"
#include "modules/pdv/pdv_module.h"
#include "modules/pdv/pdv_module_atendimento.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/ui_sound.h"
#include "shared/module/injector.h"

using namespace transferencia_test;

namespace {

// Runs the task to its end on the event loop; what it threw is thrown here.
void rodar(QCoro::Task<void> t)
{
    // The outcome keeps the task's exception, so it has to be rethrown by hand. A task still
    // running after 5 seconds throws too, which stops a test from going on with a half-loaded
    // controller.
    auto out = startTask(std::move(t));
    if (!waitUntil([&] { return out->done; }, 5000)) throw std::runtime_error("tarefa não terminou");
    if (out->error) std::rethrow_exception(out->error);
}

// The dialog over real services: table 5 with 3 units, 0,750 kg, a two-flavour pizza and a
// cancelled item; table 9 occupied, 8 free, 10 blocked and 11 closing its bill.
class TransferirProdutosDialogTest : public TransferenciaTest {
protected:
    void SetUp() override
    {
        TransferenciaTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // The empty handler stays installed until TearDown passes nullptr, so both calls belong
        // together.
        UiSound::setBeepErrorHandler([] {});
        // At this size the dialog opens in its wide form; a test that wants the compact one must
        // shrink the host before opening.
        host.resize(1280, 720);
        host.setProperty("page", true);
        // A plain QWidget paints a style sheet background only with this attribute set.
        host.setAttribute(Qt::WA_StyledBackground);
        host.show();
        // Only table 10 carries the blocked flag. Table 11 is a normal one here and drops out of
        // the destinations later, through the state of its sale.
        db().execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, data_hora_criado, numero, bloqueada, versao) VALUES "
                                    "('m10', '2026-01-01T08:00:00', 10, 1, 1), ('m11', '2026-01-01T08:00:00', 11, 0, 1)"));

        // Two items of 0.5 each point at this composition through idVendaItemComposicao. That link
        // is what makes them one row with quantity 1 in the dialog.
        VendaItemComposicaoDto pizza;
        pizza.base.id = QStringLiteral("comp1");
        pizza.idProduto = QStringLiteral("p");
        pizza.descricao = QStringLiteral("Pizza meio a meio");
        pizza.unidade = QStringLiteral("UN");
        pizza.valorUnitario = pizza.valorTotalBruto = pizza.valorTotalLiquido = 10;
        VendaItemDto sabor1 = itemCom(QStringLiteral("p"), 0.5);
        VendaItemDto sabor2 = itemCom(QStringLiteral("q"), 0.5);
        sabor1.idVendaItemComposicao = sabor2.idVendaItemComposicao = pizza.base.id;
        VendaItemDto quilo = itemCom(QStringLiteral("kg"), 0.75);
        quilo.unidade = QStringLiteral("KG");
        // The first test reads this row as 0,750 and 0,000, with three decimals.
        quilo.casasDecimaisUnidade = 3;
        VendaItemDto cancelado = itemCom(QStringLiteral("q"), 1);
        cancelado.cancelado = true;
        // The order matters, because the first test addresses rows by position: units at 0, the
        // weighed item at 1, the pizza at 2. Five items give three rows, as the flavours share one
        // and the cancelled item has none. The false leaves the sale without a payment.
        origem = abrir(QStringLiteral("m5"), {itemCom(QStringLiteral("p"), 3), quilo, sabor1, sabor2, cancelado}, false, {pizza});
        ocupada9 = abrir(QStringLiteral("m9"), {itemCom(QStringLiteral("q"), 1)}, false);
        const VendaDto fechando = abrir(QStringLiteral("m11"), {itemCom(QStringLiteral("q"), 1)}, false);
        // The closing flag is written straight into the attendance row, after the sale has been
        // opened the normal way.
        db().execute(QStringLiteral("UPDATE venda_atendimento SET em_fechamento = 1 WHERE id_venda = ?"), {*fechando.base.id});

        MesaComandaService::Dependencias d;
        d.repository = std::make_shared<MesaComandaRepository>();
        d.configMesasComandas = [] {
            ConfigMesasComandasDto c;
            c.habilitado = true;
            c.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
            return std::optional<ConfigMesasComandasDto>(c);
        };
        d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
        d.vendaService = vendas;
        d.mesaConfigRepository = std::make_shared<MesaConfigRepositoryLocal>();
        auto mesas = std::make_shared<MesaComandaService>(std::move(d));
        VendaTransferenciaService::Dependencias t;
        // The table service and the transfer service work on the same sale service instance.
        t.vendaService = vendas;
        controller = std::make_shared<TransferirProdutosController>(std::make_shared<VendaTransferenciaService>(std::move(t)), mesas);
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT leaves its dialog open, so whatever is still
        // showing is dismissed here, before the base fixture is taken down.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        TransferenciaTest::TearDown();
    }

    // Gives null while another kind of route, such as a message or the loading dialog, is on top.
    // Tests that go past that point keep their own pointer to the dialog.
    TransferirProdutosDialog* dialogo() { return qobject_cast<TransferirProdutosDialog*>(ModalRoute::top()); }
    std::shared_ptr<Outcome<std::optional<bool>>> abrirDialogo()
    {
        auto out = startTask(TransferirProdutosDialog::show(&host, controller, lida(origem)));
        // Three conditions are needed: isLoading can also be false when nothing has been loaded
        // yet. EXPECT is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return dialogo() && !controller->isLoading.peek() && controller->transferencia.peek(); }));
        return out;
    }
    // Each row has buttons with the same object names, so the search starts at the row and not at
    // the dialog.
    static QToolButton* botao(QWidget* linha, const char* chave) { return linha->findChild<QToolButton*>(QString::fromLatin1(chave)); }
    static QString qtd(QWidget* linha) { return linha->findChild<QLabel*>(QStringLiteral("qtdTransferencia"))->text(); }
    // Labels come in the order of the grid's cards. The transfer dialog must be the top route when
    // this is called.
    QStringList destinos()
    {
        QStringList out;
        for (auto* c : dialogo()->gridDestinos()->cards()) out << c->label();
        return out;
    }
    void fotografar(const QString& nome, const QSize& tamanho)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host.resize(tamanho);
        // Past the page's slide.
        waitUntil([] { return false; }, 650);
        // Card animations are brought to their end so that the picture does not catch them
        // halfway.
        for (auto* c : host.findChildren<CardConfigMesaComanda*>()) c->concluirAnimacoes();
        // Without the environment variable the picture goes to the test's work directory, under a
        // name such as transferir_produtos_1280x720.png. It is saved for people to look at and
        // compared with nothing.
        host.grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/%1_%2x%3.png").arg(nome).arg(tamanho.width()).arg(tamanho.height()));
    }

    QWidget host;
    VendaDto origem;
    VendaDto ocupada9;
    std::shared_ptr<TransferirProdutosController> controller;
};

TEST_F(TransferirProdutosDialogTest, PickingQuantitiesThenATableMovesThemAndTheNextOpeningStartsClean)
{
    auto out = abrirDialogo();
    TransferirProdutosDialog* d = dialogo();
    EXPECT_FALSE(d->compacto());
    const QList<QWidget*> linhas = d->linhas();
    ASSERT_EQ(linhas.size(), 3) << "one row per live item, the pizza as one row";
    EXPECT_EQ(d->botaoVoltar()->text(), QStringLiteral("CANCELAR"));
    EXPECT_FALSE(d->botaoTransferir()->isEnabled());
    EXPECT_TRUE(d->botaoSelecionarTodos()->isEnabled());

    // Units step by one up to the item's quantity.
    QWidget* unidades = linhas[0];
    // The row starts at zero, so three clicks reach the full 3 and the plus button goes dead. The
    // minus click after that leaves 2, the amount that is really transferred.
    for (const char* esperado : {"1", "2", "3"}) {
        botao(unidades, "BtnAumentarQtdTransferencia")->click();
        EXPECT_EQ(qtd(unidades), QString::fromLatin1(esperado));
    }
    EXPECT_FALSE(botao(unidades, "BtnAumentarQtdTransferencia")->isEnabled());
    botao(unidades, "BtnDiminuirQtdTransferencia")->click();
    EXPECT_EQ(qtd(unidades), QStringLiteral("2"));
    // A weighed item jumps between nothing and all of it.
    QWidget* quilos = linhas[1];
    botao(quilos, "BtnAumentarQtdTransferencia")->click();
    EXPECT_EQ(qtd(quilos), QStringLiteral("0,750"));
    // Taken back to zero, the weighed item stays out of the transfer and keeps the origin alive
    // together with the remaining unit.
    botao(quilos, "BtnDiminuirQtdTransferencia")->click();
    EXPECT_EQ(qtd(quilos), QStringLiteral("0,000"));
    EXPECT_FALSE(botao(quilos, "BtnDiminuirQtdTransferencia")->isEnabled());
    // The pizza's flavours move together and whole.
    QWidget* pizza = linhas[2];
    botao(pizza, "BtnAumentarQtdTransferencia")->click();
    EXPECT_EQ(qtd(pizza), QStringLiteral("1"));
    EXPECT_TRUE(d->botaoTransferir()->isEnabled());
    fotografar(QStringLiteral("transferir_produtos"), {1280, 720});

    d->botaoTransferir()->click();
    ASSERT_TRUE(waitUntil([&] { return controller->indexPage.peek() == 1; }));
    EXPECT_EQ(d->botaoVoltar()->text(), QStringLiteral("VOLTAR"));
    EXPECT_EQ(destinos(), (QStringList{"8", "9"})) << "not its own table, the blocked one or the one closing";
    EXPECT_FALSE(d->botaoTransferir()->isEnabled());
    // The keyboard starts on the first table and picks it.
    auto* mesa8 = d->findChild<CardConfigMesaComanda*>(QStringLiteral("MesaComandaDestino8"));
    ASSERT_NE(mesa8, nullptr);
    // Asking the host for its focus widget works even when the test window is not the active one
    // on the desktop.
    EXPECT_EQ(host.focusWidget(), mesa8);
    QTest::keyClick(mesa8, Qt::Key_Return);
    ASSERT_TRUE(controller->transferencia.peek()->destino.peek());
    EXPECT_EQ(controller->transferencia.peek()->destino.peek()->identificador(), QStringLiteral("8"));
    // The card is looked up again by name, so the check does not depend on mesa8 still being the
    // card on show.
    EXPECT_TRUE(d->findChild<CardConfigMesaComanda*>(QStringLiteral("MesaComandaDestino8"))->selected());
    EXPECT_TRUE(d->botaoTransferir()->isEnabled());
    fotografar(QStringLiteral("transferir_destinos"), {1280, 720});

    d->botaoTransferir()->click();
    // The loading dialog and the transfer dialog itself are passed over, so the wait ends at the
    // message that follows the transfer.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<DefaultDialog*>(ModalRoute::top()) && ModalRoute::top() != d &&
                                       !qobject_cast<LoadingDialog*>(ModalRoute::top()); }, 5000));
    const QStringList textos = [] {
        QStringList l;
        for (auto* label : ModalRoute::top()->findChildren<QLabel*>()) l << label->text();
        return l;
    }();
    EXPECT_TRUE(textos.contains(QStringLiteral("Transferência realizada com sucesso!"))) << textos.join(u'|').toStdString();
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    // There are two layers: the outer optional says that the task returned, the inner one holds
    // the dialog's answer. A confirmed transfer gives true, while a cancelled dialog gives an
    // empty inner value, as the end of this test shows.
    ASSERT_TRUE(out->value && *out->value);
    EXPECT_EQ(**out->value, true);

    const VendaDto o = lida(origem);
    EXPECT_FALSE(o.base.dataHoraDeletado);
    // 3 units minus the 2 moved.
    EXPECT_EQ(o.vendaItens[0].qtd, 1);
    // One record for the units and one for each of the two flavours; the composition itself adds
    // none.
    EXPECT_EQ(contar(QStringLiteral("venda_item_transferencia")), 3);
    EXPECT_EQ(contar(QStringLiteral("venda_atendimento"), QStringLiteral("id_mesa_config = 'm8'")), 1);

    // The controller outlives the dialog; the next opening starts from nothing chosen.
    auto denovo = abrirDialogo();
    EXPECT_EQ(controller->indexPage.peek(), 0);
    EXPECT_EQ(controller->transferencia.peek()->qtdTotalSelecionada(), 0);
    EXPECT_EQ(dialogo()->botaoVoltar()->text(), QStringLiteral("CANCELAR"));
    dialogo()->botaoVoltar()->click();
    ASSERT_TRUE(waitUntil([&] { return denovo->done; }));
    EXPECT_FALSE(*denovo->value);
}

TEST_F(TransferirProdutosDialogTest, AFailedTransferStaysOnTheDestinationWithItsChoice)
{
    // The size is set before the dialog opens, which is when the compact form is expected.
    host.resize(400, 480);
    settle();
    auto out = abrirDialogo();
    TransferirProdutosDialog* d = dialogo();
    EXPECT_TRUE(d->compacto()) << "a small window gets the whole-window version";
    fotografar(QStringLiteral("transferir_produtos_compacto"), {400, 480});
    d->botaoSelecionarTodos()->click();
    EXPECT_FALSE(d->botaoSelecionarTodos()->isEnabled());
    // Selecting everything includes the weighed item and the pizza, so the two totals have to
    // match.
    EXPECT_EQ(controller->transferencia.peek()->qtdTotalSelecionada(), controller->transferencia.peek()->qtdTotalDisponivel());
    QTest::keyClick(d->botaoTransferir(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return controller->indexPage.peek() == 1; }));
    auto* mesa9 = d->findChild<CardConfigMesaComanda*>(QStringLiteral("MesaComandaDestino9"));
    ASSERT_NE(mesa9, nullptr);
    QTest::mouseClick(mesa9, Qt::LeftButton);
    fotografar(QStringLiteral("transferir_destinos_compacto"), {400, 480});

    // Meanwhile another device sold part of the units.
    db().execute(QStringLiteral("UPDATE venda_item SET qtd = 1 WHERE id_venda = ? AND qtd = 3"), {*origem.base.id});
    // The update matched the units row alone, the one item with quantity 3. The dialog still holds
    // 3 chosen units against a stored 1, which must be refused. The row count taken here shows
    // later that no item was added.
    const int antes = int(contar(QStringLiteral("venda_item")));
    d->botaoTransferir()->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }, 5000));
    QStringList textos;
    for (auto* label : ModalRoute::top()->findChildren<QLabel*>()) textos << label->text();
    EXPECT_TRUE(textos.join(u'|').contains(QStringLiteral("Não é permitido transferir uma quantidade superior a quantidade do item transferido.")));
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }));
    EXPECT_EQ(controller->indexPage.peek(), 1);
    EXPECT_EQ(controller->transferencia.peek()->destino.peek()->identificador(), QStringLiteral("9"));
    // The choice is not trimmed to the new stock of the row: it is still everything that was
    // available when the dialog loaded.
    EXPECT_EQ(controller->transferencia.peek()->qtdTotalSelecionada(), controller->transferencia.peek()->qtdTotalDisponivel());
    EXPECT_EQ(contar(QStringLiteral("venda_item")), antes);
    // The show task ends with the dialog, not with the failed attempt.
    EXPECT_FALSE(out->done);
    // Escape goes back a page, then gives up.
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_EQ(controller->indexPage.peek(), 0);
    QTest::keyClick(d, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_FALSE(*out->value);
}

TEST_F(TransferirProdutosDialogTest, TheControllerRefusesAnIncompleteChoice)
{
    // Each case brings the controller into one state with preparar and names the text the refusal
    // must carry.
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        QString mensagem;
    };
    const Caso casos[] = {
        {"before loading", [] {}, QStringLiteral("É necessário aguardar o carregamento dos componentes para transferência.")},
        {"no destination", [&] { rodar(controller->load(lida(origem))); }, QStringLiteral("É necessário selecionar um destino.")},
        {"nothing chosen",
         [&] {
             // The load runs to its end first, so the refusal comes from the zero quantities and
             // not from a missing load.
             rodar(controller->load(lida(origem)));
             controller->transferencia.peek()->setDestino(ocupada(ocupada9));
         },
         QStringLiteral("É necessário selecionar pelo menos um item para realizar a transferência.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears what the previous case loaded or chose. Without it a destination could leak into
        // the next case and change which message comes out.
        controller->limpar();
        c.preparar();
        auto out = startTask(controller->transferirProdutos());
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        ASSERT_TRUE(out->error);
        EXPECT_EQ(ErrorDialog::textOf(out->error), c.mensagem);
    }
}

TEST_F(TransferirProdutosDialogTest, TheSaleScreenModuleSwitchesTheTransferOn)
{
    Injector inj;
    inj.pushScope("pdv");
    PdvModule().binds(inj);
    EXPECT_TRUE(inj.isBound<IVendaTransferenciaService>());
    EXPECT_TRUE(inj.isBound<TransferirProdutosController>());
    // Both requests must give the same instance, since the controller carries the page, the
    // quantities and the destination between its callers.
    EXPECT_EQ(inj.get<TransferirProdutosController>(), inj.get<TransferirProdutosController>());
    // An empty transferirProdutos would convert to false, so this checks that the sale screen is
    // given something to call.
    EXPECT_TRUE(static_cast<bool>(servicosAtendimentoPdv(inj).transferirProdutos));
}

}  // namespace
