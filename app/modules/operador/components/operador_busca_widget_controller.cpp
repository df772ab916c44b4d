/*
 * Keeps the chosen operator and the lock flag, and changes them through action. Selecting awaits
 * the search route and stores its record through setOperador, the same path that clearing the
 * field uses.
 */
#include "modules/operador/components/operador_busca_widget_controller.h"

#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/components/busca/entidade_busca_texto.h"

void OperadorBuscaWidgetController::setOperador(std::optional<OperadorDto> value)
{
    action([&] { operador = std::move(value); });
}

void OperadorBuscaWidgetController::setOperadorAdmin(bool value)
{
    action([&] { operadorAdmin = value; });
}

QCoro::Task<void> OperadorBuscaWidgetController::selecionarOperador()
{
    // The field of a locked page cannot be tapped; a call by code keeps the lock too.
    if (!operadorAdmin()) co_return;
    const QVariantMap semArgumentos;
    const QString path = Routing().module(QStringLiteral("operador")).page(QStringLiteral("buscar")).to();
    // The await lasts until the search route completes; an empty result leaves the current choice
    // untouched.
    const std::optional<OperadorDto> escolhido = co_await BuscaRota::selecionar<OperadorDto>(path, semArgumentos);
    if (escolhido) setOperador(escolhido);
}

std::optional<QString> OperadorBuscaWidgetController::idOperador() const
{
    const auto& o = operador();
    // Gives none both when no operator is chosen and when the chosen one has no id.
    return o ? o->base.id : std::nullopt;
}

QString OperadorBuscaWidgetController::toString() const
{
    using namespace entidade_busca;
    return linha("OperadorBuscaWidgetController", "operador", nomeOu(operador())) +
           linha("OperadorBuscaWidgetController", "operadorAdmin", boolText(operadorAdmin()));
}
