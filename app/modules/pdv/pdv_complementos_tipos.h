#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/stores/venda_item_store.h"

class IProdComplementoService;
class ProdComplementoItemService;
class ProdComposicaoItemService;
class ProdComposicaoService;
class VendaStore;
struct ProdComposicaoItemDto;
struct ProdutoDto;

// What the add-on and flavour commands ask of the screen. The sale page's side implements it;
// tests give their own.
class IPdvComplementosUi {
public:
    virtual ~IPdvComplementosUi() = default;
    // The add-on dialog over the item and its candidates (which it may extend): true once
    // confirmed and written into the item.
    virtual QCoro::Task<bool> informarComplementos(VendaItemPtr item, std::vector<ComplementoItemPtr> candidatos) = 0;
    // The flavour dialog; completes when it closed (it appends the chosen flavours itself).
    virtual QCoro::Task<void> informarSabores(std::shared_ptr<const ProdutoDto> produto, std::vector<VendaItemPtr> candidatos) = 0;
};

// What the add-on and flavour commands use beside the controller's own services. A missing
// service reads as "nothing registered".
struct PdvComplementosServicos {
    std::shared_ptr<IProdComplementoService> complementos;
    std::shared_ptr<ProdComposicaoService> composicao;
    std::shared_ptr<ProdComposicaoItemService> composicaoItens;
    std::shared_ptr<ProdComplementoItemService> complementoItens;
    // The catalogue record of a product (read off the UI thread); none when it does not exist.
    std::function<std::optional<ProdutoDto>(const QString& id)> produto;
    // Reloads the company's permissions and throws OperadorNaoPodeCadastrarItemComplementoException
    // when the logged operator needs an administrator for a new add-on item.
    std::function<QCoro::Task<void>()> verificaOperadorPodeCadastrarItemComplemento;
    std::function<bool()> baseCentralizadaAtiva;
    // Queues a catalogue entity for the marketplace (a no-op without the integration).
    std::function<void(const QString& entidade, const QString& id)> gerarSincronizacaoIFood;
};

namespace pdv_complementos {

// What a sale item takes of a product (the flavour, or the multi-flavour product itself).
ProdutoVenda produtoVenda(const ProdutoDto& produto);

// Character-code order of the descriptions (upper case before lower case).
void ordenarComplementoItens(std::vector<ComplementoItemPtr>& lista);

// Writes the chosen candidates into one target item: fresh copies for it, merged with what it
// holds (stored entries kept by identity or marked deleted, unsaved ones dropped).
void aplicarComplementos(VendaItemStore& alvo, const std::vector<ComplementoItemPtr>& selecionados, const QDateTime& agora);

// Copies of the chosen candidates for every item the choice goes to: the item itself, or each
// flavour of its composition.
void aplicarComplementosNoItem(VendaItemStore& item, const std::vector<ComplementoItemPtr>& candidatos, const QDateTime& agora);

}  // namespace pdv_complementos
