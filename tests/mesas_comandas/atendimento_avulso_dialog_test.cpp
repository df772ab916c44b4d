/*
 * Drives the walk-in identifier dialog through key events and checks the text its task finally
 * yields. cardsAvulso builds the grid cards whose numbers count as taken. show() is started as a
 * task that stays pending while the dialog is open, so each test waits for the dialog, acts on its
 * field, then waits for out->done before reading out->value. The cases cover a proposed free
 * number, editing, a blank answer, leaving without one, and a grid with no number left. The
 * fixture finds the dialog through top(), so its helpers work on whatever dialog is uppermost at
 * that moment.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "component_test.h"
#include "modules/mesas_comandas/components/atendimento_avulso_dialog.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "venda_test_support.h"

namespace {

// Grid cards carrying these identifiers (a plain number is a table).
std::vector<std::shared_ptr<MesaComandaStore>> cardsAvulso(const QStringList& identificadores)
{
    std::vector<std::shared_ptr<MesaComandaStore>> out;
    for (const QString& id : identificadores) {
        MesaComandaDto d;
        bool numero = false;
        // The whole text must parse as a number. "1235" does and becomes table 1235, while "#1234"
        // fails on its hash and becomes a sale with that identifier.
        const qint64 n = id.toLongLong(&numero);
        if (numero) {
            d.mesa = MesaConfigDto(BaseDtoFields{}, n, false, 1);
        } else {
            // The sale id is derived from the identifier, so two cards built from different texts
            // never share a sale.
            VendaAtendimentoSimpleDto v;
            v.idVenda = QStringLiteral("v") + id;
            v.atendimento.identificador = id;
            d.venda = v;
        }
        out.push_back(MesaComandaStoreFactory::fromDto(d));
    }
    return out;
}

class AtendimentoAvulsoDialogTest : public ComponentTest {
protected:
    // Null when the uppermost dialog is of another kind, for instance an error message. campo()
    // dereferences this result, so wait for the dialog before touching the field.
    AtendimentoAvulsoDialog* dialogo() { return qobject_cast<AtendimentoAvulsoDialog*>(top()); }
    QLineEdit* campo() { return dialogo()->campo()->edit(); }
    QStringList textos(QWidget* w)
    {
        QStringList out;
        for (auto* l : w->findChildren<QLabel*>()) out << l->text();
        for (auto* b : w->findChildren<QPushButton*>()) out << b->text();
        return out;
    }
    // Into $QUELVO_SCREENSHOT_DIR at the two sizes the counters use.
    void fotografar(const QString& nome)
    {
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            // The resize has to settle before the shot, or the picture could show the layout of
            // the previous size.
            host.resize(tamanho);
            settle();
            shot(&host, QStringLiteral("%1_%2x%3").arg(nome).arg(tamanho.width()).arg(tamanho.height()));
        }
    }

    venda_test::TimersManuais relogio;
};

}  // namespace

TEST_F(AtendimentoAvulsoDialogTest, ANewOneProposesAFreeNumberAllSelectedAndTheKeyboardConfirms)
{
    // Taken numbers come from both kinds of card: 1234 from a walk-in and 1235 from a table.
    // "#ABC" holds no number and "#0" is not reported either, so two values remain.
    const auto cards = cardsAvulso({QStringLiteral("#1234"), QStringLiteral("1235"), QStringLiteral("#ABC"), QStringLiteral("#0")});
    EXPECT_EQ(AtendimentoAvulsoDialog::numerosEmUso(cards), (QList<qint64>{1234, 1235}));

    auto out = startTask(AtendimentoAvulsoDialog::show(&host, cards));
    // Waits for the text as well as the dialog, because the checks below read the proposed number.
    ASSERT_TRUE(waitUntil([&] { return dialogo() && !campo()->text().isEmpty(); }));
    const QStringList vistos = textos(dialogo());
    EXPECT_TRUE(vistos.contains(QStringLiteral("Novo atendimento")));
    EXPECT_TRUE(vistos.contains(QStringLiteral("ADICIONAR")));
    EXPECT_TRUE(vistos.contains(QStringLiteral("* Identificador")));
    EXPECT_TRUE(vistos.contains(QStringLiteral("#")));
    const qint64 proposto = campo()->text().toLongLong();
    // The proposal lies in 1000 to 9998, ends included, and must avoid the two taken numbers.
    EXPECT_GE(proposto, 1000);
    EXPECT_LE(proposto, 9998);
    EXPECT_NE(proposto, 1234);
    EXPECT_NE(proposto, 1235);
    EXPECT_EQ(campo()->selectedText(), campo()->text());
    EXPECT_TRUE(campo()->hasFocus());
    fotografar(QStringLiteral("avulso_novo"));

    // Typing replaces the proposal; more than 15 characters do not go in.
    QTest::keyClicks(campo(), QStringLiteral("  mesa 7 da varanda"));
    // Nineteen characters are typed and the first fifteen stay, leading spaces included. Trimming
    // happens on confirmation, not while typing.
    EXPECT_EQ(campo()->text(), QStringLiteral("  mesa 7 da var"));
    campo()->setText(QStringLiteral("  mesa 7 "));
    // "  mesa 7 " loses its outer spaces, keeps the inner one and gains the hash, giving "#mesa
    // 7".
    QTest::keyClick(campo(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->value, QStringLiteral("#mesa 7"));
}

TEST_F(AtendimentoAvulsoDialogTest, EditingShowsTheTextAndABlankOneIsRefused)
{
    // The hash belongs to the stored identifier but not to the field: "#ABC" is edited as "ABC"
    // and gets its hash back on confirmation.
    auto out = startTask(AtendimentoAvulsoDialog::show(&host, {}, QStringLiteral("#ABC")));
    ASSERT_TRUE(waitUntil([&] { return dialogo() != nullptr; }));
    settle();
    EXPECT_EQ(campo()->text(), QStringLiteral("ABC"));
    const QStringList vistos = textos(dialogo());
    EXPECT_TRUE(vistos.contains(QStringLiteral("Editar atendimento")));
    EXPECT_TRUE(vistos.contains(QStringLiteral("EDITAR")));
    fotografar(QStringLiteral("avulso_editar"));

    // Only spaces: refused under the field, the dialog stays.
    campo()->selectAll();
    QTest::keyClicks(campo(), QStringLiteral("   "));
    QTest::keyClick(campo(), Qt::Key_Return);
    settle();
    EXPECT_EQ(dialogo()->campo()->errorText(), QStringLiteral("Campo obrigatório"));
    // The task is still pending, which shows that Return did not close the dialog with a blank
    // answer.
    EXPECT_FALSE(out->done);
    fotografar(QStringLiteral("avulso_obrigatorio"));

    // Unchanged text comes back as it was.
    campo()->setText(QStringLiteral("ABC"));
    QTest::keyClick(campo(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->value, QStringLiteral("#ABC"));

    // Left without an answer: the empty text.
    auto saiu = startTask(AtendimentoAvulsoDialog::show(&host, {}, QStringLiteral("#ABC")));
    ASSERT_TRUE(waitUntil([&] { return dialogo() != nullptr; }));
    QTest::keyClick(campo(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return saiu->done; }));
    EXPECT_EQ(saiu->value, QString());
}

TEST_F(AtendimentoAvulsoDialogTest, NoFreeNumberLeavesTheFieldEmptyAndSaysWhy)
{
    QStringList todos;
    // Takes each of the 8999 numbers from 1000 to 9998, the whole range proposals are drawn from.
    for (int n = 1000; n <= 9998; ++n) todos << QStringLiteral("#%1").arg(n);
    const auto cards = cardsAvulso(todos);
    auto out = startTask(AtendimentoAvulsoDialog::show(&host, cards));
    // While the message is uppermost dialogo() gives null, so it has to be dismissed before the
    // field can be checked.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ErrorDialog*>(top()) != nullptr; }));
    EXPECT_EQ(qobject_cast<QLabel*>(qobject_cast<ErrorDialog*>(top())->content())->text(), QStringLiteral("Não foi possível gerar um número."));
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return dialogo() != nullptr; }));
    EXPECT_TRUE(campo()->text().isEmpty());
    // Dismissing the dialog also ends its task, and the test waits for that rather than leaving it
    // pending.
    dialogo()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
}
