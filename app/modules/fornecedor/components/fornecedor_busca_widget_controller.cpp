/*
 * Keeps the chosen supplier and changes it in one place, setFornecedor, which both the clear
 * action and the search use.
 */
#include "modules/fornecedor/components/fornecedor_busca_widget_controller.h"

#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/components/busca/entidade_busca_texto.h"

void FornecedorBuscaWidgetController::setFornecedor(std::optional<FornecedorDto> value)
{
    // The lambda moves out of a parameter captured by reference, so it must run before this method
    // returns. A nullopt clears the choice.
    action([&] { fornecedor = std::move(value); });
}

QCoro::Task<void> FornecedorBuscaWidgetController::selecionarFornecedor()
{
    const QVariantMap semArgumentos;
    const QString path = Routing()
                             .module(QStringLiteral("configuracoes"))
                             .page(QStringLiteral("fornecedor"))
                             .page(QStringLiteral("buscar"))
                             .to();
    const std::optional<FornecedorDto> escolhido = co_await BuscaRota::selecionar<FornecedorDto>(path, semArgumentos);
    // An empty result means no new choice, not a cleared one.
    if (escolhido) setFornecedor(escolhido);
}

QString FornecedorBuscaWidgetController::toString() const
{
    return entidade_busca::linha("FornecedorBuscaWidgetController", "fornecedor", entidade_busca::nomeOu(fornecedor()));
}
