/*
 * Runs the emission of an NF-e, or the query of its batch, as a stepper step and turns a stored
 * failure into menu options. trailOptions gives the inherited menu a callback that asks opcoes for
 * the current choices, and a click starts executarOpcao detached. Both read the exception kept by
 * the step, so the choices follow the failure it holds. An edited customer restarts the stepper
 * through the controller, while sharing the XML leaves it stopped.
 */
#include "modules/pdv/components/step_nfe.h"

#include <QDomDocument>

#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_controller.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/utils/export_utils.h"

StepNFe::StepNFe(QString label, QString labelLoading, QString labelSuccess, Emissao tarefa, std::function<QCoro::Task<void>()> editarCliente)
    : StepComOpcoesNota(std::move(label), std::move(labelLoading), std::move(tarefa), std::move(labelSuccess), true),
      editarCliente_(std::move(editarCliente))
{
}

StepNFe::StepNFe(Emissao tarefa, std::function<QCoro::Task<void>()> editarCliente)
    : StepNFe(QStringLiteral("Emitir NF-e"), QStringLiteral("Emitindo NF-e..."), QStringLiteral("NF-e emitida"), std::move(tarefa),
              std::move(editarCliente))
{
}

std::shared_ptr<StepNFe> StepNFe::consultaLote(Emissao tarefa, std::function<QCoro::Task<void>()> editarCliente)
{
    // The five-argument constructor is private, which std::make_shared could not reach, hence the
    // plain new.
    return std::shared_ptr<StepNFe>(new StepNFe(QStringLiteral("Consultar lote NF-e"), QStringLiteral("Consultando lote NF-e..."),
                                                QStringLiteral("Lote consultado"), std::move(tarefa), std::move(editarCliente)));
}

std::vector<StepNFe::Opcao> StepNFe::opcoes() const
{
    std::vector<Opcao> out;
    const std::exception_ptr causa = causaDaEmissao(exception.peek());
    if (!causa) return out;
    const auto* rejeicao = erroComo<ExcRejeicao>(causa);
    // Rejection 232 gives the customer edit and then the XML, another code only the XML, and a
    // customer exception only the edit.
    const bool cliente = erroComo<VendaClienteNotaFiscalException>(causa) || erroComo<ClienteVendaNotaFiscalException>(causa) ||
                         (rejeicao && rejeicao->codigo() == QStringLiteral("232"));
    if (cliente && editarCliente_) out.push_back(Opcao::editarCliente);
    if (rejeicao) out.push_back(Opcao::compartilharXml);
    return out;
}

QString StepNFe::textoOpcao(Opcao opcao)
{
    return opcao == Opcao::editarCliente ? QStringLiteral("EDITAR CLIENTE") : QStringLiteral("COMPARTILHAR XML");
}

QCoro::Task<void> StepNFe::executarOpcao(Opcao opcao, QWidget* context)
{
    if (statusLoading()) co_return;
    // The step may be gone when the dialog answers: its parts are copied, and it is touched only
    // while it lives.
    const std::shared_ptr<const bool> vivo = this->vivo();
    // The coroutine frame owns this copy, so the callback and its captures outlast the await even
    // if the step is destroyed.
    const auto editar = editarCliente_;
    const std::exception_ptr causa = causaDaEmissao(exception.peek());
    std::exception_ptr falha;
    try {
        if (opcao == Opcao::editarCliente) {
            QCoro::Task<void> editando = editar();
            co_await std::move(editando);
            // Reached only when the edit did not throw: a failed edit shows its error below and
            // starts no new run.
            if (*vivo && controller) detach(controller->init(false));
        } else if (const auto* r = erroComo<ExcRejeicao>(causa)) {
            QDomDocument doc;
            doc.setContent(r->xml());
            QCoro::Task<std::optional<SharePluginResponse>> compartilhando = XmlUtils::shareXML(doc.documentElement());
            co_await std::move(compartilhando);
        }
    } catch (...) {
        // co_await is not allowed inside a handler, so the error is carried out and shown
        // afterwards.
        falha = std::current_exception();
    }
    if (falha) {
        QCoro::Task<void> mostrando = ErrorDialog::show(context, falha);
        co_await std::move(mostrando);
    }
}

QWidget* StepNFe::trailOptions(QWidget* parent)
{
    return menuOpcoes(parent, QStringLiteral("btn opcoes nfe"), {}, [this] {
        std::vector<Entrada> out;
        for (Opcao o : opcoes()) out.push_back({textoOpcao(o), [this, o](QWidget* janela) { detach(executarOpcao(o, janela)); }});
        return out;
    });
}
