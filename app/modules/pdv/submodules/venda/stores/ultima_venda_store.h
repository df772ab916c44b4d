#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "modules/conta_pagar_receber/dtos/conta_pagar_receber_dto.h"
#include "shared/stores/observable.h"

class VendaStore;

// The sale just finished, kept for the panel of the sale screen: its sale, the receivables
// handed to sharing and reprinting, and whether a step was left undone.
class UltimaVendaStore {
public:
    UltimaVendaStore();
    UltimaVendaStore(const UltimaVendaStore&) = delete;
    UltimaVendaStore& operator=(const UltimaVendaStore&) = delete;

    Observable<std::shared_ptr<VendaStore>> venda;
    Observable<bool> loader{false};
    Observable<bool> animation{false};
    std::vector<ContaPagarReceberDto> contasPagarReceber;

    bool finalizadaComPendencia() const { return finalizadaComPendencia_(); }
    std::optional<QString> mensagemFinalizadaComPendencia() const { return mensagemFinalizadaComPendencia_(); }
    bool temVenda() const { return temVenda_(); }
    bool isDelivery() const { return isDelivery_(); }

    void setVenda(std::shared_ptr<VendaStore> v);
    void setLoader(bool v);
    void setAnimation(bool v);
    // The flag and the message change together.
    void setFinalizadaComPendencia(bool pendente, std::optional<QString> mensagem);
    void reset();

    std::string toText() const;

private:
    Observable<bool> finalizadaComPendenciaValor_{false};
    Observable<std::optional<QString>> mensagemValor_;
    Computed<bool> finalizadaComPendencia_;
    Computed<std::optional<QString>> mensagemFinalizadaComPendencia_;
    Computed<bool> temVenda_;
    Computed<bool> isDelivery_;
};
