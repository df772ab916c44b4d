/*
 * Holds a product's flavour links and multi-flavour settings as observable form state. The base
 * class keeps the product id and the links; the derived one adds the limit and the pricing mode
 * and builds the record. The link list is passed on as a shared object from DTO to store and back,
 * so a change made inside it shows in the records that hold it.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "modules/produto/dtos/prod_multissabor_dto.h"
#include "shared/stores/observable.h"

// A product's flavour links as the product form edits them.
class ProdComposicaoStore {
public:
    ProdComposicaoStore(std::optional<QString> idProduto, SharedList<ProdComposicaoItemDto> produtosComposicao)
        : idProduto(std::move(idProduto)), produtosComposicao(std::move(produtosComposicao))
    {
    }
    // Virtual so that a derived store can be destroyed through a pointer to this class.
    virtual ~ProdComposicaoStore() = default;
    ProdComposicaoStore(const ProdComposicaoStore&) = delete;
    ProdComposicaoStore& operator=(const ProdComposicaoStore&) = delete;

    Observable<std::optional<QString>> idProduto;
    // The list object is the record's: the record built by toDto shares it.
    Observable<SharedList<ProdComposicaoItemDto>> produtosComposicao;
    // ProdMultissaborStore::toDto writes multissabor as a constant and does not read this field.
    Observable<EnumTipoProdutoComposicao> tipoProdutoComposicao{EnumTipoProdutoComposicao::multissabor};

    SharedList<ProdComposicaoItemDto> setProdutosComposicao(SharedList<ProdComposicaoItemDto> lista)
    {
        // Replaces the list object itself; a record built earlier keeps the old one.
        produtosComposicao = lista;
        return lista;
    }
};

// The multi-flavour settings: the flavour limit and the pricing mode.
class ProdMultissaborStore : public ProdComposicaoStore {
public:
    // limitarSabores is derived from the limit: 3 gives true, null gives false. A null pricing
    // mode becomes proporcional.
    ProdMultissaborStore(std::optional<QString> idProduto, SharedList<ProdComposicaoItemDto> produtosComposicao,
                         std::optional<int> limiteSabores = std::nullopt,
                         std::optional<EnumFormaCalculoMultissabor> formaCalculoMultissabor = std::nullopt)
        : ProdComposicaoStore(std::move(idProduto), std::move(produtosComposicao)), limiteSabores(limiteSabores),
          limitarSabores(limiteSabores.has_value()),
          formaCalculoMultissabor(formaCalculoMultissabor.value_or(EnumFormaCalculoMultissabor::proporcional))
    {
    }

    Observable<std::optional<int>> limiteSabores;
    // toDto ignores this switch and stores limiteSabores alone, which is why setLimitarSabores has
    // to clear the limit when switching off.
    Observable<bool> limitarSabores;
    Observable<EnumFormaCalculoMultissabor> formaCalculoMultissabor;
    // Never set and never stored.
    Observable<std::optional<QString>> idSizePizzaIFood;

    EnumFormaCalculoMultissabor setFormaCalculoMultissabor(EnumFormaCalculoMultissabor v)
    {
        formaCalculoMultissabor = v;
        return v;
    }
    std::optional<int> setLimiteSabores(std::optional<int> v)
    {
        limiteSabores = v;
        return v;
    }
    // Switched off, the limit goes too.
    void setLimitarSabores(bool v)
    {
        // Switching on leaves the limit as it is: if it was null, toDto goes on storing null until
        // setLimiteSabores gives a number.
        action([&] {
            limitarSabores = v;
            if (!v) setLimiteSabores(std::nullopt);
        });
    }

    std::shared_ptr<ProdMultissaborDto> toDto() const
    {
        auto dto = std::make_shared<ProdMultissaborDto>();
        dto->limiteSabores = limiteSabores.peek();
        dto->formaCalculoMultissabor = formaCalculoMultissabor.peek();
        dto->idProduto = idProduto.peek();
        dto->produtosComposicao = produtosComposicao.peek();
        dto->tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
        return dto;
    }
};

struct ProdMultissaborStoreFactory {
    static std::shared_ptr<ProdMultissaborStore> fromDto(const std::shared_ptr<ProdMultissaborDto>& dto)
    {
        // No settings give no store, so callers must expect a null pointer.
        if (!dto) return nullptr;
        return std::make_shared<ProdMultissaborStore>(dto->idProduto, dto->produtosComposicao, dto->limiteSabores,
                                                      dto->formaCalculoMultissabor);
    }
};
