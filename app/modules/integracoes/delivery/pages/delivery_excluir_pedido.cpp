/*
 * Deletes a delivery order, from the first checks to the last reversal of a card transaction.
 * excluir() refreshes the order, refuses the cases that cannot be deleted, collects the operator's
 * decisions and authorisation, and only then hands the list built by passos() to the stepper. That
 * list starts with the cancellation or deletion itself, followed where they apply by the
 * catalogue's cancellation, the printout and the card reversals. When iFood refuses for good,
 * StepIFood offers a button that deletes the order here instead. Failures in the checks are stored
 * and shown after the try block, and a sale outside the open register has its own way out, which
 * may force the order's completion.
 */
#include "modules/integracoes/delivery/pages/delivery_excluir_pedido.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <nlohmann/json.hpp>

#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/helper/delivery_pedido_regras.h"
#include "modules/integracoes/delivery/pages/components/cancelar_pedido_ifood_dialog.h"
#include "modules/integracoes/delivery/services/delivery_service.h"
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood_exceptions.h"
#include "modules/pdv/components/excluir_negociacao.h"
#include "modules/nota_fiscal/enum_situacao_nota_fiscal.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/shared_exceptions.h"
#include "utilvano/connectivity/connectivity_utils.h"
#include "utilvano/extensions/double_extension.h"

namespace {

const QString kNaoCancelouTransacao = QStringLiteral("Não foi possível cancelar a transação.");

QString negociacao() { return QStringLiteral("Negociação").toLower(); }

// Follows an observable from a widget's life.
class Seguidor : public QObject {
public:
    // The object is a child of the widget it serves, so the reaction ends when that widget is
    // destroyed and the effect cannot run on a dead one.
    Seguidor(QWidget* dono, std::function<QString()> sinal, std::function<void()> efeito) : QObject(dono)
    {
        r_ = std::make_unique<Reaction<QString>>(std::move(sinal), [efeito](const QString&) { efeito(); });
        // Run once by hand so that the widget starts in the right state, before anything it
        // follows has changed.
        efeito();
    }

private:
    std::unique_ptr<Reaction<QString>> r_;
};

QString textoAceito(const QString& codigo)
{
    return QStringLiteral("A solicitação de cancelamento do pedido %1 foi enviada com sucesso. O status do pedido será atualizado em breve.").arg(codigo);
}

// The operator's right to delete, or an administrator's authorisation.
QCoro::Task<bool> podeExcluir(QPointer<QWidget> c, DeliveryController* d, const VendaDto& v)
{
    const QString detalhes = QStringLiteral("Permissão concedida para excluir a venda Nº") + v.codigoVendaDisplay() + QStringLiteral(" com valor total de ") +
                             DoubleExtension::money(v.valorTotal);
    QCoro::Task<bool> t = d->autorizarCancelamento(c, detalhes, QStringLiteral("Usuário sem permissão para efetuar o cancelamento."));
    // co_await binds tighter than &&, so c is tested after the wait: an authorisation granted once
    // the widget is gone counts as a refusal.
    co_return co_await std::move(t) && c;
}

// The reversal of the card transactions, one by one; the ones reversed are stamped so that a
// retry skips them. Nothing is stored: the sale is already deleted.
QCoro::Task<void> reverterTransacoes(DeliveryController* d, std::shared_ptr<std::vector<VendaFormaPagamentoDto>> registros,
                                     std::shared_ptr<StatusCancelamentoTransacaoPos> status)
{
    const int n = static_cast<int>(registros->size());
    for (int i = 0; i < n; ++i) {
        // A reference into the shared vector, not a copy: the stamp written below has to be there
        // when the step runs again.
        VendaFormaPagamentoDto& p = (*registros)[size_t(i)];
        // Payments without a transaction, made on a terminal that is not integrated, or already
        // cancelled are passed over. They still count in n, so the numbering shown stays the same
        // on a retry.
        if (!p.transacao || p.transacao->modeloPos == posquin::EnumModeloPOS::naoIntegrado || p.transacao->cancelada()) continue;
        std::exception_ptr falha;
        try {
            // With two registered payments the second reads "Parcela: 2/2 - " and its payment
            // form, plus the card brand when there is one.
            QString texto = QStringLiteral("Parcela: %1/%2 - %3")
                                .arg(i + 1)
                                .arg(n)
                                .arg(p.formaPagamento ? FormaPagamento::descricao(*p.formaPagamento) : QString());
            const QString bandeira = p.bandeiraCartao ? BandeiraCartao::descricao(*p.bandeiraCartao) : QString();
            if (!bandeira.trimmed().isEmpty()) texto += QStringLiteral(" - ") + bandeira;
            status->setStatusText(texto);
            const QString idApp = p.transacao->idConfigPagamentoIntegradoPos.value_or(QString()).trimmed();
            // Without the id of the application that made the transaction there is nothing to look
            // up, so the reversal stops before reaching the terminal.
            if (idApp.isEmpty()) throw AppException(kNaoCancelouTransacao);
            const auto app = co_await Background::run([d, idApp] { return d->buscarAplicativoTransacao(idApp); });
            if (!app)
                throw AppException(QStringLiteral("O aplicativo que realizou a transação \"") + p.transacao->codigoAutorizacao +
                                   QStringLiteral("\" não está mais vinculado com este dispositivo."));
            QCoro::Task<QDateTime> cancelando = d->cancelarTransacaoPos(p);
            const QDateTime quando = co_await std::move(cancelando);
            // An invalid date is how a reversal that did not happen shows up without an exception;
            // stamping it would lose the failure.
            if (!quando.isValid()) throw AppException(kNaoCancelouTransacao);
            p.transacao->base.dataHoraDeletado = quando;
        } catch (...) {
            falha = std::current_exception();
        }
        // The first failure ends the loop, and the later transactions wait for a retry. That retry
        // starts again from the first payment and goes past the stamped ones.
        if (falha) throw AppException(kNaoCancelouTransacao + QLatin1Char('\n') + ErrorDialog::textOf(falha));
    }
}

// The marketplace refusal's "error.code", empty when the body has none.
QString codigoRecusa(const ApiIFoodException& e)
{
    if (!e.response()) return {};
    // The third argument turns parse exceptions off: a body that is not JSON comes back as
    // discarded and is handled by the next line.
    const nlohmann::json j = nlohmann::json::parse(e.response()->body.toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return {};
    const auto erro = j.find("error");
    if (erro == j.end() || !erro->is_object()) return {};
    const auto codigo = erro->find("code");
    // A body of {"error":{"code":"OrderNotFound"}} gives "OrderNotFound", while a numeric code or
    // an "error" that is plain text gives an empty string.
    if (codigo == erro->end() || !codigo->is_string()) return {};
    return QString::fromStdString(codigo->get<std::string>());
}

}  // namespace

// ---- StepIFood ----

StepIFood::StepIFood(std::function<QCoro::Task<void>(QWidget*)> excluirAqui, Action action)
    : StepStore(QStringLiteral("Excluir pedido"), QStringLiteral("Excluindo pedido..."), std::move(action), QStringLiteral("Pedido excluído"), false),
      excluirAqui_(std::move(excluirAqui))
{
    // The lambda is stored in the step itself, so capturing this is valid for as long as it can be
    // called.
    onError = [this](std::exception_ptr e) {
        if (ofereceExcluirAqui(e)) exibirExcluirAqui = true;
    };
}

bool StepIFood::ofereceExcluirAqui(std::exception_ptr erro)
{
    if (!erro) return false;
    // An exception_ptr cannot be inspected directly; rethrowing it is the way to reach its type.
    // Errors that are not ApiIFoodException fall through to false.
    try {
        std::rethrow_exception(erro);
    } catch (const ApiIFoodException& e) {
        // Only these refusals bring the offer, compared exactly and with case. An empty code, from
        // a body that could not be read, is not among them, so such an error leaves just the
        // stepper's own handling.
        static const QStringList finais = {QStringLiteral("OrderExceededCancellationDeadline"), QStringLiteral("OrderNotFound"),
                                           QStringLiteral("400 BAD_REQUEST"), QStringLiteral("Forbidden")};
        return finais.contains(codigoRecusa(e));
    } catch (...) {
    }
    return false;
}

QWidget* StepIFood::errorDetails(QWidget* parent)
{
    // The stepper shows and hides this block with the error; the button inside follows the offer.
    auto* bloco = new QWidget(parent);
    auto* linha = new QHBoxLayout(bloco);
    linha->setContentsMargins(0, 0, 0, 0);
    auto* botao = new QPushButton(QStringLiteral("EXCLUIR AQUI"), bloco);
    botao->setObjectName(QStringLiteral("btn excluir aqui"));
    botao->setProperty("variant", "text");
    botao->setStyleSheet(QStringLiteral("padding: 0;"));
    botao->setCursor(Qt::PointingHandCursor);
    botao->setAutoDefault(true);
    linha->addWidget(botao);
    QPointer<QPushButton> b = botao;
    QObject::connect(botao, &QPushButton::clicked, botao, [this, b] {
        // A click is ignored while the step is running, so the local deletion cannot start
        // alongside a new cancellation attempt.
        if (!b || statusLoading() || !excluirAqui_) return;
        // The button itself is passed on so that the callback can find the dialog it sits in and
        // close that one.
        detach(excluirAqui_(b));
    });
    // Two observables are joined into one string so that a change in either triggers the effect:
    // the text differs when the status moves as well as when the offer appears. The step must
    // outlive the button, since both lambdas read it.
    new Seguidor(botao, [this] { return QString::number(int(status())) + QString::number(exibirExcluirAqui()); }, [this, botao] {
        botao->setVisible(exibirExcluirAqui.peek());
        botao->setEnabled(!statusLoading());
    });
    return bloco;
}

namespace DeliveryExcluirPedido {

QCoro::Task<std::vector<std::shared_ptr<StepStore>>> passos(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido,
                                                           std::optional<DeliveryPedidoMotivoCancelamento> motivo)
{
    (void)contexto;
    // The steps run after this function returns and keep this pointer, so the controller has to
    // outlive the stepper.
    DeliveryController* d = &desk;
    std::vector<std::shared_ptr<StepStore>> r;
    // A snapshot from before any step has run. The payments to reverse and the PIX test come from
    // it, so the deletion done by the first step cannot change them.
    const VendaDto v = pedido->toDto();
    if (pedido->isIFood()) {
        const auto entrega = pedido->delivery.peek();
        const auto ifood = entrega ? entrega->iFood.peek() : nullptr;
        const QString codigo = ifood ? ifood->codigo.peek() : QString();
        // `origem` is the step's button: its dialog is the one closed.
        auto excluirAqui = [d, pedido](QWidget* origem) -> QCoro::Task<void> {
            QPointer<QWidget> w = origem;
            // The order is read again at the time of the click rather than taken from the
            // snapshot, so a customer filled in meanwhile is seen.
            const VendaDto atual = pedido->toDto();
            if (!atual.cliente || !atual.cliente->endereco) {
                if (w) co_await ErrorDialog::show(w, QStringLiteral("É necessário selecionar um cliente antes de excluir o pedido."));
                co_return;
            }
            std::exception_ptr falha;
            try {
                QCoro::Task<void> excluindo = LoadingDialog::inProgress<void>(w, QStringLiteral("Excluindo pedido..."), [d, pedido](LoadingDialogController&) {
                    // Goes straight to deletePedido with a fixed reason, not through
                    // cancelarPedido, which is the call that was refused.
                    return d->deletePedido(pedido, std::optional<QString>(kMotivoExcluirAqui));
                });
                co_await std::move(excluindo);
            } catch (...) {
                falha = std::current_exception();
            }
            // On failure the stepper stays open with its button, and the operator can try again.
            if (falha) {
                if (w) co_await ErrorDialog::show(w, falha);
                co_return;
            }
            // If the button was destroyed during the deletion there is no widget to start from,
            // and the topmost dialog is taken instead.
            if (auto* topo = w ? ModalRoute::of(w) : ModalRoute::top()) topo->dismiss();
        };
        r.push_back(std::make_shared<StepIFood>(excluirAqui, [d, pedido, motivo, codigo](StepStore&, bool) -> QCoro::Task<void> {
            // The notice comes after the request has been accepted; an exception here skips it and
            // reaches the step's onError, where the refusal code is examined.
            QCoro::Task<void> pedindo = d->cancelarPedido(pedido, motivo);
            co_await std::move(pedindo);
            // Over the stepper, which is the top dialog while its step runs.
            if (QWidget* janela = ModalRoute::top()) {
                QCoro::Task<bool> aviso = InfoDialog::ok(janela, textoAceito(codigo), QStringLiteral("Cancelamento aceito"));
                co_await std::move(aviso);
            }
        }));
    } else {
        r.push_back(std::make_shared<StepStore>(
            QStringLiteral("Excluir pedido"), QStringLiteral("Excluindo pedido..."),
            [d, pedido](StepStore&, bool) -> QCoro::Task<void> {
                // The order is marked before the call and the mark is undone below if the deletion
                // does not go through, so a failed step does not leave a live order looking
                // cancelled.
                pedido->setCancelada();
                std::exception_ptr falha;
                try {
                    QCoro::Task<void> excluindo = d->cancelarPedido(pedido, std::nullopt);
                    co_await std::move(excluindo);
                } catch (...) {
                    falha = std::current_exception();
                }
                // Still live (its note did not cancel): the step fails rather than tell a deletion.
                if (falha || !pedido->dataHoraDeletado.peek()) action([&] { pedido->vendaCancelada.setValue(false); });
                // Rethrown only after the mark is undone, and with its original type, so the
                // stepper receives the real error.
                if (falha) std::rethrow_exception(falha);
                // The call can also return normally with the order still not deleted. The missing
                // deletion date reveals that, and the step fails so that the following ones do not
                // run as if it had worked.
                if (!pedido->dataHoraDeletado.peek())
                    throw AppException(QStringLiteral("A nota fiscal não foi cancelada: o pedido não foi excluído."));
            },
            QStringLiteral("Pedido excluído"), false));
    }
    // Added after the deletion step, so the catalogue is told only once the order is deleted here.
    if (pedido->isCatalogoOnline())
        r.push_back(std::make_shared<StepStore>(
            QStringLiteral("Cancelar pedido"), QStringLiteral("Cancelando pedido..."),
            [d, pedido](StepStore&, bool) -> QCoro::Task<void> {
                QCoro::Task<void> cancelando = d->cancelarPedidoCatalogoOnline(pedido);
                co_await std::move(cancelando);
            },
            QStringLiteral("Pedido cancelado"), true));
    bool temPix = false;
    // One PIX payment that is not deleted is enough. The flag goes to imprimeCancelamento, which
    // decides whether there is a print step at all.
    for (const auto& p : v.pagamento.formasPagamento) temPix = temPix || (p.formaPagamento == EnumFormaPagamento::pix && !p.base.dataHoraDeletado);
    QCoro::Task<bool> lendo = d->imprimeCancelamento(temPix);
    if (co_await std::move(lendo))
        r.push_back(std::make_shared<StepImpressora>([d, pedido]() -> QCoro::Task<void> {
            QCoro::Task<void> imprimindo = d->imprimirCancelamento(pedido);
            co_await std::move(imprimindo);
        }));
    // PIX is never reversed here.
    auto registros = std::make_shared<std::vector<VendaFormaPagamentoDto>>();
    // These are copies: the stamps of reversed transactions land on them and not on the order.
    // They are held by shared_ptr because the step's function needs them after this coroutine has
    // ended.
    for (const auto& p : v.pagamento.formasPagamento)
        if (p.transacaoAtiva() && p.formaPagamento != EnumFormaPagamento::pix) registros->push_back(p);
    if (!registros->empty()) {
        // One status object is shared by both sides: the reversal writes the current payment's
        // text into it and the step holds it for display.
        auto status = std::make_shared<StatusCancelamentoTransacaoPos>();
        r.push_back(std::make_shared<StepCancelarTransacaoPosStore>(
            [d, registros, status](StepStore&, bool) -> QCoro::Task<void> {
                QCoro::Task<void> revertendo = reverterTransacoes(d, registros, status);
                co_await std::move(revertendo);
            },
            status));
    }
    co_return r;
}

QCoro::Task<void> excluir(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido, ForcarFinalizacao forcar)
{
    // Each wait below may end with the widget destroyed, so c is tested again before it is used as
    // the parent of another dialog.
    QPointer<QWidget> c = contexto;
    DeliveryController* d = &desk;
    // Thrown before the try block, so unlike the later failures this one goes to the caller and is
    // not shown here.
    if (!pedido) throw AppException(QStringLiteral("Não foi possível carregar o pedido."));
    std::exception_ptr falha;
    std::optional<QString> caixaFechado;
    try {
        // 1. The cloud's version, then the customer's open request on another device.
        bool bloqueado = false;
        // bloqueado is captured by reference, which holds because this frame stays suspended until
        // the task finishes and reads the flag only afterwards.
        QCoro::Task<void> atualizando = LoadingDialog::inProgress<void>(
            c, QStringLiteral("Atualizando a ") + negociacao() + QStringLiteral("..."), [d, pedido, &bloqueado](LoadingDialogController&) -> QCoro::Task<void> {
                QCoro::Task<void> validando = d->deliveryService().validarVendasComCloud(pedido);
                co_await std::move(validando);
                // Evaluated after the cloud validation so that it sees a cancellation request that
                // has just arrived. Only an iFood order on a device that does not receive iFood
                // orders is blocked.
                bloqueado = pedido->isIFood() && DeliveryPedidoRegras::temPedidoCancelamento(*pedido) && !d->isDispositivoIFood;
            });
        co_await std::move(atualizando);
        if (bloqueado) {
            if (c)
                co_await InfoDialog::ok(c, QStringLiteral("É necessário aceitar ou rejeitar no dispositivo que recebe os pedidos do iFood."),
                                        QStringLiteral("O cliente enviou um pedido de cancelamento."));
            co_return;
        }
        // 2. Every deletion reaches outside, whatever the order's origin.
        QCoro::Task<bool> testando = d->isOnline();
        if (!co_await std::move(testando)) throw ConnectionException();
        // 3. The register of its payments.
        const std::optional<QString> idVenda = pedido->base.peek().id;
        const std::optional<VendaDto> gravada = co_await Background::run([d, idVenda]() -> std::optional<VendaDto> {
            // An order without an id has no stored sale to find, so the register check below does
            // not apply to it.
            return idVenda ? d->buscarVendaById(*idVenda) : std::nullopt;
        });
        // An unknown register counts as not belonging to the open one. A sale without payments
        // passes whatever its register, as there is no money in a closing to contradict.
        if (gravada && !gravada->pertenceAoCaixaAberto.value_or(false) && !gravada->pagamento.formasPagamento.isEmpty())
            throw NaoPertenceCaixaException(QStringLiteral("Não é possível excluir uma ") + negociacao() +
                                            QStringLiteral(" já incluída em um fechamento de caixa."));
        // 4. A note issued from the sale's note must be cancelled first, by the operator.
        const QString idNota = pedido->idNotaFiscal.peek().value_or(QString()).trimmed();
        if (!idNota.isEmpty()) {
            // A note that is not found does not stop the deletion; one that is found must already
            // be cancelled.
            const auto nota = co_await Background::run([d, idNota] { return d->getNFe(idNota); });
            if (nota && nota->situacao != EnumSituacaoNotaFiscal::cancelada)
                throw AppException(QStringLiteral("É necessário cancelar a NF-e no detalhes da ") + negociacao() +
                                   QStringLiteral(" antes de excluir o pedido."));
        }
        if (!c) co_return;

        // The operator's decisions.
        const VendaDto v = pedido->toDto();
        std::optional<DeliveryPedidoMotivoCancelamento> motivo;
        if (pedido->isIFood()) {
            const auto entrega = pedido->delivery.peek();
            const auto ifood = entrega ? entrega->iFood.peek() : nullptr;
            const std::optional<QString> codigo = ifood ? std::optional<QString>(ifood->codigo.peek()) : std::nullopt;
            auto escolha = CancelarPedidoIFoodDialog::show(c, codigo, entrega ? entrega->status.peek() : std::nullopt);
            motivo = co_await std::move(escolha);
            // Leaving the dialog without a reason gives up the whole deletion, with nothing
            // cancelled.
            if (!motivo || !c) co_return;
            if (!co_await podeExcluir(c, d, v)) co_return;
        } else {
            QString texto = QStringLiteral("Excluir o pedido?");
            if (!idNota.isEmpty()) texto += QStringLiteral("\nObs.: A nota fiscal também será cancelada!");
            QCoro::Task<bool> pergunta = ConfirmDialog::confirm(c, QString(), texto, QStringLiteral("Excluir"));
            if (!co_await std::move(pergunta) || !c) co_return;
            std::vector<std::shared_ptr<VendaOrdemPagamentoStore>> pendentes;
            if (const auto lista = pedido->ordensPagamento.peek())
                for (const auto& o : lista->items())
                    if (o && o->pendente()) pendentes.push_back(o);
            if (!pendentes.empty()) {
                QCoro::Task<bool> ordem = ConfirmDialog::confirm(
                    c, QStringLiteral("Excluir ordem de pagamento"),
                    QStringLiteral("O pedido possui uma ordem de pagamento pendente. Deseja excluir a ordem de pagamento?"), QStringLiteral("Excluir"));
                if (!co_await std::move(ordem) || !c) co_return;
                for (const auto& o : pendentes) {
                    QCoro::Task<VendaOrdemPagamentoDto> cancelando = d->excluirOrdemPagamentoAPI(o->toDto());
                    const VendaOrdemPagamentoDto feita = co_await std::move(cancelando);
                    // Each payment order takes its new status as soon as its own call returns, so
                    // if the second of two fails, the first already shows its result.
                    o->status = feita.status;
                }
            }
            if (!co_await podeExcluir(c, d, v)) co_return;
        }

        // The steps.
        QCoro::Task<std::vector<std::shared_ptr<StepStore>>> montando = passos(c, desk, pedido, motivo);
        auto lista = co_await std::move(montando);
        if (!c) co_return;
        QCoro::Task<void> rodando = StepperLoadingDialog::show(c, std::move(lista), {}, false);
        co_await std::move(rodando);
    } catch (const NaoPertenceCaixaException& e) {
        // This handler has to come before the general one. It keeps only the message, because what
        // follows needs to wait on dialogs and co_await is not allowed in a handler.
        caixaFechado = e.message();
    } catch (...) {
        falha = std::current_exception();
    }
    if (caixaFechado) {
        // A marketplace order the marketplace no longer knows can only be finished.
        bool vivo = true;
        if (pedido->isIFood()) {
            const auto entrega = pedido->delivery.peek();
            const auto ifood = entrega ? entrega->iFood.peek() : nullptr;
            try {
                // The check answers by throwing: returning normally means the marketplace still
                // knows the order.
                QCoro::Task<void> consultando = d->checkOrderStillAlive(ifood ? ifood->id.peek() : QString());
                co_await std::move(consultando);
            } catch (...) {
                vivo = false;
            }
        }
        // Forcing needs both an order no longer alive and a callback from the caller; with an
        // empty forcar the register message is shown as usual.
        if (!vivo && forcar) {
            QCoro::Task<void> forcando = forcar(c, desk, pedido, *caixaFechado);
            co_await std::move(forcando);
        } else if (c) {
            co_await ErrorDialog::show(c, *caixaFechado);
        }
        co_return;
    }
    // All other failures of the checks and decisions end here, including the lack of connection;
    // with the widget gone there is nowhere to show them.
    if (falha && c) co_await ErrorDialog::show(c, falha);
}

}  // namespace DeliveryExcluirPedido
