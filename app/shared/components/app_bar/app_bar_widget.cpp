/*
 * Builds the plain page bar and a search bar that stacks such a bar (page 0) under an open search
 * field (page 1). Text typed in the field goes to the controller's send(), whose signal comes back
 * to apply(), which picks the page and fills the field. A sender outside the bar takes the same
 * path, so the controller is the shared state: null text for closed, non-null for open. The page's
 * callback hangs on the field's own signals instead.
 */
#include "shared/components/app_bar/app_bar_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "shared/module/router.h"
#include "shared/components/app_theme.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/module/router.h"

void AppBarController::send(const QString& text)
{
    if (disposed_) return;
    // Stored before the signal, so a slot that reads searchText sees the new text.
    searchText = text;
    emit searchChanged(text);
}

QToolButton* AppBarWidget::action(int kind, const QString& tooltip, const QString& key, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setProperty("variant", "appBarAction");
    b->setIcon(AppIcons::icon(static_cast<AppIcons::Kind>(kind), AppTheme::font(), 24));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    // The object name is how the button is found later; without a key the tooltip serves, so
    // changing that text changes the name too.
    b->setObjectName(key.isEmpty() ? tooltip : key);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(44, 44);
    return b;
}

AppBarWidget::AppBarWidget(const QString& title, Options o, QWidget* parent)
    : QWidget(parent), title_(title), implyLeading_(o.automaticallyImplyLeading)
{
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    back_ = action(int(AppIcons::Kind::back), QStringLiteral("Voltar"), QStringLiteral("Btn voltar"), this);
    back_->setVisible(false);
    // The router is looked up at the click, because the bar may be placed under one long after it
    // was built.
    connect(back_, &QToolButton::clicked, this, [this] {
        if (Router* router = Router::of(this)) router->maybePop();
    });
    row->addWidget(back_);
    row->addSpacing(8);
    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("appBarTitle"));
    // Ignored lets the label shrink below its text's width; otherwise a long title would set a
    // minimum width for the whole bar. The stretch of 1 gives it the space left over.
    titleLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel_->setToolTip(title);
    row->addWidget(titleLabel_, 1);
    if (o.actionsTitle) {
        row->addSpacing(15);
        row->addWidget(o.actionsTitle);
    }
    if (o.titleBadge) {
        row->addSpacing(15);
        row->addWidget(o.titleBadge);
    }
    for (QWidget* a : o.actions) row->addWidget(a);
    elide();
}

void AppBarWidget::showEvent(QShowEvent*)
{
    // Worked out again at each show, since the answer depends on the router's stack at that
    // moment. The arrow appears if the page allows it and the router both holds this bar and has
    // something to pop.
    const Router* router = Router::of(this);
    back_->setVisible(implyLeading_ && router && router->holds(this) && router->canPop());
}

void AppBarWidget::resizeEvent(QResizeEvent*) { elide(); }

void AppBarWidget::setTitle(const QString& title)
{
    title_ = title;
    titleLabel_->setToolTip(title);
    elide();
}

void AppBarWidget::elide()
{
    // Cut at any character, not only between words, so a long name still shows its start.
    const int w = qMax(0, titleLabel_->width());
    titleLabel_->setText(titleLabel_->fontMetrics().elidedText(title_, Qt::ElideRight, w));
}

// With no controller given, the bar creates one and owns it as a child. A given one stays its
// owner's, but must outlive the bar, whose destructor disposes it.
SearchBarWidget::SearchBarWidget(const QString& title, const QString& hint, std::function<void(const QString&)> onChanged,
                                 QList<QWidget*> actions, AppBarController* given, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), controller_(given ? given : new AppBarController),
      ownsController_(!given)
{
    setObjectName(QStringLiteral("searchBar"));
    if (!given) controller_->setParent(this);
    stack_ = new QStackedWidget(this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack_);

    search_ = AppBarWidget::action(int(AppIcons::Kind::search), QStringLiteral("Buscar"), QStringLiteral("Btn buscar"));
    QList<QWidget*> all{search_};
    all << actions;
    closed_ = new AppBarWidget(title, {all, nullptr, nullptr, true});
    stack_->addWidget(closed_);

    auto* open = new QWidget;
    open->setObjectName(QStringLiteral("appBar"));
    open->setAttribute(Qt::WA_StyledBackground);
    open->setFixedHeight(60);
    auto* row = new QHBoxLayout(open);
    row->setContentsMargins(8, 0, 16, 0);
    clear_ = AppBarWidget::action(int(AppIcons::Kind::close), QStringLiteral("Limpar"), QStringLiteral("Btn limpar"));
    row->addWidget(clear_);
    row->addSpacing(8);
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setPlaceholderText(hint);
    QColor faded = AppTheme::font();
    faded.setAlpha(100);
    QPalette pal = field_->palette();
    pal.setColor(QPalette::PlaceholderText, faded);
    field_->setPalette(pal);
    row->addWidget(field_, 1);
    auto* icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::search, faded, 24, devicePixelRatioF()));
    row->addWidget(icon);
    stack_->addWidget(open);

    connect(search_, &QToolButton::clicked, this, [this] {
        controller_->send(QStringLiteral(""));
        field_->setFocus();
    });
    // textEdited reports the user's typing but not setText(), so the text apply() writes does not
    // go round through send() again.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) { controller_->send(t); });
    auto report = [this] {
        // A null text would tell the page that the search closed, so an emptied field is reported
        // as empty. Cursor and selection moves report too, so the callback must accept the same
        // text repeatedly.
        if (onChanged_) onChanged_(field_->text().isNull() ? QStringLiteral("") : field_->text());
    };
    connect(field_, &QLineEdit::textChanged, this, report);
    connect(field_, &QLineEdit::cursorPositionChanged, this, report);
    connect(field_, &QLineEdit::selectionChanged, this, report);
    connect(clear_, &QToolButton::clicked, this, [this] {
        field_->clear();
        controller_->send(QString());
        // Called directly because closing does not change the field, so no field signal would
        // carry the null text to the page.
        if (onChanged_) onChanged_(QString());
    });
    connect(controller_, &AppBarController::searchChanged, this, [this](const QString& t) { apply(t); });
    // A given controller may already hold a search; the bar then starts open with that text.
    apply(controller_->searchText);
}

SearchBarWidget::~SearchBarWidget()
{
    controller_->dispose();
    if (!ownsController_) controller_->disconnect(this);
}

bool SearchBarWidget::searchOpen() const { return stack_->currentIndex() == 1; }

void SearchBarWidget::apply(const QString& text)
{
    if (text.isNull()) {
        stack_->setCurrentIndex(0);
        // sizeHint() differs between the two states (56 closed, 60 open), so the layout has to ask
        // again.
        updateGeometry();
        return;
    }
    stack_->setCurrentIndex(1);
    updateGeometry();
    // Text that came from the field is already there; setting it again would throw the cursor to
    // the end while the user edits in the middle.
    if (text != field_->text()) {
        field_->setText(text);
        field_->end(false);
    }
    // Waits for the event loop, so the focus is asked for after the switch of page; with the field
    // as context, the call is dropped if the field dies first.
    if (!field_->hasFocus()) QTimer::singleShot(0, field_, [f = field_] { f->setFocus(); });
}
