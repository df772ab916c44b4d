/*
 * Shows a single order under an app bar with share and print buttons. The order given to the
 * constructor is only kept; the first show starts a short timer that loads it into the selection
 * controller, and the detail widget and both buttons work from that controller. Widening the
 * window past the list page's limit starts another timer that takes the page off the router. Both
 * timers check that the page still exists, since it can be closed before they fire.
 */
#include "modules/integracoes/delivery/pages/delivery_pedido_page.h"

#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_views.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_widget.h"
#include "modules/integracoes/delivery/pages/delivery_page.h"
#include "modules/integracoes/delivery/pages/delivery_pedido_acoes.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/components/dialogs/desktop_share_ui.h"
#include "shared/plugins/share_services.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/module/router.h"

DeliveryPedidoPage::DeliveryPedidoPage(std::shared_ptr<VendaStore> pedido, std::shared_ptr<DeliveryController> desk,
                                       std::shared_ptr<DeliveryPedidoController> selecionado, QWidget* parent)
    : QWidget(parent), pedido_(std::move(pedido)), desk_(std::move(desk)), selecionado_(std::move(selecionado))
{
    setObjectName(QStringLiteral("DeliveryPedidoPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    compartilhar_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::share), QStringLiteral("Compartilhar"), QStringLiteral("BtnCompartilhar"), this);
    imprimir_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::print), QStringLiteral("Imprimir"), QStringLiteral("BtnImprimir"), this);
    AppBarWidget::Options o;
    o.actions = {compartilhar_, imprimir_};
    col->addWidget(new AppBarWidget(QStringLiteral("Pedido"), o, this));
    detalhe_ = new DeliveryPedidoWidget(desk_, selecionado_, this);
    col->addWidget(detalhe_, 1);
    // The first function gives "1" for an order that is not cancelled and "0" for none or a
    // cancelled one; the second applies the same test to the buttons. Keep the two conditions
    // equal.
    DeliveryViews::redesenhar(
        this,
        [this] {
            const auto p = selecionado_->pedido();
            return QString::number(p && !p->cancelada());
        },
        [this] {
            const auto p = selecionado_->pedido.peek();
            const bool mostrar = p && !p->cancelada();
            compartilhar_->setVisible(mostrar);
            imprimir_->setVisible(mostrar);
        });
    QPointer<DeliveryPedidoPage> self(this);
    connect(imprimir_, &QToolButton::clicked, this, [self] {
        if (!self) return;
        auto desk = self->desk_;
        auto p = self->selecionado_->pedido.peek();
        QWidget* ctx = self;
        // Desk and order are copied at the click, so a selection change during the wait does not
        // alter what is printed.
        detach(DeliveryPedidoAcoes::rodar(self, [desk, p, ctx] { return desk->imprimirComprovantes(ctx, p); }));
    });
    connect(compartilhar_, &QToolButton::clicked, this, [self] {
        if (!self) return;
        auto desk = self->desk_;
        auto p = self->selecionado_->pedido.peek();
        QWidget* ctx = self;
        detach(DeliveryPedidoAcoes::rodar(self, [desk, p, ctx]() -> QCoro::Task<void> {
            // The inner task writes the path and this one reads it once the loading is done; a
            // blank path offers nothing to open.
            auto caminho = std::make_shared<QString>();
            QPointer<QWidget> janela = ctx;
            QCoro::Task<void> t = LoadingDialog::inProgress<void>(ctx, QStringLiteral("Preparando PDF..."), [desk, p, ctx, caminho](LoadingDialogController&) -> QCoro::Task<void> {
                QCoro::Task<QString> s = desk->compartilharComprovantes(ctx, p);
                *caminho = co_await std::move(s);
            });
            co_await std::move(t);
            // A file the system's share mode saved is offered to open.
            if (janela && !caminho->trimmed().isEmpty()) SnackBarOpenFile::show(janela->window(), *caminho, defaultShareServices().urls);
        }));
    });
}

void DeliveryPedidoPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (carregou_) return;
    // A page can be shown again after being hidden; the flag keeps that from loading the order
    // twice.
    carregou_ = true;
    QPointer<DeliveryPedidoPage> self(this);
    QTimer::singleShot(100, this, [self] {
        // Closed within the moment (the page is popped before it is deleted): the list has
        // already cleared the selection, which this must not set again.
        if (!self || !self->isVisible()) return;
        auto sel = self->selecionado_;
        auto p = self->pedido_;
        detach(DeliveryPedidoAcoes::rodar(self, [sel, p] { return sel->load(p); }));
    });
}

void DeliveryPedidoPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The limit itself still counts as narrow: 680 stays, 681 closes. Dragging the window sends
    // many resize events, and fechando_ lets only the first wide one start a timer.
    if (fechando_ || e->size().width() <= DeliveryPage::kLarguraPaisagem) return;
    // Wide enough: the list page shows the order beside the list.
    fechando_ = true;
    QPointer<DeliveryPedidoPage> self(this);
    QTimer::singleShot(150, this, [self] {
        if (!self) return;
        // Popping only while this page is the current one keeps the timer from removing a
        // different page.
        if (Router* r = Router::of(self); r && r->currentPage() == self) r->pop();
    });
}
