/*
 * Shows the failed order imports in one dialog and takes each one off as it is resolved. show()
 * builds the dialog and has carregar() fill registros_ through the controller, then opens the
 * panel only if that read succeeded. desenhar() rebuilds every widget from registros_, so that
 * vector is the single source of what is on screen. The buttons start remover() or abrirDetalhe(),
 * and both end in retirar(), which erases the row and then redraws the list or closes the dialog.
 * These coroutines can outlive the dialog while they wait, so they check a QPointer to it before
 * touching members again.
 */
#include "modules/integracoes/delivery/pages/components/pedidos_com_erro_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/integracoes/delivery/controllers/integracoes_pedido_error_controller.h"
#include "modules/integracoes/delivery/pages/components/pedido_erro_detalhe_dialog.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/dtos/importar_pedido_catalogo_dto.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "utilvano/extensions/date_time_extension.h"

namespace {

QString nomeIntegrador(EnumIntegrador i)
{
    switch (i) {
    case EnumIntegrador::iFood: return QStringLiteral("iFood");
    case EnumIntegrador::catalogoOnline: return QStringLiteral("Catálogo Online");
    case EnumIntegrador::menuDigital: return QStringLiteral("Menu Digital");
    case EnumIntegrador::proprio: return QStringLiteral("Aplicativo");
    }
    // Reached only by a value outside the four enumerators, which gets an empty name.
    return {};
}

DefaultDialogOptions opcoes()
{
    DefaultDialogOptions o;
    o.title = QStringLiteral("Pedidos com erro");
    o.width = 600;
    o.showCancelButton = true;
    o.textCancelButton = QStringLiteral("VOLTAR");
    o.key = QStringLiteral("PedidosComErroDialog");
    return o;
}

}  // namespace

PedidosComErroDialog::PedidosComErroDialog(QWidget* context, std::shared_ptr<IntegracoesPedidoErrorController> controller,
                                           std::vector<EnumIntegrador> integradores)
    : DefaultDialog(context, new QWidget, opcoes()), c_(std::move(controller)), integradores_(std::move(integradores))
{
    corpo_ = content();
    lista_ = new QVBoxLayout(corpo_);
    lista_->setContentsMargins(0, 0, 0, 0);
}

QStringList PedidosComErroDialog::linhas(const IntegracoesPedidoErrorDto& erro, const QDateTime& agora)
{
    // An order read back without a description of its own shows the error that stopped it.
    const QString lida = erro.itens ? erro.itens->descricao() : QString();
    // A missing itens and an empty description both end up showing the error text.
    const QString descricao = lida.isEmpty() ? erro.error : lida;
    // The order's own code where it was read: the marketplace's displayId, the catalogue's Codigo.
    QString codigo = erro.idPedido;
    // idPedido stays as the code unless one of the two reads yields its own: an iFood order with
    // displayId "1234" starts its row with "1234 - ", and one without it goes on to the catalogue
    // test.
    if (const ifood::Order* o = IntegracoesPedidoErrorController::pedidoIFood(erro); o && o->displayId) codigo = *o->displayId;
    else if (const ImportarPedidoCatalogoDto* p = IntegracoesPedidoErrorController::pedidoCatalogo(erro); p && p->codigo) codigo = *p->codigo;
    QStringList r{codigo + QStringLiteral(" - ") + descricao};
    const auto criado = erro.base.dataHoraCriado;
    // An absent date and an invalid one are treated alike, so toString() never runs on a date that
    // cannot be formatted.
    r << (criado && criado->isValid() ? QStringLiteral("Realizado em: ") + criado->toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
                                            QStringLiteral(", ") + DateTimeExtension::elapsedTimeDisplay(*criado, agora) + QStringLiteral(" atrás")
                                      : QStringLiteral("Data não disponível"));
    // Without items read the count is 0, and the row says "0 itens"; only exactly 1 takes the
    // singular.
    const int n = erro.itens ? erro.itens->qtdItens() : 0;
    r << (n == 1 ? QStringLiteral("1 item") : QString::number(n) + QStringLiteral(" itens"));
    return r;
}

QCoro::Task<void> PedidosComErroDialog::carregar()
{
    QPointer<PedidosComErroDialog> self(this);
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and the error dialog has to be awaited.
    std::exception_ptr falha;
    std::vector<IntegracoesPedidoErrorDto> lidos;
    try {
        QCoro::Task<std::vector<IntegracoesPedidoErrorDto>> lendo = c_->load(integradores_);
        lidos = co_await std::move(lendo);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self) co_return;
    // A failed read is shown, not left to the uncaught-error handler.
    if (falha) {
        co_await ErrorDialog::show(self, falha);
        co_return;
    }
    // Members are replaced only after a complete read, so a failed reload keeps the earlier rows.
    // carregado_ is what show() tests to decide whether to open the panel.
    registros_ = std::move(lidos);
    carregado_ = true;
    desenhar();
}

void PedidosComErroDialog::desenhar()
{
    // takeAt() hands the layout item to the caller, hence the delete. The widget goes through
    // deleteLater() instead, so a button whose click is still being handled is not destroyed under
    // its own signal.
    while (QLayoutItem* i = lista_->takeAt(0)) {
        if (i->widget()) i->widget()->deleteLater();
        delete i;
    }
    auto* topo = new QLabel(QStringLiteral("Existem %1 pedido(s) com erro:").arg(registros_.size()), corpo_);
    topo->setWordWrap(true);
    topo->setObjectName(QStringLiteral("TotalPedidosComErro"));
    lista_->addWidget(topo);
    // One instant is used for the whole drawing, so the elapsed times of all rows are measured
    // from the same moment.
    const QDateTime agora = QDateTime::currentDateTime();
    // The outer loop fixes the order of the groups, while rows inside a group keep their order in
    // registros_. The header is created at the first matching row, so a group without rows shows
    // no title.
    for (EnumIntegrador grupo : {EnumIntegrador::iFood, EnumIntegrador::catalogoOnline, EnumIntegrador::menuDigital}) {
        bool cabecalho = false;
        for (const auto& e : registros_) {
            if (e.integrador != grupo) continue;
            if (!cabecalho) {
                auto* g = new QLabel(nomeIntegrador(grupo), corpo_);
                g->setStyleSheet(QStringLiteral("font-weight: 600; margin-top: 8px;"));
                lista_->addWidget(g);
                cabecalho = true;
            }
            auto* linha = new QWidget(corpo_);
            // Narrow windows put the button under the row's texts.
            const bool estreito = parentWidget() && parentWidget()->window()->width() < 640;
            auto* h = new QBoxLayout(estreito ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, linha);
            h->setContentsMargins(0, 4, 0, 4);
            auto* textos = new QVBoxLayout();
            for (const QString& t : linhas(e, agora)) {
                auto* l = new QLabel(t, linha);
                l->setWordWrap(true);
                textos->addWidget(l);
            }
            h->addLayout(textos, 1);
            // A push button: Enter opens it as Space does.
            auto* detalhe = new QPushButton(QStringLiteral("Detalhes ›"), linha);
            detalhe->setObjectName(QStringLiteral("BtnDetalhe ") + e.idPedido);
            detalhe->setToolTip(QStringLiteral("Ver detalhes"));
            detalhe->setAccessibleName(QStringLiteral("Ver detalhes"));
            detalhe->setProperty("variant", "text");
            auto* remover = new QPushButton(QStringLiteral("Remover da lista"), linha);
            remover->setProperty("variant", "text");
            remover->setObjectName(QStringLiteral("BtnRemover ") + e.idPedido);
            QPointer<PedidosComErroDialog> self(this);
            // The lambdas keep a copy because registros_ is reassigned and erased from while the
            // buttons exist; a reference to e could dangle by the time of the click.
            const IntegracoesPedidoErrorDto copia = e;
            connect(remover, &QPushButton::clicked, this, [self, copia] {
                if (self) detach(self->remover(copia));
            });
            connect(detalhe, &QPushButton::clicked, this, [self, copia] {
                if (self) detach(self->abrirDetalhe(copia));
            });
            auto* botoes = new QHBoxLayout();
            botoes->addStretch(1);
            botoes->addWidget(remover);
            botoes->addWidget(detalhe);
            h->addLayout(botoes);
            lista_->addWidget(linha);
        }
    }
    // The panel is placed again for the rows it holds now (they live inside its scrolling part).
    corpo_->adjustSize();
    // During show() the rows are drawn before the panel is visible, so this placement applies only
    // to redraws of an open dialog.
    if (isVisible()) layoutPanel();
}

// The row is taken by value so that it lives in the coroutine's frame through every wait.
QCoro::Task<void> PedidosComErroDialog::remover(IntegracoesPedidoErrorDto erro)
{
    QPointer<PedidosComErroDialog> self(this);
    const QString texto = erro.integrador == EnumIntegrador::iFood
                              ? QStringLiteral("O pedido não será cancelado no iFood, apenas será removido desta lista.\nDeseja removê-lo?")
                              : QStringLiteral("Deseja realmente remover o pedido?");
    const bool sim = co_await ConfirmDialog::confirm(self, QString(), texto, QStringLiteral("REMOVER"));
    if (!sim || !self) co_return;
    // The background work holds its own share of the controller, which therefore stays alive even
    // if the dialog is destroyed during the removal.
    auto c = c_;
    std::exception_ptr falha;
    try {
        QCoro::Task<void> removendo = LoadingDialog::inProgress<void>(self, QStringLiteral("Removendo pedido..."),
                                                                      [c, erro](LoadingDialogController&) { return c->removerPedido(erro); });
        co_await std::move(removendo);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self) co_return;
    // A failed removal is shown; the row stays.
    if (falha) {
        co_await ErrorDialog::show(self, falha);
        co_return;
    }
    retirar(erro);
}

QCoro::Task<void> PedidosComErroDialog::abrirDetalhe(IntegracoesPedidoErrorDto erro)
{
    QPointer<PedidosComErroDialog> self(this);
    QCoro::Task<bool> aberto = PedidoErroDetalheDialog::show(this, c_, erro);
    const bool saiu = co_await std::move(aberto);
    // True means the row has already left the list on the controller's side, so only the local
    // copy is dropped here, with no second removal.
    if (self && saiu) retirar(erro);
}

void PedidosComErroDialog::retirar(const IntegracoesPedidoErrorDto& erro)
{
    // The record id decides when erro has one. Without it, the order id and origin must both
    // match: removing "A1" of iFood leaves an "A1" of the catalogue in place. erro must not refer
    // to an element of registros_, since erasing moves elements while the comparison is still
    // reading it; the callers pass their own copies.
    std::erase_if(registros_, [&](const IntegracoesPedidoErrorDto& e) {
        return erro.base.id ? e.base.id == erro.base.id : e.idPedido == erro.idPedido && e.integrador == erro.integrador;
    });
    if (registros_.empty()) {
        // Closing here ends the showAndWait() that show() is waiting on.
        closeWith(QVariant(true));
        return;
    }
    desenhar();
}

QCoro::Task<void> PedidosComErroDialog::show(QWidget* context, std::shared_ptr<IntegracoesPedidoErrorController> controller,
                                             std::vector<EnumIntegrador> integradores)
{
    QPointer<PedidosComErroDialog> d = new PedidosComErroDialog(context, std::move(controller), std::move(integradores));
    // The rows are read before the panel opens, so it opens at their size.
    QCoro::Task<void> lendo = d->carregar();
    co_await std::move(lendo);
    if (!d) co_return;
    // The failed read was already reported by carregar(). The panel was never opened, so no
    // closing would dispose of the dialog and it is released here. A read that returns no rows
    // still counts as loaded.
    if (!d->carregado_) {
        d->deleteLater();
        co_return;
    }
    QCoro::Task<QVariant> aberto = d->showAndWait();
    co_await std::move(aberto);
}
