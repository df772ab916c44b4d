/*
 * Fills a sale's customer store from one of two sources, a stored VendaClienteDto or a registered
 * ClienteDto, and turns it back into a DTO or a text. fromDto restores what the sale kept, while
 * fromClienteDto picks an address and takes the customer's present data. An address becomes its
 * own EnderecoStore, left unset when the source has none.
 */
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"

#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/pdv/submodules/venda/stores/texto_store.h"
#include "utilvano/exceptions/app_exception.h"

VendaClienteDto VendaClienteStore::toDto() const
{
    VendaClienteDto dto;
    dto.idCliente = id;
    dto.cpfCliente = cpf.peek();
    dto.cnpjCliente = cnpj.peek();
    dto.inscricaoEstadualCliente = inscricaoEstadual.peek();
    dto.nomeCliente = nome.peek();
    if (const auto& e = endereco.peek()) dto.endereco = e->toDto();
    dto.foneCliente = fone.peek();
    dto.emailCliente = email.peek();
    dto.idClienteEndereco = idEnderecoSelecionado.peek();
    return dto;
}

void VendaClienteStore::appendText(std::string& out) const
{
    TextoStore t(out);
    t.add("cpf", cpf()).add("cnpj", cnpj()).add("inscricaoEstadual", inscricaoEstadual()).add("nome", nome());
    t.add("idEnderecoSelecionado", idEnderecoSelecionado());
    // The name has to go out just before its value or null, whichever branch is taken.
    t.nome("endereco");
    if (const auto& e = endereco()) t.value(e->toString());
    else t.null();
    t.add("fone", fone()).add("email", email()).add("cpfCnpj", cpfCnpj());
    t.end();
}

std::shared_ptr<VendaClienteStore> VendaClienteStoreFactory::fromDto(const std::optional<VendaClienteDto>& dto)
{
    if (!dto) return nullptr;
    auto c = std::make_shared<VendaClienteStore>(dto->idClienteEndereco, dto->nomeCliente);
    c->id = dto->idCliente;
    c->cpf.setValue(dto->cpfCliente);
    c->cnpj.setValue(dto->cnpjCliente);
    c->inscricaoEstadual.setValue(dto->inscricaoEstadualCliente);
    c->fone.setValue(dto->foneCliente);
    c->email.setValue(dto->emailCliente);
    if (dto->endereco) {
        auto e = std::make_shared<EnderecoStore>();
        e->fromDto(dto->endereco);
        c->endereco.setValue(e);
    }
    return c;
}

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
    // Checked first because *cliente.nome is dereferenced below, which is undefined on an empty
    // optional.
    if (!cliente.nome) throw ArgumentError(QStringLiteral("nome"), QStringLiteral("Must not be null"));
    const ClienteEnderecoDto* escolhido = nullptr;
    for (const auto& e : cliente.clienteEnderecos)
        if (e.base.id == idEndereco) {
            escolhido = &e;
            break;
        }
    // Reached when the id matched nothing. Addresses a1 (principal) and a2 with a9 asked for give
    // a1; if a1 is deleted and no other is principal, escolhido stays null and the customer gets
    // no address.
    if (!escolhido) {
        for (const auto& e : cliente.clienteEnderecos)
            if (e.principal && !e.base.isDeleted()) {
                escolhido = &e;
                break;
            }
    }
    // The selected id starts empty and is set below together with the address, so it does not name
    // one that was not found.
    auto store = std::make_shared<VendaClienteStore>(std::nullopt, *cliente.nome);
    action([&] {
        store->id = cliente.base.id;
        store->cpf = cliente.cpf;
        store->cnpj = cliente.cnpj;
        store->inscricaoEstadual = cliente.inscricaoEstadual;
        store->fone = cliente.fone;
        store->email = cliente.email;
        if (escolhido) {
            auto endereco = std::make_shared<EnderecoStore>();
            endereco->fromDto(static_cast<const EnderecoDto&>(*escolhido));
            store->endereco = std::move(endereco);
            // Takes the id of the address really chosen, not idEndereco: after the fallback the
            // two differ.
            store->idEnderecoSelecionado = escolhido->base.id;
        }
    });
    return store;
}
