/*
 * Holds the state of one transfer while it is being chosen. The item list feeds both totals, the
 * destination stays empty until it is set, and the sale is held so that the weakly referenced
 * items stay alive.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "modules/mesas_comandas/dtos/mesa_comanda_dto.h"
#include "shared/stores/observable.h"

class VendaItemTransferenciaStore;
class VendaStore;

// What one transfer dialog has chosen: a quantity per offered item and the destination.
class VendaTransferenciaStore {
public:
    using ItemPtr = std::shared_ptr<VendaItemTransferenciaStore>;

    // `venda` keeps the items the stores point to alive.
    VendaTransferenciaStore(QString idVendaOriginal, std::vector<ItemPtr> itens, std::shared_ptr<VendaStore> venda = nullptr);
    // The lambdas behind the totals capture this, so a copy would go on summing the list of the
    // original.
    VendaTransferenciaStore(const VendaTransferenciaStore&) = delete;
    VendaTransferenciaStore& operator=(const VendaTransferenciaStore&) = delete;

    ObservableList<ItemPtr> itens;
    Observable<QString> idVendaOriginal;
    Observable<std::optional<MesaComandaDto>> destino;

    double qtdTotalSelecionada() const { return qtdTotalSelecionada_(); }
    double qtdTotalDisponivel() const { return qtdTotalDisponivel_(); }
    void setDestino(const MesaComandaDto& d);
    const std::shared_ptr<VendaStore>& venda() const { return venda_; }
    std::string toText() const;

private:
    // When this is null, someone else must own the sale items, or they drop out of the available
    // total.
    std::shared_ptr<VendaStore> venda_;
    // Both totals must stay declared after itens: members are built in declaration order and
    // destroyed in reverse, and the totals read that list.
    Computed<double> qtdTotalSelecionada_;
    Computed<double> qtdTotalDisponivel_;
};
