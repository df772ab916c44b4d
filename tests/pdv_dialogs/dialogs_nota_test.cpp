/*
 * Opens the invoice dialogs over a host widget, works their fields and buttons by object name, and
 * checks what each one returns. A dialog's show() is started as a task: its outcome is not done
 * while the dialog is open, and afterwards it holds the answer. The validation rules are first
 * checked by direct calls and then through the dialog that applies them. The production countdown
 * reads a clock replaced by the fixture, so the tests set the elapsed time themselves.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "component_test.h"
#include "modules/pdv/components/confirmacoes_nota_dialogs.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"

namespace {

class DialogsNotaTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // relogio() hands out a reference to a function that outlasts the dialogs. The replacement
        // captures this fixture, so the earlier one is saved and TearDown puts it back before the
        // fixture is gone.
        antigo = DialogConfirmarProducao::relogio();
        DialogConfirmarProducao::relogio() = [this] { return agoraMs; };
    }
    void TearDown() override
    {
        DialogConfirmarProducao::relogio() = antigo;
        ComponentTest::TearDown();
    }
    void enter(QWidget* w)
    {
        QTest::keyClick(w, Qt::Key_Return);
        settle();
    }
    // In milliseconds. It starts at 1000 and not at 0, so a countdown that read the clock as
    // elapsed time, without subtracting its start, would fail.
    qint64 agoraMs = 1000;
    std::function<qint64()> antigo;
};

TEST_F(DialogsNotaTest, ProductionConfirmsOnlyAfterTheCountdownByButtonOrEnter)
{
    auto out = startTask(DialogConfirmarProducao::show(&host, EnumModelo::NFCe));
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    ModalRoute* d = top();
    // Becomes null when the dialog is deleted, which lets the test wait for the first one to be
    // gone before it opens the second.
    QPointer<ModalRoute> primeiro(d);
    auto* confirmar = findIn<QPushButton>(d, QStringLiteral("Btn Confirmar"));
    auto* aguarde = d->findChild<QLabel*>(QStringLiteral("textoAguarde"));
    ASSERT_TRUE(confirmar && aguarde);
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("textoProducao"))->text(),
              QStringLiteral("NFC-e será transmitida em ambiente de <b>PRODUÇÃO</b>."));
    // The label shows the remaining time rounded up to whole seconds. After 1 ms 4999 ms remain,
    // shown as 5; after 2500 ms, 2500 remain, shown as 3; after 4001 ms, 999 remain, shown as 1.
    const struct {
        qint64 ms;
        const char* texto;
    } passos[] = {{0, "Aguarde 5s para confirmar."}, {1, "Aguarde 5s para confirmar."}, {1000, "Aguarde 4s para confirmar."},
                  {2500, "Aguarde 3s para confirmar."}, {4001, "Aguarde 1s para confirmar."}};
    for (const auto& p : passos) {
        agoraMs = 1000 + p.ms;
        waitUntil([] { return false; }, 80);  // the countdown looks at its clock every 50 ms
        EXPECT_EQ(aguarde->text(), QString::fromLatin1(p.texto)) << p.ms;
        EXPECT_TRUE(aguarde->isVisible());
        EXPECT_FALSE(confirmar->isEnabled());
        // Enter confirms these dialogs, but not during the countdown.
        enter(d);
        EXPECT_FALSE(out->done) << p.ms;
    }
    shot(&host, QStringLiteral("producao_contagem"));
    // A click outside must not count as an answer, not even as a cancellation.
    d->tapOutside();
    EXPECT_FALSE(out->done);
    // The dialog opened at 1000, so this is exactly 5000 ms later: nothing remains, the label goes
    // and the button is enabled.
    agoraMs = 6000;
    waitUntil([] { return false; }, 80);
    EXPECT_FALSE(aguarde->isVisible());
    EXPECT_TRUE(confirmar->isEnabled());
    enter(d);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->value, true);

    // Cancelling works at once; a new opening counts again from 5.
    ASSERT_TRUE(waitUntil([&] { return !primeiro && !top(); }));
    // The clock still stands at 6000. The label starts at 5s again because the new dialog takes
    // its own starting time.
    auto cancelado = startTask(DialogConfirmarProducao::show(&host, EnumModelo::NFe));
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    EXPECT_EQ(top()->findChild<QLabel*>(QStringLiteral("textoAguarde"))->text(), QStringLiteral("Aguarde 5s para confirmar."));
    // The button is found by its text, ignoring case. The clock has not moved, so this also shows
    // that cancelling does not wait for the countdown.
    for (auto* b : top()->findChildren<QPushButton*>())
        if (b->text().compare(QStringLiteral("CANCELAR"), Qt::CaseInsensitive) == 0) b->click();
    ASSERT_TRUE(waitUntil([&] { return cancelado->done; }));
    EXPECT_EQ(cancelado->value, false);
}

TEST_F(DialogsNotaTest, HomologationAsksWithTheModelAndIgnoresOutsideClicks)
{
    auto out = startTask(DialogConfirmarHomologacao::show(&host, EnumModelo::NFe));
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    EXPECT_EQ(top()->findChild<QLabel*>(QStringLiteral("textoHomologacao"))->text(),
              QStringLiteral("NF-e será transmitida em ambiente de homologação."));
    top()->tapOutside();
    // Gives a close set off by the click the chance to take effect before the outcome is checked.
    settle();
    EXPECT_FALSE(out->done);
    // There is no countdown here: Enter confirms without the clock being moved.
    enter(top());
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->value, true);
}

TEST_F(DialogsNotaTest, TheJustificationNeedsFifteenCharactersAndIsReturnedAsTyped)
{
    struct Caso {
        QString texto;
        std::optional<QString> erro;
    };
    // Blank text counts as empty, but the length is taken with the spaces included. "Sem internet
    // hj" has 15 characters and passes, and one fewer fails. Three spaces plus the 12 of "Sem
    // internet" also make 15 and pass.
    const Caso casos[] = {
        {QString(), QStringLiteral("Campo obrigatório")},
        {QString(15, QLatin1Char(' ')), QStringLiteral("Campo obrigatório")},
        {QStringLiteral("Sem internet hj"), std::nullopt},
        {QStringLiteral("Sem internet h"), QStringLiteral("A justificativa deve ter no mínimo 15 caracteres.")},
        {QStringLiteral("   Sem internet"), std::nullopt},
    };
    for (const Caso& c : casos) EXPECT_EQ(InformarJustificativaNfceOfflineDialog::validar(c.texto), c.erro) << qPrintable(c.texto);

    auto out = startTask(InformarJustificativaNfceOfflineDialog::show(&host, QStringLiteral("Queda")));
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    auto* campo = top()->findChild<QPlainTextEdit*>(QStringLiteral("TextForm Justificativa"));
    auto* erro = top()->findChild<QLabel*>(QStringLiteral("erroJustificativa"));
    EXPECT_EQ(campo->toPlainText(), QStringLiteral("Queda"));
    EXPECT_FALSE(erro->isVisible());
    // "Queda" has 5 characters, so the initial text is refused; the error shows up on this click
    // and not when the dialog opens.
    findIn<QPushButton>(top(), QStringLiteral("Btn Habilitar"))->click();
    settle();
    EXPECT_EQ(erro->text(), QStringLiteral("A justificativa deve ter no mínimo 15 caracteres."));
    EXPECT_FALSE(out->done);
    // The typed text has to follow the initial one, so the cursor is first moved to the end.
    campo->moveCursor(QTextCursor::End);
    QTest::keyClicks(campo, QStringLiteral(" de energia. sem rede"));
    // The field capitalises the first letter after a full stop: "sem" becomes "Sem", while "de",
    // in the middle of the sentence, is left alone.
    EXPECT_EQ(campo->toPlainText(), QStringLiteral("Queda de energia. Sem rede"));
    shot(&host, QStringLiteral("justificativa_offline"));
    findIn<QPushButton>(top(), QStringLiteral("Btn Habilitar"))->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    // The outcome is an optional around an optional: the outer one tells whether the task gave a
    // value, the inner one is the answer. value_or flattens them for the comparison.
    EXPECT_EQ(out->value.value_or(std::nullopt), QStringLiteral("Queda de energia. Sem rede"));
}

TEST_F(DialogsNotaTest, ClienteSemCpfCnpjValidatesSwitchesTheMaskAndMayIssueWithoutCustomer)
{
    // The second argument makes the field mandatory, which changes the result for empty text.
    EXPECT_EQ(CpfCnpjNota::validar(QString(), true), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(CpfCnpjNota::validar(QString(), false), std::nullopt);
    EXPECT_EQ(CpfCnpjNota::validar(QStringLiteral("529.982.247-25"), true), std::nullopt);
    // The check digits of 529982247 are 2 and 5, so an ending of 24 fails. The next value has 12
    // digits, neither the 11 of a CPF nor the 14 of a CNPJ.
    EXPECT_EQ(CpfCnpjNota::validar(QStringLiteral("529.982.247-24"), true), QStringLiteral("CPF/CNPJ inválido"));
    EXPECT_EQ(CpfCnpjNota::validar(QStringLiteral("529982247240"), true), QStringLiteral("CPF/CNPJ inválido"));
    EXPECT_EQ(CpfCnpjNota::validar(QStringLiteral("11.222.333/0001-81"), true), std::nullopt);

    auto out = startTask(InformarCpfCnpjClienteNotaDialog::show(&host));
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    auto* campo = top()->findChild<QLineEdit*>(QStringLiteral("TextForm CPF/CNPJ"));
    auto* erro = top()->findChild<QLabel*>(QStringLiteral("erroCpfCnpj"));
    findIn<QPushButton>(top(), QStringLiteral("Btn Confirmar"))->click();
    settle();
    EXPECT_EQ(erro->text(), QStringLiteral("Campo obrigatório"));
    QTest::keyClicks(campo, QStringLiteral("52998224724"));
    EXPECT_EQ(campo->text(), QStringLiteral("529.982.247-24"));
    EXPECT_EQ(erro->text(), QStringLiteral("CPF/CNPJ inválido"));  // validates on every change now
    // The twelfth digit no longer fits a CPF, so the same digits are regrouped under the CNPJ
    // mask.
    QTest::keyClicks(campo, QStringLiteral("0"));
    EXPECT_EQ(campo->text(), QStringLiteral("52.998.224/7240"));
    shot(&host, QStringLiteral("cliente_sem_cpf_cnpj"));
    campo->clear();
    QTest::keyClicks(campo, QStringLiteral("52998224725"));
    QTest::keyClick(campo, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    ASSERT_TRUE(out->value && *out->value);
    // The document comes back with its mask, as the field shows it, although bare digits were
    // typed.
    EXPECT_EQ((*out->value)->documento, QStringLiteral("529.982.247-25"));
    EXPECT_FALSE((*out->value)->desistiu);

    auto sem = startTask(InformarCpfCnpjClienteNotaDialog::show(&host));
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    // "123" would not pass validation. Issuing without a customer skips that check and drops what
    // was typed, so the document comes back empty.
    QTest::keyClicks(top()->findChild<QLineEdit*>(QStringLiteral("TextForm CPF/CNPJ")), QStringLiteral("123"));
    findIn<QPushButton>(top(), QStringLiteral("Btn Emitir sem cliente"))->click();
    ASSERT_TRUE(waitUntil([&] { return sem->done; }));
    ASSERT_TRUE(sem->value && *sem->value);
    EXPECT_EQ((*sem->value)->documento, QString());
    EXPECT_FALSE((*sem->value)->desistiu);

    auto fora = startTask(InformarCpfCnpjClienteNotaDialog::show(&host));
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    // Unlike the two transmission confirmations, this dialog closes on a click outside, and it
    // then returns no answer at all.
    top()->tapOutside();
    ASSERT_TRUE(waitUntil([&] { return fora->done; }));
    EXPECT_FALSE(fora->value && *fora->value);
}

TEST_F(DialogsNotaTest, CpfCnpjNaNotaClearsWithTheCrossAndKeepsTheDialogOnARefusal)
{
    QString documento = QStringLiteral("529.982.247-25");
    std::vector<QString> gravados;
    // Captured by reference below, so changing it later switches the limit off for the dialog that
    // is already open.
    bool limite = true;
    PdvCpfCnpjNota pdv;
    pdv.cpfCnpjNotaFiscal = [&] { return documento; };
    pdv.verificarValorLimiteCpf = [&] {
        if (limite) throw AppException(QStringLiteral("O CPF/CNPJ é obrigatório para vendas acima de R$\u00a0200,00."));
    };
    // The coroutine reaches its captures through the lambda object, which must therefore live
    // until the task ends. A refusal is an exception thrown before the document is recorded.
    pdv.adicionarCpfCnpjNota = [&](QString d) -> QCoro::Task<void> {
        if (d == QStringLiteral("11.222.333/0001-81"))
            throw AppException(QStringLiteral("Destinatário da nota fiscal não pode ser o mesmo do emitente.\nPor favor selecione outro cliente"));
        gravados.push_back(d);
        co_return;
    };
    auto out = startTask(InformarCpfCnpjNotaDialog::show(&host, pdv));
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    ModalRoute* d = top();
    auto* campo = d->findChild<QLineEdit*>(QStringLiteral("TextForm CPF/CNPJ"));
    auto* limpar = d->findChild<QToolButton*>(QStringLiteral("Btn limpar"));
    EXPECT_EQ(campo->text(), QStringLiteral("529.982.247-25"));
    settle();
    EXPECT_TRUE(limpar->isVisible());
    shot(&host, QStringLiteral("cpf_cnpj_na_nota"));
    limpar->click();
    EXPECT_EQ(campo->text(), QString());
    EXPECT_FALSE(limpar->isVisible());
    // Empty above the limit: refused with the limit's message, the dialog stays.
    findIn<QPushButton>(d, QStringLiteral("Btn Confirmar"))->click();
    // The refusal opens another layer above the dialog, so the top changes while the outcome stays
    // open.
    ASSERT_TRUE(waitUntil([&] { return top() != d; }));
    EXPECT_FALSE(out->done);
    // Closes the message and leaves the dialog under test open, so that it can be used again.
    for (ModalRoute* r : ModalRoute::openRoutes())
        if (r != d) r->dismiss();
    settle();
    // The company's own document is refused as well.
    QTest::keyClicks(campo, QStringLiteral("11222333000181"));
    EXPECT_EQ(campo->text(), QStringLiteral("11.222.333/0001-81"));
    QTest::keyClick(campo, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return top() != d; }));
    for (ModalRoute* r : ModalRoute::openRoutes())
        if (r != d) r->dismiss();
    settle();
    // Neither refusal got as far as recording a document.
    EXPECT_TRUE(gravados.empty());
    limpar->click();
    // With the limit off, the same empty field that was refused before is now accepted.
    limite = false;
    findIn<QPushButton>(d, QStringLiteral("Btn Confirmar"))->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->value.value_or(std::nullopt), true);
    // Confirming an empty field still calls the save, once and with an empty text.
    EXPECT_EQ(gravados, std::vector<QString>{QString()});
}

}  // namespace
