/*
 * Converts a settlement paid with the sale between its record and its store, and writes the short
 * text form of it.
 */
#include "modules/pdv/submodules/venda/stores/venda_recebimento.h"

#include "modules/pdv/submodules/venda/stores/texto_store.h"

void VendaRecebimentoStore::appendText(std::string& out) const
{
    TextoStore t(out);
    t.add("vencimento", vencimento).add("valorLiquido", valorLiquido());
    t.end();
}

RecebimentoPagamentoDto VendaRecebimentoStore::toDto() const
{
    // The whole row is copied first and the store's own fields then overwrite it. In the opposite
    // order the loaded values in `registro` would undo changes to the amounts, ids and due date.
    RecebimentoPagamentoDto d = registro;
    d.base = base.toBaseDtoFields();
    d.idVenda = idVenda;
    d.contaPagarReceber.base.id = idContaPagarReceber;
    d.contaPagarReceber.vencimento = vencimento;
    d.valorLiquido = valorLiquido.peek();
    d.valorLiquidado = valorLiquidado;
    return d;
}

std::shared_ptr<VendaRecebimentoStore> VendaRecebimentoStoreFactory::fromDto(const RecebimentoPagamentoDto& dto)
{
    auto s = std::make_shared<VendaRecebimentoStore>();
    s->registro = dto;
    s->base.fromBaseDtoFields(dto.base);
    s->idVenda = dto.idVenda;
    s->idContaPagarReceber = dto.contaPagarReceber.base.id;
    s->vencimento = dto.contaPagarReceber.vencimento;
    s->valorLiquido.setValue(dto.valorLiquido);
    s->valorLiquidado = dto.valorLiquidado;
    return s;
}
