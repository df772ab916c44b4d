/*
 * Holds the chosen customer and lets the user pick another on the "buscar" page of the cliente
 * module, waiting for the result.
 */
#include "modules/cliente/components/cliente_busca_widget_controller.h"

#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/components/busca/entidade_busca_texto.h"

void ClienteBuscaWidgetController::setCliente(std::optional<ClienteDto> value)
{
    action([&] { cliente = std::move(value); });
}

QCoro::Task<void> ClienteBuscaWidgetController::selecionarCliente()
{
    const QVariantMap semArgumentos;
    const QString path = Routing().module(QStringLiteral("cliente")).page(QStringLiteral("buscar")).to();
    const std::optional<ClienteDto> escolhido = co_await BuscaRota::selecionar<ClienteDto>(path, semArgumentos);
    // Coming back without a choice keeps the present customer; removing it takes setCliente with
    // nullopt.
    if (escolhido) setCliente(escolhido);
}

QString ClienteBuscaWidgetController::toString() const
{
    return entidade_busca::linha("ClienteBuscaWidgetController", "cliente", entidade_busca::nomeOu(cliente()));
}
