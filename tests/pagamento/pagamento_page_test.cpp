/*
 * Drives the payment page through keys and clicks, over a real sale store and a fake host, and
 * checks the payments, labels, messages and host calls that result. A test puts items on the sale,
 * opens the page with abrir, and waits with pronto before it sends keys, since keys are ignored
 * until the controller is ready. P adds a Pix, D opens the cash amount dialog, C followed by C or
 * D adds a credit or debit card, and Return or F9 asks to finish. While a dialog is on top the
 * keys go to it, so tests close it or wait for it to close before they address the page again.
 */
#include <QPushButton>

#include "modules/pdv/pagamento/pagamento_dialogs.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "pagamento_test_support.h"
#include "shared/components/widgets/button_widget.h"

using namespace pagamento_test;
using F = EnumFormaPagamento;

// Widgets are looked up by object name. The label helpers use the result without a check, so the
// page must be open and the names must match those the page sets.
class PagamentoPage : public PagamentoPageTest {
protected:
    QString restanteRotulo() { return page->findChild<QLabel*>(QStringLiteral("rotulo restante"))->text(); }
    QString restanteValor() { return page->findChild<QLabel*>(QStringLiteral("valor restante"))->text(); }
    ButtonWidget* finalizar() { return page->findChild<ButtonWidget*>(QStringLiteral("Btn Finalizar")); }
    QString money(double v) { return DoubleExtension::money(v); }
};

// The counter's road: the total, cash typed in cents, the change, and the finish handed on.
TEST_F(PagamentoPage, CashWithChangeFinishesThroughTheSaleController)
{
    // Two at 27.30 plus one at 32.70 gives 54.60 + 32.70 = 87.30, the amount expected below.
    venda_test::item(venda(), "arroz", 27.30, 2);
    venda_test::item(venda(), "feijao", 32.70);
    abrir();
    // Not ready yet: a key now is ignored. A loaded machine may pass the page's start-up delay
    // before this line runs; the check then has nothing to show.
    if (!page->controller().pronto.peek()) {
        key(Qt::Key_D);
        EXPECT_EQ(ModalRoute::top(), nullptr);
    }
    pronto();
    EXPECT_TRUE(textos(page).contains(QStringLiteral("Nenhuma forma de pagamento inserida")));
    EXPECT_EQ(restanteValor(), money(87.30));
    EXPECT_FALSE(finalizar()->isEnabled());

    // The dialog opens with the whole remainder filled in. The digits typed next replace it rather
    // than being appended.
    key(Qt::Key_D);
    auto* dialogo = qobject_cast<InformarValorFormaPagamentoDialog*>(ModalRoute::top());
    ASSERT_NE(dialogo, nullptr);
    EXPECT_TRUE(textos(dialogo).contains(QStringLiteral("Falta pagar: ") + money(87.30)));
    EXPECT_DOUBLE_EQ(dialogo->valor(), 87.30);
    // Digits shift in from the right as cents: 10000 is 100.00.
    digitar(QStringLiteral("10000"));
    EXPECT_TRUE(textos(dialogo).contains(money(100)));
    shot(page, QStringLiteral("pagamento_valor_dinheiro"));
    // With the dialog on top this Return confirms the amount. The same key sent to the page
    // further down asks to finish the sale.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));

    ASSERT_EQ(pagamentos(venda()).size(), 1u);
    EXPECT_EQ(pagamentos(venda())[0], std::make_pair(F::dinheiro, 100.0));
    EXPECT_TRUE(venda().pagamento()->formasPagamentos()[0]->modificado());
    settle();
    // The label changes from what is missing to the change due once the payments exceed the total:
    // 100.00 - 87.30 = 12.70.
    EXPECT_EQ(restanteRotulo(), QStringLiteral("Troco"));
    EXPECT_EQ(restanteValor(), money(12.70));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("total pago"))->text(), money(100));
    EXPECT_TRUE(finalizar()->isEnabled());
    shot(page, QStringLiteral("pagamento_troco"));

    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return hostFalso.voltas == 1; }));
    // The flag is true for finishing; saving with Ctrl+S passes false.
    EXPECT_EQ(hostFalso.finalizacoes, std::vector<bool>{true});
    EXPECT_EQ(hostFalso.animacoes, 1);
    // Left: no second finish from a key pressed meanwhile.
    key(Qt::Key_F9);
    EXPECT_EQ(hostFalso.finalizacoes.size(), 1u);
}

// Closing the gap matters for both ways to finish: while 5.00 is missing, the button is disabled
// and Return and F9 do not reach the host.
TEST_F(PagamentoPage, SomethingLeftToPayKeepsFinishingClosedAndARefusedFinishReopensIt)
{
    venda_test::item(venda(), "cafe", 20);
    // Makes the host answer false, as a sale controller that turns the finish down.
    hostFalso.finalizarResponde = false;
    abrir();
    pronto();
    // A first payment takes the whole total, so this Pix starts at 20.00.
    key(Qt::Key_P);
    ASSERT_EQ(pagamentos(venda()).size(), 1u);
    // The digits retype the Pix amount: 5.00 left to pay.
    key(Qt::Key_1);
    key(Qt::Key_5);
    key(Qt::Key_0);
    key(Qt::Key_0);
    EXPECT_EQ(pagamentos(venda())[0].second, 15.0);
    EXPECT_EQ(restanteRotulo(), QStringLiteral("Falta pagar"));
    EXPECT_EQ(restanteValor(), money(5));
    shot(page, QStringLiteral("pagamento_falta_pagar"));
    EXPECT_FALSE(finalizar()->isEnabled());
    key(Qt::Key_Return);
    key(Qt::Key_F9);
    EXPECT_TRUE(hostFalso.finalizacoes.empty());

    // Covered: the numeric keypad's Enter still does nothing; the main one finishes.
    for (int i = 0; i < 4; ++i) key(Qt::Key_Backspace);
    key(Qt::Key_2);
    key(Qt::Key_0);
    key(Qt::Key_0);
    key(Qt::Key_0);
    EXPECT_EQ(restanteValor(), money(0));
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(hostFalso.finalizacoes.empty());
    key(Qt::Key_F9);
    ASSERT_TRUE(waitUntil([&] { return hostFalso.finalizacoes.size() == 1; }));
    // Refused by the sale controller: ready again, the payments as they were.
    ASSERT_TRUE(waitUntil([&] { return page->controller().pronto.peek(); }));
    EXPECT_EQ(pagamentos(venda())[0], std::make_pair(F::pix, 20.0));
    // The step after a finish must not run when the host refused it, or the operator would leave a
    // sale that is still open.
    EXPECT_EQ(hostFalso.voltas, 0);
}

// A barcode scanned into the page: the typed amount stops at the amount dialog's bound, one
// message for the whole burst, and the amount that fitted stays.
TEST_F(PagamentoPage, TypedDigitsStopAtTheBoundWithOneMessage)
{
    venda_test::item(venda(), "cafe", 10);
    abrir();
    pronto();
    key(Qt::Key_P);
    ASSERT_EQ(pagamentos(venda()).size(), 1u);
    // The first twelve digits give 7,891,234,567.89. The thirteenth would make it
    // 78,912,345,678.95, over the bound of 9,999,999,999.99, so it is refused.
    for (const QChar d : QStringLiteral("78912345678951234"))
        key(Qt::Key(Qt::Key_0 + (d.unicode() - u'0')));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top()).join('\n').contains(QStringLiteral("O valor máximo é 9.999.999.999,99")));
    EXPECT_EQ(pagamentos(venda())[0].second, 7891234567.89);
    ModalRoute::top()->dismiss();
    settle();
    // An empty top layer after one dismissal shows that the refused digits did not stack up
    // further messages.
    EXPECT_EQ(ModalRoute::top(), nullptr);
    // Erasing a digit goes on from the amount that was kept.
    key(Qt::Key_Backspace);
    EXPECT_EQ(pagamentos(venda())[0].second, 789123456.78);
}

// Without items nothing is due. The button stays disabled and its click leads nowhere, while
// Return still hands the finish to the host.
TEST_F(PagamentoPage, AZeroTotalFinishesByKeyButNotByButton)
{
    abrir();
    pronto();
    EXPECT_FALSE(finalizar()->isEnabled());
    finalizar()->click();
    settle();
    EXPECT_TRUE(hostFalso.finalizacoes.empty());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return hostFalso.finalizacoes.size() == 1; }));
}

// A settlement paid with the sale is a line before the items and part of the total to pay.
TEST_F(PagamentoPage, SettlementsPaidWithTheSaleComeBeforeTheItems)
{
    venda_test::item(venda(), "cafe", 20);
    auto r = std::make_shared<RecebimentoPagamentoStore>();
    r->contaPagarReceber.vencimento = QDateTime(QDate(2026, 2, 10), QTime(0, 0));
    r->valor = 104;
    // The amount is set both on the settlement and on the account it settles, so the two agree at
    // 104.
    r->contaPagarReceber.valor = 104;
    auto lista = std::make_shared<ObservableList<RecebimentoPtr>>();
    lista->add(r);
    venda().setRecebimentos(lista);
    abrir();
    const QStringList t = textos(page);
    const auto recebimento = t.indexOf(QStringLiteral("Recebimento (venc. 10/02/26)"));
    // indexOf gives -1 for a missing text, and -1 would pass the "comes before" check below, so
    // the line's presence is asserted first.
    ASSERT_GE(recebimento, 0) << t.join(u'|').toStdString();
    EXPECT_LT(recebimento, t.indexOf(QStringLiteral("1 x Produto cafe")));
    // The settlement joins the items in the amount due: 20 + 104 = 124.
    EXPECT_EQ(restanteValor(), money(124));
}

// The split and re-spread of the worked example, key by key.
TEST_F(PagamentoPage, PaymentsSplitToTheCentAndRespreadOnRemoval)
{
    venda_test::item(venda(), "x", 100);
    abrir();
    pronto();
    // The rows are cumulative, each starting from the payments the row before left. A Pix takes
    // the place of the lone untouched card, a second Pix halves the total, and a third payment
    // gives 33.33, 33.33 and 33.34, with the odd cent on the last so that the sum stays 100.
    // Delete removes the last one and shares its amount among the rest.
    const struct {
        std::vector<int> teclas;
        std::vector<std::pair<F, double>> esperado;
    } passos[] = {
        {{Qt::Key_C, Qt::Key_C}, {{F::cartaoCredito, 100}}},
        {{Qt::Key_P}, {{F::pix, 100}}},
        {{Qt::Key_P}, {{F::pix, 50}, {F::pix, 50}}},
        {{Qt::Key_C, Qt::Key_D}, {{F::pix, 33.33}, {F::pix, 33.33}, {F::cartaoDebito, 33.34}}},
        {{Qt::Key_Delete}, {{F::pix, 50}, {F::pix, 50}}},
    };
    for (const auto& p : passos) {
        for (int k : p.teclas) key(k);
        ASSERT_TRUE(waitUntil([&] { return pagamentos(venda()) == p.esperado; })) << pagamentos(venda()).size();
    }
    // A typed cash amount keeps its value; a card added next takes what is left.
    key(Qt::Key_Delete);
    key(Qt::Key_Delete);
    key(Qt::Key_D);
    digitar(QStringLiteral("3000"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    key(Qt::Key_C);
    key(Qt::Key_C);
    ASSERT_TRUE(waitUntil([&] {
        return pagamentos(venda()) == std::vector<std::pair<F, double>>{{F::dinheiro, 30}, {F::cartaoCredito, 70}};
    }));
    // A free payment at 0.00 refuses a split.
    for (int i = 0; i < 4; ++i) key(Qt::Key_Backspace);
    key(Qt::Key_0);
    EXPECT_EQ(pagamentos(venda())[1].second, 0.0);
}

TEST_F(PagamentoPage, TypedDigitsFixTheLastPaymentAndSavedOnesIgnoreThem)
{
    venda_test::item(venda(), "x", 100);
    abrir();
    pronto();
    // C and D together add one debit card, which starts at the full 100 until digits are typed.
    key(Qt::Key_C);
    key(Qt::Key_D);
    key(Qt::Key_5);
    key(Qt::Key_0);
    key(Qt::Key_0);
    auto f = venda().pagamento()->formasPagamentos().back();
    EXPECT_EQ(f->valor(), 5.0);
    EXPECT_TRUE(f->fixada());
    EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("fixado")), nullptr);
    // 500 cents lose their last digit and become 50, which is 0.50. The numpad 1 then makes 501,
    // or 5.01.
    key(Qt::Key_Backspace);
    EXPECT_EQ(f->valor(), 0.5);
    // Numpad digits type the same way.
    key(Qt::Key_1, Qt::KeypadModifier);
    EXPECT_EQ(f->valor(), 5.01);
    // Fixed and free: adding Pix leaves it and takes the rest.
    key(Qt::Key_P);
    ASSERT_TRUE(waitUntil([&] { return pagamentos(venda()).size() == 2; }));
    // The typed card is fixed, so the Pix does not replace it or share its amount: 100 - 5.01 =
    // 94.99.
    EXPECT_EQ(pagamentos(venda())[1], std::make_pair(F::pix, 94.99));
    // The first digit after an addition starts a new amount.
    key(Qt::Key_7);
    EXPECT_EQ(pagamentos(venda())[1].second, 0.07);

    // A saved payment takes no digits and no Backspace.
    auto salvo = venda().pagamento()->formasPagamentos().back();
    // A creation time is what makes the page treat a payment as saved; nothing is actually stored
    // here.
    salvo->base->dataHoraCriado = QDateTime::currentDateTime();
    key(Qt::Key_9);
    key(Qt::Key_Backspace);
    EXPECT_EQ(salvo->valor(), 0.07);
}

TEST_F(PagamentoPage, RefusalsShowTheirMessagesAndChangeNothing)
{
    // Each case names a change to the host or the sale, the key to press, and the message that
    // must come up with no payment added.
    const struct {
        const char* caso;
        std::function<void(HostFalso&, VendaStore&)> preparar;
        int tecla;
        const char* mensagem;
    } casos[] = {
        {"caixa fechado", [](HostFalso& h, VendaStore&) { h.caixaAberto = false; }, Qt::Key_P,
         "Não é possível realizar esta operação com o caixa fechado."},
        {"crediario em atendimento", [](HostFalso&, VendaStore& v) { v.setTipoVenda(EnumTipoVenda::atendimento); }, Qt::Key_N,
         "Não é possível realizar o pagamento de um atendimento com crediário."},
        {"ordem pendente",
         [](HostFalso&, VendaStore& v) {
             v.ordensPagamento()->add(std::make_shared<VendaOrdemPagamentoStore>(BaseStoreFields(), 7, std::nullopt,
                                                                                 EnumStatusOrdemPagamento::pendente, QString()));
         },
         Qt::Key_P, "Não é permitido adicionar uma forma de pagamento com ordem de pagamento pendente."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A new sale and an open till undo what the previous case changed. This has to come before
        // preparar, which may close the till or alter the sale.
        hostFalso.setVenda(std::make_shared<VendaStore>(false, 0));
        hostFalso.caixaAberto = true;
        venda_test::item(venda(), "x", 10);
        c.preparar(hostFalso, venda());
        // abrir does not remove an earlier page, so the old one is deleted here. In the first
        // round the pointer is null and the delete does nothing.
        delete page;
        abrir();
        pronto();
        key(c.tecla);
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
        EXPECT_TRUE(textos(ModalRoute::top()).join('\n').contains(QString::fromUtf8(c.mensagem)));
        EXPECT_TRUE(pagamentos(venda()).empty());
        // A message left open would receive the keys of the next round in place of the page.
        ModalRoute::top()->dismiss();
        settle();
    }
}

TEST_F(PagamentoPage, RemovingAStoredPaymentAsksAndOtherDevicesAreRefused)
{
    venda_test::item(venda(), "x", 40);
    abrir();
    pronto();
    key(Qt::Key_P);
    // The copied pointer keeps the payment alive after it leaves the sale's list, so its deleted
    // flag can still be read at the end.
    auto f = venda().pagamento()->formasPagamentos().back();
    f->base->dataHoraCriado = QDateTime::currentDateTime();
    // Any id other than the host's "dispositivo-1" marks the payment as made elsewhere. It is
    // refused with a message, without asking for confirmation.
    f->idDispositivo = QStringLiteral("outro");
    key(Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top())
                    .join('\n')
                    .contains(QStringLiteral("Não é permitido remover uma forma de pagamento realizada por outro dispositivo.")));
    ModalRoute::top()->dismiss();
    settle();

    // This device, an operator without the cancel right: confirmation, then the supervisor.
    f->idDispositivo = QStringLiteral("dispositivo-1");
    // Not being an administrator and having validarCancelamentos set is the combination that sends
    // the removal to the supervisor. The host's permission source reads both fields when asked, so
    // they can be changed with the page already open.
    hostFalso.admin = false;
    PermissoesDto p;
    p.validarCancelamentos = true;
    hostFalso.permissoesRow = p;
    key(Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Remover forma de pagamento realizada anteriormente?")));
    ModalRoute::top()->closeWith(true);
    // Confirming comes first and the permission request second. The fake records the request and,
    // with concede still false, turns it down.
    ASSERT_TRUE(waitUntil([&] { return hostFalso.permissao.pedidos.size() == 1; }));
    EXPECT_EQ(hostFalso.permissao.pedidos[0].tipo, EnumTipoAutenticacao::cancelamentoFormaPagamento);
    EXPECT_EQ(hostFalso.permissao.pedidos[0].mensagem, QStringLiteral("Usuário sem permissão para remover a forma de pagamento."));
    EXPECT_EQ(hostFalso.permissao.pedidos[0].detalhes,
              QStringLiteral("Permissão concedida para remover a forma de pagamento em Pix com valor total de ") + money(40));
    settle();
    EXPECT_EQ(pagamentos(venda()).size(), 1u);  // not authorised

    // Now the supervisor agrees, and the same two steps end in the removal.
    hostFalso.permissao.concede = true;
    key(Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    ModalRoute::top()->closeWith(true);
    ASSERT_TRUE(waitUntil([&] { return pagamentos(venda()).empty(); }));
    // Saved: kept in the record, flagged deleted.
    EXPECT_TRUE(f->deletado());
}

TEST_F(PagamentoPage, ACardChargedOnATerminalAsksBeforeLeaving)
{
    venda_test::item(venda(), "x", 40);
    abrir();
    pronto();
    key(Qt::Key_C);
    key(Qt::Key_C);
    auto f = venda().pagamento()->formasPagamentos().back();
    auto t = std::make_shared<VendaFormaPagamentoTransacaoStore>();
    // A transaction with an integrated terminal model is what makes leaving the page ask first.
    t->modeloPos = posquin::EnumModeloPOS::stone;
    f->transacao = t;
    // sair waits for the dialog's answer, so it is started without being awaited; otherwise the
    // test could not go on to give that answer.
    detach(page->sair());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<CancelarPagamentosDialog*>(ModalRoute::top()) != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(CancelarPagamentosDialog::mensagemPadrao()));
    // Answering no keeps the operator on the page: no exit is recorded. The question comes up
    // again on the next attempt.
    ModalRoute::top()->closeWith(false);
    settle();
    EXPECT_TRUE(saidas.empty());
    detach(page->sair());
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    // Answering yes first has the host cancel the terminal transactions and then leaves once.
    ModalRoute::top()->closeWith(true);
    ASSERT_TRUE(waitUntil([&] { return saidas.size() == 1; }));
    ASSERT_EQ(hostFalso.cancelados.size(), 1u);
    EXPECT_EQ(hostFalso.cancelados[0], nullptr);  // every payment
}

TEST_F(PagamentoPage, AttendanceHasNoStoreCreditButtonAndCtrlSSaves)
{
    // The sale type is set before the page is opened, since the buttons on offer depend on it.
    venda().setTipoVenda(EnumTipoVenda::atendimento);
    venda_test::item(venda(), "x", 40);
    abrir();
    pronto();
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("forma Crediário")), nullptr);
    EXPECT_NE(page->findChild<QPushButton*>(QStringLiteral("Btn Taxas")), nullptr);
    EXPECT_TRUE(page->findChild<ButtonWidget*>(QStringLiteral("Btn Salvar"))->isVisibleTo(page));
    // Saving goes through the same host call as finishing, with false as its flag, and works with
    // nothing paid.
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return hostFalso.finalizacoes == std::vector<bool>{false}; }));
}

TEST_F(PagamentoPage, DiscountAndFeesRespreadTheFreePayments)
{
    venda_test::item(venda(), "x", 100);
    abrir();
    pronto();
    key(Qt::Key_P);
    // One free payment follows the new total.
    hostFalso.novoDescontoReais = 10;
    key(Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] { return pagamentos(venda()) == std::vector<std::pair<F, double>>{{F::pix, 90}}; }));
    // Two free payments share the difference.
    key(Qt::Key_P);
    ASSERT_TRUE(waitUntil([&] { return pagamentos(venda()).size() == 2; }));
    // The new discount replaces the old one rather than adding to it: 100 - 20 = 80, so 40 for
    // each Pix. Adding them up would give 35 each.
    hostFalso.novoDescontoReais = 20;
    key(Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] { return pagamentos(venda()) == std::vector<std::pair<F, double>>{{F::pix, 40}, {F::pix, 40}}; }));
    // A refused discount changes nothing.
    hostFalso.novoDescontoReais.reset();
    key(Qt::Key_F6);
    settle();
    EXPECT_EQ(pagamentos(venda()), (std::vector<std::pair<F, double>>{{F::pix, 40}, {F::pix, 40}}));
}
