/*
 * Shows configured tables and tabs by turning their stores into plain number items for an inner
 * GridSelecaoMesasComandas. Both the constructor and setStores() go through itens(), so order and
 * colours are the same for the first list and later ones.
 */
#include "modules/mesas_comandas/components/grid_config_mesas_comandas.h"

#include <QVBoxLayout>

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/stores/comanda_config_store.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"

// No tap action is passed, so the cards do not react. The inner grid starts without a parent and
// gets this widget as its parent through the layout.
GridConfigMesasComandas::GridConfigMesasComandas(std::vector<std::shared_ptr<MesaConfigStore>> mesas,
                                                 std::vector<std::shared_ptr<ComandaConfigStore>> comandas, QWidget* parent)
    : QWidget(parent), grid_(new GridSelecaoMesasComandas(itens(mesas, comandas)))
{
    setObjectName(QStringLiteral("grid config mesas comandas"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
}

void GridConfigMesasComandas::setStores(std::vector<std::shared_ptr<MesaConfigStore>> mesas,
                                        std::vector<std::shared_ptr<ComandaConfigStore>> comandas)
{
    grid_->setItems(itens(mesas, comandas));
}

// Copies the numbers as text, so a number changed later shows after the next setStores(). The
// store pointers must not be null.
std::vector<CardMesaComandaSimple> GridConfigMesasComandas::itens(const std::vector<std::shared_ptr<MesaConfigStore>>& mesas,
                                                                  const std::vector<std::shared_ptr<ComandaConfigStore>>& comandas)
{
    std::vector<CardMesaComandaSimple> out;
    out.reserve(mesas.size() + comandas.size());
    for (const auto& m : mesas) out.push_back({QString::number(m->numero()), QColor::fromRgba(kCorMesa), false, nullptr});
    for (const auto& c : comandas) out.push_back({QString::number(c->numero()), QColor::fromRgba(kCorComanda), false, nullptr});
    return out;
}
