/*
 * Holds one item transfer record in memory as observable fields and turns it into the DTO that is
 * stored. Values enter together through Campos, change through the setters or the observables, and
 * leave through toDto or clone, which both read with peek. The opening time of the original sale
 * may be absent here but not in the DTO, so toDto is the point where its absence becomes an error.
 */
#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/dtos/venda_item_transferencia_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"
#include "utilvano/exceptions/app_exception.h"

class VendaItemStore;

// The transfer record of an item moved here from another attendance.
class VendaItemTransferenciaStore {
public:
    // The order of these fields matters: clone fills them by position. Two are optional texts, so
    // swapping idVendaItem and idVendaOriginal would still compile and exchange the ids.
    struct Campos {
        std::optional<BaseStoreFields> base = std::nullopt;
        std::optional<QDateTime> dataHoraAberturaVendaOriginal = std::nullopt;
        std::optional<QString> idVendaItem = std::nullopt;
        std::optional<QString> idVendaOriginal = std::nullopt;
        std::weak_ptr<VendaItemStore> item = {};
        EnumOperacaoTransferencia operacao = EnumOperacaoTransferencia::transferenciaItens;
        double qtd = 0;
    };
    VendaItemTransferenciaStore() : VendaItemTransferenciaStore(Campos{}) {}
    explicit VendaItemTransferenciaStore(Campos c)
        : base(c.base ? std::move(*c.base) : BaseStoreFields()), idVendaOriginal(std::move(c.idVendaOriginal)),
          idVendaItem(std::move(c.idVendaItem)), item(std::move(c.item)),
          dataHoraAberturaVendaOriginal(std::move(c.dataHoraAberturaVendaOriginal)), qtd(c.qtd), operacao(c.operacao)
    {
    }
    // Not copyable, so a second store is made only through clone, which gives the copy observables
    // of its own.
    VendaItemTransferenciaStore(const VendaItemTransferenciaStore&) = delete;
    VendaItemTransferenciaStore& operator=(const VendaItemTransferenciaStore&) = delete;

    BaseStoreFields base;
    Observable<std::optional<QString>> idVendaOriginal;
    Observable<std::optional<QString>> idVendaItem;
    // The item owns this store, so it is held weakly.
    Observable<std::weak_ptr<VendaItemStore>> item;
    Observable<std::optional<QDateTime>> dataHoraAberturaVendaOriginal;
    Observable<double> qtd;
    Observable<EnumOperacaoTransferencia> operacao;

    void setIdVendaItem(std::optional<QString> id) { idVendaItem.setValue(std::move(id)); }
    void setQtd(double v) { qtd = v; }

    // A copy of the identity, the same item (not copied) and the same values.
    std::shared_ptr<VendaItemTransferenciaStore> clone() const
    {
        return std::make_shared<VendaItemTransferenciaStore>(Campos{base.clone(), dataHoraAberturaVendaOriginal.peek(), idVendaItem.peek(),
                                                                    idVendaOriginal.peek(), item.peek(), operacao.peek(), qtd.peek()});
    }

    VendaItemTransferenciaDto toDto() const
    {
        // The DTO holds a plain QDateTime, so an absent time is refused here instead of being
        // dereferenced. The two ids pass through even when absent.
        if (!dataHoraAberturaVendaOriginal.peek())
            throw AppException(QStringLiteral("Data e hora de abertura da venda original não informada."));
        return VendaItemTransferenciaDto{base.toBaseDtoFields(), idVendaOriginal.peek(), idVendaItem.peek(),
                                         *dataHoraAberturaVendaOriginal.peek(), qtd.peek(), operacao.peek()};
    }
};
