/*
 * Copies the tax settings between the plain record and the observable store the page edits. A
 * field added to the record must be added in both directions, or it is lost on a save.
 */
#include "modules/administrativo/fiscal/stores/configuracao_fiscal_store.h"

ConfiguracaoFiscalDto ConfiguracaoFiscalStore::toDto() const
{
    ConfiguracaoFiscalDto d;
    d.base = base.toBaseDtoFields();
    d.sitTribIcms = sitTribIcms.peek();
    d.pRedBcEfetIcms = pRedBcEfetIcms.peek();
    d.pAliqEfetIcms = pAliqEfetIcms.peek();
    d.sitTribPisCofins = sitTribPisCofins.peek();
    return d;
}

// Situation pointers are copied as they are, since they point to the shared list entries.
std::shared_ptr<ConfiguracaoFiscalStore> ConfiguracaoFiscalStoreFactory::fromDto(const std::optional<ConfiguracaoFiscalDto>& dto)
{
    if (!dto) return nullptr;
    auto s = std::make_shared<ConfiguracaoFiscalStore>();
    s->base.fromBaseDtoFields(dto->base);
    s->sitTribIcms = dto->sitTribIcms;
    s->pRedBcEfetIcms = dto->pRedBcEfetIcms;
    s->pAliqEfetIcms = dto->pAliqEfetIcms;
    s->sitTribPisCofins = dto->sitTribPisCofins;
    return s;
}

std::shared_ptr<ConfiguracaoFiscalStore> ConfiguracaoFiscalStoreFactory::novo() { return std::make_shared<ConfiguracaoFiscalStore>(); }
