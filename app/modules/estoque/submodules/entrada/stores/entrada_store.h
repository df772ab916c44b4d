#pragma once

#include <memory>
#include <vector>

#include <QDateTime>

#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "modules/estoque/submodules/entrada/stores/entrada_item_store.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

class FornecedorStore;
class NotaFiscalCompraStore;

// The stock entry being edited: its items and the totals the screens show.
class EntradaStore {
public:
    struct Args {
        std::optional<BaseStoreFields> base;
        QDateTime dataHora;
        std::shared_ptr<FornecedorStore> fornecedor;
        std::vector<std::shared_ptr<EntradaItemStore>> itens;
        std::shared_ptr<NotaFiscalCompraStore> notaFiscalCompra;
        EnumTipoEntrada tipoEntrada = EnumTipoEntrada::manual;
    };
    explicit EntradaStore(Args args);
    ~EntradaStore();
    EntradaStore(const EntradaStore&) = delete;
    EntradaStore& operator=(const EntradaStore&) = delete;

    BaseStoreFields base;
    QDateTime dataHora;
    Observable<std::shared_ptr<FornecedorStore>> fornecedor;
    std::shared_ptr<NotaFiscalCompraStore> notaFiscalCompra;
    EnumTipoEntrada tipoEntrada;
    ObservableList<std::shared_ptr<EntradaItemStore>> itens;

    Computed<bool> temProdutoNaoVinculado;
    // Sum of the line totals, not rounded again.
    Computed<double> valorTotal;

    EntradaDto toDto() const;
    QString toString() const;
};

struct EntradaFactory {
    // Now, no supplier, no invoice, no items.
    static std::shared_ptr<EntradaStore> newStore(EnumTipoEntrada tipo);
    static std::shared_ptr<EntradaStore> fromDto(const EntradaDto& dto);
    // The same entry as a new unsaved one: new entry id, new item ids, items re-parented.
    static EntradaDto recriarIds(const EntradaDto& dto);
};
