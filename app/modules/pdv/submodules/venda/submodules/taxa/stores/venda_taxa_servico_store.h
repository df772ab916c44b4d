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

    double calcularValor(double base) const;
    VendaTaxaServicoDto toDto(double base) const;
};

namespace VendaTaxaServicoStoreFactory {
std::shared_ptr<VendaTaxaServicoStore> fromDto(const VendaTaxaServicoDto& dto);
}
