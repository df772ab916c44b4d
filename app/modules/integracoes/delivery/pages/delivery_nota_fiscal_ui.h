/*
 * Declares the dialog-based answers to the note-issuing interface, so that the issuing code can
 * await an operator's decision without knowing any widget.
 */
#pragma once

#include <memory>

#include <QPointer>

#include "modules/integracoes/delivery/controllers/delivery_transmissao_nota_fiscal.h"

class ClienteService;

// The questions of issuing an order's note, as the standard dialogs over one screen.
class DeliveryNotaFiscalUiPadrao final : public IDeliveryNotaFiscalUi {
public:
    DeliveryNotaFiscalUiPadrao(QWidget* contexto, std::shared_ptr<ClienteService> clientes);

    QCoro::Task<std::optional<DocumentoClienteResponse>> informarCpfCnpj() override;
    QCoro::Task<bool> dadosIncompletos() override;
    QCoro::Task<std::optional<VendaClienteDto>> formularioCliente(std::optional<VendaClienteDto> inicial) override;
    QCoro::Task<bool> confirmarHomologacao(EnumModelo modelo) override;
    QCoro::Task<bool> confirmarProducao(EnumModelo modelo) override;
    QCoro::Task<void> aguarde(std::function<QCoro::Task<void>()> operacao) override;
    QCoro::Task<void> stepper(std::vector<std::shared_ptr<StepStore>> passos) override;
    // Rethrows the error when the screen is gone, so callers must be ready for an exception here.
    QCoro::Task<void> mostrarErro(std::exception_ptr erro) override;
    void avisarErro(QString mensagem) override;

private:
    // Becomes null by itself when the widget is destroyed; the methods test it before opening a
    // dialog.
    QPointer<QWidget> contexto_;
    std::shared_ptr<ClienteService> clientes_;
};
