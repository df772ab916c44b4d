/*
 * Holds the receipt settings while they are edited: each switch is an Observable<bool>, changed
 * through a setter and read back by the page's reaction. The factory functions build a store from
 * the defaults or from a record, and toDto turns it back into a record for saving.
 */
#pragma once

#include <memory>

#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The receipt settings being edited.
class ConfigComprovantesStore {
public:
    // Holds the record's identity and timestamps; a save refreshes this part from the stored
    // record.
    BaseStoreFields base;
    Observable<bool> habilitadoCancelamento{true};
    Observable<bool> habilitadoCarnePagamento{true};
    Observable<bool> habilitadoFechamentoCaixa{true};
    Observable<bool> habilitadoNFCe{true};
    Observable<bool> habilitadoNumeroAtendimento{false};
    // Empty until a loaded row brings a number or the switch is first flipped. It is not
    // observable, so a change to it alone notifies no one.
    std::optional<int> proximoNumeroAtendimento;
    Observable<bool> habilitadoPix{true};
    Observable<bool> habilitadoRecebimento{true};
    Observable<bool> habilitadoSangria{true};
    Observable<bool> habilitadoSuprimento{true};
    Observable<bool> habilitadoTicket{false};
    Observable<bool> habilitadoTransacaoPOS{true};
    Observable<bool> habilitadoVenda{true};
    Observable<bool> habilitadoPedidoAtendimento{true};
    Observable<bool> habilitadoLogoEmpresa{false};

    // The setters share one signature, taking a bool and returning nothing, so the page can keep
    // them as member pointers in one table.
    void setHabilitadoCancelamento(bool v) { habilitadoCancelamento = v; }
    void setHabilitadoCarnePagamento(bool v) { habilitadoCarnePagamento = v; }
    void setHabilitadoFechamentoCaixa(bool v) { habilitadoFechamentoCaixa = v; }
    void setHabilitadoNFCe(bool v) { habilitadoNFCe = v; }
    // Switching it either way gives a counter that has none the number 1.
    void setHabilitadoNumeroAtendimento(bool v);
    void setHabilitadoPix(bool v) { habilitadoPix = v; }
    void setHabilitadoRecebimento(bool v) { habilitadoRecebimento = v; }
    void setHabilitadoSangria(bool v) { habilitadoSangria = v; }
    void setHabilitadoSuprimento(bool v) { habilitadoSuprimento = v; }
    void setHabilitadoTicket(bool v) { habilitadoTicket = v; }
    void setHabilitadoTransacaoPOS(bool v) { habilitadoTransacaoPOS = v; }
    void setHabilitadoVenda(bool v) { habilitadoVenda = v; }
    void setHabilitadoPedidoAtendimento(bool v) { habilitadoPedidoAtendimento = v; }
    // Writes habilitadoLogoEmpresa, although its name differs from the field's.
    void setHabilitadoImpressaoLogo(bool v) { habilitadoLogoEmpresa = v; }

    ConfigComprovantesDto toDto() const;
    // The fourteen switches, "name: value" a line.
    QString toString() const;
};

namespace ConfigComprovantesFactory {
// The defaults with a fresh identity and no timestamps.
std::unique_ptr<ConfigComprovantesStore> newStore();
// A snapshot of a store from newStore, with the same defaults.
ConfigComprovantesDto newDto();
std::unique_ptr<ConfigComprovantesStore> fromDto(const ConfigComprovantesDto& dto);
}  // namespace ConfigComprovantesFactory
