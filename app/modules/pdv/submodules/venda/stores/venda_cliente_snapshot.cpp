/*
 * Carries a sale's customer snapshot between DTO and store, and writes it as text through
 * TextoStore. fromDto and toDto mirror one another field by field, so a field added to one but not
 * the other is lost on a round trip. The address is a nested store that may be null.
 */
#include "modules/pdv/submodules/venda/stores/venda_cliente_snapshot.h"

#include "modules/pdv/submodules/venda/stores/texto_store.h"

VendaClienteSnapshotDto VendaClienteSnapshot::toDto() const
{
    VendaClienteSnapshotDto dto;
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

void VendaClienteSnapshot::appendText(std::string& out) const
{
    TextoStore t(out);
    t.add("cpf", cpf()).add("cnpj", cnpj()).add("inscricaoEstadual", inscricaoEstadual()).add("nome", nome());
    t.add("idEnderecoSelecionado", idEnderecoSelecionado());
    t.nome("endereco");
    if (const auto& e = endereco()) t.value(e->toString());
    else t.null();
    t.add("fone", fone()).add("email", email()).add("cpfCnpj", cpfCnpj());
    t.end();
}

// No DTO gives a null pointer, so callers must be ready for a missing customer.
std::shared_ptr<VendaClienteSnapshot> VendaClienteSnapshotFactory::fromDto(const std::optional<VendaClienteSnapshotDto>& dto)
{
    if (!dto) return nullptr;
    auto c = std::make_shared<VendaClienteSnapshot>(dto->idClienteEndereco, dto->nomeCliente);
    c->id = dto->idCliente;
    c->cpf.setValue(dto->cpfCliente);
    c->cnpj.setValue(dto->cnpjCliente);
    c->inscricaoEstadual.setValue(dto->inscricaoEstadualCliente);
    c->fone.setValue(dto->foneCliente);
    c->email.setValue(dto->emailCliente);
    // idClienteEndereco was taken over above even if no address came with it, so the selected id
    // can be set without an address store.
    if (dto->endereco) {
        auto e = std::make_shared<EnderecoStore>();
        e->fromDto(dto->endereco);
        c->endereco.setValue(e);
    }
    return c;
}
