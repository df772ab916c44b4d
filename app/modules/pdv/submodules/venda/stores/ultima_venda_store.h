#pragma once

#include <memory>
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
    UltimaVendaStore() = default;
    UltimaVendaStore(const UltimaVendaStore&) = delete;
    UltimaVendaStore& operator=(const UltimaVendaStore&) = delete;

    Observable<std::shared_ptr<VendaStore>> venda;
    Observable<bool> loader{false};
    Observable<bool> animation{false};
    Observable<bool> finalizadaComPendencia{false};
    // Empty when nothing is pending.
    Observable<QString> mensagemFinalizadaComPendencia;
    std::vector<ContaPagarReceberDto> contasPagarReceber;

    bool temVenda() const;
    bool isDelivery() const;

    void setVenda(std::shared_ptr<VendaStore> v);
    void setLoader(bool v);
    void setAnimation(bool v);
    // The flag and the message change together.
    void setFinalizadaComPendencia(bool pendente, const QString& mensagem = QString());
    void reset();

    std::string toText() const;
};
