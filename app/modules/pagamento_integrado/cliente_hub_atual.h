#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pagamento_integrado/dtos/cliente_hub_dto.h"

// This device's identity at the payment hub, held by the global state for the whole run.
class IClienteHubAtual {
public:
    virtual ~IClienteHubAtual() = default;
    // Builds the identity once (company, account, the payment settings row); later calls only
    // refresh the company's name.
    virtual QCoro::Task<void> carregarClienteWebsocket() = 0;
    virtual std::optional<ClienteHubDto> clienteHubAtual() const = 0;
    // Stores the connection's user id; nothing when there is no identity.
    virtual std::optional<QString> atualizarConexaoIdCliente(const QString& conexaoId) = 0;
    // Clears the connection id only while it is still `conexaoId` (another hub may have started since).
    virtual void limparConexaoIdCliente(const QString& conexaoId) = 0;
    virtual void atualizarNomeClienteHub(const QString& nome) = 0;
};
