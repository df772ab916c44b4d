/*
 * Lets the operator choose one product on the search page and mirrors its description in a lookup
 * field. A tap awaits selectProduto under mostrandoErro; a product that comes back is stored in
 * the controller's observable, and the clear action stores an empty one. A reaction on the
 * description then schedules the text update, so the field is refreshed for changes made by code
 * as well.
 */
#include "modules/produto/components/busca/produto_select_widget.h"

#include <exception>

#include <QPointer>
#include <QTimer>

#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/message_dialogs.h"

ProdutoSelectWidgetController::ProdutoSelectWidgetController(Abrir abrir) : abrir_(std::move(abrir)) {}

void ProdutoSelectWidgetController::setProduto(std::optional<ProdutoDto> value)
{
    action([&] { produto = std::move(value); });
}

QCoro::Task<std::optional<ProdutoDto>> ProdutoSelectWidgetController::selectProduto()
{
    const QVariantMap semArgumentos;
    const QString path = Routing().module(QStringLiteral("produto")).page(QStringLiteral("buscar")).to();
    // An opener given to the constructor takes the place of the application's own navigation; both
    // give a task with the value the page closed with.
    QCoro::Task<QVariant> aberta = abrir_ ? abrir_(path, semArgumentos) : BuscaRota::push(path, semArgumentos);
    const QVariant valor = co_await std::move(aberta);
    // An exception here leaves the function before setProduto, so the previous product stays.
    std::optional<ProdutoDto> escolhido = BuscaRota::resultado<ProdutoDto>(valor, path);
    if (escolhido) setProduto(escolhido);
    co_return escolhido;
}

QString ProdutoSelectWidgetController::toString() const
{
    const std::optional<ProdutoDto>& p = produto.peek();
    return QStringLiteral("produto: ") + (p ? p->descricao.value_or(QStringLiteral("null")) : QStringLiteral("null"));
}

namespace {

// Runs an action and reports its failure on the widget, if that still exists. acao is taken by
// value on purpose: a lambda coroutine reads its captures from the lambda object, which must live
// until the task ends, and here it lives in this coroutine's frame.
QCoro::Task<void> mostrandoErro(QPointer<QWidget> contexto, std::function<QCoro::Task<void>()> acao)
{
    // The error is carried out of the catch block because co_await is not allowed inside it.
    std::exception_ptr erro;
    try {
        QCoro::Task<void> t = acao();
        co_await std::move(t);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && contexto) co_await ErrorDialog::show(contexto, erro);
}

}  // namespace

ProdutoSelectWidget::ProdutoSelectWidget(std::shared_ptr<ProdutoSelectWidgetController> controller, QWidget* parent)
    : EntidadeBuscaWidget(QStringLiteral("Produto"), {}, parent), controller_(std::move(controller))
{
    QPointer<QWidget> self(this);
    build(
        [c = controller_, self] {
            detach(mostrandoErro(self, [c]() -> QCoro::Task<void> {
                QCoro::Task<std::optional<ProdutoDto>> t = c->selectProduto();
                co_await std::move(t);
            }));
        },
        [c = controller_] { c->setProduto(std::nullopt); });
    // The initial text is set at once; only later changes take the delayed path.
    busca()->setText(controller_->produto.peek() ? controller_->produto.peek()->descricao.value_or(QString()) : QString());
    // The text is written a moment after the change, as the field is redrawn first.
    reacao_ = std::make_shared<Reaction<QString>>(
        [c = controller_.get()] {
            const std::optional<ProdutoDto>& p = c->produto();
            return p ? p->descricao.value_or(QString()) : QString();
        },
        [this](const QString&) { agendarTexto(); });
}

void ProdutoSelectWidget::agendarTexto()
{
    QPointer<ProdutoSelectWidget> self(this);
    // Each change starts its own timer, and each timer writes the product held when it fires. With
    // product A set at 0 ms and B at 60 ms, the timers end near 100 and 160 ms and both write B,
    // so an old description cannot overwrite a newer one. Passing this as context cancels the call
    // if the widget is destroyed first.
    QTimer::singleShot(kAtrasoTextoMs, this, [self] {
        if (!self) return;
        const std::optional<ProdutoDto>& p = self->controller_->produto.peek();
        self->busca()->setText(p ? p->descricao.value_or(QString()) : QString());
    });
}
