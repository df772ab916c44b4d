/*
 * Runs the actions an order can take from its screens: ask the user, check permission or state,
 * call the controller, often under a loading dialog, and show what failed. Replaceable actions sit
 * in one table of functions; instalar overwrites entries, and proximoStatus and editar look theirs
 * up at the moment of the call, so a replacement takes effect at once. Widgets are held through
 * QPointer because they can be destroyed during a wait. The controller is held by plain reference
 * or pointer, so the caller has to keep it alive until the task ends.
 */
#include "modules/integracoes/delivery/pages/delivery_pedido_acoes.h"

#include <QPointer>
#include <QWidget>

#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/helper/delivery_pedido_regras.h"
#include "modules/integracoes/delivery/pages/components/cancelar_pedido_ifood_dialog.h"
#include "modules/integracoes/delivery/pages/delivery_excluir_pedido.h"
#include "modules/integracoes/delivery/services/delivery_service.h"
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood_exceptions.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace DeliveryPedidoAcoes {

namespace {

const QString kAtualizando = QStringLiteral("Atualizando a negociação...");

// The order goes straight to finished, whatever its status; a failure is shown, never lost.
QCoro::Task<void> forcarFinalizacao(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido, QString mensagem)
{
    // A missing widget or order ends the action before the question, so proximoStatus can call it
    // without testing the widget first.
    QPointer<QWidget> c = contexto;
    if (!c || !pedido) co_return;
    QCoro::Task<bool> pergunta = ConfirmDialog::confirm(c, mensagem, QStringLiteral("Deseja finalizar o pedido?"), QStringLiteral("FINALIZAR"));
    const bool sim = co_await std::move(pergunta);
    if (!sim || !c) co_return;
    DeliveryController* d = &desk;
    // A catch block cannot contain co_await, so the exception is kept here and its dialog is
    // awaited afterwards. The other actions use the same holder.
    std::exception_ptr falha;
    try {
        QCoro::Task<void> finalizando = LoadingDialog::inProgress<void>(c, QStringLiteral("Finalizando pedido..."), [d, pedido](LoadingDialogController&) {
            return d->atualizarStatusPedido(pedido, EnumDeliveryPedidoStatus::finalizado);
        });
        co_await std::move(finalizando);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && c) co_await ErrorDialog::show(c, falha);
}

// Shows nothing, so the widget goes unused. A missing order, or one without an id, throws, and the
// caller has to catch it.
QCoro::Task<void> editarPedido(QWidget*, DeliveryController& desk, std::shared_ptr<VendaStore> pedido)
{
    if (!pedido || !pedido->base.peek().id) throw AppException(QStringLiteral("Não foi possível carregar o pedido."));
    QCoro::Task<void> editando = desk.editarPedido(*pedido->base.peek().id);
    co_await std::move(editando);
}

// The customer's cancellation request on a marketplace order: the right to decide it first.
QCoro::Task<bool> autorizarDisputa(QPointer<QWidget> c, DeliveryController* d, const QString& verbo, const QString& codigo)
{
    // With verbo "aceitar" and codigo "1234" the granted text reads "Permissão concedida para
    // aceitar o cancelamento do pedido iFood Nº1234", so verbo has to be an infinitive.
    QCoro::Task<bool> t = d->autorizarCancelamento(c, QStringLiteral("Permissão concedida para ") + verbo +
                                                       QStringLiteral(" o cancelamento do pedido iFood Nº") + codigo,
                                                   QStringLiteral("Usuário sem permissão para ") + verbo + QStringLiteral(" o cancelamento."));
    // True needs both the permission and a widget that survived the wait, so callers can go on
    // without a test of their own. co_await binds tighter than &&, so the widget is tested after
    // the answer arrives.
    co_return co_await std::move(t) && c;
}

QCoro::Task<void> aceitarCancelamento(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido)
{
    QPointer<QWidget> c = contexto;
    DeliveryController* d = &desk;
    const auto entrega = pedido ? pedido->delivery.peek() : nullptr;
    const auto ifood = entrega ? entrega->iFood.peek() : nullptr;
    if (!ifood) co_return;
    // Copied before the first wait, so the answer goes out under the id read at the start even if
    // the order's data changes meanwhile.
    const QString id = ifood->id.peek();
    const QString codigo = ifood->codigo.peek();
    if (!co_await autorizarDisputa(c, d, QStringLiteral("aceitar"), codigo)) co_return;
    // An order paid into a closed register cannot be cancelled: told, nothing sent.
    if (const auto idVenda = pedido->base.peek().id) {
        QCoro::Task<bool> verificando = d->checkPedidoEmCaixaFechado(c, *idVenda);
        if (co_await std::move(verificando) || !c) co_return;
    }
    std::exception_ptr falha;
    bool reenvio = false;
    try {
        // Stays empty unless the controller says this dispute needs a reason; then the user picks
        // one and its descricao is sent. Leaving the choice without picking ends the action with
        // nothing sent.
        std::optional<QString> motivo;
        QCoro::Task<bool> perguntando = d->precisaMotivoAceite(id);
        if (co_await std::move(perguntando)) {
            auto escolha = CancelarPedidoIFoodDialog::show(c, codigo, std::nullopt);
            const auto m = co_await std::move(escolha);
            if (!m || !c) co_return;
            motivo = m->descricao;
        }
        QCoro::Task<void> enviando = LoadingDialog::inProgress<void>(c, kAtualizando, [d, id, motivo](LoadingDialogController&) {
            return d->aceitarDisputa(id, motivo);
        });
        co_await std::move(enviando);
        if (c) {
            QCoro::Task<bool> aviso = InfoDialog::ok(c,
                                                     QStringLiteral("A solicitação de cancelamento do pedido %1 foi enviada com sucesso. "
                                                                    "O status do pedido será atualizado em breve.")
                                                         .arg(codigo),
                                                     QStringLiteral("Cancelamento aceito"));
            co_await std::move(aviso);
        }
    } catch (const ApiIFoodResendException&) {
        reenvio = true;
    } catch (...) {
        falha = std::current_exception();
    }
    if (reenvio) {
        // Already sent: the request stays open until the marketplace's cancellation arrives.
        if (c) co_await ErrorDialog::show(c, QStringLiteral("Essa requisição já foi enviada."));
        co_return;
    }
    if (!falha) co_return;
    // Only a failed acceptance reaches this clean-up, which runs even when the widget is gone. Its
    // own error is dropped so that the dialog below shows why the acceptance failed.
    try {
        QCoro::Task<void> limpando = d->abortDisputeIFood(id);
        co_await std::move(limpando);
    } catch (...) {
    }
    if (c) co_await ErrorDialog::show(c, falha);
}

QCoro::Task<void> rejeitarCancelamento(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido)
{
    QPointer<QWidget> c = contexto;
    DeliveryController* d = &desk;
    const auto entrega = pedido ? pedido->delivery.peek() : nullptr;
    const auto ifood = entrega ? entrega->iFood.peek() : nullptr;
    if (!ifood) co_return;
    const QString id = ifood->id.peek();
    if (!co_await autorizarDisputa(c, d, QStringLiteral("rejeitar"), ifood->codigo.peek())) co_return;
    // Shared with the dialog's callback, which writes into it, so the string lives as long as
    // either side holds it.
    auto motivo = std::make_shared<QString>();
    QCoro::Task<std::optional<bool>> nota = ObservationDialog::show(
        c,
        QStringLiteral("Preencha com uma explicação específica sobre os motivos pelos quais o cancelamento não pode ser realizado."),
        [motivo](const QString& texto) { *motivo = texto.trimmed(); }, QStringLiteral("Motivo para a rejeição do cancelamento"));
    const std::optional<bool> confirmado = co_await std::move(nota);
    if (!confirmado || !*confirmado || !c) co_return;
    // The callback trimmed the text, so an entry of three spaces arrives empty and gets the notice
    // instead of being sent.
    if (motivo->isEmpty()) {
        QCoro::Task<bool> aviso = InfoDialog::ok(c,
                                                 QStringLiteral("Este campo deve ser preenchido com uma justificativa clara e objetiva que "
                                                                "explique por que o cancelamento não pode ser realizado."),
                                                 QStringLiteral("O motivo da rejeição é obrigatório"));
        co_await std::move(aviso);
        co_return;
    }
    std::exception_ptr falha;
    try {
        const QString texto = *motivo;
        QCoro::Task<void> enviando = LoadingDialog::inProgress<void>(c, kAtualizando, [d, id, texto](LoadingDialogController&) {
            return d->rejeitarDisputa(id, texto);
        });
        co_await std::move(enviando);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && c) co_await ErrorDialog::show(c, falha);
    // Rejected or not, the request is no longer open here.
    std::exception_ptr limpeza;
    // Runs after a failed send too, unlike in aceitarCancelamento, where success skips it. If both
    // steps fail, only the send error is shown.
    try {
        QCoro::Task<void> limpando = d->abortDisputeIFood(id);
        co_await std::move(limpando);
    } catch (...) {
        limpeza = std::current_exception();
    }
    if (limpeza && !falha && c) co_await ErrorDialog::show(c, limpeza);
}

// The order's fiscal note: asked, then refused while issuing is off, then issued on the desk.
QCoro::Task<void> transmitirNotaFiscal(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido)
{
    QPointer<QWidget> c = contexto;
    DeliveryController* d = &desk;
    if (!pedido || !pedido->base.peek().id) co_return;
    QCoro::Task<bool> pergunta = ConfirmDialog::confirm(c, QString(), QStringLiteral("Transmitir nota fiscal?"), QStringLiteral("Transmitir"));
    const bool sim = co_await std::move(pergunta);
    // The setting is read before the answer is examined, so declining while issuing is off still
    // brings up the error; declining while it is on ends quietly.
    QCoro::Task<bool> lendo = d->emissaoNotaFiscalHabilitada();
    if (!co_await std::move(lendo)) {
        if (c) co_await ErrorDialog::show(c, QStringLiteral("Emissão de nota fiscal está desabilitada."));
        co_return;
    }
    if (!sim || !c) co_return;
    QCoro::Task<std::shared_ptr<VendaStore>> emitindo = d->transmitirNotaFiscal(c, pedido);
    co_await std::move(emitindo);
}

// The single table behind instalar and atuais. A local static is built on first use, so it is
// complete whenever instalar is first called, and later calls get the same object.
Acoes& registro()
{
    static Acoes a = [] {
        Acoes p;
        p.excluir = [](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) {
            // Deletion can end in forced finishing. That step is looked up through atuais() when
            // it runs, not bound to the function above, so one installed later is used.
            return DeliveryExcluirPedido::excluir(c, d, std::move(v), [](QWidget* c2, DeliveryController& d2, std::shared_ptr<VendaStore> v2, QString m) {
                return DeliveryPedidoAcoes::atuais().forcarFinalizacao(c2, d2, std::move(v2), std::move(m));
            });
        };
        p.editar = editarPedido;
        p.transmitirNotaFiscal = transmitirNotaFiscal;
        p.aceitarCancelamento = aceitarCancelamento;
        p.rejeitarCancelamento = rejeitarCancelamento;
        p.forcarFinalizacao = forcarFinalizacao;
        return p;
    }();
    return a;
}

}  // namespace

void instalar(Acoes acoes)
{
    Acoes& r = registro();
    // Entries are replaced one by one: a call with just editar set leaves the other five alone.
    // Since empty functions are skipped and the defaults fill all six, an entry can be called
    // without testing it.
    if (acoes.excluir) r.excluir = std::move(acoes.excluir);
    if (acoes.editar) r.editar = std::move(acoes.editar);
    if (acoes.transmitirNotaFiscal) r.transmitirNotaFiscal = std::move(acoes.transmitirNotaFiscal);
    if (acoes.aceitarCancelamento) r.aceitarCancelamento = std::move(acoes.aceitarCancelamento);
    if (acoes.rejeitarCancelamento) r.rejeitarCancelamento = std::move(acoes.rejeitarCancelamento);
    if (acoes.forcarFinalizacao) r.forcarFinalizacao = std::move(acoes.forcarFinalizacao);
}

const Acoes& atuais() { return registro(); }

QCoro::Task<void> rodar(QWidget* contexto, std::function<QCoro::Task<void>()> acao)
{
    QPointer<QWidget> c = contexto;
    std::exception_ptr falha;
    try {
        // acao is a parameter by value, so it lives in this coroutine's frame until the end. That
        // keeps the captures of a coroutine lambda valid across its waits, since such a lambda
        // reads them from the closure. An exception thrown before acao returns its task lands in
        // the same catch.
        QCoro::Task<void> t = acao();
        co_await std::move(t);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && c) co_await ErrorDialog::show(c, falha);
}

QCoro::Task<void> proximoStatus(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido)
{
    // The loading task reports one of these instead of opening a dialog itself, so the follow-up
    // starts after that task has ended.
    enum class Resultado { feito, bloqueado, naoEncontrado };
    QPointer<QWidget> c = contexto;
    Resultado r = Resultado::feito;
    std::exception_ptr falha;
    DeliveryController* d = &desk;
    try {
        if (!pedido) throw AppException(QStringLiteral("Não foi possível carregar o pedido."));
        QCoro::Task<void> rodando = LoadingDialog::inProgress<void>(c, kAtualizando, [d, pedido, &r](LoadingDialogController&) -> QCoro::Task<void> {
            QCoro::Task<void> validando = d->deliveryService().validarVendasComCloud(pedido);
            co_await std::move(validando);
            // A pending cancellation request stops the move only where isDispositivoIFood is
            // false; where it is true, the checks below still apply.
            if (DeliveryPedidoRegras::temPedidoCancelamento(*pedido) && !d->isDispositivoIFood) {
                r = Resultado::bloqueado;
                co_return;
            }
            // Checked again here: the order may have changed while the dialog opened.
            if (!DeliveryPedidoRegras::existeProximaAcao(*pedido)) throw AppException(QStringLiteral("Não existe ação para esse pedido."));
            const auto proximo = DeliveryPedidoRegras::proximoStatus(*pedido);
            if (!proximo) throw AppException(QStringLiteral("Não existe ação para esse pedido."));
            try {
                QCoro::Task<void> mudando = d->atualizarStatusPedido(pedido, *proximo);
                co_await std::move(mudando);
            } catch (const std::exception& e) {
                // The not-found case is recognised by the exception's text, so rewording that
                // message can change which branch runs. Other errors are rethrown to the outer
                // catch.
                if (!DeliveryPedidoRegras::pedidoNaoEncontradoIFood(QString::fromUtf8(e.what()))) throw;
                r = Resultado::naoEncontrado;
            }
        });
        co_await std::move(rodando);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        if (c) co_await ErrorDialog::show(c, falha);
        co_return;
    }
    if (r == Resultado::naoEncontrado) {
        // Taken from the table so that an installed function is used. The default one asks the
        // user before finishing the order.
        QCoro::Task<void> forcando = registro().forcarFinalizacao(c, desk, pedido, QStringLiteral("Pedido não encontrado no iFood."));
        co_await std::move(forcando);
    } else if (r == Resultado::bloqueado && c) {
        co_await InfoDialog::ok(c, QStringLiteral("É necessário aceitar ou rejeitar no dispositivo que recebe os pedidos do iFood."),
                                QStringLiteral("O cliente enviou um pedido de cancelamento."));
    }
}

QCoro::Task<void> editar(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido)
{
    QPointer<QWidget> c = contexto;
    std::exception_ptr falha;
    DeliveryController* d = &desk;
    try {
        if (!pedido) throw AppException(QStringLiteral("Não foi possível carregar o pedido."));
        QCoro::Task<void> rodando = LoadingDialog::inProgress<void>(c, kAtualizando, [d, pedido](LoadingDialogController&) {
            return d->deliveryService().validarVendasComCloud(pedido);
        });
        co_await std::move(rodando);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        if (c) co_await ErrorDialog::show(c, falha);
        co_return;
    }
    // Outside the try, so an edit error goes up to the caller instead of being shown here;
    // wrapping the call in rodar gives it a dialog.
    QCoro::Task<void> editando = registro().editar(c, desk, pedido);
    co_await std::move(editando);
}

}  // namespace DeliveryPedidoAcoes
