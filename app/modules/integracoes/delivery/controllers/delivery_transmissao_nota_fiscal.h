#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/pdv/components/step_nota_fiscal.h"

class ClienteService;
class DeliveryController;
class QWidget;
class StepStore;
class VendaService;
class VendaStore;
struct DocumentoClienteResponse;
struct VendaClienteDto;
struct VendaDto;

// What issuing an order's note asks of the screen. The desk answers with the standard dialogs
// over the screen the action came from; tests answer with a script.
class IDeliveryNotaFiscalUi {
public:
    virtual ~IDeliveryNotaFiscalUi() = default;
    // "Cliente sem CPF/CNPJ"; none when cancelled.
    virtual QCoro::Task<std::optional<DocumentoClienteResponse>> informarCpfCnpj() = 0;
    // "Dados incompletos": true only for "EDITAR".
    virtual QCoro::Task<bool> dadosIncompletos() = 0;
    // The delivery customer form with CPF/CNPJ and address required; none when left without one.
    virtual QCoro::Task<std::optional<VendaClienteDto>> formularioCliente(std::optional<VendaClienteDto> inicial) = 0;
    virtual QCoro::Task<bool> confirmarHomologacao(EnumModelo modelo) = 0;
    virtual QCoro::Task<bool> confirmarProducao(EnumModelo modelo) = 0;
    // "Aguarde..." while `operacao` runs; its failure goes on.
    virtual QCoro::Task<void> aguarde(std::function<QCoro::Task<void>()> operacao) = 0;
    // The step dialog with its one button "VOLTAR"; completes when it is closed.
    virtual QCoro::Task<void> stepper(std::vector<std::shared_ptr<StepStore>> passos) = 0;
    // The error dialog, completing when it is closed.
    virtual QCoro::Task<void> mostrarErro(std::exception_ptr erro) = 0;
    // The error dialog of a failed contingency, over the step dialog, not awaited.
    virtual void avisarErro(QString mensagem) = 0;
};

// Issuing an order's fiscal note on the delivery desk itself: the settings and the items, the
// buyer's document, the model by rule, the NF-e's customer, the environment questions, the check
// against the cloud, then the fiscal step with its contingency. Every end reloads the desk.
class DeliveryTransmissaoNotaFiscal {
public:
    struct Dependencias {
        // Issues the note; none: the step refuses.
        std::shared_ptr<VendaService> vendaFiscal;
        std::shared_ptr<ClienteService> clientes;
        // The global state: the NF-e settings in force, the environment and the production question.
        std::function<std::optional<NfeConfigDto>()> nfeConfig;
        std::function<bool()> modoHomologacao;
        std::function<bool()> deveMostrarDialogProducao;
        std::function<QString()> ufEmpresa;
        // The note step's corrective actions over the record being issued; `salvar` puts the
        // chosen customer on it and stores it.
        std::function<StepNotaFiscalTrail(std::function<VendaDto()> venda, StepNotaFiscalPaginas::SalvarCliente salvar)> trail;
        // The dialogs over the screen of the action.
        std::function<std::shared_ptr<IDeliveryNotaFiscalUi>(QWidget* contexto)> ui;
    };
    explicit DeliveryTransmissaoNotaFiscal(Dependencias d);

    // The order's new store when a note came out, otherwise none. Failures are shown here; only
    // a failure to show one reaches the caller.
    QCoro::Task<std::shared_ptr<VendaStore>> transmitir(DeliveryController& desk, QWidget* contexto, std::shared_ptr<VendaStore> pedido);

private:
    Dependencias d_;
};
