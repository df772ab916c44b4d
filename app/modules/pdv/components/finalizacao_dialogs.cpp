/*
 * Puts up modal dialogs around a sale: confirming change, finding a customer, choosing an
 * attendant, checking the items and following a charge. Each is a coroutine that builds its
 * window, awaits it and gives the caller a typed answer where there is one. The selection lists
 * close with an index into the vector they were drawn from, and that index is checked before use.
 * The charge works differently: its single button changes meaning with the current step, and its
 * outcome is read from the shared controller, not from the window.
 */
#include "modules/pdv/components/finalizacao_dialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "modules/cliente/services/cliente_service.h"
#include "modules/operador/services/operador_service.h"
#include "modules/pdv/components/pdv_resumo_widgets.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "imprilo/src/exceptions/printer_exception.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// One operator of the attendant list: its initial in a circle, the name and the login.
class LinhaAtendente : public QFrame {
public:
    // The row keeps only the callback, not the operator, so the caller decides what a tap means.
    LinhaAtendente(const OperadorDto& o, int indice, std::function<void()> onTap) : onTap_(std::move(onTap))
    {
        setObjectName(QStringLiteral("atendente %1").arg(indice));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(14);
        // An operator without a name gets an empty circle and an empty title; the login still
        // tells the row apart.
        const QString nome = o.nome.value_or(QString());
        auto* avatar = new QLabel(nome.isEmpty() ? QString() : nome.left(1).toUpper());
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        // The radius of 20 is half the fixed size of 40, which makes the square label a circle.
        avatar->setStyleSheet(QStringLiteral("background: #dbe4f3; color: #1f3b73; border-radius: 20px; font-size: 17px; font-weight: 600;"));
        row->addWidget(avatar);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        auto* titulo = new QLabel(nome);
        titulo->setStyleSheet(QStringLiteral("font-size: 15px;"));
        auto* subtitulo = new QLabel(o.login);
        subtitulo->setStyleSheet(QStringLiteral("font-size: 13px; color: #6b6b70;"));
        textos->addWidget(titulo);
        textos->addWidget(subtitulo);
        row->addLayout(textos, 1);
    }

protected:
    // Acts on release, and only inside the row: pressing and then dragging off before letting go
    // does nothing. Both rect() and the event position are in the row's own coordinates.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

QCoro::Task<bool> ConfirmarTrocoDialog::show(QWidget* context, const QString& texto)
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Confirmar troco");
    o.isConfirmation = true;
    o.key = QStringLiteral("confirmarTrocoDialog");
    o.actions = {DialogAction::text(QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("btn confirmar"))};
    auto* d = new DefaultDialog(context, dialogTextLabel(texto), std::move(o));
    // A click outside the window must not settle the question.
    d->setBarrierDismissible(false);
    // Only CONFIRMAR closes with true; a close without a result leaves an invalid variant, which
    // reads as false.
    const QVariant r = co_await d->showAndWait();
    co_return r.toBool();
}

// True means search for an existing customer, false means register this one. The body lists what
// is already known of the customer, and stays empty when there is no store.
QCoro::Task<bool> ClienteBuscarCadastrarDialog::show(QWidget* context, std::shared_ptr<VendaClienteStore> cliente)
{
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    // Blank values get no line. The value is escaped because the label is rich text, so a name
    // such as "A <B>" shows as typed. Both arguments go into one arg call, so a "%1" inside the
    // value is not replaced.
    auto linha = [col](const QString& rotulo, const std::optional<QString>& valor) {
        if (!valor || valor->trimmed().isEmpty()) return;
        auto* l = new QLabel(QStringLiteral("<span style='font-weight:600'>%1: </span>%2").arg(rotulo, valor->toHtmlEscaped()));
        l->setTextFormat(Qt::RichText);
        l->setStyleSheet(QStringLiteral("font-size: 15px;"));
        col->addWidget(l);
    };
    if (cliente) {
        linha(QStringLiteral("Nome"), cliente->nome.peek());
        linha(QStringLiteral("Telefone"), cliente->fone.peek());
        linha(QStringLiteral("CPF"), cliente->cpf.peek());
        linha(QStringLiteral("CNPJ"), cliente->cnpj.peek());
    }
    DefaultDialog::Options o;
    o.title = QStringLiteral("Cliente não cadastrado");
    // A close without a result would read as false, the same as CADASTRAR. Hence no cancel button
    // here and no dismissal through the barrier below.
    o.showCancelButton = false;
    o.key = QStringLiteral("clienteBuscarCadastrarDialog");
    o.actions = {DialogAction::text(QStringLiteral("BUSCAR"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("btn buscar")),
                 DialogAction::text(QStringLiteral("CADASTRAR"), [](DefaultDialog& d) { d.closeWith(false); }, QStringLiteral("btn cadastrar"))};
    auto* d = new DefaultDialog(context, corpo, std::move(o));
    d->setBarrierDismissible(false);
    const QVariant r = co_await d->showAndWait();
    co_return r.toBool();
}

// Draws one row per operator and closes with the index of the row tapped; nothing comes back when
// the dialog is cancelled.
QCoro::Task<std::optional<OperadorDto>> AdicionarOperadorVendaItemDialog::escolher(QWidget* context, std::vector<OperadorDto> operadores)
{
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Selecione o ") + QStringLiteral("Atendente").toLower();
    o.width = 500;
    o.key = QStringLiteral("adicionarOperadorVendaItemDialog");
    // Created before the rows because each tap handler needs the pointer; the rows are then added
    // to a body already handed over.
    auto* d = new DefaultDialog(context, corpo, std::move(o));
    for (size_t i = 0; i < operadores.size(); ++i) {
        // The line goes before each row but the first: three operators get two dividers.
        if (i > 0) {
            auto* divisor = new QFrame;
            divisor->setFrameShape(QFrame::HLine);
            divisor->setStyleSheet(QStringLiteral("color: #e5e5ea;"));
            col->addWidget(divisor);
        }
        const int indice = static_cast<int>(i);
        col->addWidget(new LinhaAtendente(operadores[i], indice, [d, indice] { d->closeWith(indice); }));
    }
    const QVariant r = co_await d->showAndWait();
    // This test must come before toInt, which gives 0 for an empty variant: a cancelled dialog
    // would otherwise pick the first operator.
    if (!r.isValid() || r.isNull()) co_return std::nullopt;
    const int escolhido = r.toInt();
    if (escolhido < 0 || escolhido >= static_cast<int>(operadores.size())) co_return std::nullopt;
    co_return operadores[static_cast<size_t>(escolhido)];
}

// Asks only when there is a real choice. With no service, or with none or one operator listed, the
// logged operator is returned as it came, even if the single entry is someone else. Cancelling the
// choice gives nothing, not the logged operator.
QCoro::Task<std::optional<OperadorDto>> AdicionarOperadorVendaItemDialog::show(QWidget* context, std::shared_ptr<IOperadorService> servico,
                                                                               std::optional<OperadorDto> logado)
{
    std::vector<OperadorDto> operadores;
    if (servico) {
        auto lendo = LoadingDialog::inBackground<std::vector<OperadorDto>>(
            context, QStringLiteral("Buscando usuários..."), [servico](LoadingDialogController&) { return servico->getAll(); });
        operadores = co_await std::move(lendo);
    }
    if (operadores.size() > 1) {
        auto escolhendo = escolher(context, std::move(operadores));
        co_return co_await std::move(escolhendo);
    }
    co_return logado;
}

// Loads a light list of customers, filters it in memory while the user types, and reads the full
// record only for the one chosen. Nothing is returned without a service or when cancelled.
QCoro::Task<std::optional<ClienteDto>> ClienteBuscaDialog::show(QWidget* context, std::shared_ptr<ClienteService> clientes)
{
    if (!clientes) co_return std::nullopt;
    auto lendo = LoadingDialog::inBackground<std::vector<ClienteSimplesDto>>(
        context, QStringLiteral("Buscando clientes..."), [clientes](LoadingDialogController&) { return clientes->getAllSimple(); });
    // Kept in the coroutine while the dialog is open, because the chosen index refers to this
    // order.
    const std::vector<ClienteSimplesDto> todos = co_await std::move(lendo);
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    auto* campo = new QLineEdit;
    campo->setObjectName(QStringLiteral("TextForm busca cliente"));
    campo->setPlaceholderText(QStringLiteral("Nome, CPF/CNPJ ou telefone"));
    col->addWidget(campo);
    auto* lista = new QListWidget;
    lista->setObjectName(QStringLiteral("lista clientes"));
    lista->setMinimumHeight(280);
    col->addWidget(lista);
    // Rebuilds the whole list from its own copy of the customers, on each change of the text.
    auto filtrar = [lista, campo, todos] {
        lista->clear();
        const QString texto = removerAcentos(campo->text()).toLower().trimmed();
        // Taken from the raw text, so that a number typed with dots and dashes can match one
        // stored without them.
        const QString digitos = StringExtension::extractNumbers(campo->text());
        // The limit counts rows shown, not customers examined. With 5,000 customers and an empty
        // field the first 200 appear, and typing brings up matches from further down.
        for (size_t i = 0; i < todos.size() && lista->count() < 200; ++i) {
            const auto& c = todos[i];
            const QString nome = c.nome.value_or(QString());
            const QString docs = StringExtension::extractNumbers(c.cpf.value_or(QString()) + QLatin1Char(' ') + c.cnpj.value_or(QString()) +
                                                                 QLatin1Char(' ') + c.fone.value_or(QString()));
            // An empty field matches everyone. The test for digits is needed because contains is
            // true for an empty string: without it, typing letters alone would match every
            // customer.
            const bool combina = texto.isEmpty() || removerAcentos(nome).toLower().contains(texto) || (!digitos.isEmpty() && docs.contains(digitos));
            if (!combina) continue;
            QString linha = nome;
            const QString doc = c.cpf.value_or(c.cnpj.value_or(QString()));
            if (!doc.isEmpty()) linha += QStringLiteral("  ·  ") + doc;
            // Passing the list as parent also appends the item to it.
            auto* item = new QListWidgetItem(linha, lista);
            // The row number changes with the filter, so the item carries its index in the full
            // list. If only customers 4 and 9 match, row 1 holds 9.
            item->setData(Qt::UserRole, static_cast<int>(i));
        }
    };
    QObject::connect(campo, &QLineEdit::textChanged, lista, filtrar);
    // Fills the list before anything is typed.
    filtrar();
    DefaultDialog::Options o;
    o.title = QStringLiteral("Buscar cliente");
    o.width = 560;
    o.key = QStringLiteral("clienteBuscaDialog");
    auto* d = new DefaultDialog(context, corpo, std::move(o));
    // Enter on a row arrives as itemActivated and a single click as itemClicked; both close with
    // the stored index.
    QObject::connect(lista, &QListWidget::itemActivated, d, [d](QListWidgetItem* item) { d->closeWith(item->data(Qt::UserRole)); });
    QObject::connect(lista, &QListWidget::itemClicked, d, [d](QListWidgetItem* item) { d->closeWith(item->data(Qt::UserRole)); });
    campo->setFocus();
    const QVariant r = co_await d->showAndWait();
    // As with the operators, an empty variant would read as index 0, the first customer.
    if (!r.isValid() || r.isNull()) co_return std::nullopt;
    const int i = r.toInt();
    if (i < 0 || i >= static_cast<int>(todos.size())) co_return std::nullopt;
    const std::optional<QString> id = todos[static_cast<size_t>(i)].base.id;
    auto buscando = Background::run([clientes, id] { return clientes->getById(id); });
    const std::optional<ClienteDto> cliente = co_await std::move(buscando);
    // The customer may have been removed since the list was read. That is an error, not an empty
    // result, because empty already means cancelled.
    if (!cliente) throw AppException(QStringLiteral("Cliente não encontrado."));
    co_return cliente;
}

// A read-only list of the sale's items, with nothing to answer. Without a sale the dialog opens
// empty.
QCoro::Task<void> AtendenteConferenciaDialog::show(QWidget* context, std::shared_ptr<VendaStore> venda)
{
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QSet<QString> desenhadas;
    if (venda)
        for (const VendaItemPtr& item : venda->itensAgrupados()) {
            // The flavours of one composition share its single line.
            if (item->composicao) {
                const QString id = item->composicao->base.id.value_or(QString());
                // The first item of a composition draws the line and the later ones are skipped:
                // items of X, X, no composition and Y give three lines.
                if (desenhadas.contains(id)) continue;
                desenhadas.insert(id);
            }
            auto* linha = new ResumoItemWidget(item, {.riscado = false, .salvo = false, .exibirOperador = false});
            linha->setObjectName(QStringLiteral("linha conferencia"));
            col->addWidget(linha);
        }
    DefaultDialog::Options o;
    o.title = QStringLiteral("Conferência");
    o.width = 500;
    o.showCancelButton = false;
    o.key = QStringLiteral("atendenteConferenciaDialog");
    o.actions = {DialogAction::text(QStringLiteral("FECHAR"), [](DefaultDialog& d) { d.dismiss(); }, QStringLiteral("btn fechar"))};
    auto* d = new DefaultDialog(context, corpo, std::move(o));
    co_await d->showAndWait();
}

namespace {
// The type held by an exception_ptr can only be found by throwing it again, so it is rethrown and
// caught here and nothing escapes. Null is ruled out first, since rethrowing a null pointer is
// undefined.
bool cobrancaFalhaDeImpressora(const std::exception_ptr& e)
{
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const PrinterException&) {
        return true;
    } catch (...) {
    }
    return false;
}
}  // namespace

// Runs the charge steps in a window and tells whether the run was finished. While a step is
// loading, the button asks for cancellation; after a failure it closes the window, and a printer
// failure counts as a charge that went through.
QCoro::Task<bool> StepperCobrancaDialog::show(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps, std::function<void()> cancelar)
{
    // Shared by the window, the button's handlers and this coroutine, so the outcome can still be
    // read after the window has closed.
    auto c = std::make_shared<StepperLoadingController>(true, steps);
    QList<DialogAction> acoes{DialogAction{[c, cancelar](DefaultDialog& d) -> QWidget* {
        auto* b = new QPushButton(QStringLiteral("CANCELAR"));
        b->setObjectName(QStringLiteral("btn cobranca"));
        b->setProperty("variant", "text");
        b->setCursor(Qt::PointingHandCursor);
        // OK appears only after a printer failure; in all other states the text is CANCELAR. The
        // button is enabled while the current step is loading or has failed, and disabled when
        // there is no current step or the run is finished.
        auto atualizar = [c, b] {
            StepStore* atual = c->stepCurrent.peek();
            const bool falhou = atual && atual->statusError();
            b->setText(falhou && cobrancaFalhaDeImpressora(atual->exception.peek()) ? QStringLiteral("OK") : QStringLiteral("CANCELAR"));
            b->setEnabled(atual && (falhou || atual->statusLoading()) && !c->operacaoFinalizada.peek());
        };
        auto* reacao = new Reaction<QString>(
            [c] {
                // Joins all that the button depends on into one text, so that a change in any part
                // runs the update. The step's address stands for which step is current.
                QString sig = QString::number(quintptr(c->stepCurrent())) + QString::number(c->operacaoFinalizada());
                // The failure is stored after the status changes: its text counts too.
                for (const auto& s : c->steps()) sig += QString::number(int(s->status())) + s->messageError();
                return sig;
            },
            [atualizar](const QString&) { atualizar(); });
        // The reaction is not owned by the button, so it is deleted with it; otherwise a later
        // status change would update a destroyed button.
        QObject::connect(b, &QObject::destroyed, [reacao] { delete reacao; });
        atualizar();
        // With the dialog as context, the connection ends together with the object the handler
        // refers to.
        QObject::connect(b, &QPushButton::clicked, &d, [c, cancelar, &d] {
            StepStore* atual = c->stepCurrent.peek();
            // Only a request: the window stays open, and the step itself has to end before the
            // button can close it.
            if (atual && atual->statusLoading()) {
                atual->setLabelLoading(QStringLiteral("Solicitando cancelamento..."));
                if (cancelar) cancelar();
                return;
            }
            // The step becomes a success and the run is marked finished before the dismissal, so
            // that show returns true. Any other failure goes straight to the dismissal and leaves
            // the run unfinished.
            if (atual && atual->statusError() && cobrancaFalhaDeImpressora(atual->exception.peek())) {
                atual->setException();
                atual->setStatus(EnumStepStatus::success);
                c->setOperacaoFinalizada();
            }
            d.dismiss();
        });
        return b;
    }}};
    auto* d = new StepperLoadingDialog(context, steps, acoes, c, true);
    d->setObjectName(QStringLiteral("stepperCobrancaDialog"));
    d->setBarrierDismissible(false);
    co_await d->showAndWait();
    // The dismissal carries no answer, so the result is taken from the controller.
    co_return c->operacaoFinalizada.peek();
}
