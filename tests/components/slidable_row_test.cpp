/*
 * Drives a SlidableRow with mouse, touch and key events and checks where its content lands, which
 * pane is revealed and which action ran. The fixture puts one row in a window, with two actions in
 * the start pane and one in the end pane; a pressed action appends its label to tile.pressed,
 * which the tests read back. Slides run on a hand-driven clock, so a test that starts an animated
 * motion calls finish() before checking where it came to rest. The usual measure is contentX(): 0
 * when closed, plus or minus half the row's width when open. The motion of the actions inside a
 * pane is also tested alone, without a row.
 */
#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "component_test.h"
#include "manual_animation_clock.h"
#include "shared/components/slidable/action_pane_motion_behavior.h"
#include "shared/components/slidable/slidable_row.h"
#include "shared/components/slidable/slide_animation.h"
#include "shared/components/widgets/app_icons.h"

namespace {

using Side = SlidableRow::Side;

// What a delivery order tile gives the row: a summary as content, and the panes its order's
// state allows (an unconfirmed, unpaid order of the sale screen).
struct TileHost {
    QWidget* content = nullptr;
    SlidableRow* row = nullptr;
    // Labels in the order they were pressed. The actions hold a reference to this list, so it has
    // to stay in place for as long as one of them can run.
    QStringList pressed;
};

// The given shade at 10% opacity, so the row's background shows through. fromRgb() drops the alpha
// carried in the QRgb, and the alpha is then set by hand.
QColor pale(QRgb shade600)
{
    QColor c = QColor::fromRgb(shade600);
    c.setAlphaF(0.10);
    return c;
}

// The callback keeps the log by reference and the label by copy: the label may be a temporary, but
// the log must outlive every press.
SlidableAction action(QStringList& log, const QString& label, AppIcons::Kind icon, QRgb fg, QColor bg)
{
    return SlidableAction{label, AppIcons::icon(icon, QColor::fromRgb(fg), 24), QColor::fromRgb(fg), bg,
                          [&log, label] { log << label; }};
}

// EXCLUIR comes first, and the tests rely on that order: it is button 0 and takes the focus when
// the pane is opened by keyboard.
SlidableActionPane startPane(QStringList& log, bool editar = true)
{
    SlidableActionPane p;
    p.actions.push_back(action(log, QStringLiteral("EXCLUIR"), AppIcons::Kind::remove, 0xFFE53935, pale(0xFFE53935)));
    if (editar) p.actions.push_back(action(log, QStringLiteral("EDITAR"), AppIcons::Kind::edit, 0xFF1E88E5, pale(0xFF1E88E5)));
    return p;
}

SlidableActionPane endPane(QStringList& log)
{
    SlidableActionPane p;
    p.actions.push_back(action(log, QStringLiteral("CONFIRMAR PEDIDO"), AppIcons::Kind::check, 0xFFF57C00, pale(0xFFFB8C00)));
    return p;
}

// The widget is returned without a parent; the fixture hands it to the row's constructor at once.
QWidget* tileContent()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(15, 15, 15, 15);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("17/12/2026 11:42")));
    topo->addStretch();
    auto* status = new QLabel(QStringLiteral("Aguardando confirmação"));
    status->setStyleSheet(QStringLiteral("color: #E65100; font-weight: 600;"));
    topo->addWidget(status);
    auto* nome = new QLabel(QStringLiteral("Ana Maria Souza"));
    nome->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
    auto* destino = new QLabel(QStringLiteral("Rua das Flores, 120 - Centro, Campinas - SP"));
    // Wrapping lets the label's height follow the width of the row, which the screens test varies
    // from 400 to 1280.
    destino->setWordWrap(true);
    col->addLayout(topo);
    col->addWidget(nome);
    col->addWidget(destino);
    return w;
}

class SlidableRowTest : public ComponentTest {
protected:
    // The clock is created before the row and reset in TearDown before the base class cleans up,
    // while the window, a member of the fixture, still exists.
    void SetUp() override
    {
        ComponentTest::SetUp();
        clock = std::make_unique<ManualAnimationClock>();
        janela.resize(600, 300);
        auto* col = new QVBoxLayout(&janela);
        // Without margins the row is as wide as the window: 600, which makes a pane 300 wide. The
        // worked numbers in the tests below start from these two.
        col->setContentsMargins(0, 0, 0, 0);
        tile.content = tileContent();
        tile.row = new SlidableRow(tile.content, &janela);
        tile.row->setRowBackground(Qt::white);
        tile.row->setAccessibleName(QStringLiteral("Pedido de Ana Maria Souza"));
        tile.row->setStartPane(startPane(tile.pressed));
        tile.row->setEndPane(endPane(tile.pressed));
        col->addWidget(tile.row);
        col->addStretch();
        janela.show();
        // QApplication::focusWidget() reports a widget only while its window is active, so the
        // keyboard tests depend on this. The result of the wait is discarded, so a window that
        // stays inactive shows up as a failed focus check in those tests.
        janela.activateWindow();
        (void)QTest::qWaitForWindowActive(&janela);
        settle();
    }
    void TearDown() override
    {
        clock.reset();
        ComponentTest::TearDown();
    }
    SlidableRow& row() { return *tile.row; }
    // The content's left edge, which shows how far the row has slid.
    int contentX() const { return tile.content->mapTo(tile.row, QPoint(0, 0)).x(); }
    // Presses at the row's centre and moves in ten steps. With release set to false the button
    // stays down, so the caller can look at the row in mid-drag and must send the release itself.
    // A move changes no button but carries the held one in its button state, which is what marks
    // it as part of a drag.
    void drag(int dx, bool release = true)
    {
        const QPoint from(row().width() / 2, row().height() / 2);
        QTest::mousePress(&row(), Qt::LeftButton, {}, from);
        // Multiplying before dividing makes the last step land exactly on dx: for 75 the last two
        // offsets are 67 and 75, while 75 / 10 taken first would stop at 70.
        for (int step = 1; step <= 10; ++step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * step / 10, 0)), row().mapToGlobal(QPointF(from + QPoint(dx * step / 10, 0))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&row(), &move);
        }
        if (release) QTest::mouseRelease(&row(), Qt::LeftButton, {}, from + QPoint(dx, 0));
    }
    // Runs the clock 50 past the length of a slide, so the motion has ended and its closing work
    // is done too.
    void finish() { clock->run(SlidableRow::kSlideMs + 50); }

    std::unique_ptr<ManualAnimationClock> clock;
    QWidget janela;
    TileHost tile;
};

}  // namespace

TEST(ActionPaneMotionBehaviorTest, TheActionsReachTheirPlaceAtHalfOfTheSlide)
{
    struct Case {
        double slide;
        double share;  // of the alignment still left
    };
    // The share left is 1 minus twice the slide, and not below 0. With alignment (0.5, -1) at
    // slide 0.25, half is left: the offset is (0.25, -0.5), and on a pane of 200 by 80 the actions
    // stand at (50, -40).
    const Case casos[] = {{0.0, 1.0}, {0.25, 0.5}, {0.5, 0.0}, {0.75, 0.0}, {1.0, 0.0}};
    for (QPointF alignment : {QPointF(-1, 0), QPointF(1, 0), QPointF(0.5, -1)}) {
        QWidget pane;
        pane.resize(200, 80);
        auto* actions = new QWidget(&pane);
        SlideAnimation animation;
        // Setting the animation's value is all the loop does; the behavior has to follow it and
        // move the actions itself. Being declared last, it is destroyed before the animation and
        // the widget it refers to.
        ActionPaneMotionBehavior motion(alignment, &animation, actions);
        for (const Case& c : casos) {
            SCOPED_TRACE(c.slide);
            animation.setValue(c.slide);
            EXPECT_NEAR(motion.offset().x(), alignment.x() * c.share, 1e-9);
            EXPECT_NEAR(motion.offset().y(), alignment.y() * c.share, 1e-9);
            // In fractions of the actions' own size.
            EXPECT_EQ(actions->pos(), QPoint(int(std::lround(alignment.x() * c.share * 200)), int(std::lround(alignment.y() * c.share * 80))));
        }
    }
    // Outside the slide's range or not a number: held at its ends.
    EXPECT_EQ(ActionPaneMotionBehavior::offsetAt(QPointF(-1, 0), 7.0), QPointF(0, 0));
    // Comparisons with NaN are false, so a plain clamp would let it through into the position. It
    // has to count as slide 0, which leaves the whole alignment.
    EXPECT_EQ(ActionPaneMotionBehavior::offsetAt(QPointF(-1, 0), std::nan("")), QPointF(-1, 0));
}

TEST_F(SlidableRowTest, EachPaneIsHalfTheRowAndItsActionsShareItEqually)
{
    // Passing false skips the animation, so no finish() is needed; settle() lets the layout catch
    // up before sizes are read.
    row().open(Side::start, false);
    settle();
    QWidget* pane = row().pane(Side::start);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->width(), row().width() / 2);
    EXPECT_EQ(pane->x(), 0);  // the start side is the left
    const auto buttons = row().actionButtons(Side::start);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->accessibleName(), QStringLiteral("EXCLUIR"));
    EXPECT_EQ(buttons[1]->accessibleName(), QStringLiteral("EDITAR"));
    // An odd pane width cannot be halved evenly, so the two may differ by one pixel, but the next
    // check demands that together they fill the pane without a gap.
    EXPECT_LE(std::abs(buttons[0]->width() - buttons[1]->width()), 1);
    EXPECT_EQ(buttons[0]->width() + buttons[1]->width(), pane->width());
    EXPECT_EQ(buttons[0]->height(), row().height());
    // Open: the content has moved by the whole pane, off the actions.
    EXPECT_EQ(contentX(), row().width() / 2);
    EXPECT_FALSE(row().pane(Side::end)->isVisible());
}

TEST_F(SlidableRowTest, AReleasePastAQuarterOfThePaneOpensItElseItSpringsBack)
{
    // With a pane of 300 the threshold is 75: a drag of 60 springs back, one of 100 opens the
    // pane, and one of 600 is held at 300. The same distances to the left act on the end pane.
    const int paneW = row().width() / 2;
    struct Case {
        const char* name;
        int dx;
        Side side;   // revealed while dragging
        bool opens;
    };
    const Case casos[] = {
        {"right, a little: springs back", paneW / 5, Side::start, false},
        {"right, past a quarter: the start pane opens", paneW / 3, Side::start, true},
        {"left, past a quarter: the end pane opens", -paneW / 3, Side::end, true},
        {"left, a little: springs back", -paneW / 5, Side::end, false},
        {"further than the pane: held at its width", paneW * 2, Side::start, true},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.name);
        // Closes without animation, so each case starts from position 0 whatever the one before
        // left open.
        row().close(false);
        drag(c.dx, false);
        EXPECT_EQ(row().revealedSide(), c.side);
        EXPECT_EQ(contentX(), qBound(-paneW, c.dx, paneW));
        QTest::mouseRelease(&row(), Qt::LeftButton, {}, QPoint(row().width() / 2 + c.dx, row().height() / 2));
        // The motion runs on the clock: on its way it is neither here nor there.
        if (std::abs(c.dx) < paneW) {
            // A drag of 100 is now heading for 300 and one of 60 for 0, and neither may have
            // arrived yet. The case held at the full width is left out because it already stands
            // at its target.
            clock->tick(10);
            EXPECT_NE(contentX(), c.opens ? (c.dx > 0 ? paneW : -paneW) : 0);
        }
        finish();
        EXPECT_EQ(row().isOpen(), c.opens);
        EXPECT_EQ(contentX(), c.opens ? (c.dx > 0 ? paneW : -paneW) : 0);
        if (!c.opens) {
            EXPECT_EQ(row().revealedSide(), Side::none);
        }
    }
    // Dragging and releasing over the row must not count as pressing an action.
    EXPECT_TRUE(tile.pressed.isEmpty());
}

TEST_F(SlidableRowTest, AnAbsentPaneCannotBeRevealed)
{
    // The panes below keep a reference to this list; the one that uses it is withdrawn again
    // before the test ends.
    QStringList log;
    // Removing a pane takes its widget away as well: pane() then returns null, not a hidden
    // widget, and a drag of 200 towards that side leaves the content at 0.
    row().setEndPane(std::nullopt);
    drag(-row().width() / 3);
    finish();
    EXPECT_EQ(contentX(), 0);
    EXPECT_FALSE(row().isOpen());
    EXPECT_EQ(row().pane(Side::end), nullptr);
    // Nor by keyboard; an empty pane is absent too.
    row().setFocus();
    row().setStartPane(SlidableActionPane{});
    // Both directions are tried with no pane on either side. The row must also keep the focus, as
    // there is no action to hand it to.
    QTest::keyClick(&row(), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(&row(), Qt::Key_Right, Qt::ControlModifier);
    finish();
    EXPECT_FALSE(row().isOpen());
    EXPECT_EQ(QApplication::focusWidget(), &row());

    // An open pane withdrawn by its owner (the order's state changed) closes at once.
    row().setStartPane(startPane(log));
    row().open(Side::start, false);
    row().setStartPane(std::nullopt);
    // No finish() comes before these checks: withdrawing an open pane puts the content back at 0
    // without a slide.
    EXPECT_EQ(row().revealedSide(), Side::none);
    EXPECT_EQ(contentX(), 0);
}

TEST_F(SlidableRowTest, APressedActionRunsAndThePaneCloses)
{
    row().open(Side::end);
    finish();
    ASSERT_TRUE(row().isOpen());
    QTest::mouseClick(row().actionButtons(Side::end).front(), Qt::LeftButton);
    // The press is logged before the clock moves again, so the action runs at once and does not
    // wait for the pane to close.
    EXPECT_EQ(tile.pressed, QStringList{QStringLiteral("CONFIRMAR PEDIDO")});
    finish();
    EXPECT_EQ(row().revealedSide(), Side::none);
    EXPECT_EQ(contentX(), 0);

    // An action may rebuild the panes while it runs (the next status offers other actions), or fail.
    QStringList log;
    SlidableActionPane p;
    // The handler removes the pane that holds it and then throws. The row must therefore not rely
    // on that pane once the call returns, must keep the exception from reaching the event loop,
    // and must still close.
    p.actions.push_back(SlidableAction{QStringLiteral("INICIAR PREPARO"), {}, Qt::darkYellow, Qt::white, [&] {
                                           row().setEndPane(std::nullopt);
                                           throw std::runtime_error("falha ao mudar o status");
                                       }});
    row().setEndPane(p);
    row().open(Side::end, false);
    EXPECT_NO_THROW(QTest::mouseClick(row().actionButtons(Side::end).front(), Qt::LeftButton));
    finish();
    EXPECT_EQ(row().revealedSide(), Side::none);
    // The removal made by the handler stands although the handler failed afterwards.
    EXPECT_FALSE(row().hasPane(Side::end));

    // A tap on the closed content is the row's own.
    int tocou = 0;
    QObject::connect(&row(), &SlidableRow::tapped, [&] { ++tocou; });
    QTest::mouseClick(&row(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(tocou, 1);
    // A tap on the open row closes it instead.
    row().open(Side::start, false);
    // With the start pane open the content is shifted right by half the row, so a point 20 from
    // the right edge is on the content. The point (20, 20) used above would now hit the EXCLUIR
    // button.
    QTest::mouseClick(&row(), Qt::LeftButton, {}, QPoint(row().width() - 20, 20));
    finish();
    EXPECT_EQ(tocou, 1);
    EXPECT_EQ(row().revealedSide(), Side::none);
}

TEST_F(SlidableRowTest, TheKeyboardOpensWalksPressesAndClosesThePanes)
{
    row().setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &row());
    // Ctrl+Left: the pane on the left (the start pane); the first action takes the focus.
    QTest::keyClick(&row(), Qt::Key_Left, Qt::ControlModifier);
    finish();
    ASSERT_TRUE(row().isOpen());
    EXPECT_EQ(row().revealedSide(), Side::start);
    const auto b = row().actionButtons(Side::start);
    EXPECT_EQ(QApplication::focusWidget(), b[0]);
    // Tab walks the pane's actions round, Shift+Tab back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b[0]);
    // With two actions the walk wraps in both directions: Tab from the second led to the first,
    // and Shift+Tab from the first leads to the second.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), b[1]);
    // Escape closes the pane and gives the focus back to the row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    finish();
    EXPECT_EQ(row().revealedSide(), Side::none);
    EXPECT_EQ(QApplication::focusWidget(), &row());
    EXPECT_TRUE(tile.pressed.isEmpty());

    // Ctrl+Right: the end pane; Enter presses its action, the pane closes, the row keeps the focus.
    QTest::keyClick(&row(), Qt::Key_Right, Qt::ControlModifier);
    finish();
    EXPECT_EQ(row().revealedSide(), Side::end);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    finish();
    EXPECT_EQ(tile.pressed, QStringList{QStringLiteral("CONFIRMAR PEDIDO")});
    EXPECT_EQ(row().revealedSide(), Side::none);
    EXPECT_EQ(QApplication::focusWidget(), &row());
    // Space presses too.
    QTest::keyClick(&row(), Qt::Key_Left, Qt::ControlModifier);
    finish();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The list still holds CONFIRMAR PEDIDO from the press above, so just the last entry is
    // compared.
    EXPECT_EQ(tile.pressed.last(), QStringLiteral("EXCLUIR"));

    // Closed, the actions are out of the tab chain.
    finish();
    // Qt skips hidden widgets when it moves the focus by Tab, so hiding the buttons is enough to
    // keep them out of reach.
    for (QAbstractButton* x : row().actionButtons(Side::start)) EXPECT_FALSE(x->isVisibleTo(&janela));
}

TEST_F(SlidableRowTest, RightToLeftMirrorsThePanesAndTheirMotion)
{
    row().setLayoutDirection(Qt::RightToLeft);
    settle();
    // In a row of 600 a drag of -150 is past the threshold of 75. The start pane then sits at x =
    // 300 and the content at -300, the mirror image of the left-to-right case.
    const int paneW = row().width() / 2;
    EXPECT_EQ(row().sideOnLeft(), Side::end);
    // Dragging to the left now uncovers the start pane, at the right.
    drag(-paneW / 2);
    finish();
    EXPECT_EQ(row().revealedSide(), Side::start);
    EXPECT_EQ(row().pane(Side::start)->x(), row().width() - paneW);
    EXPECT_EQ(contentX(), -paneW);
    // An alignment of (1, 0) starts the actions one full width to the right of their place, so
    // they come in from the edge their pane is on.
    EXPECT_EQ(row().motion(Side::start)->alignment(), QPointF(1, 0));
    // The keys follow the sides as they are seen.
    row().close(false);
    row().setFocus();
    QTest::keyClick(&row(), Qt::Key_Right, Qt::ControlModifier);
    finish();
    EXPECT_EQ(row().revealedSide(), Side::start);
}

// The touch goes to the window and not to the row, so its delivery to the row is tested as well;
// the start point is therefore mapped to window coordinates.
TEST_F(SlidableRowTest, ATouchDragSlidesTheRowToo)
{
    QPointingDevice* tela = QTest::createTouchDevice();
    const int paneW = row().width() / 2;
    QWidget* w = &janela;
    const QPoint inicio = row().mapTo(w, QPoint(row().width() / 2, row().height() / 2));
    QTest::touchEvent(w, tela).press(0, inicio, w);
    // Each touch sequence is a temporary that sends its points when it is destroyed at the end of
    // the statement, so the moves arrive one at a time. They go from 15 to 150 on a pane of 300,
    // past the quarter.
    for (int step = 1; step <= 10; ++step) QTest::touchEvent(w, tela).move(0, inicio + QPoint(paneW * step / 20, 0), w);
    QTest::touchEvent(w, tela).release(0, inicio + QPoint(paneW / 2, 0), w);
    finish();
    EXPECT_EQ(row().revealedSide(), Side::start);
    EXPECT_TRUE(row().isOpen());
}

// Takes four pictures at a narrow and a wide size. It makes no checks of its own on the row's
// state.
TEST_F(SlidableRowTest, ScreensOfTheRowOpenHalfOpenAndClosed)
{
    for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        janela.resize(tamanho);
        settle();
        const QString sufixo = QStringLiteral("_%1x%2").arg(tamanho.width()).arg(tamanho.height());
        row().setFocus();
        shot(&janela, QStringLiteral("slidable_fechada") + sufixo);
        // On its way: the actions still short of their place.
        row().open(Side::start, false);
        // The pane is opened first so that its side is revealed, then the slide is set back by
        // hand. At 0.3 the actions still have 0.4 of their alignment to go: 80 pixels for a pane
        // of 200 in the narrow window.
        row().animation().setValue(0.3);
        shot(&janela, QStringLiteral("slidable_abrindo") + sufixo);
        // Clears the position set by hand, so the animated opening that follows starts from a
        // closed row.
        row().close(false);
        row().open(Side::start);
        finish();
        shot(&janela, QStringLiteral("slidable_inicio") + sufixo);
        QTest::keyClick(&row(), Qt::Key_Escape);
        finish();
        QTest::keyClick(&row(), Qt::Key_Right, Qt::ControlModifier);
        finish();
        shot(&janela, QStringLiteral("slidable_fim") + sufixo);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        finish();
    }
}
