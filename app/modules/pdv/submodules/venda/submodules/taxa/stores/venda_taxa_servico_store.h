#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/pdv/submodules/venda/submodules/taxa/dtos/venda_taxa_servico_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// One service fee offered for an open sale; only a selected one counts.
class VendaTaxaServicoStore {
public:
    VendaTaxaServicoStore() = default;
    VendaTaxaServicoStore(const VendaTaxaServicoStore&) = delete;
    VendaTaxaServicoStore& operator=(const VendaTaxaServicoStore&) = delete;

    BaseStoreFields base;
    Observable<bool> selecionada{false};
    std::optional<QString> idVenda;
    std::optional<QString> idTaxaServico;
    QString nome;
    // An integer so that a kind read from elsewhere that this build does not know still reaches
    // calcularValor, which refuses it.
    int tipo = static_cast<int>(EnumTipoTaxaServico::valor);
    double valor = 0;
    bool obrigatoria = false;
    bool gorjeta = false;

    void setSelecionada(bool v)
    {
        action([&] { selecionada.setValue(v); });
    }
    double calcularValor(double base) const;
    VendaTaxaServicoDto toDto(double base) const;
    // Same identity and values, the current selection: the fee page edits clones only.
    std::shared_ptr<VendaTaxaServicoStore> clone() const;
};

struct TaxaServicoDto;

namespace VendaTaxaServicoStoreFactory {
std::shared_ptr<VendaTaxaServicoStore> fromDto(const VendaTaxaServicoDto& dto);
// A configured fee applied to a sale, selected. A fee without an id fails.
std::shared_ptr<VendaTaxaServicoStore> fromTaxaServicoDto(const QString& idVenda, const TaxaServicoDto& taxa);
}
