/*
 * Moves a supplier between the record that is stored and the store that is edited. A new record is
 * read from a fresh store, so both start with the same defaults.
 */
#include "modules/fornecedor/stores/fornecedor_store.h"

FornecedorStore::FornecedorStore() : endereco(std::make_unique<EnderecoStore>()) {}

void FornecedorStore::setCnpjOuCpf(const std::optional<QString>& value)
{
    action([&] { cpfCnpj = value.value_or(QString()); });
}

FornecedorDto FornecedorStore::toDto() const
{
    FornecedorDto d;
    d.base = base.toBaseDtoFields();
    d.razaoSocial = razaoSocial;
    d.nomeFantasia = nomeFantasia;
    d.cpfCnpj = cpfCnpj.peek();
    d.inscricaoEstadual = inscricaoEstadual;
    d.fone = fone;
    if (endereco) d.endereco = endereco->toDto();
    return d;
}

std::unique_ptr<FornecedorStore> FornecedorFactory::newStore() { return std::make_unique<FornecedorStore>(); }

FornecedorDto FornecedorFactory::newDto() { return newStore()->toDto(); }

std::unique_ptr<FornecedorStore> FornecedorFactory::fromDto(const FornecedorDto& r)
{
    auto s = std::make_unique<FornecedorStore>();
    s->base.fromBaseDtoFields(r.base);
    // A missing name becomes an empty string, so toDto() then returns an empty string rather than
    // no value.
    s->razaoSocial = r.razaoSocial.value_or(QString());
    s->nomeFantasia = r.nomeFantasia.value_or(QString());
    s->cpfCnpj = r.cpfCnpj;
    s->inscricaoEstadual = r.inscricaoEstadual;
    s->fone = r.fone;
    // Without an address in the record, the one made by the constructor stays.
    if (r.endereco) s->endereco->fromDto(r.endereco);
    return s;
}
