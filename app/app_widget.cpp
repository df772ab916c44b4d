/*
 * Builds the root widget: a page stack driven by the router, with a banner layer and short toasts
 * drawn over it. The constructor connects everything before the first navigation, then starts the
 * controller's loading. From then on, reactions to the controller's values repaint the theme and
 * the corner ribbons, while the router reports route changes back to the controller through an
 * observer.
 */
#include "app_widget.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app_controller.h"
#include "shared/classes/route_observer_app.h"
#include "shared/components/app_theme.h"
#include "shared/components/banner_widget.h"
#include "shared/components/snackbar/snack_bar_notification.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"

namespace {
// The widget built last; null before the first and after its destruction.
AppWidget* current = nullptr;
}

AppWidget* AppWidget::instance() { return current; }

AppWidget::AppWidget(Injector& injector, std::shared_ptr<Module> root, QWidget* parent) : QWidget(parent)
{
    current = this;
    setObjectName(QStringLiteral("rootView"));
    controller_ = injector.get<AppController>();
    pages_ = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    banner_ = new BannerWidget(this);
    banner_->raise();

    router_ = std::make_unique<Router>(pages_, injector, std::move(root));
    // The deleter does nothing because the widget belongs to Qt, and the binding must not destroy
    // it. It is added before the first navigation so that the root page can already resolve it.
    router_->bindings().add<IToastHost>(BindingScope::Kind::LazySingleton, [this](Injector&) {
        return std::shared_ptr<IToastHost>(static_cast<IToastHost*>(this), [](IToastHost*) {});
    });
    observer_ = std::make_unique<RouteObserverApp>([ctl = controller_](const QString& r) { ctl->setRotaAtual(r); });
    router_->addObserver(observer_.get());
    connect(controller_.get(), &AppController::inicioSolicitado, this, [this] { router_->navigate(QStringLiteral("/")); });

    toggleFullScreen = [this] {
        // Looked up at each call, since the widget may sit inside another top-level window.
        QWidget* w = window();
        if (w->isFullScreen()) {
            w->showNormal();
        } else {
            w->showFullScreen();
            showToast(QStringLiteral("Pressione F11 para sair da tela cheia."));
        }
    };
    setFocusPolicy(Qt::StrongFocus);
    // The banners never take the focus by themselves; this key gives it to the newest one.
    auto* banners = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), this);
    banners->setContext(Qt::WindowShortcut);
    connect(banners, &QShortcut::activated, this, [this] { SnackBarNotification::focusNewest(window()); });

    ribbonReactions_.push_back(std::make_unique<Reaction<bool>>([c = controller_.get()] { return c->modoOffline.value(); },
                                                                [this](const bool&) { updateRibbons(); }));
    ribbonReactions_.push_back(std::make_unique<Reaction<bool>>([c = controller_.get()] { return c->modoHomologacao.value(); },
                                                                [this](const bool&) { updateRibbons(); }));
    themeReaction_ = std::make_unique<Reaction<QString>>(
        [c = controller_.get()] {
            // The four theme values are joined into one string, giving the reaction a single value
            // to compare.
            const CustomizacaoApp a = c->customizacaoApp.value();
            return a.appName + QString::number(a.primaryColor) + QString::number(a.secondaryColor) +
                   QString::number(a.fontColor);
        },
        [this](const QString&) {
            applyTheme();
            // The offline ribbon is painted in the secondary colour, so a new theme has to redraw
            // it.
            updateRibbons();
        });
    applyTheme();
    updateRibbons();

    // Start-up of the root view; none of these waits for another.
    router_->navigate(QStringLiteral("/"));
    controller_->loadAppVersion();
    Logger().check();
    controller_->load();
    detach(controller_->initPOS());
}

AppWidget::~AppWidget()
{
    // A newer instance may have registered itself meanwhile, and its pointer must stay.
    if (current == this) current = nullptr;
    // Destroyed first, while the observer it points to and the page stack it drives still exist.
    router_.reset();
}

void AppWidget::applyTheme()
{
    const CustomizacaoApp c = controller_->customizacaoApp.value();
    AppTheme::apply(c);
    // Without a parent, window() is this widget itself, and the title is left alone.
    if (QWidget* w = window(); w && w != this) w->setWindowTitle(c.appName);
}

void AppWidget::updateRibbons()
{
    const CustomizacaoApp c = controller_->customizacaoApp.value();
    // An empty value clears the corner, so this can be called at any time and leaves no old ribbon
    // behind.
    if (controller_->modoOffline.value())
        banner_->setCorner(BannerWidget::bottomLeft, QStringLiteral("OFFLINE"), QColor::fromRgba(c.secondaryColor));
    else
        banner_->setCorner(BannerWidget::bottomLeft, std::nullopt);
    banner_->setCorner(BannerWidget::bottomRight,
                       controller_->modoHomologacao.value() ? std::optional<QString>(QStringLiteral("NFC-e HOM")) : std::nullopt);
}

void AppWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The banner is outside the layout, so its size has to follow the widget by hand.
    banner_->setGeometry(rect());
    banner_->raise();
    // Centred, 48 pixels above the bottom edge: a 200 by 40 toast in a 1000 by 700 widget goes to
    // x 400, y 612.
    if (toast_) toast_->move((width() - toast_->width()) / 2, height() - toast_->height() - 48);
}

void AppWidget::keyPressEvent(QKeyEvent* key)
{
    // Keys that no control below consumed travel up to here; act once per press.
    if (!key->isAutoRepeat()) {
        if (key->key() == Qt::Key_Escape) {
            // Escape counts as handled even if no page was popped, so it does not travel to the
            // parent.
            router_->maybePop();
            return;
        }
        if (key->key() == Qt::Key_F11 && toggleFullScreen) {
            toggleFullScreen();
            return;
        }
    }
    QWidget::keyPressEvent(key);
}

void AppWidget::showToast(const QString& text, int durationMs)
{
    // One toast at a time: the new one replaces the old at once, without a fade.
    if (toast_) toast_->deleteLater();
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("toast"));
    label->setStyleSheet(QStringLiteral("#toast { color: white; font-size: 15px; background: rgba(0,0,0,222); "
                                        "border-radius: 10px; padding: 10px 18px; }"));
    // The size must be settled before the move, which centres by the label's width and height.
    label->adjustSize();
    label->move((width() - label->width()) / 2, height() - label->height() - 48);
    auto* opacity = new QGraphicsOpacityEffect(label);
    label->setGraphicsEffect(opacity);
    auto* fadeIn = new QPropertyAnimation(opacity, "opacity", label);
    fadeIn->setDuration(250);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    label->show();
    label->raise();
    toast_ = label;
    // The label is the timer's context, so a toast replaced early takes its pending fade with it.
    // The fade-out starts after `durationMs`, counted from the call and including the fade-in:
    // with 3000 the label goes at about 3250 ms.
    QTimer::singleShot(durationMs, label, [label, opacity] {
        auto* fadeOut = new QPropertyAnimation(opacity, "opacity", label);
        fadeOut->setDuration(250);
        // No start value is given, so the fade begins at the opacity of the moment.
        fadeOut->setEndValue(0.0);
        QObject::connect(fadeOut, &QPropertyAnimation::finished, label, &QObject::deleteLater);
        fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
