#include "modules/pdv/submodules/venda/stores/venda_recebimento.h"

#include "modules/pdv/submodules/venda/stores/texto_store.h"

void VendaRecebimentoStore::appendText(std::string& out) const
{
    TextoStore t(out);
    t.add("vencimento", vencimento).add("valorLiquido", valorLiquido());
    t.end();
}

std::shared_ptr<VendaRecebimentoStore> VendaRecebimentoStoreFactory::fromDto(const VendaRecebimentoDto& dto)
{
    auto s = std::make_shared<VendaRecebimentoStore>();
    s->base.fromBaseDtoFields(dto.base);
    s->idVenda = dto.idVenda;
    s->idContaPagarReceber = dto.idContaPagarReceber;
    s->vencimento = dto.vencimento;
    s->valorLiquido.setValue(dto.valorLiquido);
    s->valorLiquidado = dto.valorLiquidado;
    return s;
}
