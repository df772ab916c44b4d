/*
 * Carries an institution between its DTO and the observable state that is edited. A store comes
 * from novo or fromDto, changes through the setters, and gives its values back through toDto.
 */
#include "modules/administrativo/instituicao_financeira/stores/instituicao_financeira_store.h"

void InstituicaoFinanceiraStore::setNome(std::optional<QString> value)
{
    // The lambda refers to the parameter, so action has to run it before this setter returns.
    action([&] { nome = std::move(value); });
}

void InstituicaoFinanceiraStore::setCnpj(std::optional<QString> value)
{
    action([&] { cnpj = std::move(value); });
}

void InstituicaoFinanceiraStore::setPadrao(bool value)
{
    action([&] { padrao = value; });
}

std::shared_ptr<InstituicaoFinanceiraStore> InstituicaoFinanceiraStore::clone() const
{
    auto c = std::make_shared<InstituicaoFinanceiraStore>();
    c->base = base.clone();
    c->nome = nome.peek();
    c->cnpj = cnpj.peek();
    c->padrao = padrao.peek();
    return c;
}

InstituicaoFinanceiraDto InstituicaoFinanceiraStore::toDto() const
{
    // Positional: nome and cnpj have the same type, so swapping them would still compile.
    return {base.toBaseDtoFields(), nome.peek(), cnpj.peek(), padrao.peek()};
}

std::shared_ptr<InstituicaoFinanceiraStore> InstituicaoFinanceiraStoreFactory::novo()
{
    return std::make_shared<InstituicaoFinanceiraStore>();
}

std::shared_ptr<InstituicaoFinanceiraStore> InstituicaoFinanceiraStoreFactory::fromDto(const InstituicaoFinanceiraDto& dto)
{
    // Fields are assigned directly, without action, because nobody else holds the store yet.
    auto s = std::make_shared<InstituicaoFinanceiraStore>();
    s->base.fromBaseDtoFields(dto.base);
    s->nome = dto.nome;
    s->cnpj = dto.cnpj;
    s->padrao = dto.padrao;
    return s;
}
