/*
 * Draws and drives the part of a list page that knows nothing of the record type: a title or
 * search bar, an optional info tile, and a stack showing loading, error, empty or rows. The
 * derived page holds the records; the model asks it for rows through virtual calls and the
 * delegate paints the answers. Those calls cannot work while the base constructor runs, so the
 * derived page calls ready() once, then showLoading(), showError() or showRows() as its data
 * changes. Row clicks, search text and the add button go the other way, into activate(), search()
 * and addItem().
 */
#include "shared/components/list/default_list.h"

#include <QKeySequence>
#include <QShortcut>

#include <cstdio>

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/menu/menu_widgets.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/router.h"

namespace {
constexpr int kTitleRole = Qt::DisplayRole;
constexpr int kSubtitleRole = Qt::UserRole + 1;
constexpr int kTrailingRole = Qt::UserRole + 2;
constexpr int kLeadingRole = Qt::UserRole + 3;
constexpr int kHabilitadoRole = Qt::UserRole + 4;
}  // namespace

// Rows are built only for the records in view: the model asks the page for a row's tile when
// the view paints it.
class DefaultListPage::Model : public QAbstractListModel {
public:
    explicit Model(DefaultListPage* page) : QAbstractListModel(page), page_(page) {}
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The list is flat, so a valid parent has no children. The ready test also matters in
        // setModel(), which runs while shownCount() is still pure virtual.
        return parent.isValid() || !ready ? 0 : page_->shownCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The derived page may shorten its rows before reset() tells the view, so an index past
        // the current count gets an empty value.
        if (!ready || !index.isValid() || index.row() >= page_->shownCount()) return {};
        // Views also ask for fonts, icons, tooltips and more; turning those roles away here avoids
        // building a tile for nothing.
        if (role != kTitleRole && role != kSubtitleRole && role != kTrailingRole && role != kLeadingRole &&
            role != kHabilitadoRole)
            return {};
        if (role == kLeadingRole) return page_->leadingAt(index.row());
        if (role == kHabilitadoRole) return page_->habilitadoAt(index.row());
        // Nothing is cached: title, subtitle and trailing text each build the tile again, so
        // painting one row calls tileAt() several times and it should stay cheap.
        const ListTile tile = page_->tileAt(index.row());
        if (role == kTitleRole) return tile.title;
        if (role == kSubtitleRole) return tile.subtitle;
        return tile.trailing;
    }
    // A full reset instead of row-by-row signals: the view drops its current index and selection,
    // and reads the count and the rows anew.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

    // The rows come from the derived page, which exists only once its constructor has run.
    bool ready = false;

private:
    DefaultListPage* page_;
};

// Lays a row out from both ends: the pill and the trailing text move the right edge inwards, the
// badge moves the left edge, and the title and subtitle are elided to what remains.
class DefaultListPage::Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Must agree with paint(), which places a second line of text under the same condition, a
        // non-empty subtitle.
        return {option.rect.width(), index.data(kSubtitleRole).toString().isEmpty() ? 56 : 68};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        // Selection wins over hover when both apply: alpha 26 of 255 is about 10% of the primary
        // colour, 14 about 5%.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
            QColor hover = AppTheme::primary();
            hover.setAlpha(option.state & QStyle::State_Selected ? 26 : 14);
            p->fillRect(r, hover);
        }
        const QString title = index.data(kTitleRole).toString();
        const QString subtitle = index.data(kSubtitleRole).toString();
        const QString trailing = index.data(kTrailingRole).toString();
        QFont tf = option.font;
        tf.setPixelSize(15);
        tf.setWeight(QFont::Medium);
        QFont sf = option.font;
        sf.setPixelSize(13);
        const QFontMetrics tm(tf), sm(sf);
        // The right limit for whatever is drawn next. In a row 400 px wide starting at 0,
        // r.right() is 399, so this begins at 379.
        int right = r.right() - 20;
        if (index.data(kHabilitadoRole).toBool()) {
            // The settings menu's "habilitado" pill; the check alone on a narrow row.
            const bool compacto = r.width() < MenuItemHabilitadoWidget::kLarguraMinima;
            QFont pf = option.font;
            pf.setPixelSize(12);
            pf.setWeight(QFont::Medium);
            const QFontMetrics pm(pf);
            const QString palavra = QStringLiteral("habilitado");
            // The wide pill is padding 8, icon 16, gap 6, the word, padding 8; the compact one is
            // an 18 px icon with 4 px on each side, 26 in all.
            const QSize ps = compacto ? QSize(26, 26) : QSize(8 + 16 + 6 + pm.horizontalAdvance(palavra) + 8, qMax(16, pm.height()) + 8);
            const QRect pr(right - ps.width(), r.top() + (r.height() - ps.height()) / 2, ps.width(), ps.height());
            QColor fundo = AppTheme::primary();
            fundo.setAlphaF(0.10);
            p->setPen(Qt::NoPen);
            p->setBrush(fundo);
            // A radius of half the height rounds the ends fully, so the compact 26 by 26 pill
            // comes out as a circle.
            p->drawRoundedRect(QRectF(pr).adjusted(0.5, 0.5, -0.5, -0.5), pr.height() / 2.0, pr.height() / 2.0);
            const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
            const int icone = compacto ? 18 : 16;
            const QRect ir(pr.left() + (compacto ? 4 : 8), pr.top() + (pr.height() - icone) / 2, icone, icone);
            p->drawPixmap(ir, AppIcons::pixmap(AppIcons::Kind::check, AppTheme::primary(), icone, dpr));
            if (!compacto) {
                p->setFont(pf);
                p->setPen(AppTheme::primary());
                // QRect::right() is the last pixel inside, so adding 7 leaves the 6 px gap. With
                // the pill at 0 the icon covers 8 to 23 and the word starts at 30, the same 30
                // taken off the width.
                p->drawText(QRect(ir.right() + 7, pr.top(), pr.width() - 30, pr.height()), Qt::AlignVCenter | Qt::AlignLeft, palavra);
            }
            right -= ps.width() + 12;
        }
        if (!trailing.isEmpty()) {
            p->setFont(tf);
            p->setPen(AppTheme::font());
            // The trailing text is measured and drawn whole; when space is short, it is the title
            // that gets cut.
            const int w = tm.horizontalAdvance(trailing);
            p->drawText(QRect(right - w, r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignRight, trailing);
            right -= w + 16;
        }
        int left = r.left() + 20;
        // The test is isNull(), not isEmpty(): a null text leaves the title at 20 px, while an
        // empty but non-null one still draws the circle and moves the title to 20 + 40 + 16 = 76.
        if (const QString letra = index.data(kLeadingRole).toString(); index.data(kLeadingRole).isValid() && !letra.isNull()) {
            const int d = 40;
            const QRect c(left, r.top() + (r.height() - d) / 2, d, d);
            QColor fundo = AppTheme::primary();
            fundo.setAlpha(36);
            p->setPen(Qt::NoPen);
            p->setBrush(fundo);
            p->drawEllipse(c);
            QFont lf = option.font;
            lf.setPixelSize(17);
            lf.setWeight(QFont::DemiBold);
            p->setFont(lf);
            p->setPen(AppTheme::primary());
            p->drawText(c, Qt::AlignCenter, letra);
            left += d + 16;
        }
        const int width = right - left;
        p->setFont(tf);
        p->setPen(AppTheme::font());
        if (subtitle.isEmpty()) {
            p->drawText(QRect(left, r.top(), width, r.height()), Qt::AlignVCenter, tm.elidedText(title, Qt::ElideRight, width));
        } else {
            p->drawText(QRect(left, r.top() + 12, width, tm.height()), Qt::AlignVCenter,
                        tm.elidedText(title, Qt::ElideRight, width));
            p->setFont(sf);
            p->setPen(QColor(0x75, 0x75, 0x75));
            p->drawText(QRect(left, r.top() + 14 + tm.height(), width, sm.height()), Qt::AlignVCenter,
                        sm.elidedText(subtitle, Qt::ElideRight, width));
        }
        // The divider uses the row's own last pixel line and is left out after the last row.
        if (index.row() + 1 < index.model()->rowCount()) p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0xE0E0E0));
        // The view hands the same painter to the next row, so pen, brush, font and render hint
        // must go back to what they were.
        p->restore();
    }
};

// Runs before the derived part exists, so it may only build widgets and connect callbacks; the
// virtual functions those callbacks reach must not be called from here.
DefaultListPage::DefaultListPage(const QString& title, DefaultListOptions options) : options_(std::move(options))
{
    setProperty("page", true);
    // A plain QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (options_.useSearch) {
        if (options_.searchBarAutoSelected) {
            // Created before the bar, which takes it as a constructor argument, and so without a
            // parent; it is handed to the bar just below and is deleted with it.
            autoSelected_ = new AppBarController;
            autoSelected_->searchText = QStringLiteral("");
        }
        searchBar_ = new SearchBarWidget(title, QStringLiteral("Digite para buscar"), [this](const QString& t) { search(t); },
                                         {}, autoSelected_);
        if (autoSelected_) autoSelected_->setParent(searchBar_);
        col->addWidget(searchBar_);
    } else {
        col->addWidget(new AppBarWidget(title));
    }

    auto* content = new QWidget;
    auto* ccol = new QVBoxLayout(content);
    ccol->setContentsMargins(16, 0, 16, 0);
    ccol->setSpacing(0);
    // Placed above the stack, not in it, so the tile stays visible in every body state.
    if (options_.info) {
        auto* tile = new QFrame;
        tile->setObjectName(QStringLiteral("infoTile"));
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 10, 16, 10);
        auto* icon = new QLabel;
        icon->setFixedWidth(40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::info, QColor(0x616161), 22, devicePixelRatioF()));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        auto* t = new QLabel(options_.info->title);
        auto* s = new QLabel(options_.info->text);
        s->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500;"));
        s->setWordWrap(true);
        texts->addWidget(t);
        texts->addWidget(s);
        row->addLayout(texts, 1);
        ccol->addWidget(tile);
    }
    ccol->addSpacing(15);
    body_ = new QStackedWidget;
    loading_ = new LoadWidget(true, QString(), true);
    body_->addWidget(loading_);
    auto* errorView = new QWidget;
    auto* ecol = new QVBoxLayout(errorView);
    ecol->addStretch();
    auto* warn = new QLabel;
    QColor small = AppTheme::font();
    small.setAlpha(120);
    warn->setPixmap(AppIcons::pixmap(AppIcons::Kind::warning, small, 60, devicePixelRatioF()));
    warn->setAlignment(Qt::AlignCenter);
    ecol->addWidget(warn);
    ecol->addSpacing(20);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("listError"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    // The layout makes errorView the label's parent, and showError() finds the view to show
    // through that parent; keep the label a direct child.
    ecol->addWidget(error_);
    ecol->addSpacing(30);
    ecol->addStretch();
    body_->addWidget(errorView);
    empty_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado."));
    body_->addWidget(empty_);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("defaultList"));
    // Rows are 56 or 68 px high depending on the subtitle, so the view must not apply the first
    // row's height to the rest.
    list_->setUniformItemSizes(false);
    list_->setMouseTracking(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setCursor(Qt::PointingHandCursor);
    model_ = new Model(this);
    list_->setModel(model_);
    // setItemDelegate() does not take ownership, hence the list as parent.
    list_->setItemDelegate(new Delegate(list_));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { activate(i.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { activate(i.row()); });
    // Down from the search field goes into the rows, the first one current; Enter there picks it.
    if (searchBar_) {
        // WidgetShortcut limits the key to moments when the field itself has the focus, so Down
        // keeps its normal meaning inside the list.
        auto* baixo = new QShortcut(QKeySequence(Qt::Key_Down), searchBar_->field(), nullptr, nullptr, Qt::WidgetShortcut);
        connect(baixo, &QShortcut::activated, this, [this] {
            // Both tests are needed: a search without matches still shows the list, only with no
            // rows, and the other views may be up while the model has rows.
            if (model_->rowCount() == 0 || body_->currentWidget() != list_) return;
            list_->setFocus(Qt::TabFocusReason);
            if (!list_->currentIndex().isValid()) list_->setCurrentIndex(model_->index(0, 0));
        });
    }
    body_->addWidget(list_);
    ccol->addWidget(body_, 1);
    col->addWidget(content, 1);

    // The last row scrolls clear of the floating button.
    const bool fabShown = options_.visibilityFloatActionButton;
    list_->setStyleSheet(fabShown ? QStringLiteral("QListView#defaultList { padding-bottom: 70px; }") : QString());
    if (fabShown) {
        if (options_.floatingActionButton) {
            customFab_ = options_.floatingActionButton;
            // The page becomes the owner of the caller's button. fab() stays null in this case, as
            // it returns only the built-in one.
            customFab_->setParent(this);
        } else {
            fab_ = new QToolButton(this);
            fab_->setObjectName(QStringLiteral("FAB"));
            fab_->setToolTip(QStringLiteral("Adicionar"));
            fab_->setAccessibleName(QStringLiteral("Adicionar"));
            fab_->setIcon(AppIcons::icon(AppIcons::Kind::add, QColor::fromRgba(AppTheme::current().fontInSecondaryColor), 26));
            fab_->setIconSize(QSize(26, 26));
            fab_->setFixedSize(56, 56);
            fab_->setCursor(Qt::PointingHandCursor);
            connect(fab_, &QToolButton::clicked, this, [this] {
                // The page goes in as a parameter, not a capture: parameters are copied into the
                // coroutine frame, while the lambda object is gone soon after the call. The
                // QPointer turns null if the page is destroyed during the wait.
                detach([](QPointer<DefaultListPage> self) -> QCoro::Task<void> {
                    // co_await is not allowed inside a catch block, so the exception is kept here
                    // and shown after it.
                    std::exception_ptr error;
                    try {
                        co_await self->addItem();
                    } catch (...) {
                        error = std::current_exception();
                    }
                    if (error) co_await ErrorDialog::show(self, error);
                }(this));
            });
        }
    }
    showLoading();
}

DefaultListPage::~DefaultListPage() = default;

bool DefaultListPage::podeSair() { return true; }

// The floating button is in no layout and is placed only here, 24 px from the right and bottom
// edges: on a 400 by 800 page a 56 px button lands at 320, 720. It is raised so that the content
// does not cover it.
void DefaultListPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    QWidget* f = fab_ ? fab_ : customFab_;
    if (f) {
        f->adjustSize();
        f->move(width() - f->width() - 24, height() - f->height() - 24);
        f->raise();
    }
}

// The error view has no member of its own, so it is what remains after the other three. "rows"
// also covers a search that matched nothing.
QString DefaultListPage::bodyState() const
{
    QWidget* w = body_->currentWidget();
    if (w == loading_) return QStringLiteral("loading");
    if (w == list_) return QStringLiteral("rows");
    if (w == empty_) return QStringLiteral("empty");
    return QStringLiteral("error");
}

// Includes the "Erro: " prefix, and keeps the last message even after the body has moved on to
// another view.
QString DefaultListPage::errorText() const { return error_->text(); }

// Goes straight to activate() without touching the view's current row; the range check is left to
// the derived page, and DefaultList ignores a row outside its list.
void DefaultListPage::tapRow(int row) { activate(row); }

// The flag is set before the reset, because the reset makes the view ask for the count again and
// it would otherwise still get 0.
void DefaultListPage::ready()
{
    model_->ready = true;
    model_->reset();
}

void DefaultListPage::showLoading() { body_->setCurrentWidget(loading_); }

void DefaultListPage::showError(const QString& text)
{
    error_->setText(QStringLiteral("Erro: ") + text);
    body_->setCurrentWidget(error_->parentWidget());
}

// `noRecords` speaks of the full set, not the filtered one: with 12 records and a search matching
// none, DefaultList passes false and the list appears without rows. The cast gives both branches
// of the choice a common pointer type.
void DefaultListPage::showRows(bool noRecords)
{
    model_->reset();
    body_->setCurrentWidget(noRecords ? static_cast<QWidget*>(empty_) : list_);
}

namespace default_list_detail {
// DefaultList::load() recognises a failed fetch by this result being non-null. The text is printed
// through "%s", so a percent sign in a message is not read as a format.
QString errorText(std::exception_ptr e)
{
    const QString text = ErrorDialog::textOf(e);
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    return text;
}

void popWith(QWidget* page, const QVariant& result)
{
    Router* router = Router::of(page);
    // pop() names no page, so it is called only while this one is on top. If another page opened,
    // or this one was already popped, while the result was awaited, the result is dropped.
    if (router && router->currentPage() == page) router->pop(result);
}
}  // namespace default_list_detail

// Keeps the order. Each widget becomes a child of its new holder, and the holders have no parent,
// so the caller must put them in a layout or delete them.
QList<QWidget*> PaddingList::all(const QList<QWidget*>& widgets)
{
    QList<QWidget*> out;
    for (QWidget* w : widgets) {
        auto* holder = new QWidget;
        auto* l = new QHBoxLayout(holder);
        l->setContentsMargins(16, 0, 16, 0);
        l->addWidget(w);
        out << holder;
    }
    return out;
}
