/*
 * Drives the app bars, the popup menu and the bottom sheets with clicks and keys on a host widget,
 * and checks what they show and answer. Menus and sheets are coroutines: startTask begins one and
 * gives back a handle, and top() is the overlay open in the meantime. Such a test opens the
 * overlay, presses an entry or taps outside, waits until the handle is done and only then reads
 * its value. Waiting also lets one overlay finish before the next opens, as top() would otherwise
 * be ambiguous.
 */
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include "component_test.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/bottom_sheet/bottom_sheets.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/basic_widgets.h"

namespace {
class BarsSheetsTest : public ComponentTest {
protected:
    // Looks only inside the open overlay, so a button on the page with the same label is not
    // picked. The text must match in full, and null comes back when nothing does.
    QPushButton* button(const QString& text)
    {
        for (QPushButton* b : top()->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
};
}  // namespace

TEST_F(BarsSheetsTest, SearchBarHandsEveryChangeToThePageAndClosesWithEmptyThenAbsent)
{
    QStringList heard;
    auto* col = new QVBoxLayout(&host);
    // A null QString compares equal to an empty one, so null is written down as a visible marker.
    // Otherwise the list could not tell a search that was closed from one that was merely emptied.
    auto* bar = new SearchBarWidget(QStringLiteral("Clientes"), QStringLiteral("Digite para buscar"),
                                    [&](const QString& t) { heard << (t.isNull() ? QStringLiteral("<null>") : t); });
    col->addWidget(bar);
    col->addStretch();
    settle();
    EXPECT_FALSE(bar->searchOpen());
    bar->searchButton()->click();
    settle();
    EXPECT_TRUE(bar->searchOpen());
    EXPECT_TRUE(bar->field()->hasFocus());
    QTest::keyClicks(bar->field(), QStringLiteral("ab"));
    // The same text may be reported more than once. Dropping repeats keeps the check on the
    // distinct values and their order, here "a" and then "ab".
    heard.removeDuplicates();
    EXPECT_EQ(heard, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    EXPECT_EQ(bar->controller()->searchText, QStringLiteral("ab"));
    shot(&host, QStringLiteral("search_bar_open"));
    heard.clear();
    // One click both empties and closes the search: the page hears the emptied text first and then
    // null.
    bar->clearButton()->click();
    heard.removeDuplicates();
    EXPECT_EQ(heard, (QStringList{QStringLiteral(""), QStringLiteral("<null>")}));
    EXPECT_FALSE(bar->searchOpen());
}

TEST_F(BarsSheetsTest, AControllerWithTheEmptyTextOpensTheSearchAtOnce)
{
    auto* c = new AppBarController;
    // The text is set before the bar is built, and being non-null it is enough to open the search;
    // the search button is never clicked here.
    c->searchText = QStringLiteral("");
    auto* bar = new SearchBarWidget(QStringLiteral("Produtos"), QStringLiteral("Buscar"), {}, {}, c, &host);
    // The controller is created without a parent, so it is handed to the bar and deleted along
    // with it.
    c->setParent(bar);
    bar->show();
    settle();
    EXPECT_TRUE(bar->searchOpen());
    EXPECT_TRUE(bar->field()->hasFocus());
    EXPECT_TRUE(bar->field()->text().isEmpty());
}

TEST_F(BarsSheetsTest, AppBarPutsTitleExtraWidgetAndBadgeInOrderAndCutsALongTitle)
{
    auto* extra = new QLabel(QStringLiteral("editar"));
    auto* badge = new StatusWidget(QStringLiteral("Mesa 4"), StatusWidgetEnum::aviso);
    AppBarOptions o;
    o.actionsTitle = extra;
    o.titleBadge = badge;
    auto* bar = new AppBarWidget(QStringLiteral("Atendimento da mesa de número quatro do salão principal"), o, &host);
    // The narrow fixed width leaves too little room for the long title, which forces the cut
    // checked below.
    bar->setFixedWidth(320);
    bar->show();
    settle();
    // In Qt, right() is the last pixel inside the widget, so this asks for at least 14 free
    // pixels. If the extra widget starts at 200, the title must end at 185 or before, leaving 186
    // to 199 empty.
    EXPECT_LT(bar->titleLabel()->geometry().right(), extra->geometry().left() - 14);
    EXPECT_LT(extra->geometry().right(), badge->geometry().left() - 14);
    // U+2026 is the ellipsis. It is looked for in the label's own text, so the title must be
    // shortened there and not just clipped when painted.
    EXPECT_TRUE(bar->titleLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(bar->height(), 56);
}

TEST_F(BarsSheetsTest, PopupMenuAnswersTheChosenEntryAfterClosingAndNothingWhenDismissed)
{
    int ran = 0;
    // Starts as true so that the final check passes only if the callback ran and found no overlay
    // open.
    bool openWhenRan = true;
    QList<DefaultPopupMenuItem> items;
    DefaultPopupMenuItem reimprimir;
    reimprimir.text = QStringLiteral("Reimprimir");
    // A coroutine lambda keeps its captures in the lambda object and not in the coroutine's frame,
    // so that object has to live until the task ends; items stays in scope for the whole test.
    reimprimir.onTap = [&]() -> QCoro::Task<QVariant> {
        ++ran;
        openWhenRan = top() != nullptr;
        co_return QStringLiteral("reimpresso");
    };
    DefaultPopupMenuItem cancelar;
    cancelar.text = QStringLiteral("Cancelar venda");
    cancelar.enabled = false;
    cancelar.onTap = [&]() -> QCoro::Task<QVariant> {
        ++ran;
        co_return 1;
    };
    DefaultPopupMenuItem detalhes;
    detalhes.text = QStringLiteral("Detalhes");
    items << reimprimir << cancelar << detalhes;

    auto dismissed = startTask(showPopupMenu(&host, items, QPoint(200, 120)));
    settle();
    shot(&host, QStringLiteral("popup_menu"));
    top()->tapOutside();
    ASSERT_TRUE(waitUntil([&] { return dismissed->done; }));
    EXPECT_TRUE(dismissed->value->isNull());
    EXPECT_EQ(ran, 0);

    // One menu serves two clicks. The disabled entry must neither close it nor run its callback,
    // and the same task then ends with what the enabled entry's callback returns.
    auto disabled = startTask(showPopupMenu(&host, items, QPoint(200, 120)));
    auto* row = findIn<QWidget>(top(), QStringLiteral("Cancelar venda"));
    QTest::mouseClick(row, Qt::LeftButton);
    settle();
    EXPECT_NE(top(), nullptr);
    QTest::mouseClick(findIn<QWidget>(top(), QStringLiteral("Reimprimir")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return disabled->done; }));
    EXPECT_EQ(disabled->value->toString(), QStringLiteral("reimpresso"));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(openWhenRan);

    // An entry without a callback closes the menu with a null value, the same answer the caller
    // gets when the menu is dismissed.
    auto noCallback = startTask(showPopupMenu(&host, items, QPoint(10, 10)));
    QTest::mouseClick(findIn<QWidget>(top(), QStringLiteral("Detalhes")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return noCallback->done; }));
    EXPECT_TRUE(noCallback->value->isNull());
}

TEST_F(BarsSheetsTest, ActionSheetSeparatesNeighboursOnly)
{
    // Dividers stand between actions and not around them: one action gives 0 and three give 2.
    for (int n : {1, 3}) {
        QList<QWidget*> actions;
        for (int i = 0; i < n; ++i)
            actions << ModalBottomSheetConfiguration::textAction(QStringLiteral("Ação %1").arg(i), i);
        auto out = startTask(ModalBottomSheetConfiguration::show(&host, new QLabel(QStringLiteral("Opções")), actions));
        EXPECT_EQ(top()->findChildren<QFrame*>(QStringLiteral("sheetDivider")).size(), n - 1);
        findIn<QPushButton>(top(), QStringLiteral("Ação 0"))->click();
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        EXPECT_EQ(out->value->toInt(), 0);
    }
}

TEST_F(BarsSheetsTest, ConfirmationSheetsAnswerTrueOnlyForTheirDestructiveChoice)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<bool>(QWidget*)> open;
        const char* press;  // null: tap outside
        bool expected;
    };
    // The form and delete sheets are temporaries, gone once show() has returned its task, so
    // show() must not need the object after that. Closing by a tap outside counts as a no, and so
    // does saving when no save action was given.
    const Case cases[] = {
        {"form: discard", [](QWidget* h) { return FormConfirmationWidget{}.show(h); }, "Descartar", true},
        {"form: cancel", [](QWidget* h) { return FormConfirmationWidget{}.show(h); }, "Cancelar", false},
        {"form: outside", [](QWidget* h) { return FormConfirmationWidget{}.show(h); }, nullptr, false},
        {"form: save without action", [](QWidget* h) { return FormConfirmationWidget{}.show(h); }, "Salvar", false},
        {"delete: delete", [](QWidget* h) { return DeleteConfirmationWidget{}.show(h); }, "Deletar", true},
        {"delete: cancel", [](QWidget* h) { return DeleteConfirmationWidget{}.show(h); }, "Cancelar", false},
        {"delete: outside", [](QWidget* h) { return DeleteConfirmationWidget{}.show(h); }, nullptr, false},
        {"discard: discard", [](QWidget* h) { return DiscardConfirmationWidget::show(h); }, "Descartar", true},
        {"discard: keep editing", [](QWidget* h) { return DiscardConfirmationWidget::show(h); }, "Continuar editando", false},
        {"discard: outside", [](QWidget* h) { return DiscardConfirmationWidget::show(h); }, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = startTask(c.open(&host));
        // Stops here if no sheet opened, because both the button search and the outside tap go
        // through top().
        ASSERT_NE(top(), nullptr);
        if (c.press) button(QString::fromUtf8(c.press))->click();
        else top()->tapOutside();
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        EXPECT_EQ(*out->value, c.expected);
    }
}

TEST_F(BarsSheetsTest, SaveOnTheUnsavedChangesSheetRunsTheSaveUnderProgressAndAnswersFalse)
{
    // A signal without the private tag: QCoro binds that tag from a null pointer.
    QAction gate;
    bool saved = false, discarded = false, cancelled = false;
    // The save waits on the gate, which holds it open long enough for the progress dialog to be
    // seen and its message read. It goes on only when the gate is triggered below.
    FormConfirmationWidget sheet{[&]() -> QCoro::Task<void> {
                                     co_await qCoro(&gate, &QAction::triggered);
                                     saved = true;
                                 },
                                 [&] { discarded = true; }, [&] { cancelled = true; }};
    auto out = startTask(sheet.show(&host));
    settle();
    shot(&host, QStringLiteral("sheet_unsaved_changes"));
    button(QStringLiteral("Salvar"))->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoadingDialog*>(top()) != nullptr; }));
    EXPECT_EQ(qobject_cast<LoadingDialog*>(top())->messageShown(), QStringLiteral("Salvando..."));
    gate.trigger();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_TRUE(saved);
    // A finished save still answers false, as true is kept for discarding the changes. A caller
    // cannot tell saving from cancelling by this value alone.
    EXPECT_FALSE(*out->value);
    EXPECT_FALSE(discarded || cancelled);
}

TEST_F(BarsSheetsTest, SheetScreenshots)
{
    auto del = startTask(DeleteConfirmationWidget{}.show(&host));
    settle();
    shot(&host, QStringLiteral("sheet_delete"));
    top()->tapOutside();
    // Lets the first sheet finish before the next one opens, so that top() then refers to the new
    // sheet.
    waitUntil([&] { return del->done; });
    auto* text = new QLabel(QStringLiteral("Compartilhar o relatório de vendas"));
    // The label is only content; each action carries the number that becomes the sheet's answer,
    // so choosing "E-mail" gives 2.
    auto share = startTask(DefaultBottomSheet::show(&host, {text, ModalBottomSheetConfiguration::textAction(QStringLiteral("WhatsApp"), 1),
                                                            ModalBottomSheetConfiguration::textAction(QStringLiteral("E-mail"), 2)}));
    settle();
    shot(&host, QStringLiteral("sheet_default"));
    findIn<QPushButton>(top(), QStringLiteral("E-mail"))->click();
    ASSERT_TRUE(waitUntil([&] { return share->done; }));
    EXPECT_EQ(share->value->toInt(), 2);
}
