/*
 * Drives the payment dialogs, the card brand page and the value classes behind them, and checks
 * what each one answers. The dialog tests share one path: startTask launches the dialog's show
 * call over host, settle lets it open, ModalRoute::top() gives the open dialog, and clicks or keys
 * act on it. The answer arrives in the returned object, so a test waits for its done flag before
 * reading its value. Where a value may be absent, the test dereferences twice or compares against
 * null to tell an answer from a dismissal. Amount typing, brand order and due dates are checked
 * directly on their classes, without opening a dialog.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "modules/administrativo/instituicao_financeira/stores/instituicao_financeira_store.h"
#include "modules/pdv/pagamento/bandeira_cartao_page.h"
#include "modules/pdv/pagamento/informar_dados_pos_dialog.h"
#include "modules/pdv/pagamento/pagamento_dialogs.h"
#include "modules/pdv/pagamento/pagamento_rateio.h"
#include "modules/pdv/pagamento/selecionar_aplicativo_pos_vinculado_dialog.h"
#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "pagamento_test_support.h"
#include "utilvano/extensions/double_extension.h"

using namespace pagamento_test;

class PagamentoDialogs : public ComponentTest {
protected:
    // Finds an action button by its exact, case-sensitive text. Action widgets that are not
    // QPushButton fail the cast and are skipped. The result is null when no button matches, which
    // one test uses to prove that an action is not offered; callers that click the result directly
    // rely on the button being there.
    QPushButton* acao(DefaultDialog* d, const QString& texto)
    {
        for (QWidget* w : d->actionWidgets())
            if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == texto) return b;
        return nullptr;
    }
};

// One keystroke or click in the amount table. Only the member that fits tipo is read: texto for
// digito, cedulaValor for cedula, and neither for apagar.
struct PassoValor {
    enum Tipo { digito, apagar, cedula } tipo;
    QString texto{};
    double cedulaValor = 0;
};

// The amount dialog's typing, as a table: proposed amount, keys, the amount shown.
TEST(ValorFormaPagamentoDigitadoTest, CentsFromTheRightAndBanknotes)
{
    using P = PassoValor;
    // The proposed amount survives only until the first step, which starts from zero: 25 then "3"
    // gives 0.03, and 25 then a 10 banknote gives 10, not 35. Later steps build on the result: 1,
    // 2, 5, 0 make 12.50 and a 5 banknote raises that to 17.50. "00" counts as two digits, so 7
    // then "00" is 7.00, while "00" typed first leaves 0.
    const struct {
        double proposto;
        std::vector<PassoValor> passos;
        double esperado;
    } casos[] = {
        {25, {}, 25},
        {25, {{P::digito, "3", 0}}, 0.03},
        {25, {{P::digito, "3", 0}, {P::digito, "0", 0}, {P::digito, "0", 0}}, 3},
        {25, {{P::cedula, {}, 10}}, 10},
        {25, {{P::cedula, {}, 10}, {P::cedula, {}, 10}}, 20},
        {25, {{P::digito, "1", 0}, {P::digito, "2", 0}, {P::digito, "5", 0}, {P::digito, "0", 0}, {P::cedula, {}, 5}}, 17.5},
        {25, {{P::apagar, {}, 0}}, 0},
        {12.5, {{P::digito, "00", 0}}, 0},
        {0, {{P::digito, "7", 0}, {P::digito, "00", 0}}, 7},
        {87.3, {{P::digito, "1", 0}, {P::apagar, {}, 0}, {P::digito, "9", 0}}, 0.09},
    };
    for (const auto& c : casos) {
        // A fresh object per row, because the "first step replaces the proposal" state lives in it
        // and would otherwise leak into the next row.
        ValorFormaPagamentoDigitado v(c.proposto);
        for (const auto& p : c.passos) {
            if (p.tipo == P::digito) v.digito(p.texto);
            else if (p.tipo == P::apagar) v.apagar();
            else v.somarCedula(p.cedulaValor);
        }
        // Compares with a tolerance of a few units in the last place, since the amounts are binary
        // doubles. The streamed text names the failing row by its proposal and step count.
        EXPECT_DOUBLE_EQ(v.valor(), c.esperado) << c.proposto << " / " << c.passos.size();
    }
    // Above 9.999.999.999,99 the digit is refused, the message names that bound and the amount is kept.
    ValorFormaPagamentoDigitado grande(0);
    // Twelve nines are 999,999,999,999 cents, which is exactly the 9,999,999,999.99 limit, so the
    // last accepted digit lands on the bound and the thirteenth is the first to exceed it.
    for (int i = 0; i < 12; ++i) grande.digito(QStringLiteral("9"));
    EXPECT_EQ(grande.valor(), 9999999999.99);
    try {
        grande.digito(QStringLiteral("9"));
        // Reached only if the extra digit was accepted without throwing; FAIL then ends the test.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("O valor máximo é 9.999.999.999,99"));
    }
    // Reading the amount again after the exception shows that the refused digit left no partial
    // change behind.
    EXPECT_EQ(grande.valor(), 9999999999.99);
}

TEST_F(PagamentoDialogs, AmountDialogConfirmsOnTheMainEnterOnlyAboveZero)
{
    auto out = startTask(InformarValorFormaPagamentoDialog::show(&host, 87.30, 25, true));
    settle();
    auto* d = qobject_cast<InformarValorFormaPagamentoDialog*>(ModalRoute::top());
    ASSERT_NE(d, nullptr);
    // Collects the banknote buttons through their object names, which start with "cedula", so the
    // keypad and action buttons stay out. The comparison fixes the order as well as the labels.
    QStringList cedulas;
    for (auto* b : d->findChildren<QPushButton*>())
        if (b->objectName().startsWith(QStringLiteral("cedula"))) cedulas << b->text();
    EXPECT_EQ(cedulas, (QStringList{"+ 2,00", "+ 5,00", "+ 10,00", "+ 20,00", "+ 50,00", "+ 100,00"}));
    shot(d, QStringLiteral("dialogo_valor"));
    // The keypad must own the focus as soon as the dialog opens, because the keys below are sent
    // to whatever foco() returns at that moment.
    EXPECT_EQ(foco(), d->findChild<NumericKeyboardWidget*>()->focusNode());
    // Backspace first empties it: CONFIRMAR disabled, Enter does nothing.
    tecla(foco(), Qt::Key_Backspace);
    EXPECT_FALSE(acao(d, QStringLiteral("CONFIRMAR"))->isEnabled());
    tecla(foco(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(out->done);
    // The keypad's Enter is no confirmation.
    digitar(QStringLiteral("3"));
    // Qt reports the main key as Key_Return and the keypad one as Key_Enter with KeypadModifier.
    // The amount is already 0.03 here, so it is the key and not a zero amount that keeps the
    // dialog open.
    tecla(foco(), Qt::Key_Enter, Qt::KeypadModifier);
    settle();
    EXPECT_FALSE(out->done);
    // Banknotes add to typed cents: 0.03 + 10 + 10 = 20.03. They do not replace the amount, since
    // the earlier Backspace already used up the proposal.
    d->findChild<QPushButton*>(QStringLiteral("cedula 10"))->click();
    d->findChild<QPushButton*>(QStringLiteral("cedula 10"))->click();
    EXPECT_TRUE(textos(d).contains(DoubleExtension::money(20.03)));
    tecla(foco(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->value->value(), 20.03);
}

TEST_F(PagamentoDialogs, CardTypeTakesTheFirstKey)
{
    const struct {
        int tecla;
        EnumFormaPagamento forma;
    } casos[] = {{Qt::Key_C, EnumFormaPagamento::cartaoCredito},
                 {Qt::Key_D, EnumFormaPagamento::cartaoDebito},
                 {Qt::Key_A, EnumFormaPagamento::valeAlimentacao},
                 {Qt::Key_R, EnumFormaPagamento::valeRefeicao}};
    bool fotografado = false;
    for (const auto& c : casos) {
        auto out = startTask(SelecionarTipoCartaoDialog::show(&host));
        settle();
        ASSERT_NE(ModalRoute::top(), nullptr);
        if (!fotografado) {
            shot(ModalRoute::top(), QStringLiteral("dialogo_tipo_cartao"));
            fotografado = true;
        }
        // The dialog is held in a variable because the first key answers it; asking
        // ModalRoute::top() again could give another widget, and the second key has to reach the
        // same dialog.
        QWidget* alvo = ModalRoute::top();
        tecla(alvo, c.tecla);
        tecla(alvo, Qt::Key_R);  // a second key is ignored
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        // For C, D and A the later R would have turned the answer into valeRefeicao, so these rows
        // prove that the first key wins. The R row checks only the mapping.
        EXPECT_EQ(*out->value, c.forma);
    }
    auto fechado = startTask(SelecionarTipoCartaoDialog::show(&host));
    settle();
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return fechado->done; }));
    // The task itself finishes with a value, and that value is an empty optional: closing the
    // dialog without choosing means no card type.
    EXPECT_FALSE(fechado->value->has_value());
}

TEST_F(PagamentoDialogs, CancellingPaymentsShowsThePixNoteOnlyForPix)
{
    const struct {
        QString mensagem;
        std::optional<EnumFormaPagamento> forma;
        QString mostrado;
        bool nota;
    } casos[] = {{{}, std::nullopt, CancelarPagamentosDialog::mensagemPadrao(), false},
                 {QStringLiteral("Deseja cancelar o pagamento?"), EnumFormaPagamento::pix,
                  QStringLiteral("Deseja cancelar o pagamento?"), true},
                 {QStringLiteral("Deseja cancelar o pagamento?"), EnumFormaPagamento::cartaoDebito,
                  QStringLiteral("Deseja cancelar o pagamento?"), false}};
    for (const auto& c : casos) {
        auto out = startTask(CancelarPagamentosDialog::show(&host, c.mensagem, c.forma));
        settle();
        auto* d = qobject_cast<DefaultDialog*>(ModalRoute::top());
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(textos(d).contains(c.mostrado));
        // Compares presence with the expected flag, so the note is checked both for appearing with
        // Pix and for staying away without it.
        EXPECT_EQ(textos(d).contains(QStringLiteral("ⓘ  O valor pago com Pix não será estornado.")), c.nota);
        QStringList acoes;
        for (QWidget* w : d->actionWidgets()) acoes << qobject_cast<QPushButton*>(w)->text();
        EXPECT_EQ(acoes, (QStringList{QStringLiteral("NÃO"), QStringLiteral("SIM")}));
        d->dismiss();
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        // Dismissal answers false, so closing the dialog never counts as agreeing to cancel.
        EXPECT_FALSE(*out->value);
    }
}

namespace {
// Minimal linked device: the name and the Pix support are set by the test, the serial is derived
// from the name, and it never reports itself as deleted.
struct TerminalTeste : IDispositivoPOSVinculado {
    TerminalTeste(QString n, bool p) : nome(std::move(n)), pix(p) {}
    QString nomeDispositivo() const override { return nome; }
    QString serialDispositivo() const override { return nome + QStringLiteral("-serial"); }
    bool possuiPix() const override { return pix; }
    bool deletado() const override { return false; }
    QString nome;
    bool pix;
};
}  // namespace

// The picker lists exactly the devices given; a Pix charge refuses a device without Pix and
// keeps the picker open; "IGNORAR" answers a record that sends no order.
TEST_F(PagamentoDialogs, LinkedDevicePickerRefusesPixWithoutItAndIgnoresWithARecord)
{
    auto semPix = std::make_shared<TerminalTeste>(QStringLiteral("balcão"), false);
    auto comPix = std::make_shared<TerminalTeste>(QStringLiteral("Caixa 2"), true);
    VendaFormaPagamentoDto pix;
    // The payment passed in the options carries both facts the picker uses here: the Pix form,
    // which triggers the refusal, and the amount shown as 42.50.
    pix.formaPagamento = EnumFormaPagamento::pix;
    pix.valor = 42.5;
    SelecionarPosVinculadoOpcoes op;
    op.formaPagamento = pix;
    op.identificacao = QStringLiteral("Forma de pagamento 1/2");
    auto out = startTask(SelecionarAplicativoPOSVinculadoDialog::show(&host, {semPix, comPix}, QStringLiteral("Vodidoziz Erizizoze"), op));
    settle();
    auto* d = qobject_cast<DefaultDialog*>(ModalRoute::top());
    ASSERT_NE(d, nullptr);
    const QStringList t = textos(d);
    EXPECT_TRUE(t.contains(QStringLiteral("Selecione o POS que realizará a cobrança:")));
    EXPECT_TRUE(t.contains(QStringLiteral("Forma de pagamento 1/2")));
    EXPECT_TRUE(t.contains(DoubleExtension::money(42.5)));
    EXPECT_TRUE(t.contains(QStringLiteral("B")));  // avatars: the first letter in upper case
    // possuiIgnorar was left at its default in these options, so the button must be missing.
    EXPECT_EQ(acao(d, QStringLiteral("IGNORAR")), nullptr);
    shot(d, QStringLiteral("pos_vinculado"));
    d->findChild<QPushButton*>(QStringLiteral("pos balcão"))->click();
    // The refusal opens as another route above the picker, so the wait looks for a top other than
    // d. Dismissing it must bring the same picker back, still unanswered.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != d; }));
    EXPECT_TRUE(textos(ModalRoute::top()).join(u'|').contains(QStringLiteral("Esse POS não possui implementação Pix.")));
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }));
    EXPECT_FALSE(out->done);
    d->findChild<QPushButton*>(QStringLiteral("pos Caixa 2"))->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    // Compares pointers: the picker hands back the very device it was given, not a copy.
    EXPECT_EQ(*out->value, comPix);

    // Payment orders: no payment, "IGNORAR" offered; no devices leaves only the text.
    SelecionarPosVinculadoOpcoes ordem;
    ordem.possuiIgnorar = true;
    auto ignorado = startTask(SelecionarAplicativoPOSVinculadoDialog::show(&host, {}, QStringLiteral("Ordem de Pagamento"), ordem));
    settle();
    d = qobject_cast<DefaultDialog*>(ModalRoute::top());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^pos "))).size(), 0);
    acao(d, QStringLiteral("IGNORAR"))->click();
    ASSERT_TRUE(waitUntil([&] { return ignorado->done; }));
    // The answer is typed as the general device interface, so the cast is what tells the ignore
    // record from a real terminal. Its id, name and serial all hold "IGNORAR" and idPos is 0.
    auto registro = std::dynamic_pointer_cast<OrdemPagamentoConfigPosDto>(*ignorado->value);
    ASSERT_NE(registro, nullptr);
    EXPECT_EQ(registro->idPos, 0);
    EXPECT_EQ(registro->id, QStringLiteral("IGNORAR"));
    EXPECT_EQ(registro->nome, QStringLiteral("IGNORAR"));
    EXPECT_EQ(registro->serial, QStringLiteral("IGNORAR"));

    // Dismissed: nothing.
    auto nada = startTask(SelecionarAplicativoPOSVinculadoDialog::show(&host, {comPix}, QStringLiteral("Ordem de Pagamento"), ordem));
    settle();
    ModalRoute::top()->tapOutside();
    ASSERT_TRUE(waitUntil([&] { return nada->done; }));
    // A null answer keeps dismissal distinct from "IGNORAR", which returns a record. Callers have
    // to treat the two differently.
    EXPECT_EQ(*nada->value, nullptr);
}

TEST_F(PagamentoDialogs, PosDataIsWrittenOnlyOnConfirmAndRequiredOnlyWhenEnabled)
{
    auto inst = [](const char* nome, const char* cnpj, bool padrao) {
        auto s = InstituicaoFinanceiraStoreFactory::novo();
        s->setNome(QString::fromUtf8(nome));
        s->setCnpj(QString::fromUtf8(cnpj));
        s->setPadrao(padrao);
        return s;
    };
    std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> insts{inst("Banco A", "111", false), inst("Banco B", "222", true)};
    auto pagamento = venda_test::pagamento(EnumFormaPagamento::cartaoCredito, 50);
    // No institution in the list has CNPJ 999, so the dialog cannot preselect by the stored value
    // and falls back to the one marked as default.
    pagamento->setCnpjInstituicaoFinanceira(QStringLiteral("999"));
    auto antiga = std::make_shared<VendaFormaPagamentoTransacaoStore>();
    antiga->codigoAutorizacao = QStringLiteral("123");
    pagamento->transacao = antiga;

    // All mandatory flags set but POS information off: nothing is required.
    DadosPosConfig desligado{false, true, true, true};
    auto out = startTask(InformarDadosPosDialog::show(&host, insts, desligado, pagamento));
    settle();
    auto* d = qobject_cast<InformarDadosPosDialog*>(ModalRoute::top());
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->obrigatorioBandeira());
    EXPECT_EQ(d->instituicaoCombo()->currentText(), QStringLiteral("Banco B"));  // the default one
    EXPECT_EQ(d->bandeiraCombo()->count(), 28);
    EXPECT_EQ(d->autorizacaoEdit()->text(), QStringLiteral("123"));
    // Letters are refused; 20 digits at most.
    QTest::keyClicks(d->autorizacaoEdit(), QStringLiteral("abc"));
    d->autorizacaoEdit()->clear();
    // Types 25 digits into the emptied field; the first 20 stay and the last five are dropped.
    QTest::keyClicks(d->autorizacaoEdit(), QStringLiteral("1234567890123456789012345"));
    EXPECT_EQ(d->autorizacaoEdit()->text(), QStringLiteral("12345678901234567890"));
    // Left blank on purpose: confirming with an empty number must delete the transaction with code
    // 123 attached above.
    d->autorizacaoEdit()->clear();
    shot(d, QStringLiteral("dialogo_informacoes_pos"));
    // Choosing writes nothing by itself.
    d->bandeiraCombo()->setCurrentText(QStringLiteral("Elo"));
    EXPECT_FALSE(pagamento->bandeiraCartao().has_value());
    acao(d, QStringLiteral("CONFIRMAR"))->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    // The dialog answers with the same payment object it received, updated in place, so the checks
    // below can read pagamento directly.
    EXPECT_EQ(*out->value, pagamento);
    EXPECT_EQ(pagamento->nomeInstituicaoFinanceira(), QStringLiteral("Banco B"));
    EXPECT_EQ(pagamento->cnpjInstituicaoFinanceira(), QStringLiteral("222"));
    EXPECT_EQ(pagamento->bandeiraCartao(), EnumBandeiraCartao::elo);
    EXPECT_EQ(pagamento->transacao(), nullptr);  // blank number removes it

    // Enabled and required: an empty brand keeps the dialog open.
    pagamento->setBandeiraCartao(std::nullopt);
    DadosPosConfig ligado{true, false, true, true};
    auto out2 = startTask(InformarDadosPosDialog::show(&host, insts, ligado, pagamento));
    settle();
    d = qobject_cast<InformarDadosPosDialog*>(ModalRoute::top());
    // Called directly for its result: false means validation failed and the dialog stays open,
    // true means the data was written and the task can finish.
    EXPECT_FALSE(d->confirmar());
    // isVisibleTo(d) asks whether the label would show within the dialog, whatever the state of
    // the windows above it.
    EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("erro bandeira"))->isVisibleTo(d));
    EXPECT_TRUE(textos(d).contains(QStringLiteral("* Número de autorização")));
    d->bandeiraCombo()->setCurrentText(QStringLiteral("Visa"));
    QTest::keyClicks(d->autorizacaoEdit(), QStringLiteral("4455"));
    EXPECT_TRUE(d->confirmar());
    ASSERT_TRUE(waitUntil([&] { return out2->done; }));
    // The first confirmation removed the transaction, so this one was created by the dialog from
    // the typed number and marked naoIntegrado.
    ASSERT_NE(pagamento->transacao(), nullptr);
    EXPECT_EQ(pagamento->transacao()->codigoAutorizacao, QStringLiteral("4455"));
    EXPECT_EQ(pagamento->transacao()->modeloPos, posquin::EnumModeloPOS::naoIntegrado);
}

TEST(BandeiraCartaoTest, TwentyEightBrandsSortedWithoutAccentsOrCase)
{
    const auto lista = bandeirasOrdenadas();
    ASSERT_EQ(lista.size(), 28u);
    EXPECT_EQ(BandeiraCartao::descricao(lista.front()), QStringLiteral("Alelo"));
    EXPECT_EQ(BandeiraCartao::descricao(lista.back()), QStringLiteral("VR"));
    // The enum values are not a plain 0 to 27 run: 99 is outros, and 28, though equal to the
    // number of brands, maps to nothing. Do not derive a value from a list position.
    EXPECT_EQ(EnumBandeiraCartaoHelper::getByValue(99), EnumBandeiraCartao::outros);
    EXPECT_FALSE(EnumBandeiraCartaoHelper::getByValue(28).has_value());
}

TEST(PagamentoRateioTest, StoreCreditDueDatesFollowTheCalendar)
{
    // Declared before venda, so it is destroyed after it.
    venda_test::TimersManuais timers;
    VendaStore venda(false, 0);
    const QDateTime agora(QDate(2026, 1, 31), QTime(10, 0));
    // With no store credit payment yet, the date is one month after agora. February 2026 has no
    // day 31, so 31 January becomes 28 February, with the time kept.
    EXPECT_EQ(PagamentoRateio::proximoVencimento(venda, agora), QDateTime(QDate(2026, 2, 28), QTime(10, 0)));
    auto c = venda_test::pagamento(EnumFormaPagamento::crediario, 10);
    c->setVencimento(QDateTime(QDate(2026, 2, 28), QTime(10, 0)));
    venda.setPagamento(std::make_shared<VendaPagamentoStore>(std::vector<FormaPagamentoPtr>{c}));
    // The next date counts from the existing due date, not from agora: 28 February plus one month
    // is 28 March. Counting two months from 31 January would have given 31 March.
    EXPECT_EQ(PagamentoRateio::proximoVencimento(venda, agora), QDateTime(QDate(2026, 3, 28), QTime(10, 0)));
}

TEST_F(PagamentoDialogs, BrandPageListsTwentyEightAndSearchesWithoutAccentsOrCase)
{
    auto controller = std::make_shared<BandeiraCartaoController>();
    auto* page = criarBandeiraCartaoPage(controller);
    page->setParent(&host);
    page->resize(host.size());
    page->show();
    // The list may not be loaded when the page is first shown, so the test waits for all 28 brands
    // before searching.
    ASSERT_TRUE(waitUntil([&] { return page->full().size() == 28; }));
    EXPECT_EQ(page->shown().front().descricao, QStringLiteral("Alelo"));
    const struct {
        const char* busca;
        size_t achados;
    } casos[] = {{"   ", 28}, {"CARD", 8}, {"card", 8}, {"vérô", 1}, {"VISA", 1}, {"zzz", 0}};
    for (const auto& c : casos) {
        page->search(QString::fromUtf8(c.busca));
        EXPECT_EQ(page->shown().size(), c.achados) << c.busca;
    }
    page->search(QStringLiteral("elo"));
    shot(page, QStringLiteral("bandeiras"));
    // The page is a child of host. Deleting it here also detaches it from its parent, so host will
    // not delete it a second time, and it goes while the controller is still alive.
    delete page;
}
