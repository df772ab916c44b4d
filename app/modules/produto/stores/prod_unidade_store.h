#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/produto/dtos/prod_unidade_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The observable unit of the unit form and of a product's edit store.
class ProdUnidadeStore {
public:
    ProdUnidadeStore() = default;
    ProdUnidadeStore(const ProdUnidadeStore&) = delete;
    ProdUnidadeStore& operator=(const ProdUnidadeStore&) = delete;

    BaseStoreFields base;
    Observable<std::optional<QString>> descricao;
    Observable<int> numeroCasasDecimais{0};
    Observable<bool> pesadaNoCaixa{false};
    // Set once the user used the switch on this opening of the form.
    Observable<bool> pesadaNoCaixaAlteradoPeloUsuario{false};

    bool habilitarPesadaNoCaixa() const { return numeroCasasDecimais() > 0; }

    void setDescricao(const std::optional<QString>& v) { descricao = v; }
    // Until the user used the switch, a unit with decimals is weighed and one without is not;
    // afterwards only 0 decimals turns weighing off.
    void setNumeroCasasDecimais(int n)
    {
        action([&] {
            numeroCasasDecimais = n;
            if (!pesadaNoCaixaAlteradoPeloUsuario.peek()) pesadaNoCaixa = n > 0;
            else if (n == 0) pesadaNoCaixa = false;
        });
    }
    void setPesadaNoCaixa(bool v) { pesadaNoCaixa = v; }
    void setPesadaNoCaixaAlteradoPeloUsuario(bool v) { pesadaNoCaixaAlteradoPeloUsuario = v; }

    ProdUnidadeDto toDto() const
    {
        ProdUnidadeDto dto;
        dto.base = base.toBaseDtoFields();
        dto.descricao = descricao.peek();
        dto.numeroCasasDecimais = numeroCasasDecimais.peek();
        dto.pesadaNoCaixa = pesadaNoCaixa.peek();
        return dto;
    }
};

struct ProdUnidadeStoreFactory {
    static std::shared_ptr<ProdUnidadeStore> novo() { return std::make_shared<ProdUnidadeStore>(); }
    // Loading sets the decimals without the weighing rule: a stored unit keeps its switch.
    static std::shared_ptr<ProdUnidadeStore> fromDto(const ProdUnidadeDto& dto)
    {
        auto store = std::make_shared<ProdUnidadeStore>();
        store->base.fromBaseDtoFields(dto.base);
        store->descricao = dto.descricao;
        store->numeroCasasDecimais = dto.numeroCasasDecimais.value_or(0);
        store->pesadaNoCaixa = dto.pesadaNoCaixa.value_or(false);
        return store;
    }
};
