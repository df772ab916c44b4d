#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"

#include "modules/cliente/dtos/cliente_dto.h"

void VendaClienteStore::setCpf(std::optional<QString> value)
{
    action([&] { cpf = std::move(value); });
}

void VendaClienteStore::setCnpj(std::optional<QString> value)
{
    action([&] { cnpj = std::move(value); });
}

std::shared_ptr<VendaClienteStore> VendaClienteStoreFactory::fromClienteDto(const ClienteDto& cliente,
                                                                            const std::optional<QString>& idEndereco)
{
    auto store = std::make_shared<VendaClienteStore>();
    const ClienteEnderecoDto* escolhido = nullptr;
    if (idEndereco) {
        for (const auto& e : cliente.clienteEnderecos)
            if (e.base.id == idEndereco) {
                escolhido = &e;
                break;
            }
    }
    if (!escolhido) {
        for (const auto& e : cliente.clienteEnderecos)
            if (e.principal && !e.base.isDeleted()) {
                escolhido = &e;
                break;
            }
    }
    action([&] {
        store->id = cliente.base.id;
        store->nome = cliente.nome;
        store->cpf = cliente.cpf;
        store->cnpj = cliente.cnpj;
        store->inscricaoEstadual = cliente.inscricaoEstadual;
        store->fone = cliente.fone;
        store->email = cliente.email;
        if (escolhido) {
            auto endereco = std::make_shared<EnderecoStore>();
            endereco->fromDto(static_cast<const EnderecoDto&>(*escolhido));
            store->endereco = std::move(endereco);
            store->idEnderecoSelecionado = escolhido->base.id;
        }
    });
    return store;
}
