/*
 * Asks for the reason to cancel an order and hands the chosen one back to the awaiting caller. The
 * order's status fixes the list of reasons, shown as one radio per row. Checking a radio stores
 * its reason through `selecionar`, and `confirmar` closes the dialog with that reason's code, or
 * shows an error if none is chosen. `show` awaits the close and turns the code back into a reason.
 */
#include "modules/integracoes/delivery/pages/components/cancelar_pedido_ifood_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/exceptions/app_exception.h"
#include "shared/stores/observable.h"

namespace {

// The reason's text beside its radio: it wraps in a narrow window, and a tap on it chooses.
class TextoMotivo : public QLabel {
public:
    TextoMotivo(const QString& texto, QRadioButton* radio) : QLabel(texto), radio_(radio)
    {
        setWordWrap(true);
        setStyleSheet(QStringLiteral("font-size: 14px;"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Goes through the radio's own click, so the group unchecks the others and `toggled` fires
    // just as for a tap on the radio itself.
    void mousePressEvent(QMouseEvent*) override
    {
        radio_->setFocus();
        radio_->click();
    }

private:
    // Not owned: the radio and this label end up as children of the same row widget.
    QRadioButton* radio_;
};

}  // namespace

CancelarPedidoIFoodDialog::CancelarPedidoIFoodDialog(QWidget* context, const std::optional<QString>& codigo,
                                                     std::optional<EnumDeliveryPedidoStatus> status)
    : DefaultDialog(context, new QWidget,
                    [&] {
                        DefaultDialog::Options o;
                        o.title = QStringLiteral("Cancelar pedido - ") + codigo.value_or(QString());
                        o.width = 400;
                        o.showCancelButton = false;
                        // The button handlers are plain functions, so the coroutine is detached
                        // rather than awaited. The cast holds because these actions belong to this
                        // dialog alone.
                        o.actions = {DialogAction::text(QStringLiteral("VOLTAR"), [](DefaultDialog& d) { d.dismiss(); }, QStringLiteral("Btn Voltar")),
                                     DialogAction::text(
                                         QStringLiteral("CANCELAR PEDIDO"),
                                         [](DefaultDialog& d) { detach(static_cast<CancelarPedidoIFoodDialog&>(d).confirmar()); },
                                         QStringLiteral("Btn Cancelar Pedido"))};
                        return o;
                    }()),
      motivos_(DeliveryPedidoMotivoCancelamento::paraStatus(status))
{
    setObjectName(QStringLiteral("CancelarPedidoIFoodDialog"));
    // Keys reach here unless a button has the focus (which then answers them itself).
    options_.onKey = [this](QKeyEvent* e) {
        // Enter takes the same path as the button. Escape is ignored while the error message is
        // up, so the dialog does not close beneath it.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) detach(confirmar());
        else if (e->key() == Qt::Key_Escape && !ocupado_) dismiss();
    };
    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* texto = new QLabel(QStringLiteral("Selecione o motivo pelo qual você não pode atender este pedido."));
    texto->setWordWrap(true);
    texto->setStyleSheet(QStringLiteral("font-size: 13px; color: #616161;"));
    col->addWidget(texto);
    col->addWidget(new DefaultSizedBox(15));
    // Each radio sits in its own row widget, and Qt's automatic exclusivity covers only siblings.
    // The group is what keeps a single reason checked across rows.
    auto* grupo = new QButtonGroup(this);
    for (int i = 0; i < motivos_.size(); ++i) {
        auto* linha = new QWidget;
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(8);
        auto* r = new QRadioButton;
        r->setObjectName(QStringLiteral("motivo%1").arg(motivos_.at(i).codigo));
        // The radio carries no text of its own, so assistive tools get the reason from here.
        r->setAccessibleName(motivos_.at(i).descricao);
        grupo->addButton(r, i);
        radios_.append(r);
        h->addWidget(r, 0, Qt::AlignTop);
        h->addWidget(new TextoMotivo(motivos_.at(i).descricao, r), 1);
        col->addWidget(linha);
        // Changing the choice fires this twice, once for the radio being unchecked; only the
        // checked one may store its reason.
        connect(r, &QRadioButton::toggled, this, [this, i](bool marcado) {
            if (marcado) selecionar(i);
        });
    }
}

// An index outside the list is ignored. Setting a radio that is already checked emits nothing, so
// the call back from `toggled` ends here instead of looping.
void CancelarPedidoIFoodDialog::selecionar(int indice)
{
    if (indice < 0 || indice >= motivos_.size()) return;
    selecionado_ = motivos_.at(indice);
    radios_.at(indice)->setChecked(true);
}

QCoro::Task<void> CancelarPedidoIFoodDialog::confirmar()
{
    // Stops a repeated Enter or click from opening a second error message or closing the dialog
    // twice.
    if (ocupado_ || closing() || isClosed()) co_return;
    if (selecionado_) {
        closeWith(selecionado_->codigo);
        co_return;
    }
    ocupado_ = true;
    // The dialog may be destroyed while the message is awaited, so the flag is reset only if it
    // still exists.
    QPointer<CancelarPedidoIFoodDialog> self(this);
    auto erro = ErrorDialog::show(this, std::make_exception_ptr(AppException(QStringLiteral("Selecione o motivo pelo cancelamento."))));
    co_await std::move(erro);
    if (self) self->ocupado_ = false;
}

// Gives nothing when the dialog is dismissed without a choice. `codigo` is taken by value so that
// the coroutine keeps its own copy.
QCoro::Task<std::optional<DeliveryPedidoMotivoCancelamento>> CancelarPedidoIFoodDialog::show(QWidget* context, std::optional<QString> codigo,
                                                                                             std::optional<EnumDeliveryPedidoStatus> status)
{
    auto* d = new CancelarPedidoIFoodDialog(context, codigo, status);
    // Copied before the wait, because the dialog may be gone when the coroutine resumes.
    const auto motivos = d->motivos();
    const QVariant r = co_await d->showAndWait();
    if (!r.isValid()) co_return std::nullopt;
    // Codes are unique in the catalogue, so the first match is the chosen reason. A value that
    // does not convert gives 0, which matches none.
    const int codigoEscolhido = r.toInt();
    for (const auto& m : motivos)
        if (m.codigo == codigoEscolhido) co_return m;
    co_return std::nullopt;
}
