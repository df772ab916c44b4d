/*
 * Shows an order that failed to come in from iFood or the online catalogue, with its error and
 * contents, and lets the user remove it, try it again or, for iFood, ask for its cancellation.
 * montar turns the stored record into typed lines, which corpo draws as labels and linhas returns
 * as plain text, so both have the same content. The buttons start one of three coroutines that
 * share ocupado_ as a lock, run the controller's work behind a loading dialog and check that the
 * dialog still exists after waiting. They close it with true once the order was removed or
 * synchronised, and show returns that answer.
 */
#include "modules/integracoes/delivery/pages/components/pedido_erro_detalhe_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/integracoes/delivery/controllers/integracoes_pedido_error_controller.h"
#include "modules/integracoes/delivery/pages/components/cancelar_pedido_ifood_dialog.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/dtos/importar_pedido_catalogo_dto.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/date_time_extension.h"

namespace {

// The kind sets how corpo draws a line: a heading, its value, a detail indented under a value, or
// a rule. A divisor has no text, so linhas drops it.
enum class TipoLinha { secao, valor, indentado, divisor };
struct LinhaDetalhe {
    TipoLinha tipo;
    QString texto;
};

// Brazilian notation with a fixed number of decimals: 1.5 with 2 becomes "1,50". The clamp keeps
// an odd count from the order's unit within 0 to 6, so 9 is treated as 6.
QString casas(double valor, int decimais)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor, 'f', std::clamp(decimais, 0, 6));
}

// Plain notation with at least one decimal digit: 1 is 1.0, 0.5 stays 0.5.
QString decimalSimples(double valor)
{
    // Twelve significant digits hide binary noise: 0.1 + 0.2 prints as 0.3. From 1e12 on this
    // format switches to an exponent, and the test for `e` keeps ".0" from being stuck onto it.
    QString t = QString::number(valor, 'g', 12);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}

// The current time comes in as a parameter, so the same record and the same `agora` give the same
// lines. The iFood layout returns early; everything after it serves catalogue orders and records
// that yield no order at all.
std::vector<LinhaDetalhe> montar(const IntegracoesPedidoErrorDto& erro, const QDateTime& agora)
{
    std::vector<LinhaDetalhe> l;
    auto secao = [&](const QString& t) { l.push_back({TipoLinha::secao, t}); };
    auto valor = [&](const QString& t) { l.push_back({TipoLinha::valor, t}); };
    auto indentado = [&](const QString& t) { l.push_back({TipoLinha::indentado, t}); };
    if (const ifood::Order* o = IntegracoesPedidoErrorController::pedidoIFood(erro)) {
        secao(QStringLiteral("Erro:"));
        valor(PedidoErroDetalheDialog::semPrefixoException(erro.error));
        l.push_back({TipoLinha::divisor, {}});
        secao(QStringLiteral("Realizado em:"));
        valor(PedidoErroDetalheDialog::realizadoEm(o->createdAt.value_or(QString()), agora) + QLatin1Char('.'));
        secao(QStringLiteral("Código do iFood:"));
        valor(o->displayId.value_or(QString()));
        secao(QStringLiteral("Identificador único iFood:"));
        valor(o->id.value_or(QString()));
        secao(QStringLiteral("Cliente:"));
        valor(o->customer ? o->customer->name.value_or(QString()) : QString());
        // The phone line needs a number; a localizer alone is not shown.
        if (o->customer && o->customer->phone && o->customer->phone->number) {
            const auto& fone = *o->customer->phone;
            const QString loc = fone.localizer.value_or(QString()).trimmed();
            // Without a localizer the number alone.
            valor(loc.isEmpty() ? *fone.number : *fone.number + QStringLiteral(" (") + loc + QLatin1Char(')'));
        }
        secao(QStringLiteral("Itens:"));
        // Options are listed one per line under their item, by name only.
        for (const auto& i : o->items.value_or(std::vector<ifood::Items>{})) {
            valor(QString::number(i.quantity.value_or(0)) + QStringLiteral("x ") + i.name.value_or(QString()));
            for (const auto& op : i.options.value_or(std::vector<ifood::Options>{})) indentado(op.name.value_or(QString()));
        }
        return l;
    }
    secao(QStringLiteral("Erro"));
    valor(PedidoErroDetalheDialog::semPrefixoException(erro.error));
    l.push_back({TipoLinha::divisor, {}});
    const ImportarPedidoCatalogoDto* p = IntegracoesPedidoErrorController::pedidoCatalogo(erro);
    secao(QStringLiteral("Realizado em:"));
    // The order's own timestamp is preferred. Failing that, the record's creation time is written
    // out as ISO text so that it goes through the same formatting, and without either a fixed text
    // says there is no date.
    if (p) valor(PedidoErroDetalheDialog::realizadoEm(p->dataHoraCriadoTz, agora) + QLatin1Char('.'));
    else
        valor(erro.base.dataHoraCriado ? PedidoErroDetalheDialog::realizadoEm(erro.base.dataHoraCriado->toString(Qt::ISODateWithMs), agora) + QLatin1Char('.')
                                       : QStringLiteral("Data não disponível"));
    if (!p) {
        // A stored text this version cannot read: shown with its id and error, never retried.
        secao(QStringLiteral("Pedido:"));
        valor(QStringLiteral("Não foi possível ler este pedido. Ele pode apenas ser removido da lista."));
        return l;
    }
    // The phone depends on the name: a customer with a blank name gets no section at all, even if
    // a phone is present.
    if (p->cliente && p->cliente->nome && !p->cliente->nome->trimmed().isEmpty()) {
        secao(QStringLiteral("Cliente:"));
        valor(*p->cliente->nome);
        if (p->cliente->telefone && !p->cliente->telefone->trimmed().isEmpty()) valor(*p->cliente->telefone);
    }
    secao(QStringLiteral("Itens:"));
    for (const auto& i : p->itens.value_or(std::vector<pedido_catalogo::Itens>{})) {
        const auto& prod = i.produto;
        // The product's unit decides the decimals: 0.35 of something measured with three prints as
        // "0,350x", while without a product or a unit the quantity is shown as a whole number.
        const int decimais = prod && prod->unidade ? static_cast<int>(prod->unidade->numeroCasasDecimais.value_or(0)) : 0;
        valor(casas(i.quantidade, decimais) + QStringLiteral("x ") + (prod ? prod->nome.value_or(QString()) : QString()));
        // Add-ons from all the groups of an item are flattened into one line, such as "Bacon |
        // Queijo". The line is added even when there are none, as an empty one.
        QStringList adicionais;
        for (const auto& s : i.subItens.value_or(std::vector<pedido_catalogo::SubItens>{}))
            for (const auto& c : s.itens.value_or(std::vector<pedido_catalogo::ComplementoItens>{})) adicionais << c.nome.value_or(QString());
        indentado(adicionais.join(QStringLiteral(" | ")));
        // Composition parts get a line each, with the quantity in plain notation: 1 reads "1.0x".
        for (const auto& c : i.composicoes.value_or(std::vector<pedido_catalogo::Composicao>{}))
            indentado(decimalSimples(c.quantidade) + QStringLiteral("x ") + c.nome.value_or(QString()));
    }
    return l;
}

// Holds the options that follow from the record alone; the constructor adds the ones that need the
// window or the controller.
DefaultDialogOptions opcoesDetalhe(const IntegracoesPedidoErrorDto& erro)
{
    DefaultDialogOptions o;
    o.title = PedidoErroDetalheDialog::titulo(erro);
    o.width = 600;
    o.showCancelButton = true;
    o.textCancelButton = QStringLiteral("VOLTAR");
    o.key = erro.integrador == EnumIntegrador::iFood ? QStringLiteral("PedidoIFoodErrorDialog") : QStringLiteral("PedidoCatalogoErrorDialog");
    return o;
}

// Built without a parent, since it is passed to the DefaultDialog constructor before the dialog
// itself is complete.
QWidget* corpo(const IntegracoesPedidoErrorDto& erro)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    // Headings are preceded by a gap, except when nothing stands above them. The rule brings its
    // own gap and skips the rest of the loop, so the flag is cleared by the first label.
    bool primeira = true;
    for (const LinhaDetalhe& l : montar(erro, QDateTime::currentDateTime())) {
        if (l.tipo == TipoLinha::divisor) {
            col->addSpacing(15);
            auto* f = new QFrame(w);
            f->setFrameShape(QFrame::HLine);
            f->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            col->addWidget(f);
            continue;
        }
        auto* t = new QLabel(l.texto, w);
        t->setWordWrap(true);
        // Lets the user copy the order's identifiers and the error text.
        t->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (l.tipo == TipoLinha::secao) {
            if (!primeira) col->addSpacing(15);
            t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500;"));
        } else if (l.tipo == TipoLinha::indentado) {
            t->setStyleSheet(QStringLiteral("font-size: 14px; margin-left: 14px; color: #555;"));
        } else {
            t->setStyleSheet(QStringLiteral("font-size: 16px;"));
        }
        primeira = false;
        col->addWidget(t);
    }
    return w;
}

}  // namespace

QString PedidoErroDetalheDialog::semPrefixoException(QString texto)
{
    // Takes out the first "Exception: ", whose length is the 11 below; "Exception: Exception: x"
    // keeps the second one.
    const int i = texto.indexOf(QStringLiteral("Exception: "));
    if (i >= 0) texto.remove(i, 11);
    return texto;
}

// Accepts ISO text with or without milliseconds. Empty or unreadable text gives the "not
// available" message instead of an invalid date.
QString PedidoErroDetalheDialog::realizadoEm(const QString& iso, const QDateTime& agora)
{
    QDateTime t = QDateTime::fromString(iso.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(iso.trimmed(), Qt::ISODate);
    if (!t.isValid()) return QStringLiteral("Data não disponível");
    // Orders may carry a UTC time, so it is converted before printing: 15:00Z reads 12:00 on a
    // machine at UTC-3. The elapsed time is measured from the same instant to `agora`.
    t = t.toLocalTime();
    return t.toString(QStringLiteral("dd/MM/yyyy HH:mm")) + QStringLiteral(", ") + DateTimeExtension::elapsedTimeDisplay(t, agora) +
           QStringLiteral(" atrás");
}

// Uses the code people know the order by, and falls back to the stored id when the order lacks
// one. A record that yields neither kind of order has the id as its whole title.
QString PedidoErroDetalheDialog::titulo(const IntegracoesPedidoErrorDto& erro)
{
    if (const ifood::Order* o = IntegracoesPedidoErrorController::pedidoIFood(erro))
        return o->displayId.value_or(erro.idPedido) + QStringLiteral(" - ") + o->descricao();
    if (const ImportarPedidoCatalogoDto* p = IntegracoesPedidoErrorController::pedidoCatalogo(erro))
        return p->codigo.value_or(erro.idPedido) + QStringLiteral(" - ") + p->descricao();
    return erro.idPedido;
}

QStringList PedidoErroDetalheDialog::linhas(const IntegracoesPedidoErrorDto& erro, const QDateTime& agora)
{
    QStringList r;
    for (const LinhaDetalhe& l : montar(erro, agora))
        if (l.tipo != TipoLinha::divisor) r << l.texto;
    return r;
}

// The base class is constructed before c_ and erro_, so the body and the options must be made from
// the parameters. These are moved into the members only after the base is done; using c_ or erro_
// inside the lambda would read members that do not exist yet.
PedidoErroDetalheDialog::PedidoErroDetalheDialog(QWidget* context, std::shared_ptr<IntegracoesPedidoErrorController> controller,
                                                 IntegracoesPedidoErrorDto erro)
    : DefaultDialog(context, corpo(erro),
                    [&] {
                        DefaultDialogOptions o = opcoesDetalhe(erro);
                        // Narrow windows stack the buttons: side by side they would not fit.
                        o.forceActionsInline = context && context->window() && context->window()->width() < 640;
                        // Its click is connected in the constructor body, because there is no
                        // finished dialog to connect to at this point.
                        auto* remover = new QPushButton;
                        remover->setObjectName(QStringLiteral("BtnRemoverDaLista"));
                        remover->setProperty("variant", "text");
                        remover->setToolTip(QStringLiteral("Remover da lista"));
                        remover->setAccessibleName(QStringLiteral("Remover da lista"));
                        remover->setIcon(AppIcons::icon(AppIcons::Kind::remove, QColor(0xD3, 0x2F, 0x2F), 24));
                        remover->setFocusPolicy(Qt::StrongFocus);
                        o.titleActions = {remover};
                        // Without a controller no retry is offered, which leaves removal as the
                        // only action on the order.
                        const bool podeRetentar = controller && controller->podeTentarNovamente(erro);
                        // The single way in for the action buttons: a press is dropped while
                        // another operation holds ocupado_ or the dialog is already closing, so
                        // two operations cannot overlap. The dialog arrives as its base class and
                        // is cast back to reach the method.
                        auto rodar = [](DefaultDialog& d, auto metodo) {
                            auto* self = qobject_cast<PedidoErroDetalheDialog*>(&d);
                            if (self && !self->ocupado_ && !self->closing()) detach((self->*metodo)());
                        };
                        // For iFood, cancelling and synchronising come together or not at all,
                        // both tied to podeRetentar. Catalogue orders have no cancellation here.
                        if (erro.integrador == EnumIntegrador::iFood) {
                            if (podeRetentar)
                                o.actions = {DialogAction::text(QStringLiteral("CANCELAR PEDIDO"),
                                                                [rodar](DefaultDialog& d) { rodar(d, &PedidoErroDetalheDialog::cancelarPedido); },
                                                                QStringLiteral("BtnCancelarPedido")),
                                             DialogAction::text(QStringLiteral("SINCRONIZAR"),
                                                                [rodar](DefaultDialog& d) { rodar(d, &PedidoErroDetalheDialog::tentarNovamente); },
                                                                QStringLiteral("BtnSincronizar"))};
                        } else if (podeRetentar) {
                            o.actions = {DialogAction::text(QStringLiteral("TENTAR NOVAMENTE"),
                                                            [rodar](DefaultDialog& d) { rodar(d, &PedidoErroDetalheDialog::tentarNovamente); },
                                                            QStringLiteral("BtnTentarNovamente"))};
                        }
                        return o;
                    }()),
      c_(std::move(controller)), erro_(std::move(erro))
{
    // Found by object name, now that the base has had the chance to place the button among the
    // title actions. The name must match the one set above, or the button would do nothing. The
    // click obeys the same lock as the other actions.
    if (auto* remover = findChild<QPushButton*>(QStringLiteral("BtnRemoverDaLista"))) {
        QPointer<PedidoErroDetalheDialog> self(this);
        connect(remover, &QPushButton::clicked, this, [self] {
            if (self && !self->ocupado_ && !self->closing()) detach(self->remover());
        });
    }
}

// Asks first, then removes. The user can close the dialog, or its window can go away, during any
// wait, so `self` is tested after each one before a member is touched.
QCoro::Task<void> PedidoErroDetalheDialog::remover()
{
    QPointer<PedidoErroDetalheDialog> self(this);
    const QString texto = erro_.integrador == EnumIntegrador::iFood
                              ? QStringLiteral("O pedido não será cancelado no iFood, apenas será removido desta lista.\nDeseja removê-lo?")
                              : QStringLiteral("Deseja realmente remover o pedido?");
    // Set before the first wait, so a second click finds the lock already taken while the question
    // is open.
    ocupado_ = true;
    const bool sim = co_await ConfirmDialog::confirm(this, QString(), texto, QStringLiteral("REMOVER"));
    if (!self) co_return;
    ocupado_ = false;
    // A refusal leaves the dialog open and unlocked. Taking the lock again on the next line leaves
    // no gap, as nothing is awaited in between.
    if (!sim) co_return;
    ocupado_ = true;
    // C++ does not allow co_await inside a catch block, so the exception is kept here and shown
    // after it.
    std::exception_ptr falha;
    try {
        // Copies of the controller pointer and the record go into the work, so it does not depend
        // on this dialog's members if the dialog disappears meanwhile.
        auto c = c_;
        auto erro = erro_;
        QCoro::Task<void> removendo = LoadingDialog::inProgress<void>(
            this, QStringLiteral("Removendo pedido..."), [c, erro](LoadingDialogController&) { return c->removerPedido(erro); });
        co_await std::move(removendo);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self) co_return;
    ocupado_ = false;
    // A failed removal is shown; the row stays.
    if (falha) {
        co_await ErrorDialog::show(self, falha);
        co_return;
    }
    // true tells the caller of show that the order has left the list.
    closeWith(QVariant(true));
}

// Same pattern as remover without the question: copy what the work needs, hold the exception, and
// test `self` before going on.
QCoro::Task<void> PedidoErroDetalheDialog::tentarNovamente()
{
    QPointer<PedidoErroDetalheDialog> self(this);
    ocupado_ = true;
    std::exception_ptr falha;
    try {
        auto c = c_;
        auto erro = erro_;
        const QString mensagem = erro_.integrador == EnumIntegrador::iFood ? QStringLiteral("Integrando...") : QStringLiteral("Sincronizando...");
        QCoro::Task<void> rodando =
            LoadingDialog::inProgress<void>(this, mensagem, [c, erro](LoadingDialogController&) { return c->tentarNovamente(erro); });
        co_await std::move(rodando);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self) co_return;
    // A failure releases the lock and leaves the dialog open, so the user can try again or choose
    // another action.
    if (falha) {
        ocupado_ = false;
        co_await ErrorDialog::show(self, falha);
        co_return;
    }
    // The lock is still held during this message, so the buttons behind it do not react; it is
    // released only just before closing.
    co_await SuccessDialog::ok(self, QStringLiteral("Pedido sincronizado com sucesso."));
    if (!self) co_return;
    ocupado_ = false;
    closeWith(QVariant(true));
}

// Goes through three steps, each depending on the one before: choose a reason, obtain
// authorisation, send the request. A record without an iFood order ends at once, before the lock
// is taken.
QCoro::Task<void> PedidoErroDetalheDialog::cancelarPedido()
{
    const ifood::Order* o = IntegracoesPedidoErrorController::pedidoIFood(erro_);
    if (!o) co_return;
    // A copy of its own, because the order is used after several waits and also travels into the
    // request.
    const ifood::Order pedido = *o;
    QPointer<PedidoErroDetalheDialog> self(this);
    ocupado_ = true;
    std::exception_ptr falha;
    // Tells a request that was sent from one given up along the way. Closing the reason dialog or
    // being denied authorisation leaves it false, and the method then ends silently with the
    // dialog still open and unlocked.
    bool enviado = false;
    try {
        QCoro::Task<std::optional<DeliveryPedidoMotivoCancelamento>> escolha =
            CancelarPedidoIFoodDialog::show(this, pedido.displayId, EnumDeliveryPedidoStatus::aberto);
        const std::optional<DeliveryPedidoMotivoCancelamento> motivo = co_await std::move(escolha);
        // `self` is tested inside the block too, since the next step uses `this` and c_.
        if (self && motivo) {
            QCoro::Task<bool> autorizando = c_->autorizarCancelamento(this, pedido);
            const bool autorizado = co_await std::move(autorizando);
            if (self && autorizado) {
                auto c = c_;
                const DeliveryPedidoMotivoCancelamento m = *motivo;
                QCoro::Task<void> cancelando = LoadingDialog::inProgress<void>(
                    this, QStringLiteral("Cancelando pedido..."), [c, m, pedido](LoadingDialogController&) { return c->cancelarPedidoIFood(m, pedido); });
                co_await std::move(cancelando);
                enviado = true;
            }
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self) co_return;
    ocupado_ = false;
    if (falha) {
        co_await ErrorDialog::show(self, falha);
        co_return;
    }
    if (!enviado) co_return;
    co_await InfoDialog::ok(self,
                            QStringLiteral("A solicitação de cancelamento do pedido %1 foi enviada com sucesso. O status do pedido será atualizado em breve.")
                                .arg(pedido.displayId.value_or(QString())),
                            QStringLiteral("Cancelamento aceito"));
    // The row stays until the marketplace reports the order cancelled.
    if (self) closeWith(QVariant(false));
}

// The parameters are taken by value because a coroutine keeps them in its own frame, where
// references could outlive their source.
QCoro::Task<bool> PedidoErroDetalheDialog::show(QWidget* context, std::shared_ptr<IntegracoesPedidoErrorController> controller,
                                                IntegracoesPedidoErrorDto erro)
{
    auto* d = new PedidoErroDetalheDialog(context, std::move(controller), std::move(erro));
    QCoro::Task<QVariant> aberto = d->showAndWait();
    const QVariant r = co_await std::move(aberto);
    // An empty result converts to false, so a dialog closed without an answer counts as "the order
    // is still in the list".
    co_return r.toBool();
}
