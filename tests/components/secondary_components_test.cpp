/*
 * Checks the menu, dialog, notification and picker widgets along with the plain functions behind
 * them. The pure parts, such as search, highlighting, validation and e-mail suffixes, run through
 * tables of input and expected output. The widgets are built under the fixture's `host` and driven
 * by real clicks, keys and clipboard text; animations and delayed deletion are awaited by polling
 * with waitUntil. A dialog is started as a task, so the test can act on it while it is open and
 * then read the task's `done` and `value`. The last test has no expectations: it lays the pieces
 * out at two window sizes and saves pictures.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "component_test.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "shared/plugins/share_services.h"
#include "shared/components/dialogs/ativacao_dialog.h"
#include "shared/components/dialogs/backup_restaurado_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/menu/menu_widgets.h"
#include "shared/components/snackbar/snack_bar_notification.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/drop_down_button_widget.h"
#include "shared/components/widgets/list_devices_widget.h"
#include "utilvano/masked/text_input_formatter.h"

namespace {

// Adds two lookups to the shared fixture. One finds a button to press, the other reads the message
// of whichever error dialog is on top at that moment.
class SecondaryComponentsTest : public ComponentTest {
protected:
    // Finds a button by object name or by its caption, so callers can pass either "Btn continuar"
    // or "CONCLUIR". Gives nullptr when neither fits; the callers click the result directly, so
    // renaming a button means changing its tests too.
    QPushButton* botao(QWidget* root, const QString& textoOuNome)
    {
        if (auto* b = root->findChild<QPushButton*>(textoOuNome)) return b;
        // The object name has priority; captions are compared only when no button bears that name.
        // The comparison is exact, including case.
        for (auto* b : root->findChildren<QPushButton*>())
            if (b->text() == textoOuNome) return b;
        return nullptr;
    }
    // Gives an empty string when the top route is not an ErrorDialog or has no "dialogContent"
    // label. This makes it fit for polling: a wait for non-empty text ends once the error is
    // really on top.
    QString textoOps()
    {
        auto* e = qobject_cast<ErrorDialog*>(top());
        if (!e) return {};
        auto* l = e->findChild<QLabel*>(QStringLiteral("dialogContent"));
        return l ? l->text() : QString();
    }
};

// Builds an entry from just the fields a search looks at. Leaving `subs` out keeps the subtitles
// at nullopt, which is a different state from an empty list.
MenuItem item(const QString& title, std::optional<QStringList> subs = std::nullopt, bool habilitado = false)
{
    MenuItem i;
    i.title = title;
    i.subTitles = std::move(subs);
    i.habilitado = habilitado;
    return i;
}

// Stands in for the system browser: it records each address in order and reports success, so a
// click on a link can be checked without leaving the test.
class FakeUrlOpener : public IUrlOpener {
public:
    QList<QUrl> opened;
    bool open(const QUrl& url) override
    {
        opened << url;
        return true;
    }
};

// Keeps at most n characters.
class LimiteFormatter : public utilvano::TextInputFormatter {
public:
    explicit LimiteFormatter(int n) : n_(n) {}
    // Ignores the old value and cuts the new one, leaving the caret at the end. Text already
    // within the limit passes unchanged, since left(n) gives the whole string when it is shorter
    // than n.
    utilvano::TextEditValue formatEditUpdate(const utilvano::TextEditValue&, const utilvano::TextEditValue& v) override
    {
        return utilvano::TextEditValue::caretAtEnd(v.text.left(n_));
    }

private:
    int n_;
};

}  // namespace

// Checks the three searches one by one and then searchAll, which in each row is true exactly when
// at least one of the three is.
TEST(MenuSearch, TitlesAndSubtitlesFoldAccentsAndCaseAndTheStateWordsFindSwitchedOnEntries)
{
    const MenuItem acao = item(QStringLiteral("Ação"), QStringList{QStringLiteral("Impressão"), QStringLiteral("Cópia")});
    const MenuItem ligado = item(QStringLiteral("Catálogo"), std::nullopt, true);
    const MenuItem desligado = item(QStringLiteral("Delivery"), std::nullopt, false);
    const MenuItem ativoNoTitulo = item(QStringLiteral("Ativo imobilizado"), std::nullopt, false);
    // "Catálogo" holds neither "ativo" nor "config", yet both find it because it is switched on;
    // "ativados" does not. "Delivery" is switched off, so "ativ" finds nothing, while "Ativo
    // imobilizado" is found by its title alone although it is off too.
    struct Case {
        const MenuItem* item;
        const char* termo;
        bool titulo, sub, habilitado, all;
    } cases[] = {
        {&acao, "acao", true, false, false, true},
        {&acao, "AÇÃ", true, false, false, true},
        {&acao, "impress", false, true, false, true},
        {&acao, "copia", false, true, false, true},
        {&ligado, "ativo", false, false, true, true},
        {&ligado, "config", false, false, true, true},
        {&ligado, "HABILITADA", false, false, true, true},
        {&ligado, "ativados", false, false, false, false},
        {&desligado, "ativ", false, false, false, false},
        {&ativoNoTitulo, "ativo", true, false, false, true},
        {&desligado, "xyz", false, false, false, false},
    };
    for (const Case& c : cases) {
        // The rows share the same four expectations, so the term is added to a failure message to
        // tell which row failed.
        SCOPED_TRACE(c.termo);
        const QString t = QString::fromUtf8(c.termo);
        EXPECT_EQ(c.item->searchTitle(t), c.titulo);
        EXPECT_EQ(c.item->searchSubTitle(t), c.sub);
        EXPECT_EQ(c.item->searchHabilitado(t), c.habilitado);
        EXPECT_EQ(c.item->searchAll(t), c.all);
    }
    // This entry has no subtitle list at all, so the subtitle search has nothing to look in and
    // answers false.
    EXPECT_FALSE(item(QStringLiteral("Sem")).searchSubTitle(QStringLiteral("")));

    // A group counts as empty when no entry is visible, not when the list has no entries: two
    // hidden entries make it empty, and showing one of them is enough to change that.
    MenuGrupo g;
    g.items = {item(QStringLiteral("A")), item(QStringLiteral("B"))};
    for (auto& i : g.items) i.visible = false;
    EXPECT_TRUE(g.isEmpty());
    g.items[1].visible = true;
    EXPECT_FALSE(g.isEmpty());
}

// Matches are half-open ranges [start, end) counted in the text as shown, so they can be used
// directly to cut it. Folding accents must therefore not shift positions.
TEST(MenuText, MatchesAreFoldedSortedAndMergedAndSpansCutTheShownText)
{
    using M = std::vector<MenuMatch>;
    // Overlapping and touching ranges become one. "bcd" gives {1,4} and "cde" gives {2,5}, merged
    // to {1,5}; "cd" and "ab" give {2,4} and {0,2}, which are sorted and joined to {0,4}. In "Ação
    // e ação" the second hit starts at 7, after four letters and the three characters of " e ".
    // Blank terms give no match.
    struct Case {
        const char* texto;
        QStringList termos;
        M esperado;
    } cases[] = {
        {"Configurações", {QStringLiteral("con"), QStringLiteral("config")}, M{{0, 6}}},
        {"Ação e ação", {QStringLiteral("acao")}, M{{0, 4}, {7, 11}}},
        {"abcd", {QStringLiteral("cd"), QStringLiteral("ab")}, M{{0, 4}}},
        {"abcdef", {QStringLiteral("bcd"), QStringLiteral("cde")}, M{{1, 5}}},
        {"aaaa", {QStringLiteral("aa")}, M{{0, 4}}},
        {"Impressora", {QStringLiteral("  "), QString()}, M{}},
        {"Impressora", {QStringLiteral("xyz")}, M{}},
        {"Ação", {QStringLiteral("ÇÃ")}, M{{1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(MenuText::matches(QString::fromUtf8(c.texto), c.termos), c.esperado);
    }
    const QString texto = QStringLiteral("Ação e ação");
    const std::vector<MenuSpan> spans = MenuText::spans(texto, MenuText::matches(texto, {QStringLiteral("acao")}));
    // The pieces keep the accents and capitals of the original and, put together, give back the
    // whole text. Neighbouring pieces differ in their highlight flag.
    const std::vector<MenuSpan> esperado{{QStringLiteral("Ação"), true}, {QStringLiteral(" e "), false},
                                         {QStringLiteral("ação"), true}};
    EXPECT_EQ(spans, esperado);
    // With no matches the text still comes back, as one piece without highlight, so a caller can
    // draw the result without a special case.
    EXPECT_EQ(MenuText::spans(texto, {}), (std::vector<MenuSpan>{{texto, false}}));
}

TEST_F(SecondaryComponentsTest, MenuCardsDrawOnlyVisibleEntriesWithLinesAndHighlights)
{
    auto* col = new QVBoxLayout(&host);
    // Two ways for a card to take no space: `vazio` is a visible group whose only entry is hidden,
    // and `oculto` is a hidden group whose entry is visible. Both must end up with height 0, even
    // though the first has a title.
    MenuGrupo vazio;
    vazio.title = QStringLiteral("Com título");
    vazio.items = {item(QStringLiteral("Oculto"))};
    vazio.items[0].visible = false;
    MenuGrupo oculto;
    oculto.visible = false;
    oculto.items = {item(QStringLiteral("Visível"))};
    int tocado = 0;
    QWidget* contexto = nullptr;
    MenuGrupo grupo;
    grupo.title = QStringLiteral("Configurações");
    grupo.items = {item(QStringLiteral("Impressoras"), QStringList{QStringLiteral("Cupom"), QStringLiteral("Cozinha")}),
                   item(QStringLiteral("Catálogo")), item(QStringLiteral("Pix"))};
    grupo.items[0].icon = QIcon(QPixmap(24, 24));
    grupo.items[0].onTap = [&](QWidget* c) -> QCoro::Task<void> {
        ++tocado;
        contexto = c;
        co_return;
    };
    grupo.items[1].onTap = [](QWidget*) -> QCoro::Task<void> {
        throw std::runtime_error("falha no toque");
        // Never reached, but it makes the lambda a coroutine. The exception is then kept in the
        // returned task and comes out when that is awaited, instead of being thrown straight from
        // the call.
        co_return;
    };
    grupo.items[1].trailing = [](QWidget* p) { return new MenuItemHabilitadoWidget(p); };
    auto* a = new MenuGrupoWidget(vazio, {}, &host);
    auto* b = new MenuGrupoWidget(oculto, {}, &host);
    // Each term hits a different text: "config" covers the first six letters of the group's title,
    // "cupom" the first five of the joined subtitle line of entry 0.
    auto* g = new MenuGrupoWidget(grupo, {QStringLiteral("config"), QStringLiteral("cupom")}, &host);
    col->addWidget(a);
    col->addWidget(b);
    col->addWidget(g);
    col->addStretch();
    settle();
    EXPECT_EQ(a->height(), 0);
    EXPECT_EQ(b->height(), 0);
    EXPECT_GT(g->height(), 100);
    EXPECT_EQ(g->list().size(), 3u);

    // Lines: 52 px in under an entry with an icon, 24 without; none under the last one.
    ASSERT_NE(g->divisorApos(0), nullptr);
    EXPECT_EQ(g->divisorApos(0)->property("inicio").toInt(), 52);
    EXPECT_EQ(g->divisorApos(1)->property("inicio").toInt(), 24);
    EXPECT_EQ(g->divisorApos(2), nullptr);

    // The subtitles joined, both texts highlighted in the primary colour at alpha 77.
    auto* tile = g->tiles()[0];
    EXPECT_EQ(tile->subTitleWidget()->text(), QStringLiteral("Cupom  •  Cozinha"));
    EXPECT_EQ(tile->subTitleWidget()->getMatches(), (std::vector<MenuMatch>{{0, 5}}));
    EXPECT_EQ(g->titleWidget()->getMatches(), (std::vector<MenuMatch>{{0, 6}}));
    EXPECT_EQ(MenuTextWidget::highlightColor().alpha(), 77);
    EXPECT_EQ(g->titleWidget()->shown(), g->titleWidget()->getMatches());
    // Drawn on the shown text: the highlighted pixels carry the primary colour over white.
    const QImage desenho = g->titleWidget()->grab().toImage();
    // Looks for one tinted pixel in the first 20 columns and stops at the first hit. White fails
    // because its blue is not above its green by more than 20; the demand for red above 150 rules
    // out dark letter strokes.
    bool realce = false;
    for (int x = 0; x < 20 && !realce; ++x)
        for (int y = 0; y < desenho.height() && !realce; ++y) {
            const QColor c = desenho.pixelColor(x, y);
            realce = c.blue() > c.green() + 20 && c.red() > 150;
        }
    EXPECT_TRUE(realce);
    // New terms replace the old ones. The title loses its "config" highlight, and "Pix" is now
    // marked over its full length, {0, 3}.
    g->setTermos({QStringLiteral("pix")});
    EXPECT_TRUE(g->titleWidget()->getMatches().empty());
    EXPECT_EQ(g->tiles()[2]->titleWidget()->getMatches(), (std::vector<MenuMatch>{{0, 3}}));

    // Hiding entries again keeps the card; hiding all of them empties it.
    g->setVisiveis({false, true, false});
    settle();
    // list() holds just the visible entries. With a single one left, it is also the last, so there
    // is no line after it.
    EXPECT_EQ(g->list().size(), 1u);
    EXPECT_EQ(g->divisorApos(1), nullptr);
    // The first tile has to be visible again before it can be clicked and take the focus below.
    g->setVisiveis({true, true, true});

    // A tap runs with the card as context, by mouse and by keyboard; a failing tap goes to the log.
    QTest::mouseClick(tile, Qt::LeftButton);
    tile->setFocus();
    QTest::keyClick(tile, Qt::Key_Return);
    // The two taps are the mouse click and the Return key. The count must reach both before the
    // context is checked.
    ASSERT_TRUE(waitUntil([&] { return tocado == 2; }));
    EXPECT_EQ(contexto, g);
    // Entry 1 throws from its handler. The exception must stay inside tap() and its task; if it
    // came out here, the checks below would not run.
    g->tiles()[1]->tap();
    settle();
    g->setVisiveis({false, false, false});
    settle();
    EXPECT_EQ(g->height(), 0);
}

// The limit belongs to the wide form: 349 is compact, 350 is not. The size hint has to agree,
// staying under 40 pixels exactly when the badge is compact.
TEST_F(SecondaryComponentsTest, TheBadgeShowsTheWordFrom350Pixels)
{
    for (int largura : {349, 350, 500}) {
        SCOPED_TRACE(largura);
        // The row lives for one round only. Being destroyed at the end of the loop body, it takes
        // the badge with it and leaves `host`, so the widths do not affect each other.
        QWidget linha(&host);
        linha.resize(largura, 40);
        auto* badge = new MenuItemHabilitadoWidget(&linha);
        linha.show();
        settle();
        EXPECT_EQ(badge->compacto(), largura < 350);
        EXPECT_EQ(badge->sizeHint().width() < 40, largura < 350);
    }
}

TEST_F(SecondaryComponentsTest, TheTileOpensOnlyWithContentAndDropsItAfterClosing)
{
    // Collects each call of onExpansionChanged in order. One opening and one closing must leave
    // exactly true, false, with no extra call when the animation ends or the content is dropped.
    std::vector<bool> avisos;
    ExpansionTileDefaultOptions o;
    o.title = new QLabel(QStringLiteral("Seção"));
    o.children = {new QLabel(QStringLiteral("conteúdo"))};
    o.onExpansionChanged = [&](bool v) { avisos.push_back(v); };
    auto* tile = new ExpansionTileDefault(std::move(o), &host);
    tile->resize(400, 200);
    tile->show();
    EXPECT_FALSE(tile->contentBuilt());
    QTest::mouseClick(tile->header(), Qt::LeftButton);
    EXPECT_TRUE(tile->isExpanded());
    EXPECT_TRUE(tile->contentBuilt());
    // Lets the opening animation finish first, so that the closing below starts from a fully open
    // tile.
    ASSERT_TRUE(waitUntil([&] { return tile->heightFactor() >= 1.0; }));
    tile->header()->setFocus();
    QTest::keyClick(tile->header(), Qt::Key_Space);
    // Closing keeps the content while it shrinks, then drops it.
    EXPECT_FALSE(tile->isExpanded());
    EXPECT_TRUE(tile->contentBuilt());
    // Polls because the content goes only when the shrinking has ended; the flag isExpanded is
    // already false right after the key press.
    ASSERT_TRUE(waitUntil([&] { return !tile->contentBuilt(); }));
    EXPECT_EQ(avisos, (std::vector<bool>{true, false}));

    // Without children or disabled the header never reacts.
    ExpansionTileDefaultOptions semFilhos;
    semFilhos.title = new QLabel(QStringLiteral("Vazia"));
    ExpansionTileDefault vazia(std::move(semFilhos));
    // Calls toggle() directly instead of clicking, which shows that the tile itself refuses to
    // open and does not rely on the header ignoring the mouse.
    vazia.toggle();
    EXPECT_FALSE(vazia.isExpanded());
    ExpansionTileDefaultOptions desligada;
    desligada.title = new QLabel(QStringLiteral("Desligada"));
    desligada.children = {new QLabel(QStringLiteral("x"))};
    desligada.enabled = false;
    ExpansionTileDefault off(std::move(desligada));
    // This tile does have a child, so `enabled = false` is the only thing that keeps it shut.
    off.toggle();
    EXPECT_FALSE(off.isExpanded());
    EXPECT_FALSE(off.headerReacts());

    // Opened from the start without animation; the border indents the content by 8 + width + 16.
    for (bool borda : {true, false}) {
        ExpansionTileDefaultOptions a;
        a.title = new QLabel(QStringLiteral("Aberta"));
        a.children = {new QLabel(QStringLiteral("y"))};
        a.initiallyExpanded = true;
        a.showBorder = borda;
        ExpansionTileDefault aberta(std::move(a));
        // Read straight after construction, with no event processing in between: the content and
        // the full height must be there at once.
        EXPECT_TRUE(aberta.contentBuilt());
        EXPECT_EQ(aberta.heightFactor(), 1.0);
        // With the border, 8 + 2 + 16 = 26, the border itself being 2 wide. Without it the content
        // starts at the left edge.
        EXPECT_EQ(aberta.content()->layout()->contentsMargins().left(), borda ? 26 : 0);
    }
}

// Follows two cards with different lifetimes: the first runs out after 150 ms while the second, at
// 5000 ms, is still there to be clicked.
TEST_F(SecondaryComponentsTest, NotificationCardsStackAtTheBottomRightAndGoAway)
{
    host.resize(1000, 600);
    int tocou = 0;
    // A QPointer turns null when its widget is deleted. That is how the test sees that a card is
    // really gone and not just hidden, and it avoids a dangling pointer afterwards.
    QPointer<SnackBarNotification> primeiro =
        SnackBarNotification::showSnackBar(QStringLiteral("Pedido 1"), 150, [&] { ++tocou; }, QStringLiteral("Novo pedido"), &host);
    QPointer<SnackBarNotification> segundo =
        SnackBarNotification::showSnackBar(QStringLiteral("Pedido 2"), 5000, [&] { ++tocou; }, QStringLiteral("Novo pedido"), &host);
    ASSERT_TRUE(primeiro && segundo);
    EXPECT_EQ(primeiro->width(), 410);
    // The later card is over the earlier one, in the same corner (within its margins), once slid in.
    const QObjectList filhos = host.children();
    // Qt keeps the children of a widget in stacking order, so a higher index means drawn on top.
    EXPECT_GT(filhos.indexOf(segundo.data()), filhos.indexOf(primeiro.data()));
    const int m = SnackBarNotification::kMargin;
    // right() is the last pixel inside the rectangle, hence the extra 1: in the 1000 wide host the
    // card ends at 999 minus the margin. Polling is needed because the card slides in.
    ASSERT_TRUE(waitUntil([&] { return segundo->geometry().right() == host.width() - 1 - m; }));
    EXPECT_EQ(segundo->geometry().bottom(), host.height() - 1 - m);
    ASSERT_TRUE(waitUntil([&] { return primeiro.isNull(); }));
    // Running out of time is not a tap: the first card has gone without calling its handler, so
    // the click below must bring the count to exactly 1.
    EXPECT_EQ(tocou, 0);
    QTest::mouseClick(segundo.data(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(tocou, 1);
    ASSERT_TRUE(waitUntil([&] { return segundo.isNull(); }));

    // Closed by its button, then its time comes: nothing more happens. Narrow: the window's width
    // less the margins.
    host.resize(300, 400);
    QPointer<SnackBarNotification> estreito =
        SnackBarNotification::showSnackBar(QStringLiteral("Pedido 3"), 60, {}, QStringLiteral("Novo pedido"), &host);
    // At 300 pixels the usual width of 410 does not fit, so the host's width less a margin on each
    // side applies.
    EXPECT_EQ(estreito->width(), 300 - 2 * m);
    static_cast<QToolButton*>(estreito->closeButton())->click();
    EXPECT_TRUE(estreito->removed());
    // A second removal after the button's must do nothing. The card still exists at this point, as
    // deletion comes later, so the call through the pointer is valid.
    estreito->remove();
    ASSERT_TRUE(waitUntil([&] { return estreito.isNull(); }));
    settle();
}

TEST_F(SecondaryComponentsTest, TheActivationDialogShowsTheLinkWithoutItsQueryAndPastesThroughTheFormatters)
{
    FakeUrlOpener urls;
    int concluido = 0;
    AtivacaoDialogOptions o;
    o.title = QStringLiteral("Ativação");
    o.header = new QLabel(QStringLiteral("Gere o código na sua conta."));
    o.textoAntesLink = QStringLiteral("Acesse");
    o.link = QStringLiteral("https://painel.exemplo.com.br/ativar?loja=12&origem=pdv");
    o.textoDepoisLink = QStringLiteral("e copie o código.");
    // The order of the formatters matters. "ab-12 cd34 ef" first loses the hyphen and spaces,
    // giving "ab12cd34ef", and is then cut to "ab12cd". With the limit first, the cut would leave
    // "ab-12 " and the result would be just "ab12".
    o.formatters = {std::make_shared<utilvano::AllowCharactersInputFormatter>(
                        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")),
                    std::make_shared<LimiteFormatter>(6)};
    // The handler receives the dialog and closes it itself; closeWith(true) is what lets the
    // waiting task finish.
    o.onConfirm = [&](AtivacaoDialog& d) {
        ++concluido;
        d.closeWith(true);
    };
    // A plain pointer to the local object: the options do not own it, so it has to outlive the use
    // of the link button.
    o.urls = &urls;
    auto* dialog = new AtivacaoDialog(&host, o);
    auto out = startTask(dialog->showAndWait());
    EXPECT_EQ(dialog->linkButton()->text(), QStringLiteral("https://painel.exemplo.com.br/ativar"));
    dialog->linkButton()->click();
    ASSERT_EQ(urls.opened.size(), 1);
    // The query is left out of the caption only. The address opened is the full link with "loja"
    // and "origem".
    EXPECT_EQ(urls.opened[0].toString(), *o.link);
    EXPECT_EQ(findIn<QLabel>(dialog, QStringLiteral("ativacaoRotulo"))->text(), QStringLiteral("* Código de ativação"));

    QApplication::clipboard()->setText(QStringLiteral("ab-12 cd34 ef"));
    dialog->colarButton()->click();
    EXPECT_EQ(dialog->edit()->text(), QStringLiteral("ab12cd"));
    // Pasting from an empty clipboard must leave the code already typed in place instead of
    // clearing the field.
    QApplication::clipboard()->clear();
    dialog->colarButton()->click();
    EXPECT_EQ(dialog->edit()->text(), QStringLiteral("ab12cd"));
    botao(dialog, QStringLiteral("CONCLUIR"))->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(concluido, 1);

    // Without a link the button is empty and disabled; "CANCELAR" closes with nothing.
    o.link.reset();
    // The label went to the first dialog. The options are used again here, and one widget cannot
    // sit in two dialogs, so the second goes without a header.
    o.header = nullptr;
    auto* semLink = new AtivacaoDialog(&host, o);
    auto cancelado = startTask(semLink->showAndWait());
    EXPECT_FALSE(semLink->linkButton()->isEnabled());
    EXPECT_TRUE(semLink->linkButton()->text().isEmpty());
    botao(semLink, QStringLiteral("CANCELAR"))->click();
    ASSERT_TRUE(waitUntil([&] { return cancelado->done; }));
    // Cancelling ends the task with an invalid QVariant, which sets it apart from the true of a
    // confirmed code. The counter below shows that onConfirm did not run again.
    EXPECT_FALSE(cancelado->value->isValid());
    EXPECT_EQ(concluido, 1);
}

// Checks the validation as a plain function first, then the same rules through the dialog:
// refused, edited, accepted.
TEST_F(SecondaryComponentsTest, TheBackupRestoredDialogWaitsForCompleteDataAndShowsTheEditedOnes)
{
    using D = BackupRestauradoDados;
    // The length decides the rules: with the 14 digits of a CNPJ the company's legal name is
    // required, with the 11 of a CPF it is not.
    const QString cnpj = QStringLiteral("11222333000181");
    const QString cpf = QStringLiteral("12345678909");
    // The fields are name, document, legal name and e-mail, and the first one missing gives the
    // message: the row lacking both document and legal name reports the document. A name of three
    // spaces passes, so the text is not trimmed before the check.
    struct Case {
        D dados;
        const char* erro;
    } cases[] = {
        {{QStringLiteral("Azul"), cnpj, QStringLiteral("Azul LTDA"), QStringLiteral("a@b.com")}, ""},
        {{std::nullopt, cnpj, QStringLiteral("Azul LTDA"), QStringLiteral("a@b.com")}, "O nome da empresa é obrigatório."},
        {{QString(""), cnpj, QStringLiteral("Azul LTDA"), QStringLiteral("a@b.com")}, "O nome da empresa é obrigatório."},
        {{QStringLiteral("   "), cnpj, QStringLiteral("Azul LTDA"), QStringLiteral("a@b.com")}, ""},
        {{QStringLiteral("Azul"), std::nullopt, std::nullopt, QStringLiteral("a@b.com")}, "O CPF/CNPJ é obrigatório."},
        {{QStringLiteral("Azul"), cnpj, std::nullopt, QStringLiteral("a@b.com")}, "A razão social é obrigatória."},
        {{QStringLiteral("Ana"), cpf, std::nullopt, QStringLiteral("a@b.com")}, ""},
        {{QStringLiteral("Ana"), cpf, std::nullopt, QString("")}, "O e-mail da empresa é obrigatório."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackupRestauradoSuccesssDialog::validar(c.dados), QString::fromUtf8(c.erro)) << c.erro;

    // With a CPF the missing legal name is allowed, so the e-mail is the one thing that stops
    // "CONTINUAR".
    D atual{QStringLiteral("Ana"), cpf, std::nullopt, std::nullopt};
    int edicoes = 0;
    // The dialog gets a function that returns the data, not the data itself. Both lambdas refer to
    // `atual`, so what the edit handler writes is what the dialog reads next.
    auto out = startTask(BackupRestauradoSuccesssDialog::show(
        &host, [&] { return atual; },
        [&](BackupRestauradoSuccesssDialog&) -> QCoro::Task<void> {
            ++edicoes;
            atual.email = QStringLiteral("ana@exemplo.com");
            co_return;
        }));
    auto* dialog = qobject_cast<BackupRestauradoSuccesssDialog*>(top());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(findIn<QLabel>(dialog, QStringLiteral("dadoCpfCnpj"))->text(), QStringLiteral("CNPJ/CPF: 123.456.789-09"));
    // isVisibleTo asks whether the label would show if the dialog did, so the answer depends on
    // the label having been hidden and not on the state of the window.
    EXPECT_FALSE(findIn<QLabel>(dialog, QStringLiteral("dadoRazaoSocial"))->isVisibleTo(dialog));
    shot(dialog, QStringLiteral("backup_restaurado"));

    // A tap outside does nothing; "CONTINUAR" says what is missing in "Ops!" and the dialog stays.
    dialog->tapOutside();
    botao(dialog, QStringLiteral("Btn continuar"))->click();
    ASSERT_TRUE(waitUntil([&] { return !textoOps().isEmpty(); }));
    EXPECT_EQ(textoOps(), QStringLiteral("O e-mail da empresa é obrigatório."));
    top()->dismiss();
    // Waits until the error dialog has left the route stack. The unfinished task then proves that
    // neither the tap outside nor the refused "CONTINUAR" closed the dialog.
    ASSERT_TRUE(waitUntil([&] { return top() == dialog; }));
    EXPECT_FALSE(out->done);

    botao(dialog, QStringLiteral("Btn editar dados empresa"))->click();
    // The handler is a coroutine, so the label may be refreshed only after the click has returned;
    // the text is polled for that reason.
    ASSERT_TRUE(waitUntil([&] {
        return findIn<QLabel>(dialog, QStringLiteral("dadoEmail"))->text() == QStringLiteral("Email: ana@exemplo.com");
    }));
    EXPECT_EQ(edicoes, 1);
    botao(dialog, QStringLiteral("Btn continuar"))->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
}

// Covers the label of a device and the conditions for an active list: at least two devices and a
// callback.
TEST_F(SecondaryComponentsTest, TheDeviceChoiceMarksThisDeviceAndIsActiveFromTwoDevices)
{
    EXPECT_EQ(ListDevicesWidget::textoDe({QStringLiteral("d1"), QStringLiteral("Caixa")}, QStringLiteral("d1")),
              QStringLiteral("Caixa (Meu dispositivo)"));
    // A device without a name gets the fixed text even when it is this one; the "(Meu
    // dispositivo)" mark is added only to a real name.
    EXPECT_EQ(ListDevicesWidget::textoDe({QStringLiteral("d1"), std::nullopt}, QStringLiteral("d1")),
              QStringLiteral("Dispositivo sem nome"));
    EXPECT_EQ(ListDevicesWidget::textoDe({QStringLiteral("d2"), QStringLiteral("Balcão")}, QStringLiteral("d1")),
              QStringLiteral("Balcão"));

    QStringList escolhidos;
    ListDevicesOptions o;
    o.dispositivos = {{QStringLiteral("d1"), QStringLiteral("Caixa")}};
    o.selecionado = QStringLiteral("d1");
    o.meuDispositivo = QStringLiteral("d1");
    o.onChanged = [&](const QString& id) { escolhidos << id; };
    ListDevicesWidget um(o, &host);
    // One device leaves nothing to choose, so the list is disabled, but it still shows that
    // device.
    EXPECT_FALSE(um.dropDown()->combo()->isEnabled());
    EXPECT_EQ(um.dropDown()->currentText(), QStringLiteral("Caixa (Meu dispositivo)"));

    o.dispositivos.push_back({QStringLiteral("d2"), QStringLiteral("Balcão")});
    // An id that is not in the list selects nothing: the text stays empty and does not fall back
    // to the first device.
    o.selecionado = QStringLiteral("d9");
    ListDevicesWidget dois(o, &host);
    EXPECT_TRUE(dois.dropDown()->combo()->isEnabled());
    EXPECT_TRUE(dois.dropDown()->currentText().isEmpty());
    QComboBox* combo = dois.dropDown()->combo();
    combo->setCurrentIndex(combo->findText(QStringLiteral("Balcão")));
    // Qt sends activated() only for a choice made by the user, not for setCurrentIndex, so the
    // test sends it by hand. The callback then gets the id "d2", not the name shown.
    emit combo->activated(combo->currentIndex());
    EXPECT_EQ(escolhidos, QStringList{QStringLiteral("d2")});

    // Two devices are still listed, so it is the missing callback alone that disables the choice.
    o.onChanged = nullptr;
    ListDevicesWidget semCallback(o, &host);
    EXPECT_FALSE(semCallback.dropDown()->combo()->isEnabled());
}

TEST_F(SecondaryComponentsTest, TheEmailChipsReplaceTheLastListedSuffixOrAppend)
{
    const QStringList& s = ListaEmailsWidget::sufixos();
    ASSERT_EQ(s.size(), 7);
    // The sorted order is part of what is checked: it puts "@yahoo.com" before "@yahoo.com.br",
    // which begins with the same letters.
    QStringList ordenados = s;
    ordenados.sort();
    EXPECT_EQ(s, ordenados);
    EXPECT_TRUE(s.contains(QStringLiteral("@yahoo.com")) && s.contains(QStringLiteral("@yahoo.com.br")));
    struct Case {
        const char* texto;
        const char* sufixo;
        const char* esperado;
    } cases[] = {
        {"ana", "@gmail.com", "ana@gmail.com"},
        {"", "@gmail.com", "@gmail.com"},
        {"ana@gmail.com", "@outlook.com", "ana@outlook.com"},
        {"ana@yahoo.com.br", "@gmail.com", "ana@gmail.com"},
        {"ana@yahoo.com", "@bol.com.br", "ana@bol.com.br"},
        {"ana@empresa.com", "@gmail.com", "ana@empresa.com@gmail.com"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListaEmailsWidget::aplicar(QString::fromUtf8(c.texto), QString::fromUtf8(c.sufixo)),
                  QString::fromUtf8(c.esperado))
            << c.texto;

    QLineEdit edit(&host);
    edit.setText(QStringLiteral("ana@gmail.com"));
    // Starts with the cursor at the front, so that finding it at the end after the click shows the
    // chip moved it.
    edit.setCursorPosition(0);
    int depois = 0;
    ListaEmailsWidget* bar = listaEmailsWidget(&edit, [&] { ++depois; }, &host);
    EXPECT_EQ(bar->height(), 50);
    bar->findChild<QPushButton*>(QStringLiteral("Chip @icloud.com"))->click();
    EXPECT_EQ(edit.text(), QStringLiteral("ana@icloud.com"));
    EXPECT_EQ(edit.cursorPosition(), edit.text().size());
    EXPECT_EQ(depois, 1);
}

// Every piece at a narrow and a wide size, into $QUELVO_SCREENSHOT_DIR.
TEST_F(SecondaryComponentsTest, Screens)
{
    for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        // The width goes into the file name, "_400" or "_1280", so the second round does not
        // overwrite the pictures of the first.
        const QString sufixo = QStringLiteral("_%1").arg(tamanho.width());
        // A new window for each size. It owns the widgets added below, including the notification
        // cards, whose 5000 ms have not run out when the round ends.
        QWidget janela;
        janela.setProperty("page", true);
        janela.setAttribute(Qt::WA_StyledBackground);
        janela.resize(tamanho);
        auto* col = new QVBoxLayout(&janela);
        MenuGrupo grupo;
        grupo.title = QStringLiteral("Integrações");
        grupo.items = {item(QStringLiteral("Catálogo online"), QStringList{QStringLiteral("Pedidos"), QStringLiteral("Cardápio digital")}, true),
                       item(QStringLiteral("Configurações de impressão"))};
        grupo.items[0].icon = AppIcons::icon(AppIcons::Kind::storefront, AppTheme::secondary(), 24);
        grupo.items[0].trailing = [](QWidget* p) { return new MenuItemHabilitadoWidget(p); };
        grupo.items[1].trailing = [](QWidget* p) { return new MenuItemHabilitadoWidget(p); };
        col->addWidget(new MenuGrupoWidget(grupo, {QStringLiteral("config"), QStringLiteral("cat")}, &janela));
        ExpansionTileDefaultOptions o;
        o.title = new QLabel(QStringLiteral("Códigos de barras"));
        o.children = {new QLabel(QStringLiteral("7891234567895")), new QLabel(QStringLiteral("7890000000017"))};
        o.initiallyExpanded = true;
        o.showBorder = true;
        col->addWidget(new ExpansionTileDefault(std::move(o), &janela));
        ListDevicesOptions d;
        d.dispositivos = {{QStringLiteral("d1"), QStringLiteral("Caixa 1")}, {QStringLiteral("d2"), std::nullopt}};
        d.selecionado = QStringLiteral("d1");
        d.meuDispositivo = QStringLiteral("d1");
        d.onChanged = [](const QString&) {};
        col->addWidget(new ListDevicesWidget(d, &janela));
        auto* edit = new QLineEdit(QStringLiteral("cliente"), &janela);
        col->addWidget(edit);
        col->addWidget(listaEmailsWidget(edit, {}, &janela));
        col->addStretch();
        janela.show();
        SnackBarNotification::showSnackBar(QStringLiteral("Pedido #101 de Ana"), 5000, {}, QStringLiteral("Novo pedido"), &janela);
        SnackBarNotification::showSnackBar(QStringLiteral("Pedido #102 de João"), 5000, {}, QStringLiteral("Novo pedido"), &janela);
        // The condition is never true, so this is a fixed pause of 650 ms during which events
        // still run. It gives the two cards time to slide in before the picture is taken.
        waitUntil([] { return false; }, 650);
        shot(&janela, QStringLiteral("componentes") + sufixo);

        AtivacaoDialogOptions a;
        a.title = QStringLiteral("Ativar conta digital");
        a.header = new QLabel(QStringLiteral("Abra o painel e gere um código de ativação."));
        a.textoAntesLink = QStringLiteral("Acesse o endereço abaixo:");
        a.link = QStringLiteral("https://painel.exemplo.com.br/ativar?loja=12");
        a.textoDepoisLink = QStringLiteral("Depois cole o código aqui.");
        auto* ativacao = new AtivacaoDialog(&janela, a);
        auto aberto = startTask(ativacao->showAndWait());
        settle();
        shot(&janela, QStringLiteral("ativacao") + sufixo);
        ativacao->dismiss();
        // Waits for the task to end before the next dialog opens, so the next picture holds one
        // dialog only and no task outlives the window.
        waitUntil([&] { return aberto->done; });
        auto restaurado = startTask(BackupRestauradoSuccesssDialog::show(
            &janela, [] { return BackupRestauradoDados{QStringLiteral("Mercearia Azul"), QStringLiteral("11222333000181"), QStringLiteral("Azul Comércio LTDA"), QStringLiteral("contato@azul.com.br")}; },
            nullptr));
        settle();
        shot(&janela, QStringLiteral("backup_restaurado") + sufixo);
        // show() returns the task and not the dialog, so the dialog is reached as the top route.
        ModalRoute::top()->closeWith(true);
        waitUntil([&] { return restaurado->done; });
    }
}
