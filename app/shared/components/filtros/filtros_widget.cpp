/*
 * Puts a set of filter widgets in a panel with an apply button, and shows that panel beside the
 * content on large windows or in a drawer on smaller ones. The host chooses between the two each
 * time it is resized or shown, building the side panel when it is needed and dropping it when it
 * is not. Pressing the button runs validation, saving, the caller's callback and, if asked for,
 * closing, in that order. Each panel asks the caller for its filters anew.
 */
#include "shared/components/filtros/filtros_widget.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/classes/layout_manager.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/stores/observable.h"

FiltrosWidget::FiltrosWidget(QList<QWidget*> filtros, std::function<void()> aplicar, Qt::Orientation orientation,
                             Options options, QWidget* parent)
    : QFrame(parent), aplicar_(std::move(aplicar)), options_(std::move(options)), form_(new FormGroup(this))
{
    setObjectName(QStringLiteral("FiltrosWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#FiltrosWidget { background: white; }"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* titulo = new QLabel(QStringLiteral("Filtros"));
    titulo->setObjectName(QStringLiteral("Filtros titulo"));
    titulo->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 500;"));
    header->addWidget(titulo);
    header->addStretch(1);
    // The orientation decides only this: a vertical panel gets a close button, a horizontal one
    // has none.
    if (orientation == Qt::Vertical) {
        close_ = new QToolButton;
        close_->setObjectName(QStringLiteral("Btn fechar filtros"));
        close_->setToolTip(QStringLiteral("Fechar"));
        close_->setAccessibleName(QStringLiteral("Fechar"));
        close_->setIcon(AppIcons::icon(AppIcons::Kind::close, AppTheme::font(), 24));
        close_->setIconSize({24, 24});
        close_->setAutoRaise(true);
        close_->setCursor(Qt::PointingHandCursor);
        close_->setFocusPolicy(Qt::StrongFocus);
        connect(close_, &QToolButton::clicked, this, [this] { voltar(); });
        header->addWidget(close_);
    }
    col->addLayout(header);

    auto* conteudo = new QWidget;
    auto* lista = new QVBoxLayout(conteudo);
    lista->setContentsMargins(0, 0, 4, 0);
    lista->setSpacing(20);
    for (QWidget* f : filtros) {
        lista->addWidget(f);
        // findChildren leaves out the widget it is called on, so a filter that is itself a form
        // field is added separately.
        if (auto* field = qobject_cast<FormField*>(f)) form_->add(field);
        for (FormField* field : f->findChildren<FormField*>()) form_->add(field);
    }
    lista->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("Filtros lista"));
    scroll->setWidget(conteudo);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    col->addWidget(scroll, 1);

    ButtonOptions b;
    b.key = QStringLiteral("Btn filtrar");
    // Only the look is set here; the press is refused by the test at the top of filtrar.
    b.style = options_.filtrarButtonEnabled ? ButtonDefaultStyle::primary : ButtonDefaultStyle::disabled;
    filtrar_ = new ButtonWidget([this] { filtrar(); }, QStringLiteral("Filtrar"), b);
    col->addWidget(filtrar_);

    // Once a press has failed, every change checks the whole form again: a period's two
    // messages depend on each other.
    connect(form_, &FormGroup::changed, this, [this] {
        if (form_->autovalidate()) form_->validate();
    });
}

// A null window or a square one counts as vertical; 1280 by 720 is horizontal.
Qt::Orientation FiltrosWidget::orientationOf(const QWidget* window)
{
    return window && window->width() > window->height() ? Qt::Horizontal : Qt::Vertical;
}

// A callback given in the options replaces the default of dismissing the enclosing modal route.
// With neither, nothing happens.
void FiltrosWidget::voltar()
{
    if (options_.voltar) {
        options_.voltar();
        return;
    }
    if (ModalRoute* r = ModalRoute::of(this)) r->dismiss();
}

// An error thrown by any step skips the rest, so a failing callback leaves the panel open behind
// the error dialog.
void FiltrosWidget::filtrar()
{
    if (!options_.filtrarButtonEnabled) return;
    try {
        if (!form_->validate()) {
            validationFailed_ = true;
            // From here on, each form change validates again through the connection made in the
            // constructor.
            form_->setAutovalidate(true);
            return;
        }
        // Saving comes before the callback, which may read what the fields save.
        form_->save();
        if (aplicar_) aplicar_();
        if (options_.popOnAplicarFiltrosPressed) voltar();
    } catch (...) {
        // The exception_ptr keeps the exception alive beyond the catch block, as the dialog is not
        // awaited here.
        const std::exception_ptr error = std::current_exception();
        qWarning().noquote() << "Filtrar:" << ErrorDialog::textOf(error);
        detach(ErrorDialog::show(window(), error));
    }
}

FiltrosHost::FiltrosHost(QWidget* content, Options options, QWidget* parent)
    : QWidget(parent), content_(content), options_(std::move(options))
{
    setObjectName(QStringLiteral("FiltrosHost"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    // Keeps the layout from imposing its own minimum size. Together with minimumSizeHint, which
    // counts only the content, this lets the window shrink to the point where place removes the
    // side panel.
    row_->setSizeConstraint(QLayout::SetNoConstraint);
    row_->addWidget(content_, 1);
    action_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::filter), QStringLiteral("Filtros"),
                                   QStringLiteral("Btn filtros"));
    action_->setFocusPolicy(Qt::StrongFocus);
    connect(action_, &QToolButton::clicked, this, [this] { openDrawer(); });
    place();
}

FiltrosHost::~FiltrosHost()
{
    // qobject_cast passes null through, so a drawer that is already gone needs no separate test.
    if (auto* r = qobject_cast<ModalRoute*>(drawer_.data())) r->dismiss();
}

bool FiltrosHost::large() const
{
    // Measured on the window rather than the host, so a host that fills part of a wide window
    // still counts as large.
    const QWidget* w = window();
    return LayoutManager::telaGrande(w ? w->width() : width());
}

bool FiltrosHost::drawerOpen() const
{
    const auto* r = qobject_cast<const ModalRoute*>(drawer_.data());
    return r && !r->isClosed();
}

// Runs on every resize, so it must be cheap to repeat: side_ tells whether the panel exists, and
// building or removal happens only when the size class changes.
void FiltrosHost::place()
{
    const bool grande = large();
    action_->setVisible(!grande);
    // A large screen has no drawer: the panel beside the content takes its place.
    if (grande && drawerOpen()) static_cast<ModalRoute*>(drawer_.data())->dismiss();
    if (grande && !side_) {
        FiltrosWidget::Options o;
        // Asked once while the panel is built; a later change shows only after rebuild or, for the
        // drawer, at the next opening.
        o.filtrarButtonEnabled = options_.filtrarButtonEnabled ? options_.filtrarButtonEnabled() : true;
        o.popOnAplicarFiltrosPressed = false;
        // The panel's layout takes ownership of the filters and they are destroyed with it, so the
        // callback must return new widgets at each call.
        side_ = new FiltrosWidget(options_.filtros ? options_.filtros() : QList<QWidget*>{}, options_.aplicar,
                                  Qt::Horizontal, std::move(o));
        side_->setFixedWidth(FiltrosWidget::kDrawerWidth + 16);
        // Replaces the style sheet set in the panel's constructor, so the white background has to
        // be repeated along with the border.
        side_->setStyleSheet(QStringLiteral("QFrame#FiltrosWidget { background: white; border-left: 1px solid #E0E0E0; }"));
        row_->addWidget(side_);
    } else if (!grande && side_) {
        // Deletion waits for the event loop, since events for the panel may still be in progress;
        // hiding it and clearing side_ take effect at once.
        side_->deleteLater();
        side_->hide();
        row_->removeWidget(side_);
        side_ = nullptr;
    }
}

// Discards the side panel so that place builds a fresh one if the window is still large. An open
// drawer on a smaller window keeps its current filters.
void FiltrosHost::rebuild()
{
    if (side_) {
        row_->removeWidget(side_);
        side_->hide();
        side_->deleteLater();
        side_ = nullptr;
    }
    place();
}

void FiltrosHost::openDrawer()
{
    if (drawerOpen()) return;
    auto* route = new ModalRoute(this);
    route->setObjectName(QStringLiteral("Filtros drawer"));
    route->setPlacement(ModalRoute::Placement::end);
    route->setPanelWidth(FiltrosWidget::kDrawerWidth);
    route->panel()->setStyleSheet(QStringLiteral("QFrame#drawerPanel { background: white; }"));
    auto* l = new QVBoxLayout(route->panel());
    l->setContentsMargins(0, 0, 0, 0);
    FiltrosWidget::Options o;
    o.filtrarButtonEnabled = options_.filtrarButtonEnabled ? options_.filtrarButtonEnabled() : true;
    o.popOnAplicarFiltrosPressed = true;
    // The close callback may be called when the route no longer exists, so it holds a guarded
    // pointer.
    QPointer<ModalRoute> r(route);
    o.voltar = [r] {
        if (r) r->dismiss();
    };
    auto* panel = new FiltrosWidget(options_.filtros ? options_.filtros() : QList<QWidget*>{}, options_.aplicar,
                                    Qt::Vertical, std::move(o));
    l->addWidget(panel);
    // Recorded before the route is shown, as drawerOpen, place and the destructor all find the
    // drawer through it.
    drawer_ = route;
    drawerPanel_ = panel;
    QPointer<FiltrosHost> self(this);
    // The pointers are parameters, not captures: a coroutine copies its parameters into its frame,
    // while captures would die with the temporary lambda at the first suspension.
    detach([](QPointer<ModalRoute> route, QPointer<FiltrosHost> self) -> QCoro::Task<void> {
        if (!route) co_return;
        co_await route->showAndWait();
        // The host may have been destroyed while the drawer was open; otherwise keyboard focus
        // goes back to the button that opens it.
        if (self) self->action_->setFocus(Qt::OtherFocusReason);
    }(r, self));
}

QSize FiltrosHost::minimumSizeHint() const { return content_->minimumSizeHint(); }

void FiltrosHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void FiltrosHost::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Checked again on show, because the host may have been placed in a different window since its
    // last resize.
    place();
}
