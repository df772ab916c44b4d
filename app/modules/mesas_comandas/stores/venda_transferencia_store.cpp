/*
 * Keeps the two totals of a transfer as values computed from the item list: the quantities chosen
 * and the quantities the sale items hold. Changing the destination affects neither.
 */
#include "modules/mesas_comandas/stores/venda_transferencia_store.h"

#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/stores/venda_item_transferencia_store.h"

VendaTransferenciaStore::VendaTransferenciaStore(QString idVendaOriginal_, std::vector<ItemPtr> itens_, std::shared_ptr<VendaStore> venda)
    : idVendaOriginal(std::move(idVendaOriginal_)), venda_(std::move(venda)),
      qtdTotalSelecionada_([this] {
          // Chosen quantities of 1.5 and 2 give 3.5; an empty list gives 0.
          double total = 0;
          for (const ItemPtr& s : itens.items()) total += s->qtd();
          return total;
      }),
      qtdTotalDisponivel_([this] {
          // The stores point weakly to their sale items, so an item that no longer exists adds
          // nothing.
          double total = 0;
          for (const ItemPtr& s : itens.items())
              if (const auto item = s->item().lock()) total += item->qtd();
          return total;
      })
{
    // The list is declared before both totals, so their lambdas refer to a constructed list, empty
    // until this line fills it.
    itens.set(std::move(itens_));
}

void VendaTransferenciaStore::setDestino(const MesaComandaDto& d)
{
    action([&] { destino = d; });
}

// std::to_string prints doubles with six decimals, so a selected 1.5 reads 1.500000.
std::string VendaTransferenciaStore::toText() const
{
    const auto& d = destino.peek();
    return "itens: " + std::to_string(itens.items().size()) + ",\nidVendaOriginal: " + idVendaOriginal.peek().toStdString() +
           ",\ndestino: " + (d ? d->identificador().toStdString() : std::string("null")) +
           ",\nqtdTotalSelecionada: " + std::to_string(qtdTotalSelecionada_.peek()) +
           ",\nqtdTotalDisponivel: " + std::to_string(qtdTotalDisponivel_.peek()) + "\n    ";
}
