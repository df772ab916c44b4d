/*
 * Checks the shared buttons, status and empty views, the loading overlay and the form scaffold by
 * building them on the host and reading back their state. The overlay's shadow is judged by
 * comparing rendered images with and without it. The last test deletes a form while its
 * controller's load is suspended and follows the controller's lifetime through a flag set in its
 * destructor.
 */
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "component_test.h"
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"

namespace {
class WidgetsTest : public ComponentTest {};

// One row of the button table. An empty style leaves the choice to the button: primary with a
// callback, disabled without one.
struct ButtonCase {
    const char* name;
    bool withCallback;
    std::optional<ButtonDefaultStyle> style;
    ButtonDefaultStyle expectedStyle;
    bool reacts;
    bool shadow;
};
}  // namespace

TEST_F(WidgetsTest, ButtonStyleShadowAndReactionFollowItsCallbackAndStyle)
{
    const ButtonCase cases[] = {
        {"no callback, no style", false, std::nullopt, ButtonDefaultStyle::disabled, false, true},
        {"callback, no style", true, std::nullopt, ButtonDefaultStyle::primary, true, true},
        {"disabled style ignores its callback", true, ButtonDefaultStyle::disabled, ButtonDefaultStyle::disabled, false, true},
        {"transparent has no shadow", true, ButtonDefaultStyle::transparent, ButtonDefaultStyle::transparent, true, false},
        {"white", true, ButtonDefaultStyle::white, ButtonDefaultStyle::white, true, true},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        int pressed = 0;
        ButtonOptions o;
        o.style = c.style;
        // An empty std::function is what the button sees as having no callback. The button lives
        // on the stack and is destroyed before its parent, so it leaves the host by itself at the
        // end of each row.
        ButtonWidget b(c.withCallback ? std::function<void()>([&] { ++pressed; }) : std::function<void()>(),
                       QStringLiteral("Salvar"), o, &host);
        b.show();
        QTest::mouseClick(&b, Qt::LeftButton);
        EXPECT_EQ(b.buttonStyle(), c.expectedStyle);
        EXPECT_EQ(b.shadow(), c.shadow);
        EXPECT_EQ(pressed, c.reacts ? 1 : 0);
        // The text property must read "disabled" exactly in the first and third rows, the two that
        // ignore the click with that style.
        EXPECT_EQ(b.property("buttonStyle").toString() == QStringLiteral("disabled"), !c.reacts && c.expectedStyle != ButtonDefaultStyle::transparent);
    }
}

TEST_F(WidgetsTest, ButtonShowsIconAndLabelOrEitherAlone)
{
    ButtonOptions withIcon;
    // The pixmap's content is never filled in; only its presence and its 22 pixel width matter
    // here.
    withIcon.icon = QIcon(QPixmap(22, 22));
    ButtonWidget both([] {}, QStringLiteral("Adicionar"), withIcon, &host);
    ButtonWidget iconOnly([] {}, QString(), withIcon, &host);
    EXPECT_TRUE(both.hasIcon());
    EXPECT_EQ(both.label(), QStringLiteral("Adicionar"));
    // Icon, 15 px gap and label make the natural width.
    EXPECT_EQ(both.sizeHint().width(), 48 + 22 + 15 + both.fontMetrics().horizontalAdvance(QStringLiteral("Adicionar")));
    // Without a label the 15 px gap goes as well, leaving 70.
    EXPECT_EQ(iconOnly.sizeHint().width(), 48 + 22);
}

// A shortcut of blanks counts as none, so no stray " - " appears before the label.
TEST_F(WidgetsTest, ShortcutTextNamesTheKeyOnlyWhenThereIsOne)
{
    const struct {
        const char* shortcut;
        const char* expected;
    } cases[] = {{"F2", "F2 - Salvar"}, {"", "Salvar"}, {"   ", "Salvar"}};
    for (const auto& c : cases)
        EXPECT_EQ((ShortcutText{QStringLiteral("Salvar"), QString::fromUtf8(c.shortcut)}.value()), QString::fromUtf8(c.expected));
}

TEST_F(WidgetsTest, AShownLoadingOverlayKeepsThePageFromBeingLeft)
{
    QWidget page(&host);
    auto* load = new LoadWidget(true, QString(), false, &page);
    page.show();
    EXPECT_EQ(load->text(), QStringLiteral("Carregando..."));
    // The question is put to the page, not to the overlay, and the answer follows whether the
    // overlay is shown, not whether it exists.
    EXPECT_TRUE(LoadWidget::blocksLeaving(&page));
    load->setShown(false);
    EXPECT_FALSE(LoadWidget::blocksLeaving(&page));
}

// The card's shadow is painted under it, soft and fading out: no blur effect on the card, which
// would blur again on every frame of the spinner inside it. Transparent or dimmed, it is there.
TEST_F(WidgetsTest, TheLoadingCardCastsAPaintedShadowThatFadesOut)
{
    for (bool transparente : {true, false}) {
        QWidget page(&host);
        // The page must reach at least 60 pixels below the card, because QImage::pixel() gives no
        // valid colour outside the image.
        page.resize(400, 480);
        // An opaque white page makes each grey difference come from the overlay alone.
        page.setAutoFillBackground(true);
        QPalette p = page.palette();
        p.setColor(QPalette::Window, Qt::white);
        page.setPalette(p);
        auto* load = new LoadWidget(true, QString(), transparente, &page);
        load->setGeometry(page.rect());
        page.show();
        QCoreApplication::processEvents();
        auto* card = load->findChild<QFrame*>(QStringLiteral("card"));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->graphicsEffect(), nullptr);
        const QImage img = page.grab().toImage();
        // Taken after the first image, since it hides the overlay: the same page without shadow or
        // dimming, as the reference.
        const QImage semCarga = [&] {
            load->setShown(false);
            return page.grab().toImage();
        }();
        const int x = card->geometry().center().x();
        const int y = card->geometry().bottom();
        // Tells how much darker the overlay makes a pixel dy below the card: 255 without it and
        // 240 with it give 15.
        const auto escuro = [&](int dy) { return qGray(semCarga.pixel(x, y + dy)) - qGray(img.pixel(x, y + dy)); };
        // Just below the card darker than further down; far below, nothing of it.
        EXPECT_GT(escuro(3), 0) << transparente;
        EXPECT_GE(escuro(3), escuro(12)) << transparente;
        // At 40 pixels the shadow must have ended. A transparent overlay then changes nothing,
        // while a dimmed one darkens evenly, so 40 and 60 must match.
        EXPECT_EQ(escuro(40), transparente ? 0 : escuro(60)) << transparente;
    }
}

TEST_F(WidgetsTest, EmptyViewHidesABlankMessageButKeepsItsActions)
{
    auto* action = new QLabel(QStringLiteral("acao"));
    NenhumRegistroWidget blank(EnumNenhumRegistroIcon::empty, QStringLiteral("  "), {action}, &host);
    blank.show();
    EXPECT_FALSE(blank.messageVisible());
    // Nobody shows the label directly, so being visible proves that the view took it in and shows
    // it.
    EXPECT_TRUE(action->isVisible());
    // The factory returns a raw pointer; the unique_ptr deletes the view before the host could.
    std::unique_ptr<NenhumRegistroWidget> semFiltro(NenhumRegistroWidget::semFiltragem(&host));
    EXPECT_EQ(semFiltro->message(), QStringLiteral("Aplique o filtro para exibir os resultados desejados."));
}

TEST_F(WidgetsTest, BasicWidgetsScreenshot)
{
    auto* col = new QVBoxLayout(&host);
    col->setContentsMargins(40, 30, 40, 30);
    col->setSpacing(16);
    const ButtonDefaultStyle styles[] = {ButtonDefaultStyle::primary, ButtonDefaultStyle::secondary,
                                         ButtonDefaultStyle::white, ButtonDefaultStyle::transparent};
    const char* names[] = {"Finalizar venda", "Abrir caixa", "Imprimir", "Voltar"};
    for (int i = 0; i < 4; ++i) {
        ButtonOptions o;
        o.style = styles[i];
        // No parent is passed because the host's layout adopts the widget when it is added.
        col->addWidget(new ButtonWidget([] {}, QString::fromUtf8(names[i]), o));
    }
    col->addWidget(new ButtonWidget({}, QStringLiteral("Sem ação")));
    auto* statuses = new QHBoxLayout;
    statuses->addWidget(new StatusWidget(QStringLiteral("Aguardando"), StatusWidgetEnum::aviso));
    statuses->addWidget(new StatusWidget(QStringLiteral("Rejeitada"), StatusWidgetEnum::erro));
    statuses->addWidget(new StatusWidget(QStringLiteral("Autorizada"), StatusWidgetEnum::sucesso));
    statuses->addStretch();
    col->addLayout(statuses);
    // The stretch of 1 gives this view the height left over by the rows above.
    col->addWidget(new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum produto cadastrado.")), 1);
    settle();
    shot(&host, QStringLiteral("widgets"));
}

namespace {
// A form controller whose load waits for the test; it tells when it is destroyed.
class LoadLentoController : public IFormController {
public:
    explicit LoadLentoController(bool* destruido) : destruido_(destruido) {}
    ~LoadLentoController() override { *destruido_ = true; }
    // The wait suspends the coroutine and returns to the event loop. The 50 ms leave the test time
    // to delete the page before the load resumes.
    QCoro::Task<void> load() override
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(50);
        co_await qCoro(timer).waitForTimeout();
        carregado = true;  // touches the object after the page is gone
    }
    QCoro::Task<void> save() override { co_return; }
    QCoro::Task<void> deleteRecord() override { co_return; }
    bool canDelete() const override { return false; }
    bool carregado = false;

private:
    // Belongs to the test and must outlive the controller, whose destructor writes to it.
    bool* destruido_;
};
}  // namespace

TEST_F(WidgetsTest, AFormClosedWhileItsControllerLoadsKeepsTheControllerUntilTheLoadEnds)
{
    bool destruido = false;
    auto controller = std::make_shared<LoadLentoController>(&destruido);
    auto* page = new ScaffoldForm(QStringLiteral("Cadastro"), controller, {}, &host);
    page->start();
    // Lets the load get as far as its timer before the page goes.
    QCoreApplication::processEvents();
    delete page;
    // With page and test no longer holding the controller, only the running load can keep it
    // alive. When the load ends, that last reference goes and the destructor sets the flag awaited
    // below.
    controller.reset();
    EXPECT_FALSE(destruido) << "the running load holds its controller";
    ASSERT_TRUE(waitUntil([&] { return destruido; }));
}
