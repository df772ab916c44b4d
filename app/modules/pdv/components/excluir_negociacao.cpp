/*
 * Asks for confirmation before a sale is deleted, and supplies the step that follows the reversal
 * of its card transactions. The sale is first condensed into a small summary, whose flags decide
 * which notices the question shows. The answer is true when the cancel right holds or an
 * authorisation is granted. The step keeps a status label in line with an observable text and,
 * after a failure, offers a button to skip. Both widgets are updated by a reaction that lives as
 * long as they do.
 */
#include "modules/pdv/components/excluir_negociacao.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_controller.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/exceptions/shared_exceptions.h"
#include "utilvano/extensions/double_extension.h"

// Both flags start false and are only ever raised, so one match is enough: a finalised order among
// three others still sets its flag. A sale without payments or orders gets no notice.
ExclusaoNegociacaoResumo ExclusaoNegociacaoResumo::de(const VendaDto& venda)
{
    ExclusaoNegociacaoResumo r;
    for (const auto& p : venda.pagamento.formasPagamento)
        if (p.pixNaoEstornavel()) r.pixNaoEstornavel = true;
    for (const auto& o : venda.ordensPagamento)
        if (o.status == EnumStatusOrdemPagamento::finalizada || o.status == EnumStatusOrdemPagamento::importada)
            r.ordemPagamentoEstornoManual = true;
    r.codigoVendaDisplay = venda.codigoVendaDisplay();
    r.valorTotal = venda.valorTotal;
    return r;
}

// Goes to the authorisation request as its details, next to the message of the refused right.
QString ConfirmarExclusaoNegociacaoDialog::detalhesAutorizacao(const ExclusaoNegociacaoResumo& venda)
{
    return QStringLiteral("Permissão concedida para excluir a venda Nº") + venda.codigoVendaDisplay +
           QStringLiteral(" com valor total de ") + DoubleExtension::money(venda.valorTotal);
}

namespace {
QWidget* avisoExclusao(const QString& texto, const QString& nome)
{
    auto* caixa = new QFrame;
    caixa->setObjectName(nome);
    // The name serves as object name and as selector, so it must be a valid style sheet id,
    // without spaces. QLabel is a QFrame too: without the id, the background and the rounded
    // corners would also reach the icon and the text.
    caixa->setStyleSheet(QStringLiteral("QFrame#%1 { background: #F5F5F5; border-radius: 8px; }").arg(nome));
    auto* linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(10, 8, 10, 8);
    auto* icone = new QLabel(caixa);
    icone->setPixmap(AppIcons::pixmap(AppIcons::Kind::info, QColor(0x757575), 20, caixa->devicePixelRatioF()));
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    linha->addWidget(icone, 0, Qt::AlignTop);
    auto* t = new QLabel(texto, caixa);
    t->setWordWrap(true);
    linha->addWidget(t, 1);
    return caixa;
}
}  // namespace

// The summary and the dependencies come by value because the coroutine is suspended while the
// dialog is open. False stands for a cancelled question as well as for an authorisation that was
// not given.
QCoro::Task<bool> ConfirmarExclusaoNegociacaoDialog::show(QWidget* context, ExclusaoNegociacaoResumo venda, Dependencias deps)
{
    const QString negociacao = QStringLiteral("Negociação").toLower();
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* texto = new QLabel(QStringLiteral("Tem certeza que deseja excluir a ") + negociacao + QStringLiteral("?"));
    texto->setObjectName(QStringLiteral("textoExcluirNegociacao"));
    texto->setWordWrap(true);
    col->addWidget(texto);
    if (venda.pixNaoEstornavel) col->addWidget(avisoExclusao(QStringLiteral("O valor pago com Pix não será estornado."), QStringLiteral("avisoPix")));
    if (venda.ordemPagamentoEstornoManual)
        col->addWidget(avisoExclusao(QStringLiteral("O valor da Ordem de Pagamento deve ser estornado manualmente."),
                                     QStringLiteral("avisoOrdemPagamento")));

    // Confirming: the cancel right, or an administrator for the operator who lacks it.
    auto confirmar = [venda, deps](DefaultDialog& d) {
        // Enter and the button both lead here; once the dialog is closing, neither may start
        // another check.
        if (d.closing()) return;
        // The dialog can be destroyed while the authorisation is awaited; the pointer then turns
        // null.
        QPointer<DefaultDialog> dialogo(&d);
        // The values are passed as parameters, not captured: parameters are copied into the
        // coroutine frame, while captures would die with this temporary lambda at the first
        // suspension.
        detach([](QPointer<DefaultDialog> dialogo, ExclusaoNegociacaoResumo venda, Dependencias deps) -> QCoro::Task<void> {
            // A missing right and any other failure are carried out of the try block apart,
            // because co_await is not allowed inside a catch handler and only the first may be
            // settled by an administrator.
            std::optional<QString> semPermissao;
            std::exception_ptr falha;
            try {
                // With no check supplied, the right is taken as held.
                if (deps.verificaOperadorPodeCancelar) deps.verificaOperadorPodeCancelar();
            } catch (const OperadorNaoPodeCancelarException& e) {
                semPermissao = e.message();
            } catch (...) {
                falha = std::current_exception();
            }
            if (falha) {
                // Shown; the question stays open.
                QCoro::Task<void> mostrando = ErrorDialog::show(dialogo, falha);
                co_await std::move(mostrando);
                co_return;
            }
            // Right held: true. Right missing: the administrator's answer, or false when there is
            // nobody to ask.
            bool ok = true;
            if (semPermissao) {
                ok = false;
                if (deps.autorizacao) {
                    QCoro::Task<bool> pedindo = deps.autorizacao->solicitar(dialogo, detalhesAutorizacao(venda), *semPermissao,
                                                                            EnumTipoAutenticacao::cancelamentoVenda);
                    ok = co_await std::move(pedindo);
                }
            }
            if (dialogo) dialogo->closeWith(ok);
        }(dialogo, venda, deps));
    };

    DefaultDialog::Options o;
    o.title = QStringLiteral("Excluir ") + negociacao + QStringLiteral("?");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.actions = {DialogAction::text(QStringLiteral("EXCLUIR"), confirmar, QStringLiteral("BtnConfirmarExclusaoNegociacao"))};
    o.requestFocus = true;
    // Key_Return is the main key and Key_Enter the one on the keypad. The dialog is looked up
    // through its content because it does not exist yet when these options are filled.
    o.onKey = [confirmar, conteudo](QKeyEvent* e) {
        if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return;
        if (auto* d = qobject_cast<DefaultDialog*>(ModalRoute::of(conteudo))) confirmar(*d);
    };
    o.key = QStringLiteral("confirmarExclusaoNegociacaoDialog");
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    const QVariant r = co_await d->showAndWait();
    // A close without a result leaves an invalid variant, which reads as false.
    co_return r.toBool();
}

// The status is shared so that whoever runs the action can change the text the label shows. A null
// one is replaced here, which lets loadDetails use it without a check.
StepCancelarTransacaoPosStore::StepCancelarTransacaoPosStore(Action action, std::shared_ptr<StatusCancelamentoTransacaoPos> status)
    : StepStore(QStringLiteral("Cancelar transação POS"), QStringLiteral("Cancelando transação POS..."), std::move(action),
                QStringLiteral("Transação POS cancelada"), true),
      statusCancelamento(status ? std::move(status) : std::make_shared<StatusCancelamentoTransacaoPos>())
{
}

QCoro::Task<void> StepCancelarTransacaoPosStore::pularPasso(QWidget* context)
{
    // Skipping is refused while the reversal is running.
    if (statusLoading()) co_return;
    QCoro::Task<bool> perguntando = ConfirmDialog::confirm(context, QStringLiteral("Deseja pular o passo?"),
                                                           QStringLiteral("A venda será excluída sem o estorno."),
                                                           QStringLiteral("PULAR"), QStringLiteral("CANCELAR"));
    if (!co_await std::move(perguntando)) co_return;
    // Set before init, so that the controller meets this step as done when it takes up the run
    // again.
    setStatus(EnumStepStatus::success);
    if (controller) detach(controller->init(false));
}

namespace {
// Ties a reaction to a widget: as a child of dono it is destroyed with it, so the effect cannot
// touch a deleted widget.
class ReacaoTransacaoPos : public QObject {
public:
    ReacaoTransacaoPos(QWidget* dono, std::function<QString()> sinal, std::function<void()> efeito) : QObject(dono)
    {
        r_ = std::make_unique<Reaction<QString>>(std::move(sinal), [efeito](const QString&) { efeito(); });
        // Applies the present state at once, without waiting for a first change.
        efeito();
    }

private:
    std::unique_ptr<Reaction<QString>> r_;
};
}  // namespace

QWidget* StepCancelarTransacaoPosStore::loadDetails(QWidget* parent)
{
    auto* texto = new QLabel(parent);
    texto->setObjectName(QStringLiteral("statusCancelamentoTransacaoPos"));
    texto->setStyleSheet(QStringLiteral("font-size: 16px;"));
    texto->setWordWrap(true);
    // The lambdas hold the status and not the store, so the label does not depend on the store
    // staying alive.
    auto status = statusCancelamento;
    new ReacaoTransacaoPos(texto, [status] { return status->statusText(); }, [status, texto] { texto->setText(status->statusText.peek()); });
    return texto;
}

// The button is built in every state and shown only on error, so it disappears again when a retry
// starts. Its lambdas capture the store, which must therefore outlive the button.
QWidget* StepCancelarTransacaoPosStore::errorDetails(QWidget* parent)
{
    auto* botao = new QPushButton(QStringLiteral("PULAR PASSO"), parent);
    botao->setObjectName(QStringLiteral("btn pular passo pos"));
    botao->setProperty("variant", "text");
    botao->setStyleSheet(QStringLiteral("padding: 0;"));
    botao->setCursor(Qt::PointingHandCursor);
    // Checked at click time, since the parent may be gone by then; its window becomes the context
    // of the question.
    QPointer<QWidget> contexto = parent;
    QObject::connect(botao, &QPushButton::clicked, botao,
                     [this, contexto] { detach(pularPasso(contexto ? contexto->window() : nullptr)); });
    // The reaction watches a text, so the status is turned into its number.
    new ReacaoTransacaoPos(botao, [this] { return QString::number(int(status())); }, [this, botao] {
        botao->setVisible(statusError());
        botao->setEnabled(!statusLoading());
    });
    return botao;
}
