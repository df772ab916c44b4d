/*
 * Drives the issue of one order's fiscal note as a single coroutine of ordered checks, questions
 * and calls. The steps share one mutable record made from the order; the fiscal step writes its
 * sale back into it and, when a note comes along, fills the result slot. Giving up on the document
 * or saying no to an environment question ends the run quietly, while other problems are thrown,
 * kept, and shown once the try block is left. Both endings start a reload of the desk before they
 * return.
 */
#include "modules/integracoes/delivery/controllers/delivery_transmissao_nota_fiscal.h"

#include <QPointer>
#include <QWidget>

#include "modules/cliente/services/cliente_service.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/services/delivery_service.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"
#include "modules/pdv/components/emissao_nota_fiscal_venda.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

namespace {

// A text of only blanks counts as not filled, the same as none at all.
bool preenchido(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }

using EmissaoNotaFiscalVenda::documentoDe;
using EmissaoNotaFiscalVenda::digitos;

// The outcome of the steps before the stepper: go on, or end quietly (the operator said no).
enum class Seguir { sim, nao };

}  // namespace

DeliveryTransmissaoNotaFiscal::DeliveryTransmissaoNotaFiscal(Dependencias d) : d_(std::move(d)) {}

QCoro::Task<std::shared_ptr<VendaStore>> DeliveryTransmissaoNotaFiscal::transmitir(DeliveryController& desk, QWidget* contexto,
                                                                                   std::shared_ptr<VendaStore> pedido)
{
    // Kept as a pointer so that the lambda below can copy it. The desk must outlive the whole run,
    // as it is used after the awaits up to the final reload.
    DeliveryController* balcao = &desk;
    std::shared_ptr<IDeliveryNotaFiscalUi> ui = d_.ui ? d_.ui(contexto) : nullptr;
    // Shared with the escrever callback, so the fiscal step can fill it while its dialog is open;
    // it stays null when no note came out.
    auto resultado = std::make_shared<std::shared_ptr<VendaStore>>();
    // The record the steps work on, built once from the order.
    auto registro = std::make_shared<VendaDto>(pedido ? pedido->toDto() : VendaDto{});
    // Carries the failure out of the handler, because a co_await may not stand inside a catch and
    // the error dialog has to be awaited.
    std::exception_ptr falha;
    try {
        // Thrown inside the try, so that even a run that cannot begin reaches the reload at the
        // end.
        if (!ui) throw AppException(QStringLiteral("Emissão de nota fiscal indisponível."));
        if (!pedido) throw AppException(QStringLiteral("Não foi possível carregar o pedido."));
        // 1. The settings.
        if (!balcao->podeEmitirNotaFiscal.peek()) throw AppException(QStringLiteral("As configurações da nota fiscal não foram realizadas."));
        // 2. Something to put on the note.
        bool temItem = false;
        for (const VendaItemDto& i : registro->vendaItens) temItem = temItem || !i.cancelado;
        if (!temItem) throw AppException(QStringLiteral("Não é possível emitir a nota fiscal sem itens na negociação."));
        Seguir seguir = Seguir::sim;
        // 3. The buyer's document, asked when the customer has none.
        if (!documentoDe(registro->cliente)) {
            auto perguntando = ui->informarCpfCnpj();
            const std::optional<DocumentoClienteResponse> r = co_await std::move(perguntando);
            // Cancelling the question or giving up ends the run; an answer with a blank document
            // goes on with the customer unchanged.
            if (!r || r->desistiu) {
                seguir = Seguir::nao;
            } else if (const QString doc = r->documento.trimmed(); !doc.isEmpty()) {
                // With the customer service at hand, the customer it returns replaces the one on
                // the record, and a null answer keeps the old one. Without it the document is only
                // put on the record.
                if (d_.clientes) {
                    auto atualizado = d_.clientes->atualizarCnpjCpfCliente(doc, VendaClienteStoreFactory::fromDto(registro->cliente));
                    if (atualizado) registro->cliente = atualizado->toDto();
                } else {
                    VendaClienteDto c = registro->cliente.value_or(VendaClienteDto{});
                    // Eleven digits go in as a CPF and any other count as a CNPJ; the other field
                    // keeps what the customer had.
                    if (digitos(doc).size() == 11) c.cpfCliente = doc;
                    else c.cnpjCliente = doc;
                    registro->cliente = std::move(c);
                }
            }
        }
        if (seguir == Seguir::sim) {
            // 4. The model by rule from the note's document.
            const std::optional<QString> documento =
                preenchido(registro->cpfCnpjNotaFiscal) ? registro->cpfCnpjNotaFiscal : documentoDe(registro->cliente);
            const std::optional<NfeConfigDto> config = d_.nfeConfig ? d_.nfeConfig() : std::nullopt;
            // A document filled in for the note itself goes before the customer's own, and the
            // settings are passed as null when there are none. The model chosen here steers the
            // questions, the checks and the fiscal step that follow.
            const EnumModelo modelo = NotaFiscalDto::getModeloByRegra(documento, config ? &*config : nullptr);
            const QString descricao = Modelo::descricao(modelo);
            // 5. An NF-e needs a complete customer with that same document.
            if (modelo == EnumModelo::NFe) {
                const std::optional<VendaClienteDto>& c = registro->cliente;
                const bool completo = documentoDe(c) && c->endereco && !c->endereco->incompleto();
                if (!completo) {
                    auto perguntando = ui->dadosIncompletos();
                    // Unlike the environment questions, a no here is thrown, so the operator sees
                    // the cancellation in the error dialog.
                    if (!co_await std::move(perguntando)) throw AppException(QStringLiteral("Operação cancelada."));
                    auto formulario = ui->formularioCliente(registro->cliente);
                    std::optional<VendaClienteDto> novo = co_await std::move(formulario);
                    // Leaving the form without a customer keeps the one already on the record.
                    if (novo) registro->cliente = std::move(novo);
                }
                // Compared by digits, so a change of punctuation alone passes. The model was
                // chosen from this document, and another one could call for a different model.
                if (digitos(documentoDe(registro->cliente)) != digitos(documento))
                    throw AppException(QStringLiteral("Não é possível alterar o CPF/CNPJ do cliente para emissão de NF-e."));
            }
            // 6 and 7. The environment questions.
            if (d_.modoHomologacao && d_.modoHomologacao()) {
                auto perguntando = ui->confirmarHomologacao(modelo);
                if (!co_await std::move(perguntando)) seguir = Seguir::nao;
            }
            // Asked only while the run still goes on, so a no to the first question spares the
            // second.
            if (seguir == Seguir::sim && d_.deveMostrarDialogProducao && d_.deveMostrarDialogProducao()) {
                auto perguntando = ui->confirmarProducao(modelo);
                if (!co_await std::move(perguntando)) seguir = Seguir::nao;
            }
            if (seguir == Seguir::sim) {
                // 8. The marketplace's customer must have a coded city.
                if (pedido->isIFood()) {
                    const auto& c = registro->cliente;
                    // Only an existing address is judged: it is refused when its city is missing
                    // or has no code.
                    const bool semCodigo = c && c->endereco && (!c->endereco->cidade || !c->endereco->cidade->codigoCidade);
                    if (semCodigo)
                        throw AppException(QStringLiteral("Não é possível emitir ") + descricao + QStringLiteral(" sem selecionar a cidade do cliente."));
                }
                // 9. The cloud's version first: another device may have issued it.
                auto conferindo = ui->aguarde([balcao, pedido, descricao]() -> QCoro::Task<void> {
                    QCoro::Task<void> validando = balcao->deliveryService().validarVendasComCloud(pedido);
                    co_await std::move(validando);
                    // Read after the validation has finished, so a note id that it put on the
                    // order is seen before the fiscal step starts.
                    if (preenchido(pedido->idNotaFiscal.peek())) throw AppException(descricao + QStringLiteral(" já emitida por outro dispositivo."));
                });
                co_await std::move(conferindo);
                // 10. The fiscal step, online with its contingency.
                EmissaoNotaFiscalVenda::Fonte fonte;
                fonte.servico = d_.vendaFiscal;
                // The callbacks own the shared record, so the step reads what the last write left
                // there.
                fonte.venda = [registro] { return *registro; };
                fonte.escrever = [registro, resultado](VendaDto v, std::optional<NotaFiscalDto> nota) {
                    *registro = std::move(v);
                    // Built from the record just written, so the returned store carries the same
                    // sale as the note; a write without a note leaves the result alone.
                    if (nota) *resultado = VendaStoreFactory::fromDto(*registro);
                };
                // Weak, so the callback does not keep the dialogs alive, and an error that comes
                // after they are gone is dropped.
                std::weak_ptr<IDeliveryNotaFiscalUi> tela = ui;
                fonte.mostrarErro = [tela](QString m) {
                    if (auto u = tela.lock()) u->avisarErro(std::move(m));
                };
                StepNotaFiscalTrail trail;
                if (d_.trail) {
                    auto vendas = d_.vendaFiscal;
                    trail = d_.trail([registro] { return *registro; },
                                     [registro, vendas](std::optional<VendaClienteDto> cliente) -> QCoro::Task<void> {
                                         // No customer given keeps the present one but still saves
                                         // the sale; without a sale service the change stays on
                                         // the record only.
                                         if (cliente) registro->cliente = std::move(cliente);
                                         if (!vendas) co_return;
                                         // The worker gets a copy and does not touch the shared
                                         // record, which takes the saved version once the await is
                                         // over.
                                         const VendaDto v = *registro;
                                         *registro = co_await Background::run([vendas, v] { return vendas->saveOrUpdate(v); });
                                     });
                }
                auto passo = EmissaoNotaFiscalVenda::passo(modelo, std::move(fonte), std::move(trail), d_.ufEmpresa);
                auto dialogo = ui->stepper({passo});
                co_await std::move(dialogo);
            }
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && ui) {
        // A failure to show the error is held back too, so that the reload is started before it is
        // passed on.
        std::exception_ptr aoMostrar;
        try {
            auto mostrando = ui->mostrarErro(falha);
            co_await std::move(mostrando);
        } catch (...) {
            aoMostrar = std::current_exception();
        }
        // 11. Reloaded at every end, whatever happened.
        detach(balcao->load());
        if (aoMostrar) std::rethrow_exception(aoMostrar);
        co_return *resultado;
    }
    // Reached after a run without failure, or when there are no dialogs to show one; such a
    // failure goes to the caller once the reload has been started.
    detach(balcao->load());
    if (falha) std::rethrow_exception(falha);
    co_return *resultado;
}
