/*
 * Declares a display grid for configured tables and tabs, which passes its items to one inner
 * selection grid.
 */
#pragma once

#include <memory>
#include <vector>

#include <QColor>
#include <QWidget>

#include "modules/mesas_comandas/components/grid_selecao_mesas_comandas.h"

// Forward declarations are enough for the shared_ptr parameters; the .cpp includes the stores to
// read their numbers.
class ComandaConfigStore;
class MesaConfigStore;

// The configured numbers as cards that react to nothing: tables (green) first, then tabs
// (blue), each in list order.
class GridConfigMesasComandas : public QWidget {
    Q_OBJECT
public:
    // Alpha comes first, and 0xFF makes the colour opaque.
    static constexpr QRgb kCorMesa = 0xFF1BA42B;
    static constexpr QRgb kCorComanda = 0xFF0085FF;

    GridConfigMesasComandas(std::vector<std::shared_ptr<MesaConfigStore>> mesas,
                            std::vector<std::shared_ptr<ComandaConfigStore>> comandas, QWidget* parent = nullptr);

    void setStores(std::vector<std::shared_ptr<MesaConfigStore>> mesas, std::vector<std::shared_ptr<ComandaConfigStore>> comandas);
    GridSelecaoMesasComandas* grid() const { return grid_; }

    // Static, so the constructor can call it while still initialising grid_.
    static std::vector<CardMesaComandaSimple> itens(const std::vector<std::shared_ptr<MesaConfigStore>>& mesas,
                                                    const std::vector<std::shared_ptr<ComandaConfigStore>>& comandas);

private:
    // Owned through Qt's parent chain and kept by setStores(), so the pointer from grid() stays
    // valid while this widget lives.
    GridSelecaoMesasComandas* grid_;
};
