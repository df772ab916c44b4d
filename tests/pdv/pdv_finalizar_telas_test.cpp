/*
 * Drives the finishing dialogs, the payment page and the last-sale panel as live widgets, with
 * database rows and services behind them. A test starts a controller or dialog coroutine with
 * startTask, waits until a route is on top, reads its visible texts or finds a widget by object
 * name or button text, acts on it, and then waits for the task to be done before checking its
 * result. The fixture owns the parent widget and the dialog layer, both built over the controller
 * it inherits. Doubles such as a failing charger or receipt printer are assigned first and then
 * wired in with religar(), before the sale is filled.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/operador/services/operador_service.h"
#include "modules/pdv/components/finalizacao_dialogs.h"
#include "modules/pdv/components/pdv_resumo_widgets.h"
#include "modules/pdv/components/stepper_negociacao_dialog.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/pages/pdv_finalizacao_ui.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller_pagamento_host.h"
#include "modules/pdv/pdv_module.h"
#include "pdv_finalizar_support.h"
#include "shared/components/app_theme.h"
#include "shared/components/ui_sound.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/injector.h"

using namespace pdv_fin_test;

namespace {

// Collects what is readable on a widget: label texts first, then button texts, so the order is not
// the layout order. isVisibleTo(raiz) asks whether a child would show if raiz did, so the result
// does not depend on raiz itself being on screen yet. A null root gives an empty list, which lets
// failure messages call it with topo() when no dialog is open.
QStringList pdvTelasTextos(QWidget* raiz)
{
    QStringList out;
    if (!raiz) return out;
    for (auto* l : raiz->findChildren<QLabel*>())
        if (l->isVisibleTo(raiz) && !l->text().isEmpty()) out << l->text();
    for (auto* b : raiz->findChildren<QPushButton*>())
        if (b->isVisibleTo(raiz) && !b->text().isEmpty()) out << b->text();
    return out;
}

// The finishing dialogs and the last-sale panel as the operator sees them, over the real
// payment page and sale controller.
class PdvFinalizarTelasTest : public FinalizarFixture {
protected:
    // The base fixture runs first because the dialogs and pages are built later over its
    // controller and services. The beep error handler is replaced by an empty function for the
    // length of the test, and TearDown puts nullptr back.
    void SetUp() override
    {
        FinalizarFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        host = std::make_unique<QWidget>();
        host->setProperty("page", true);
        // A plain QWidget paints a style sheet background only with this attribute set.
        host->setAttribute(Qt::WA_StyledBackground);
        auto* l = new QVBoxLayout(host.get());
        l->setContentsMargins(0, 0, 0, 0);
        host->resize(1024, 680);
        host->show();
    }
    void TearDown() override
    {
        // Teardown goes from the outside in: the open routes are dismissed and given time to
        // close, then ui_ goes, which was built with both host and controller, then host with its
        // child widgets, and last the base fixture.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        ui_.reset();
        host.reset();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        FinalizarFixture::TearDown();
    }
    // Writes a picture of the whole window when the directory variable is set. With the variable
    // empty it returns at once, so the calls can stay in the tests without affecting an ordinary
    // run.
    void shot(const QString& nome)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        host->window()->grab().save(dir + QLatin1Char('/') + nome + QStringLiteral(".png"));
    }
    // The real dialogs instead of the scripted ones.
    void dialogosReais()
    {
        // The registered customers come from the fixture's own service, so what a dialog finds or
        // stores is visible to the database checks of the same test.
        PdvFinalizacaoUi::Ambiente a;
        a.clientes = clientes;
        ui_.reset(new PdvFinalizacaoUi(host.get(), controller, a));
    }
    // The route on top, or null when no dialog is open. The pointer is borrowed and changes as
    // dialogs open and close, so a test that opens a second dialog over the first keeps its own
    // copy.
    ModalRoute* topo() { return ModalRoute::top(); }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<PdvFinalizacaoUi> ui_;
};

TEST_F(PdvFinalizarTelasTest, ConfirmarTrocoAndTheAttendantChoice)
{
    adicionar(cafe, 2);
    pagar(EnumFormaPagamento::dinheiro, 213.70);
    dialogosReais();
    // Two coffees cost 6.00 and 213.70 is paid, so the change is 207.70, enough for the controller
    // to ask. The task stays suspended until the dialog is answered, which is why it is started
    // and not awaited here.
    auto troco = startTask(controller->showDialogConfirmarTroco());
    ASSERT_TRUE(waitUntil([&] { return topo() != nullptr; }));
    const QStringList textos = pdvTelasTextos(topo());
    EXPECT_TRUE(textos.contains(QStringLiteral("Confirmar troco")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Você está finalizando uma negociação com o troco de %1.").arg(DoubleExtension::money(207.70))))
        << textos.join(QStringLiteral(" | ")).toStdString();
    shot(QStringLiteral("pdv_confirmar_troco"));
    topo()->tapOutside();  // not closed by a click outside
    settle();
    ASSERT_NE(topo(), nullptr);
    // Return is the confirming answer, and the suspended task resumes with true.
    QTest::keyClick(topo(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return troco->done; }));
    EXPECT_EQ(troco->value, true);

    std::vector<OperadorDto> ops = {operador(QStringLiteral("op-admin"), QStringLiteral("Ana Souza"), EnumFuncaoOperador::admin),
                                    operador(QStringLiteral("op-atend"), QStringLiteral("Ari Lima"), EnumFuncaoOperador::atendente),
                                    operador(QStringLiteral("op-caixa"), QStringLiteral("Carla Dias"), EnumFuncaoOperador::caixa)};
    auto escolha = startTask(AdicionarOperadorVendaItemDialog::escolher(host.get(), ops));
    ASSERT_TRUE(waitUntil([&] { return topo() != nullptr; }));
    EXPECT_TRUE(pdvTelasTextos(topo()).contains(QStringLiteral("Selecione o atendente")));
    shot(QStringLiteral("pdv_selecione_atendente"));
    // Row names count from zero, so "atendente 1" is the second operator handed in, op-atend.
    QWidget* linha = topo()->findChild<QWidget*>(QStringLiteral("atendente 1"));
    ASSERT_NE(linha, nullptr);
    QTest::mouseClick(linha, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return escolha->done; }));
    // Two optionals are nested here: the outer one is filled when the task has produced a result,
    // the inner one when an operator was chosen. Both are checked before the operator is read.
    ASSERT_TRUE(escolha->value && *escolha->value);
    EXPECT_EQ((*escolha->value)->base.id, std::optional<QString>(QStringLiteral("op-atend")));
}

TEST_F(PdvFinalizarTelasTest, TheConferenceListsTheAttendanceReadOnly)
{
    controller->venda.peek()->setTipoVenda(EnumTipoVenda::atendimento);
    adicionar(cafe);
    adicionar(suco1);
    // A sale without items gives a dialog without rows, and dismissing it must still finish the
    // waiting task.
    auto vazia = std::make_shared<VendaStore>(false, 0);
    auto fechando = startTask(AtendenteConferenciaDialog::show(host.get(), vazia));
    ASSERT_TRUE(waitUntil([&] { return topo() != nullptr; }));
    EXPECT_TRUE(topo()->findChildren<QWidget*>(QStringLiteral("linha conferencia")).isEmpty());
    topo()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return fechando->done; }));

    auto conferencia = startTask(AtendenteConferenciaDialog::show(host.get(), controller->venda.peek()));
    ASSERT_TRUE(waitUntil([&] { return topo() != nullptr; }));
    EXPECT_TRUE(pdvTelasTextos(topo()).contains(QStringLiteral("Conferência")));
    // Two products were added, one of each, so two rows are expected.
    EXPECT_EQ(topo()->findChildren<QWidget*>(QStringLiteral("linha conferencia")).size(), 2);
    shot(QStringLiteral("pdv_conferencia"));
    QPushButton* fechar = nullptr;
    for (auto* b : topo()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("FECHAR")) fechar = b;
    ASSERT_NE(fechar, nullptr);
    fechar->click();
    ASSERT_TRUE(waitUntil([&] { return conferencia->done; }));
}

TEST_F(PdvFinalizarTelasTest, TheAttendantIsAskedOnlyAmongSeveralOperators)
{
    auto operadores = std::make_shared<OperadorService>();
    // Through the service, so that the passwords are stored as it reads them.
    db().execute(QStringLiteral("DELETE FROM operador"));
    for (auto [nome, funcao] : {std::pair{QStringLiteral("Ana"), EnumFuncaoOperador::admin}, std::pair{QStringLiteral("Ari"), EnumFuncaoOperador::atendente},
                                std::pair{QStringLiteral("Carla"), EnumFuncaoOperador::caixa}}) {
        OperadorDto o;
        o.nome = nome;
        o.login = nome.toLower();
        o.senha = QStringLiteral("1234");
        o.funcao = funcao;
        operadores->saveOrUpdate(o);
    }
    const auto logado = operador(QStringLiteral("op-caixa"), QStringLiteral("Carla"), EnumFuncaoOperador::caixa);
    // Three registered: listed once each, every time.
    ASSERT_EQ(operadores->getAll().size(), 3u);
    // The second pass shows that opening and dismissing the dialog leaves the list as it was, with
    // no operator repeated or lost.
    for (int vez = 0; vez < 2; ++vez) {
        auto escolha = startTask(AdicionarOperadorVendaItemDialog::show(host.get(), operadores, logado));
        // Waits for the third row and not just for the dialog, so that the check for a fourth one
        // runs on a filled list.
        ASSERT_TRUE(waitUntil([&] { return topo() && topo()->findChild<QWidget*>(QStringLiteral("atendente 2")); }));
        EXPECT_EQ(topo()->findChild<QWidget*>(QStringLiteral("atendente 3")), nullptr);
        topo()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return escolha->done; }));
        // Dismissing is a result of its own: the task has a value, and that value holds no
        // operator.
        EXPECT_EQ(escolha->value, std::optional<std::optional<OperadorDto>>(std::optional<OperadorDto>()));
    }
    // One left: no dialog, the logged operator.
    db().execute(QStringLiteral("UPDATE operador SET data_hora_deletado = '2026-01-01 10:00:00.000' WHERE funcao <> 0"));
    // The update marks as deleted the rows whose funcao is not 0, which leaves one of the three.
    // The answer is then the logged operator handed in, with the id op-caixa, and the task
    // finishes without a click.
    auto sozinho = startTask(AdicionarOperadorVendaItemDialog::show(host.get(), operadores, logado));
    ASSERT_TRUE(waitUntil([&] { return sozinho->done; }));
    ASSERT_TRUE(sozinho->value && *sozinho->value);
    EXPECT_EQ((*sozinho->value)->base.id, logado.base.id);
}

// A charger whose next charges fail as told, after the card was charged.
class CobrancaFalhando : public CobrancaFake {
public:
    // One entry is used up by each charge, in order. An empty queue or a null entry lets the
    // charge succeed.
    std::deque<std::exception_ptr> falhas;
    QCoro::Task<void> cobrar(std::shared_ptr<VendaFormaPagamentoStore> p, int i, int n, std::function<VendaDto()> v) override
    {
        // The base charges first, so the failure is raised over a charge that has already been
        // recorded. Throwing before this line would test a card that was not charged.
        co_await CobrancaFake::cobrar(p, i, n, std::move(v));
        if (falhas.empty()) co_return;
        auto f = falhas.front();
        // Taken off the queue before it is thrown, otherwise the next attempt would meet the same
        // failure again.
        falhas.pop_front();
        if (f) std::rethrow_exception(f);
    }
};

TEST_F(PdvFinalizarTelasTest, AFailedReceiptOfACardChargeIsAcceptedWithOkAnyOtherFailureCancels)
{
    auto falhando = std::make_shared<CobrancaFalhando>();
    // Both names point to one object: the fixture wires it in through cobranca, while falhando
    // keeps the derived type so that the test can queue failures.
    cobranca = falhando;
    religar();
    dialogosReais();
    struct Caso {
        std::exception_ptr falha;
        QString botao;
        bool resultado;
    };
    // The type of the exception decides the button. An AppException leaves CANCELAR and the finish
    // returns false, while a PrinterException leaves OK and the sale goes on to be stored.
    const std::vector<Caso> casos = {
        {std::make_exception_ptr(AppException(QStringLiteral("Cartão recusado."))), QStringLiteral("CANCELAR"), false},
        {std::make_exception_ptr(PrinterException(QStringLiteral("Impressora sem papel."))), QStringLiteral("OK"), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.botao.toStdString());
        controller->limparOperacao();
        adicionar(cafe);
        pagar(EnumFormaPagamento::cartaoCredito, 3);
        // Assigning a new queue replaces whatever the case before left in it.
        falhando->falhas = {c.falha};
        auto out = startTask(controller->finalizarVenda(true));
        QPushButton* botao = nullptr;
        // The button is looked up again on each poll, because the dialog may not exist yet and the
        // button's text and enabled state change while the charge runs. The wait ends when it can
        // be clicked and carries the text of the case.
        ASSERT_TRUE(waitUntil([&] {
            auto* d = topo();
            botao = d ? d->findChild<QPushButton*>(QStringLiteral("btn cobranca")) : nullptr;
            return botao && botao->isEnabled() && botao->text() == c.botao;
        }, 5000)) << (topo() ? topo()->objectName().toStdString() : std::string("sem dialogo")) << " "
                  << (botao ? botao->text().toStdString() + (botao->isEnabled() ? " on" : " off") : std::string("sem botao")) << " "
                  << pdvTelasTextos(topo()).join(QStringLiteral(" | ")).toStdString() << " done=" << out->done;
        if (c.resultado) {
            // A condition that stays false turns the wait into a pause of 400 ms before the
            // picture is taken.
            waitUntil([] { return false; }, 400);
            shot(QStringLiteral("pdv_cobranca_impressao_falhou"));
        }
        botao->click();
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 8000));
        EXPECT_EQ(out->value, c.resultado);
        // The charge stands either way, so a next attempt does not charge again.
        EXPECT_TRUE(controller->isNegociacao());
    }
    // Two cases ran and one sale is stored, the one accepted with OK. The cancelled finish wrote
    // nothing.
    EXPECT_EQ(vendasGravadas(), 1);
}

TEST_F(PdvFinalizarTelasTest, CpfCnpjDialogsBeforeTheNote)
{
    dialogosReais();
    // The sale has no customer at this point, and the dialog words that case by offering to issue
    // without one.
    auto sem = startTask(ui_->informarCpfCnpjCliente());
    ASSERT_TRUE(waitUntil([&] { return topo() != nullptr; }));
    EXPECT_TRUE(pdvTelasTextos(topo()).contains(QStringLiteral("Cliente sem CPF/CNPJ")));
    EXPECT_TRUE(pdvTelasTextos(topo()).contains(QStringLiteral("EMITIR SEM CLIENTE")));
    shot(QStringLiteral("pdv_cliente_sem_cpf_cnpj"));
    topo()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return sem->done; }));

    adicionar(cafe);
    controller->definirLimiteCpf = true;
    controller->valorLimiteCpf = 500;
    // One item at 620 takes the sale above the limit of 500, so a document becomes mandatory.
    controller->venda.peek()->listaItens()[0]->setValorUnitario(620);
    auto nota = startTask(ui_->informarCpfCnpjNota(true));
    ASSERT_TRUE(waitUntil([&] { return topo() != nullptr; }));
    const QStringList textos = pdvTelasTextos(topo());
    EXPECT_TRUE(textos.contains(QStringLiteral("CONTINUAR"))) << textos.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("VOLTAR")));
    // Confirming empty above the limit is refused in the error dialog, the dialog stays.
    QPushButton* continuar = nullptr;
    for (auto* b : topo()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("CONTINUAR")) continuar = b;
    ASSERT_NE(continuar, nullptr);
    // Kept because topo() is about to return the error dialog, and this one must still be
    // reachable afterwards to be dismissed.
    ModalRoute* dialogo = topo();
    continuar->click();
    // A changed top route could also mean that the first dialog closed. The text checked next
    // tells the two apart.
    ASSERT_TRUE(waitUntil([&] { return topo() != dialogo; }));
    EXPECT_TRUE(pdvTelasTextos(topo()).join(QLatin1Char(' ')).contains(
        QStringLiteral("O CPF/CNPJ é obrigatório para vendas acima de %1.").arg(DoubleExtension::money(500))));
    shot(QStringLiteral("pdv_cpf_cnpj_obrigatorio"));
    topo()->dismiss();
    settle();
    shot(QStringLiteral("pdv_cpf_cnpj_na_nota"));
    dialogo->dismiss();
    ASSERT_TRUE(waitUntil([&] { return nota->done; }));
}

// The counter's road end to end: the payment page finishes through the sale controller, the
// stepper shows a failed print, and the last-sale panel carries the pending mark.
TEST_F(PdvFinalizarTelasTest, AFinishWithAFailedPrintLeavesThePendingMarkOnTheLastSale)
{
    // The receipt is expected and its printing fails, which gives the stepper a second step that
    // ends in error after the sale was stored.
    comprovantes = std::make_shared<ComprovantesFake>();
    comprovantes->previsto = true;
    comprovantes->falhar = true;
    religar();
    dialogosReais();
    adicionar(paoDeQueijo, 2);
    pagar(EnumFormaPagamento::dinheiro, 10);

    int voltas = 0;
    PdvPagamentoHost::Ambiente amb;
    // Counts the returns to the register, so the test can tell that the page went back exactly
    // once.
    amb.voltarAoCaixa = [&] { ++voltas; };
    PdvPagamentoHost pagamentoHost(controller, amb);
    PdvPagamentoPageOptions o;
    o.atrasoPronto = 0;
    auto* page = new PdvPagamentoPage(pagamentoHost, o, host.get());
    host->layout()->addWidget(page);
    // The key is sent when the page reports itself ready. With atrasoPronto at 0 that state is not
    // held back by a delay.
    ASSERT_TRUE(waitUntil([&] { return page->controller().pronto.peek(); }));
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Return);

    ASSERT_TRUE(waitUntil([&] {
        // The cast gives null for another kind of dialog, so the wait goes on until the stepper is
        // on top. Its index 1 is the print step, after the one that stores the sale.
        auto* d = qobject_cast<StepperNegociacaoDialog*>(topo());
        return d && d->controller().steps().size() == 2 && d->controller().steps()[1]->statusError();
    }, 8000));
    auto* stepper = qobject_cast<StepperNegociacaoDialog*>(topo());
    const QStringList textos = pdvTelasTextos(stepper);
    EXPECT_TRUE(textos.join(QLatin1Char(' ')).contains(QStringLiteral("Não foi possível conectar com a impressora."))) << textos.join(QStringLiteral(" | ")).toStdString();
    waitUntil([] { return false; }, 400);  // the step icons fade in
    shot(QStringLiteral("pdv_stepper_impressao_falhou"));
    ASSERT_NE(stepper->botao(), nullptr);
    EXPECT_EQ(stepper->botao()->text(), QStringLiteral("OK"));
    // OK accepts the failed print: the sale stays stored, the drawer has opened once, and the page
    // returns to the register with a new empty sale.
    stepper->botao()->click();

    ASSERT_TRUE(waitUntil([&] { return voltas == 1; }, 5000));
    EXPECT_EQ(vendasGravadas(), 1);
    EXPECT_EQ(gaveta->aberturas, 1);
    EXPECT_TRUE(controller->ultimaVendaStore.finalizadaComPendencia.peek());
    // The animation flag is still set here because no last-sale panel has been shown. It is
    // checked again as false once the summary has been on screen.
    EXPECT_TRUE(controller->ultimaVendaStore.animation.peek());
    EXPECT_TRUE(controller->venda.peek()->listaItens().empty());
    // The page was built over the local pagamentoHost, but its parent lives until TearDown.
    // Deleting it here ends it while pagamentoHost still exists.
    delete page;
    settle();

    // The summary of the new sale shows the last one with its pending step.
    auto* resumo = new PdvResumoPage(controller);
    host->layout()->addWidget(resumo);
    resumo->show();
    settle();
    auto* pendencia = resumo->findChild<QLabel*>(QStringLiteral("mensagemPendenciaUltimaVenda"));
    ASSERT_NE(pendencia, nullptr);
    EXPECT_EQ(pendencia->text(), QStringLiteral("Comprovantes não impressos"));
    const QStringList painel = pdvTelasTextos(resumo);
    EXPECT_TRUE(painel.contains(QStringLiteral("Negociação realizada com sucesso.")));
    EXPECT_TRUE(painel.contains(QStringLiteral("Troco")));
    // Two cheese breads cost 9.00 and 10 was paid, so the panel shows 1.00 of change.
    EXPECT_TRUE(painel.contains(DoubleExtension::money(1)));
    EXPECT_FALSE(controller->ultimaVendaStore.animation.peek());
    shot(QStringLiteral("pdv_ultima_venda_pendencia"));
}

TEST_F(PdvFinalizarTelasTest, TheDeliveryCustomerIsFoundByTelephone)
{
    db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, nome, fone, cpf) VALUES ('cli-d', '2026-01-01 10:00:00.000', "
                                "'Joana Prado', '(48) 99123-4567', '529.982.247-25')"));
    // rodar() gives back the error text of the action, so an empty string means that it went
    // through.
    ASSERT_EQ(rodar(controller->load(EnumTipoVenda::delivery, std::nullopt, nullptr, nullptr)), QString());
    dialogosReais();
    auto escolha = startTask(controller->selecionarCliente());
    ASSERT_TRUE(waitUntil([&] { return topo() != nullptr; }));
    ModalRoute* painel = topo();
    auto* fone = painel->findChild<QLineEdit*>(QStringLiteral("TextForm telefone"));
    ASSERT_NE(fone, nullptr);
    QTest::keyClicks(fone, QStringLiteral("4899"));
    // Four digits: refused on "Selecionar", with the name missing too.
    QPushButton* selecionar = nullptr;
    for (auto* b : painel->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("SELECIONAR")) selecionar = b;
    ASSERT_NE(selecionar, nullptr);
    selecionar->click();
    settle();
    const QStringList erros = pdvTelasTextos(painel);
    EXPECT_TRUE(erros.contains(QStringLiteral("Telefone inválido"))) << erros.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(erros.contains(QStringLiteral("Campo obrigatório")));
    shot(QStringLiteral("pdv_cliente_delivery_erros"));

    // The field now holds 4899123, which finds the customer although the stored number is written
    // with brackets, a space and a hyphen.
    QTest::keyClicks(fone, QStringLiteral("123"));
    auto* sugestoes = painel->findChild<QListWidget*>(QStringLiteral("sugestoes telefone"));
    ASSERT_TRUE(waitUntil([&] { return sugestoes->isVisible() && sugestoes->count() == 1; }));
    EXPECT_TRUE(sugestoes->item(0)->text().startsWith(QStringLiteral("Joana Prado")));
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list widget.
    QTest::mouseClick(sugestoes->viewport(), Qt::LeftButton, {}, sugestoes->visualItemRect(sugestoes->item(0)).center());
    // Choosing the suggestion fills the name as well, which clears the way for the second press on
    // the same button.
    ASSERT_TRUE(waitUntil([&] { return painel->findChild<QLineEdit*>(QStringLiteral("TextForm nome"))->text() == QStringLiteral("Joana Prado"); }));
    shot(QStringLiteral("pdv_cliente_delivery"));
    selecionar->click();
    ASSERT_TRUE(waitUntil([&] { return escolha->done; }, 5000));
    ASSERT_NE(controller->venda.peek()->cliente(), nullptr);
    EXPECT_EQ(controller->venda.peek()->cliente()->id, std::optional<QString>(QStringLiteral("cli-d")));
    EXPECT_EQ(controller->venda.peek()->cliente()->nome.peek(), QStringLiteral("Joana Prado"));
}

TEST_F(PdvFinalizarTelasTest, TheModuleGivesThePaymentPageTheSharedControllerAndTheSaleService)
{
    Injector inj;
    BindingScope& raiz = inj.pushScope("root");
    // Bindings go to the scope being built, so the company and configuration services land in the
    // root, where the module started below can find them.
    inj.setBuilding(&raiz);
    inj.bindInstance<IDadosEmpresaService>(empresa);
    inj.bindInstance<IAppConfigService>(appConfig);
    inj.setBuilding(nullptr);
    PdvModule modulo;
    BindingScope& escopo = modulo.start(inj, "pdv");
    auto c = inj.get<PdvController>();
    ASSERT_NE(c->finalizacao(), nullptr);
    EXPECT_NE(c->finalizacao()->vendas, nullptr);
    EXPECT_NE(c->finalizacao()->gaveta, nullptr);
    QStringList nomes;
    const auto rotas = modulo.routes();
    for (const auto& r : rotas) nomes << r.path;
    EXPECT_TRUE(nomes.contains(QStringLiteral("pdv_pagamento"))) << nomes.join(QStringLiteral(", ")).toStdString();
    for (const auto& r : rotas) {
        if (r.path != QStringLiteral("pdv_pagamento")) continue;
        // The module's controller is given the fixture's open sale. If the page held a controller
        // of its own, the comparison after it is built would see a different sale.
        c->venda = controller->venda.peek();
        RouteArgs a;
        a.path = QStringLiteral("/pdv/pdv_pagamento");
        a.injector = &inj;
        QWidget* w = r.page(a);
        auto* page = dynamic_cast<PdvPagamentoPage*>(w);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->controller().venda(), c->venda.peek());
        // The page was created without a parent here, so the test deletes it, and does so before
        // the scopes behind it are popped.
        delete w;
    }
    settle();
    // Scopes are popped in the reverse order of their creation, the module's before the root it
    // draws on.
    inj.popScope(escopo);
    inj.popScope(raiz);
}

}  // namespace
