/*
 * Keeps one fee in observable fields while it is edited and converts it from and to a
 * TaxaServicoDto. The factory fills a store from a DTO, the setters change single fields, and
 * toDto gathers the result, replacing empty fields with defaults.
 */
#include "modules/administrativo/config_taxa_servico/stores/taxa_servico_store.h"

// An omitted base, tipo, valor or obrigatoria gets a starting value, while nome and gorjeta stay
// empty when not given.
TaxaServicoStore::TaxaServicoStore(std::optional<BaseStoreFields> base_, std::optional<QString> nome_,
                                   std::optional<EnumTipoTaxaServico> tipo_, std::optional<double> valor_,
                                   std::optional<bool> obrigatoria_, std::optional<bool> gorjeta_)
    : base(base_ ? std::move(base_) : std::optional<BaseStoreFields>(BaseStoreFields())), nome(std::move(nome_)),
      tipo(tipo_ ? tipo_ : std::optional<EnumTipoTaxaServico>(EnumTipoTaxaServico::percentual)),
      valor(valor_ ? valor_ : std::optional<double>(0.0)), obrigatoria(obrigatoria_ ? obrigatoria_ : std::optional<bool>(false)),
      gorjeta(gorjeta_)
{
}

std::optional<QString> TaxaServicoStore::setNome(std::optional<QString> v)
{
    nome = v;
    return v;
}
std::optional<EnumTipoTaxaServico> TaxaServicoStore::setTipo(std::optional<EnumTipoTaxaServico> v)
{
    tipo = v;
    return v;
}
std::optional<double> TaxaServicoStore::setValor(std::optional<double> v)
{
    valor = v;
    return v;
}
std::optional<bool> TaxaServicoStore::setObrigatoria(std::optional<bool> v)
{
    obrigatoria = v;
    return v;
}
// Unlike the other setters, this one never stores an empty value: nullopt becomes false, both in
// the field and in the result.
bool TaxaServicoStore::setGorjeta(std::optional<bool> v)
{
    gorjeta = v.value_or(false);
    return v.value_or(false);
}

TaxaServicoDto TaxaServicoStore::toDto() const
{
    TaxaServicoDto dto;
    const std::optional<BaseStoreFields>& b = base.peek();
    dto.base = b ? b->toBaseDtoFields() : BaseDtoFields{};
    dto.nome = nome.peek().value_or(QString());
    dto.tipo = tipo.peek().value_or(EnumTipoTaxaServico::percentual);
    // After setValor(nullopt) this yields 0.0, which TaxaServicoRepositoryLocal::validate refuses
    // because it is not above zero.
    dto.valor = valor.peek().value_or(0.0);
    dto.obrigatoria = obrigatoria.peek().value_or(false);
    dto.gorjeta = gorjeta.peek().value_or(false);
    return dto;
}

std::shared_ptr<TaxaServicoStore> TaxaServicoStoreFactory::fromDto(const TaxaServicoDto& dto)
{
    BaseStoreFields base;
    base.fromBaseDtoFields(dto.base);
    // The DTO's kind, value and flags are passed explicitly, so the constructor's defaults do not
    // replace them.
    return std::make_shared<TaxaServicoStore>(std::move(base), dto.nome, dto.tipo, dto.valor, dto.obrigatoria, dto.gorjeta);
}
