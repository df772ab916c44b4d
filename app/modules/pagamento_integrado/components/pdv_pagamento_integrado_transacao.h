#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "modules/pagamento_integrado/dtos/cliente_hub_dto.h"
#include "modules/pagamento_integrado/services/pagamento_hub_cobranca_service.h"
#include "modules/pdv/pdv_finalizacao.h"

class PagamentoHub;
class PagamentoIntegradoPOSService;
class QWidget;
struct VendaFormaPagamentoDto;

// Charges the sale's card and PIX payments on the terminals paired with this device, each over
// a hub of its own, behind a progress dialog whose "Cancelar" asks the terminal to abort.
class PdvPagamentoIntegradoTransacao : public IPdvCobrancaPos {
public:
    struct Dependencias {
        std::shared_ptr<PagamentoIntegradoPOSService> pos;
        std::function<QCoro::Task<std::shared_ptr<PagamentoHub>>()> novoHub;
        std::function<std::optional<ClienteHubDto>()> cliente;
        std::function<QWidget*()> contexto;
        TemposCobrancaHub tempos;
        // Prints the terminal's receipt of a charged payment; none: nothing prints.
        std::function<QCoro::Task<void>(VendaFormaPagamentoDto pagamento)> imprimir;
    };
    explicit PdvPagamentoIntegradoTransacao(Dependencias d) : d_(std::move(d)) {}

    bool temAplicativosVinculados() override;
    QCoro::Task<void> cobrar(std::shared_ptr<VendaFormaPagamentoStore> pagamento, int i, int n, std::function<VendaDto()> venda) override;
    // Reverses the payment's card transaction on the terminal that charged it and stamps it
    // cancelled; a PIX transaction taken without a terminal is left as it is.
    QCoro::Task<void> cancelarTransacao(QWidget* context, std::shared_ptr<VendaFormaPagamentoStore> pagamento);

    // Offers back, one by one, the charges an earlier run left without their sale stored: the sale
    // recovered onto the payment page (`recuperar`; the rest wait for the next opening), the
    // approved transaction cancelled, or an unanswered charge discarded.
    QCoro::Task<void> recuperarPendentes(QWidget* context, std::function<QCoro::Task<void>(VendaDto)> recuperar);

private:
    Dependencias d_;
};
