/*
 * Holds the chosen state behind the sort, single-choice, multi-choice and number filters, and
 * turns it into text. The option lists are fixed at construction, and the initial selection is
 * taken as given, with no check that it matches an option's value. Changes go through observables,
 * so widgets that watch them follow.
 */
#include "shared/components/filtros/filtro_opcoes_controllers.h"

#include <algorithm>

#include <QStringList>

FiltroOrdenacaoController::FiltroOrdenacaoController(std::vector<FiltroOrdenacaoItem> i, int selecionado)
    : itens(std::move(i)), itemSelecionado(selecionado)
{
}

QString FiltroOrdenacaoController::toString() const
{
    return QStringLiteral("itemSelecionado: %1, ascendente: %2")
        .arg(itemSelecionado.peek())
        .arg(ascendente.peek() ? QStringLiteral("true") : QStringLiteral("false"));
}

FiltroOpcoesChipController::FiltroOpcoesChipController(std::vector<FiltroOpcoesItem> i, int selecionado)
    : itens(std::move(i)), itemSelecionado(selecionado)
{
}

QString FiltroOpcoesChipController::toString() const
{
    return QStringLiteral("itemSelecionado: %1").arg(itemSelecionado.peek());
}

FiltroVariasOpcoesController::FiltroVariasOpcoesController(std::vector<FiltroOpcoesItem> i, std::vector<int> selecionados)
    : itens(std::move(i))
{
    itensSelecionados.set(std::move(selecionados));
}

void FiltroVariasOpcoesController::setItemSelecionado(bool selecionado, int value)
{
    // Starting from [2, 5, 2], false for 2 leaves [5], while true for 5 gives [2, 5, 2, 5].
    if (selecionado) itensSelecionados.add(value);
    else itensSelecionados.modify([value](std::vector<int>& v) { std::erase(v, value); });
}

bool FiltroVariasOpcoesController::contem(int value) const
{
    const std::vector<int>& v = itensSelecionados.items();
    return std::find(v.begin(), v.end(), value) != v.end();
}

QString FiltroVariasOpcoesController::toString() const
{
    // An empty selection prints as "itensSelecionados: []".
    QStringList v;
    for (int i : itensSelecionados.items()) v << QString::number(i);
    return QStringLiteral("itensSelecionados: [%1]").arg(v.join(QStringLiteral(", ")));
}

QString FiltroNumericoController::toString() const
{
    const std::optional<double>& v = valor.peek();
    // QString::number keeps six significant digits by default, so 1234567 prints as 1.23457e+06;
    // the text is not an exact copy of the value.
    return QStringLiteral("valor: %1").arg(v ? QString::number(*v) : QStringLiteral("null"));
}
