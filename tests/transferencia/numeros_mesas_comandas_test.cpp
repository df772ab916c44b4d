/*
 * Drives the widgets for choosing and showing table and tab numbers with real clicks and key
 * presses, and checks what the operator sees and what the caller gets back. The range dialog runs
 * as a task: a test starts it, waits until it is on top, works its fields and then reads the
 * answer from the task once that is done. The grids are built directly, given items or stores, and
 * inspected card by card, from column arithmetic to colours and focus. Since layout, dialogs and
 * animations need the event loop, checks on them come after settle() or waitUntil().
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "component_test.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/stores/comanda_config_store.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/mesas_comandas/components/card_config_mesa_comanda.h"
#include "modules/mesas_comandas/components/grid_config_mesas_comandas.h"
#include "modules/mesas_comandas/components/grid_selecao_mesas_comandas.h"
#include "modules/mesas_comandas/components/range_mesas_comandas_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"

namespace {

class NumerosMesasComandasTest : public ComponentTest {
protected:
    // The cast gives null when the widget on top is of another type, so a test can poll this to
    // learn when the range dialog appears or returns to the top.
    RangeMesasComandasDialog* range() { return qobject_cast<RangeMesasComandasDialog*>(top()); }
    ErrorDialog* erro() { return qobject_cast<ErrorDialog*>(top()); }
    static QStringList textos(QWidget* w)
    {
        QStringList out;
        // isVisibleTo(w) judges visibility relative to w, so labels hidden inside the dialog are
        // left out even though findChildren returns them.
        for (auto* l : w->findChildren<QLabel*>())
            if (l->isVisibleTo(w)) out << l->text();
        return out;
    }
    // Types over the whole text of a field, as the operator does after it took the focus.
    static void digitar(NumericUpDownFormFieldWidget* campo, const QString& texto)
    {
        campo->edit()->setFocus();
        // Without the selection the keys would be added to the old text: 9 typed into a field
        // holding 3 could become 39.
        campo->edit()->selectAll();
        QTest::keyClicks(campo->edit(), texto);
    }
    // Takes one picture per size, for example range_dialog_400x480, and leaves the host at
    // 1280x720 for the rest of the test.
    void fotografar(const QString& nome)
    {
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            host.resize(tamanho);
            settle();
            shot(&host, QStringLiteral("%1_%2x%3").arg(nome).arg(tamanho.width()).arg(tamanho.height()));
        }
    }
};

TEST_F(NumerosMesasComandasTest, TheFinalNumberFollowsTheInitialUpwardAndABackwardRangeKeepsTheDialogOpen)
{
    auto* subtitulo = new QLabel(QStringLiteral("Escolha a faixa"));
    // The final number (5) is passed before the initial one (3), as the field checks below show.
    auto out = startTask(RangeMesasComandasDialog::show(&host, QStringLiteral("ADICIONAR"), QStringLiteral("Adicionar mesas"), 5, 3, subtitulo));
    ASSERT_TRUE(waitUntil([&] { return range() != nullptr; }));
    RangeMesasComandasDialog* d = range();
    EXPECT_TRUE(textos(d).contains(QStringLiteral("Adicionar mesas")));
    EXPECT_TRUE(textos(d).contains(QStringLiteral("Escolha a faixa")));
    EXPECT_EQ(d->campoInicial()->labelText(), QStringLiteral("* Inicial"));
    EXPECT_EQ(d->campoFinal()->labelText(), QStringLiteral("* Final"));
    EXPECT_EQ(d->campoInicial()->text(), QStringLiteral("3"));
    EXPECT_EQ(d->campoFinal()->text(), QStringLiteral("5"));
    EXPECT_TRUE(d->campoInicial()->edit()->hasFocus());
    fotografar(QStringLiteral("range_dialog"));

    // 9 lies above the final 5, so the final number is pulled up to 9 while typing, before
    // anything is confirmed.
    digitar(d->campoInicial(), QStringLiteral("9"));
    EXPECT_EQ(d->valorInicial(), 9);
    EXPECT_EQ(d->valorFinal(), 9);
    EXPECT_EQ(d->campoFinal()->text(), QStringLiteral("9"));

    // Lowering the first number leaves the last one where it is.
    digitar(d->campoInicial(), QStringLiteral("7"));
    EXPECT_EQ(d->campoFinal()->text(), QStringLiteral("9"));

    digitar(d->campoInicial(), QStringLiteral("9"));
    // The final field may drop below the initial one during editing; the order is only enforced on
    // confirming. The next step relies on this too, since typing 12 passes through 1.
    digitar(d->campoFinal(), QStringLiteral("4"));
    EXPECT_EQ(d->valorInicial(), 9);
    EXPECT_EQ(d->valorFinal(), 4);
    findIn<QPushButton>(d, QStringLiteral("Btn Confirmar"))->click();
    ASSERT_TRUE(waitUntil([&] { return erro() != nullptr; }));
    // The labels are joined into one string so that the message is also found as part of a longer
    // label.
    EXPECT_TRUE(textos(erro()).join(u'|').contains(QStringLiteral("A numeração final deve ser maior ou igual a numeração inicial.")));
    erro()->dismiss();
    // Comparing with d proves that the same dialog is back on top with its fields intact, not a
    // new one.
    ASSERT_TRUE(waitUntil([&] { return range() == d; }));
    EXPECT_FALSE(out->done);

    // Enter in the last field confirms.
    digitar(d->campoFinal(), QStringLiteral("12"));
    QTest::keyClick(d->campoFinal()->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    // There are two levels of optional: the outer one is filled when the task ends, the inner one
    // holds the range and stays empty on cancel.
    ASSERT_TRUE(out->value && *out->value);
    EXPECT_EQ(**out->value, (RangeMesasComandasResult{9, 12}));
}

TEST_F(NumerosMesasComandasTest, TheRangeDialogAnswersWithTheRangeOrNothing)
{
    struct Caso {
        const char* nome;
        qint64 inicial, final_;
        bool inicialObrigatorio;
        enum { confirmar, cancelar } acao;
        std::optional<RangeMesasComandasResult> esperado;
        QString rotuloInicial;
    };
    // The last case shows the limits: 0 is raised to 1 and 2000000000 is cut to 999999999. Where
    // the initial number is optional its label loses the star, but a number given for it is still
    // answered.
    const Caso casos[] = {
        {"two to two", 2, 2, true, Caso::confirmar, RangeMesasComandasResult{2, 2}, QStringLiteral("* Inicial")},
        {"cancelled", 2, 8, true, Caso::cancelar, std::nullopt, QStringLiteral("* Inicial")},
        {"first number optional", 11, 11, false, Caso::confirmar, RangeMesasComandasResult{11, 11}, QStringLiteral("Inicial")},
        {"given values outside the bounds", 0, 2000000000, true, Caso::confirmar, RangeMesasComandasResult{1, 999999999}, QStringLiteral("* Inicial")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // show() takes the final number first, the reverse of the order in Caso.
        auto out = startTask(RangeMesasComandasDialog::show(&host, QStringLiteral("REMOVER"), QStringLiteral("Remover mesas"), c.final_,
                                                            c.inicial, nullptr, c.inicialObrigatorio));
        ASSERT_TRUE(waitUntil([&] { return range() != nullptr; }));
        RangeMesasComandasDialog* d = range();
        EXPECT_EQ(d->campoInicial()->labelText(), c.rotuloInicial);
        QPushButton* cancelar = nullptr;
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("CANCELAR")) cancelar = b;
        // Stops here if the button was not found, because it may be clicked through this pointer
        // next.
        ASSERT_NE(cancelar, nullptr);
        if (c.acao == Caso::cancelar) cancelar->click();
        else findIn<QPushButton>(d, QStringLiteral("Btn Confirmar"))->click();
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        EXPECT_EQ(*out->value, c.esperado);
    }
}

TEST_F(NumerosMesasComandasTest, ARequiredFieldLeftEmptyIsNamedAndTheDialogStaysOpen)
{
    auto out = startTask(RangeMesasComandasDialog::show(&host, QStringLiteral("GERAR"), QStringLiteral("Gerar"), 3, 1));
    ASSERT_TRUE(waitUntil([&] { return range() != nullptr; }));
    RangeMesasComandasDialog* d = range();
    d->campoFinal()->edit()->setFocus();
    d->campoFinal()->edit()->selectAll();
    QTest::keyClick(d->campoFinal()->edit(), Qt::Key_Backspace);
    findIn<QPushButton>(d, QStringLiteral("Btn Confirmar"))->click();
    // Gives the dialog time to close if it wrongly accepted the empty field; without the wait the
    // checks that it stayed open could pass too early.
    settle();
    EXPECT_EQ(d->campoFinal()->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(range(), d);
    EXPECT_FALSE(out->done);
    // Dismissing ends the task with an empty answer, the same result as cancelling, and leaves no
    // dialog waiting at the end of the test.
    d->dismiss();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_FALSE(*out->value);
}

TEST_F(NumerosMesasComandasTest, TheSelectionGridFitsColumnsToTheWidth)
{
    struct Caso {
        int largura;
        int colunas;
        double card;
    };
    // The expected values follow one column per full 100 of width, at least one, and a card no
    // wider than 150. So 250 gives 2 columns of 125, while 160 gives a single column whose card
    // stops at 150. 1280 does not divide evenly and keeps its fraction.
    const Caso casos[] = {{50, 1, 50}, {99, 1, 99}, {160, 1, 150}, {250, 2, 125}, {400, 4, 100}, {1280, 12, 1280.0 / 12}, {1600, 16, 100}};
    for (const Caso& c : casos) {
        EXPECT_EQ(GridSelecaoMesasComandas::colunas(c.largura), c.colunas) << c.largura;
        EXPECT_DOUBLE_EQ(GridSelecaoMesasComandas::larguraCard(c.largura), c.card) << c.largura;
    }

    std::vector<CardMesaComandaSimple> itens;
    for (int i = 1; i <= 12; ++i) itens.push_back({QString::number(i), QColor(0xFF1BA42B), i == 3, nullptr});
    GridSelecaoMesasComandas grid(itens);
    grid.resize(400, 480);
    grid.show();
    settle();
    // Measured on the viewport and not taken as 400, since a frame or scroll bar can take part of
    // the width.
    const int w = grid.viewport()->width();
    const int porLinha = GridSelecaoMesasComandas::cardsPorLinha(w);
    ASSERT_EQ(grid.cards().size(), 12);
    for (int i = 0; i < 12; ++i) {
        auto* card = grid.cards()[i];
        EXPECT_EQ(card->objectName(), QStringLiteral("MesaComandaDestino%1").arg(i + 1));
        EXPECT_EQ(card->height(), 80);
        EXPECT_LE(card->width(), 150);
        EXPECT_LE(card->geometry().right(), w) << "card " << i + 1 << " stays inside the width";
        // A row is 88 high: 80 for the card and 8 for the gap. With 4 cards per row, index 5 gives
        // 5 / 4 = 1 and so y = 88.
        EXPECT_EQ(card->y(), (i / porLinha) * 88);
        EXPECT_DOUBLE_EQ(card->cornerSize(), GridSelecaoMesasComandas::larguraCard(w) / 2.1);
    }
    // Eight apart in both directions.
    EXPECT_EQ(grid.cards()[1]->x() - grid.cards()[0]->geometry().right() - 1, 8);
    EXPECT_TRUE(grid.cards()[2]->selected());
    EXPECT_FALSE(grid.textoVazio()->isVisible());
}

TEST_F(NumerosMesasComandasTest, TappingAnyWayHandsTheItemOverAndArrowsWalkTheGrid)
{
    // Declared before the grid, so it outlives the callback that holds a reference to it.
    std::vector<CardMesaComandaSimple> tocados;
    std::vector<CardMesaComandaSimple> itens;
    for (const char* l : {"1", "2", "#Ana", "4", "5", "6", "7"}) itens.push_back({QString::fromUtf8(l), QColor(0xFF0085FF), false, nullptr});
    GridSelecaoMesasComandas grid(itens, [&](const CardMesaComandaSimple& item) { tocados.push_back(item); }, &host);
    grid.resize(host.size());
    grid.show();
    settle();

    QTest::mouseClick(grid.cards()[2], Qt::LeftButton);
    ASSERT_EQ(tocados.size(), 1u);
    EXPECT_EQ(tocados[0].label, QStringLiteral("#Ana"));

    grid.cards()[0]->setFocus();
    // The keys go to whichever widget holds the focus, not to a fixed card, so each one starts
    // where the arrow before it ended.
    QTest::keyClick(host.focusWidget(), Qt::Key_Right);
    EXPECT_EQ(host.focusWidget(), grid.cards()[1]);
    QTest::keyClick(host.focusWidget(), Qt::Key_Return);
    QTest::keyClick(host.focusWidget(), Qt::Key_Left);
    QTest::keyClick(host.focusWidget(), Qt::Key_Left);  // stays on the first
    QTest::keyClick(host.focusWidget(), Qt::Key_Space);
    // One tap by mouse, one by Return on "2" and one by Space on "1"; the arrows themselves must
    // not count as taps.
    ASSERT_EQ(tocados.size(), 3u);
    EXPECT_EQ(tocados[1].label, QStringLiteral("2"));
    EXPECT_EQ(tocados[2].label, QStringLiteral("1"));

    // A new selection keeps the cards and animates them to their new look.
    auto* segundo = grid.cards()[1];
    itens[1].selected = true;
    grid.setItems(itens);
    EXPECT_EQ(grid.cards()[1], segundo);
    EXPECT_TRUE(segundo->selected());
    // Has to be checked before the event loop runs again, while the animation is still on its way
    // to 1.0.
    EXPECT_LT(segundo->progressoPreenchimento(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return segundo->progressoPreenchimento() == 1.0; }));
    EXPECT_EQ(segundo->corTexto(), QColor(Qt::white));

    // An empty list removes the cards and brings up the message that was hidden while there were
    // items.
    grid.setItems({});
    EXPECT_TRUE(grid.cards().isEmpty());
    EXPECT_TRUE(grid.textoVazio()->isVisible());
    EXPECT_EQ(grid.textoVazio()->text(), QStringLiteral("Nenhum destino disponível."));
}

TEST_F(NumerosMesasComandasTest, ACardsLabelSizeFollowsItsText)
{
    // Labels made only of digits get 22, however long they are; a letter, a sign, a space or an
    // empty text gives 15. "1 2" shows that a single space among digits is enough for the smaller
    // size.
    const std::pair<QString, int> casos[] = {{QStringLiteral("12"), 22},   {QStringLiteral("A1"), 15}, {QStringLiteral("#12"), 15},
                                             {QStringLiteral(" "), 15},    {QString(), 15},            {QStringLiteral("1 2"), 15},
                                             {QStringLiteral("999999999"), 22}};
    for (const auto& [label, tamanho] : casos) EXPECT_EQ(CardConfigMesaComanda::fontSize(label), tamanho) << label.toStdString();

    // Height comes before width here, so 80 and 120 make a card of QSize(120, 80). With no tap
    // callback it must not take the focus either.
    CardConfigMesaComanda card(80, 120, 120 / 2.1, QStringLiteral("12"), QColor(0xFF1BA42B), nullptr, false);
    EXPECT_EQ(card.size(), QSize(120, 80));
    EXPECT_EQ(card.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(card.corTexto(), AppTheme::font());
    // Drawn white with a green frame and a green corner.
    const QImage img = card.grab().toImage();
    // The first point lies in the body near the lower right, the second in the coloured corner at
    // the upper left.
    EXPECT_EQ(QColor(img.pixel(95, 65)).name(), QStringLiteral("#ffffff"));
    EXPECT_EQ(QColor(img.pixel(6, 6)), QColor(0xFF1BA42B));
}

TEST_F(NumerosMesasComandasTest, TheConfigurationGridShowsTablesThenTabsAndReactsToNothing)
{
    std::vector<std::shared_ptr<MesaConfigStore>> mesas{std::make_shared<MesaConfigStore>(1), std::make_shared<MesaConfigStore>(2)};
    std::vector<std::shared_ptr<ComandaConfigStore>> comandas;
    GridConfigMesasComandas grid(mesas, comandas, &host);
    grid.resize(host.size());
    grid.show();
    settle();
    ASSERT_EQ(grid.grid()->cards().size(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* card = grid.grid()->cards()[i];
        EXPECT_EQ(card->label(), QString::number(i + 1));
        EXPECT_EQ(card->cor(), QColor(0xFF1BA42B));
        EXPECT_FALSE(card->selected());
        EXPECT_FALSE(card->tappable());
        EXPECT_EQ(card->focusPolicy(), Qt::NoFocus);
    }
    // The card has no tap action, so a click must leave its look unchanged.
    QTest::mouseClick(grid.grid()->cards()[0], Qt::LeftButton);
    EXPECT_FALSE(grid.grid()->cards()[0]->selected());

    // 30 is placed before 7 on purpose: the expected labels then show that the given order is kept
    // and not sorted by number.
    comandas = {std::make_shared<ComandaConfigStore>(30), std::make_shared<ComandaConfigStore>(7)};
    mesas.push_back(std::make_shared<MesaConfigStore>(3));
    grid.setStores(mesas, comandas);
    QStringList vistos;
    QList<QRgb> cores;
    for (auto* c : grid.grid()->cards()) {
        vistos << c->label();
        cores << c->cor().rgba();
    }
    EXPECT_EQ(vistos, (QStringList{"1", "2", "3", "30", "7"}));
    // The colour tells the two kinds apart: the three tables share one, the two tabs the other.
    EXPECT_EQ(cores, (QList<QRgb>{0xFF1BA42B, 0xFF1BA42B, 0xFF1BA42B, 0xFF0085FF, 0xFF0085FF}));

    // Brings the grid to 40 tables and 2 tabs, so the pictures show many rows at both sizes.
    for (int i = 4; i <= 40; ++i) mesas.push_back(std::make_shared<MesaConfigStore>(i));
    grid.setStores(mesas, comandas);
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(tamanho);
        grid.resize(tamanho);
        settle();
        shot(&host, QStringLiteral("grid_numeros_%1x%2").arg(tamanho.width()).arg(tamanho.height()));
    }
}

}  // namespace
