/*
 * Prepares a sale's customer for use outside the screen, by copying its store and by filling in
 * cities that came with an id but no name.
 */
#include "modules/pdv/pdv_cliente_conversao.h"

#include "modules/cidade/cidade_service.h"
#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"

std::shared_ptr<VendaClienteStore> PdvClienteConversao::copia(const VendaClienteStore& c)
{
    auto s = std::make_shared<VendaClienteStore>(c.idEnderecoSelecionado.peek(), c.nome.peek());
    action([&] {
        s->id = c.id;
        s->cpf = c.cpf.peek();
        s->cnpj = c.cnpj.peek();
        s->inscricaoEstadual = c.inscricaoEstadual.peek();
        s->endereco = c.endereco.peek();
        s->fone = c.fone.peek();
        s->email = c.email.peek();
    });
    return s;
}

void PdvClienteConversao::completarCidades(ClienteDto& cliente)
{
    std::optional<CidadeService> cidades;
    for (auto& e : cliente.clienteEnderecos) {
        // Skips an address with no city, no city id or a name already present, so complete
        // customers cost no query.
        if (!e.cidade || !e.cidade->base.id || !e.cidade->descricao.value_or(QString()).trimmed().isEmpty()) continue;
        if (!cidades) cidades.emplace();
        // An id without a record keeps the partial city.
        if (auto cidade = cidades->getById(e.cidade->base.id)) e.cidade = cidade;
    }
}
