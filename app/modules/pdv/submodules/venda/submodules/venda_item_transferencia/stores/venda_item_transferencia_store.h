#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/dtos/venda_item_transferencia_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"
#include "utilvano/exceptions/app_exception.h"

// The transfer record of an item moved here from another attendance.
class VendaItemTransferenciaStore {
public:
    VendaItemTransferenciaStore() = default;
    VendaItemTransferenciaStore(const VendaItemTransferenciaStore&) = delete;
    VendaItemTransferenciaStore& operator=(const VendaItemTransferenciaStore&) = delete;

    BaseStoreFields base;
    std::optional<QString> idVendaOriginal;
    Observable<std::optional<QString>> idVendaItem;
    std::optional<QDateTime> dataHoraAberturaVendaOriginal;
    double qtd = 0;
    EnumOperacaoTransferencia operacao = EnumOperacaoTransferencia::transferenciaItens;

    void setIdVendaItem(std::optional<QString> id) { idVendaItem.setValue(std::move(id)); }

    std::shared_ptr<VendaItemTransferenciaStore> clone() const
    {
        auto c = std::make_shared<VendaItemTransferenciaStore>();
        c->base = base.clone();
        c->idVendaOriginal = idVendaOriginal;
        c->idVendaItem.setValue(idVendaItem.peek());
        c->dataHoraAberturaVendaOriginal = dataHoraAberturaVendaOriginal;
        c->qtd = qtd;
        c->operacao = operacao;
        return c;
    }

    VendaItemTransferenciaDto toDto() const
    {
        if (!dataHoraAberturaVendaOriginal)
            throw AppException(QStringLiteral("Data e hora de abertura da venda original não informada."));
        return VendaItemTransferenciaDto{base.toBaseDtoFields(), idVendaOriginal, idVendaItem.peek(),
                                         *dataHoraAberturaVendaOriginal, qtd, operacao};
    }
};
