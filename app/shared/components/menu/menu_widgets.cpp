#include "shared/components/menu/menu_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/observable.h"

// --- MenuTextWidget -----------------------------------------------------------------------

MenuTextWidget::MenuTextWidget(const QString& text, const QStringList& termos, QWidget* parent)
    : QLabel(parent), texto_(text), dobrado_(dobrarTextoMenu(text))
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTermos(termos);
}

QColor MenuTextWidget::highlightColor()
{
    QColor c = AppTheme::primary();
    c.setAlpha(77);
    return c;
}

void MenuTextWidget::setTermos(const QStringList& termos)
{
    termosDobrados_.clear();
    for (const QString& t : termos)
        if (!t.trimmed().isEmpty()) termosDobrados_ << dobrarTextoMenu(t);
    std::vector<MenuMatch> m = getMatches();
    // Re-parsing rich text is the costly part of a keystroke: only when the ranges changed.
    if (drawn_ && m == shown_) return;
    shown_ = std::move(m);
    redraw();
}

void MenuTextWidget::redraw()
{
    drawn_ = true;
    const QColor c = highlightColor();
    const QString open = QStringLiteral("<span style=\"background-color: rgba(%1,%2,%3,%4);\">")
                             .arg(c.red())
                             .arg(c.green())
                             .arg(c.blue())
                             .arg(c.alphaF(), 0, 'f', 3);
    QString html;
    html.reserve(texto_.size() + int(shown_.size()) * 64);
    for (const MenuSpan& s : MenuText::spans(texto_, shown_)) {
        if (s.highlighted) html += open + s.text.toHtmlEscaped() + QStringLiteral("</span>");
        else html += s.text.toHtmlEscaped();
    }
    QLabel::setText(html);
}

// --- MenuItemHabilitadoWidget ---------------------------------------------------------------

MenuItemHabilitadoWidget::MenuItemHabilitadoWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("menuItemHabilitado"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("habilitado"));
    if (parent) parent->installEventFilter(this);
    avaliar();
}

bool MenuItemHabilitadoWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) avaliar();
    return QWidget::eventFilter(watched, event);
}

// The width offered is the row it stands in (its parent).
void MenuItemHabilitadoWidget::avaliar()
{
    const bool compacto = parentWidget() && parentWidget()->width() < kLarguraMinima;
    if (compacto == compacto_ && testAttribute(Qt::WA_WState_Polished)) return;
    compacto_ = compacto;
    updateGeometry();
    update();
}

QSize MenuItemHabilitadoWidget::sizeHint() const
{
    if (compacto_) return {18 + 8, 18 + 8};
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    const int texto = QFontMetrics(f).horizontalAdvance(QStringLiteral("habilitado"));
    return {8 + 16 + 6 + texto + 8, qMax(16, QFontMetrics(f).height()) + 8};
}

void MenuItemHabilitadoWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fundo = AppTheme::primary();
    fundo.setAlphaF(0.10);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fundo);
    p.drawRoundedRect(r, qMin(r.height() / 2, 100.0), qMin(r.height() / 2, 100.0));
    const qreal dpr = devicePixelRatioF();
    if (compacto_) {
        p.drawPixmap(QRect(4, 4, 18, 18), AppIcons::pixmap(AppIcons::Kind::check, AppTheme::primary(), 18, dpr));
        return;
    }
    const int y = (height() - 16) / 2;
    p.drawPixmap(QRect(8, y, 16, 16), AppIcons::pixmap(AppIcons::Kind::check, AppTheme::primary(), 16, dpr));
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(AppTheme::primary());
    p.drawText(QRect(8 + 16 + 6, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("habilitado"));
}

// --- menu::MenuItemWidget --------------------------------------------------------------------

namespace menu {

MenuItemWidget::MenuItemWidget(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options))
{
    setObjectName(options_.key.isEmpty() ? options_.title : options_.key);
    setProperty("menuTile", true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(24, 4, 24, 4);
    h->setSpacing(16);
    setMinimumHeight(options_.subTitles ? 64 : 52);
    if (hasIcon()) {
        auto* icon = new QLabel(this);
        icon->setFixedSize(24, 24);
        icon->setPixmap(options_.icon.pixmap(24, 24));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(icon);
    }
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->setContentsMargins(0, 6, 0, 6);
    title_ = new MenuTextWidget(options_.title, options_.termos, this);
    title_->setObjectName(QStringLiteral("menuTitulo"));
    title_->setStyleSheet(QStringLiteral("font-size: 15px; background: transparent;"));
    textos->addWidget(title_);
    if (options_.subTitles) {
        subTitle_ = new MenuTextWidget(options_.subTitles->join(QStringLiteral("  \u2022  ")), options_.termos, this);
        subTitle_->setObjectName(QStringLiteral("menuSubtitulo"));
        subTitle_->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px; background: transparent;"));
        textos->addWidget(subTitle_);
    }
    h->addLayout(textos, 1);
    if (options_.trailing) {
        trailing_ = options_.trailing(this);
        if (trailing_) {
            trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
            h->addWidget(trailing_, 0, Qt::AlignVCenter);
        }
    }
    setVisible(options_.visible);
}

void MenuItemWidget::setTermos(const QStringList& termos)
{
    options_.termos = termos;
    title_->setTermos(termos);
    if (subTitle_) subTitle_->setTermos(termos);
}

void MenuItemWidget::tap()
{
    if (!options_.onTap) return;
    // Awaited without a handler of its own: a failure reaches the global error log.
    detach(options_.onTap());
}

void MenuItemWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

void MenuItemWidget::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QWidget::keyPressEvent(e);
}

void MenuItemWidget::paintEvent(QPaintEvent*)
{
    if (!underMouse() && !hasFocus()) return;
    QPainter p(this);
    p.fillRect(rect(), hasFocus() ? QColor(0xFFE8E8EE) : QColor(0xFFF2F2F5));
}

}  // namespace menu

// --- MenuGrupoWidget ---------------------------------------------------------------------------

namespace {

// A line between two entries: starts under the text, ends 24 px before the edge.
class MenuDivisor : public QWidget {
public:
    MenuDivisor(int inicio, QWidget* parent) : QWidget(parent), inicio_(inicio)
    {
        setFixedHeight(1);
        setProperty("inicio", inicio);
    }
    int inicio() const { return inicio_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(inicio_, 0, qMax(0, width() - inicio_ - 24), 1), QColor(0xFFEEEEEE));
    }

private:
    int inicio_;
};

// Clips its content to the card's rounded corners.
class MenuCartao : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(path, Qt::white);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

}  // namespace

MenuGrupoWidget::MenuGrupoWidget(MenuGrupo grupo, const QStringList& termos, QWidget* parent)
    : QWidget(parent), grupo_(std::move(grupo)), termos_(termos)
{
    setObjectName(QStringLiteral("menuGrupo"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new MenuCartao;
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (grupo_.title) {
        auto* header = new QWidget(card);
        auto* hl = new QHBoxLayout(header);
        hl->setContentsMargins(24, 4 + 12, 24, 4 + 8);
        title_ = new MenuTextWidget(*grupo_.title, termos_, header);
        title_->setObjectName(QStringLiteral("menuGrupoTitulo"));
        title_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; background: transparent;"));
        hl->addWidget(title_);
        col->addWidget(header);
    }
    for (size_t i = 0; i < grupo_.items.size(); ++i) {
        const MenuItem& item = grupo_.items[i];
        menu::MenuItemWidget::Options o;
        o.key = item.key;
        o.icon = item.icon;
        o.title = item.title;
        o.subTitles = item.subTitles;
        o.termos = termos_;
        o.visible = item.visible;
        o.trailing = item.trailing;
        auto onTap = item.onTap;
        QPointer<MenuGrupoWidget> self(this);
        if (onTap)
            o.onTap = [onTap, self]() -> QCoro::Task<void> {
                if (self) co_await onTap(self.data());
            };
        auto* tile = new menu::MenuItemWidget(std::move(o), card);
        col->addWidget(tile);
        tiles_.push_back(tile);
        auto* d = new MenuDivisor(item.icon.isNull() ? 24 : 52, card);
        col->addWidget(d);
        divisores_.push_back(d);
    }
    outer->addWidget(new CenterBox(card, BoxBehavior::card, {16, 10, 16, 10}, {0, 0, 0, 0}, false, this));
    atualizarVisibilidade();
}

std::vector<const MenuItem*> MenuGrupoWidget::list() const
{
    std::vector<const MenuItem*> out;
    for (const MenuItem& i : grupo_.items)
        if (i.visible) out.push_back(&i);
    return out;
}

void MenuGrupoWidget::setTermos(const QStringList& termos)
{
    if (termos == termos_) return;
    termos_ = termos;
    if (title_) title_->setTermos(termos_);
    for (size_t i = 0; i < tiles_.size(); ++i)
        if (grupo_.items[i].visible) tiles_[i]->setTermos(termos_);
}

void MenuGrupoWidget::setVisiveis(const std::vector<bool>& visiveis)
{
    for (size_t i = 0; i < grupo_.items.size() && i < visiveis.size(); ++i) {
        // A tile shown again catches up with the terms it missed while hidden.
        if (visiveis[i] && !grupo_.items[i].visible) tiles_[i]->setTermos(termos_);
        grupo_.items[i].visible = visiveis[i];
    }
    atualizarVisibilidade();
}

void MenuGrupoWidget::atualizarVisibilidade()
{
    int ultimo = -1;
    for (size_t i = 0; i < tiles_.size(); ++i) {
        tiles_[i]->setVisible(grupo_.items[i].visible);
        divisores_[i]->setVisible(false);
        if (grupo_.items[i].visible) {
            if (ultimo >= 0) divisores_[ultimo]->setVisible(true);
            ultimo = int(i);
        }
    }
    const bool desenha = grupo_.visible && !grupo_.isEmpty();
    if (auto* box = layout()->itemAt(0)->widget()) box->setVisible(desenha);
    if (desenha) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(0);
    }
    updateGeometry();
}

QWidget* MenuGrupoWidget::divisorApos(int index) const
{
    if (index < 0 || size_t(index) >= divisores_.size() || !divisores_[index]->isVisibleTo(this)) return nullptr;
    return divisores_[index];
}

QSize MenuGrupoWidget::sizeHint() const
{
    if (!grupo_.visible || grupo_.isEmpty()) return {0, 0};
    return QWidget::sizeHint();
}

QSize MenuGrupoWidget::minimumSizeHint() const
{
    if (!grupo_.visible || grupo_.isEmpty()) return {0, 0};
    return QWidget::minimumSizeHint();
}
