/*
 * Lets the operator choose which receipts to print and prints them one after another. With exactly
 * one kind there is no choice dialog; otherwise the ticks live in a shared list of stores, which
 * the boxes write to and one synchronising function reads back to refresh the boxes and the print
 * button. The chosen kinds then go through a loop that shows a waiting modal, stops at the first
 * failure and offers a retry of that kind. The ticket passes an authorisation step before it is
 * printed.
 */
#include "modules/pdv/components/impressao_comprovantes_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/exceptions/shared_exceptions.h"

namespace {

// "Imprimindo...": a circle and the text, no title nor buttons; only the printing ends it.
ModalRoute* imprimindoModal(QWidget* context)
{
    auto* m = new ModalRoute(context);
    m->setObjectName(QStringLiteral("imprimindoComprovantes"));
    // A click outside must not close it, because the printing goes on regardless and imprimirTodos
    // takes the modal down itself.
    m->setBarrierDismissible(false);
    auto* col = new QVBoxLayout(m->panel());
    col->setContentsMargins(24, 20, 24, 20);
    auto* barra = new QProgressBar(m->panel());
    // An equal minimum and maximum make Qt draw a moving busy bar, since the progress is not
    // known.
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedHeight(6);
    col->addWidget(barra);
    col->addWidget(new QLabel(QStringLiteral("Imprimindo..."), m->panel()));
    return m;
}

// Prints one kind; the ticket first asks for the right to reprint it. Returns false when an
// administrator refused: the ticket counts as done.
QCoro::Task<void> imprimirTipo(EnumTipoComprovante tipo, ImpressaoComprovantesDialog::Dependencias deps, QWidget* context)
{
    // Without a check function the ticket is printed like the other kinds.
    if (tipo == EnumTipoComprovante::ticket && deps.verificaReimpressaoTicket) {
        // The refusal is kept in a flag because C++ does not allow co_await inside a catch block;
        // the administrator is asked after it. Other exceptions from the check pass through to the
        // caller and count as a failed print.
        bool semPermissao = false;
        try {
            deps.verificaReimpressaoTicket();
        } catch (const OperadorNaoPodeReimprimirTicket&) {
            semPermissao = true;
        }
        if (semPermissao) {
            // Stays false when there is no authorisation service, so the ticket is then not
            // printed.
            bool ok = false;
            if (deps.autorizacao) {
                QCoro::Task<bool> pedindo = deps.autorizacao->solicitar(
                    context, QStringLiteral("Permissão concedida para reimprimir o Ticket."),
                    QStringLiteral("Usuário sem permissão para reimprimir o ticket de atendimento."), EnumTipoAutenticacao::reimpressaoTicket);
                ok = co_await std::move(pedindo);
            }
            // A plain return, not an exception: imprimirTodos goes on with the next kind and shows
            // no error.
            if (!ok) co_return;
        }
    }
    QCoro::Task<void> imprimindo = deps.comprovantes->imprimir(tipo);
    co_await std::move(imprimindo);
}

QCoro::Task<void> imprimirTodos(std::vector<EnumTipoComprovante> tipos, ImpressaoComprovantesDialog::Dependencias deps,
                                QWidget* context)
{
    // A guarded pointer, since the modal may be destroyed while the prints are awaited.
    QPointer<ModalRoute> espera = imprimindoModal(context);
    espera->show();
    std::exception_ptr falha;
    // Only a starting value: it is read after a failure, and by then the catch block has set it.
    EnumTipoComprovante falhou = EnumTipoComprovante::carnePagamento;
    for (EnumTipoComprovante t : tipos) {
        try {
            QCoro::Task<void> imprimindo = imprimirTipo(t, deps, context);
            co_await std::move(imprimindo);
        } catch (...) {
            // Kept for after the loop, because the error dialog has to be awaited and a catch
            // block cannot do that.
            falha = std::current_exception();
            falhou = t;
            break;
        }
    }
    // Taken down before the error dialog opens, so that the two are not stacked.
    if (espera) espera->dismiss();
    if (!falha) co_return;
    // The kinds after the failed one are not printed; the retry prints the failed one again.
    QCoro::Task<std::optional<bool>> mostrando = PrinterErrorDialog::show(context, falha, [falhou, deps, context]() -> QCoro::Task<void> {
        // The retry runs the whole step again, so a ticket is checked for permission once more.
        // The arguments are passed by value and live in the new task, not in this lambda.
        return imprimirTipo(falhou, deps, context);
    });
    co_await std::move(mostrando);
}

}  // namespace

QCoro::Task<void> ImpressaoComprovantesDialog::show(QWidget* context, std::vector<EnumTipoComprovante> tipos, Dependencias deps)
{
    if (!deps.comprovantes) co_return;
    // An empty list does not take this way out: it opens the dialog with no boxes and with the
    // print button off.
    if (tipos.size() == 1) {
        QCoro::Task<void> imprimindo = imprimirTodos(tipos, deps, context);
        co_await std::move(imprimindo);
        co_return;
    }
    // Held by shared pointer so that the box handlers, the button builder and this coroutine work
    // on the same ticks.
    auto lojas = std::make_shared<std::vector<std::shared_ptr<ImpressaoComprovanteStore>>>();
    for (auto t : tipos) lojas->push_back(std::make_shared<ImpressaoComprovanteStore>(t));

    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    QCheckBox* todos = nullptr;
    if (tipos.size() > 1) {
        todos = new QCheckBox(QStringLiteral("Selecionar todos"));
        todos->setObjectName(QStringLiteral("Selecionar todos"));
        col->addWidget(todos);
    }
    std::vector<QCheckBox*> caixas;
    for (const auto& l : *lojas) {
        auto* c = new QCheckBox(l->nomeComprovante.peek());
        c->setObjectName(l->nomeComprovante.peek());
        col->addWidget(c);
        caixas.push_back(c);
    }
    // The button does not exist yet; its builder fills this holder later. Until then sincronizar
    // finds it null and leaves it alone.
    auto imprimir = std::make_shared<QPointer<QPushButton>>();
    // Copies the ticks from the stores to the boxes, so a handler changes the stores first and
    // then calls this.
    auto sincronizar = [lojas, caixas, todos, imprimir] {
        // Starts false for an empty list, so that no kinds at all does not count as all selected.
        bool algum = false, tudo = !lojas->empty();
        for (size_t i = 0; i < lojas->size(); ++i) {
            const bool s = (*lojas)[i]->selecionado.peek();
            QSignalBlocker b(caixas[i]);
            caixas[i]->setChecked(s);
            algum = algum || s;
            tudo = tudo && s;
        }
        if (todos) {
            // Without the block, unticking one of three ticked kinds would untick this box, and
            // its handler would then clear the other two.
            QSignalBlocker b(todos);
            todos->setChecked(tudo);
        }
        if (*imprimir) (*imprimir)->setEnabled(algum);
    };
    for (size_t i = 0; i < caixas.size(); ++i)
        QObject::connect(caixas[i], &QCheckBox::toggled, conteudo, [lojas, i, sincronizar](bool v) {
            (*lojas)[i]->setSelecionado(v);
            sincronizar();
        });
    if (todos)
        QObject::connect(todos, &QCheckBox::toggled, conteudo, [lojas, sincronizar](bool v) {
            for (auto& l : *lojas) l->setSelecionado(v);
            sincronizar();
        });

    DefaultDialog::Options o;
    o.title = QStringLiteral("Impressão de comprovantes");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.key = QStringLiteral("impressaoComprovantesDialog");
    o.actions = {DialogAction{[imprimir, lojas](DefaultDialog& d) -> QWidget* {
        auto* b = new QPushButton(QStringLiteral("IMPRIMIR"));
        b->setObjectName(QStringLiteral("Btn Imprimir"));
        b->setProperty("variant", "text");
        b->setCursor(Qt::PointingHandCursor);
        bool algum = false;
        // The stores start unticked, so the button starts disabled until a box is ticked.
        for (const auto& l : *lojas) algum = algum || l->selecionado.peek();
        b->setEnabled(algum);
        // The dialog is the connection's context, so the handler cannot run with a dangling
        // reference once it is destroyed.
        QObject::connect(b, &QPushButton::clicked, &d, [&d] {
            if (!d.closing()) d.closeWith(true);
        });
        *imprimir = b;
        return b;
    }}};
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    d->setBarrierDismissible(false);
    const QVariant r = co_await d->showAndWait();
    // Cancelling gives a value that does not convert to true, and nothing is printed.
    if (!r.toBool()) co_return;
    // Gathered in the order of the list received, not in the order of ticking; the prints follow
    // it.
    std::vector<EnumTipoComprovante> marcados;
    for (const auto& l : *lojas)
        if (l->selecionado.peek()) marcados.push_back(l->tipo);
    QCoro::Task<void> imprimindo = imprimirTodos(marcados, deps, context);
    co_await std::move(imprimindo);
}
