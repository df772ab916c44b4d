#include "modules/pdv/pdv_cliente_conversao.h"

#include "modules/cidade/cidade_service.h"
#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_snapshot.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"

std::shared_ptr<VendaClienteSnapshot> PdvClienteConversao::snapshotDeStore(const VendaClienteStore& c)
{
    auto s = std::make_shared<VendaClienteSnapshot>(c.idEnderecoSelecionado.peek(), c.nome.peek().value_or(QString()));
    action([&] {
        s->id = c.id.peek();
        s->cpf = c.cpf.peek();
        s->cnpj = c.cnpj.peek();
        s->inscricaoEstadual = c.inscricaoEstadual.peek();
        s->endereco = c.endereco.peek();
        s->fone = c.fone.peek();
        s->email = c.email.peek();
    });
    return s;
}

std::shared_ptr<VendaClienteStore> PdvClienteConversao::storeDeSnapshot(const VendaClienteSnapshot& s)
{
    auto c = std::make_shared<VendaClienteStore>();
    action([&] {
        c->id = s.id;
        c->cpf = s.cpf.peek();
        c->cnpj = s.cnpj.peek();
        c->inscricaoEstadual = s.inscricaoEstadual.peek();
        c->nome = s.nome.peek();
        c->idEnderecoSelecionado = s.idEnderecoSelecionado.peek();
        c->endereco = s.endereco.peek();
        c->fone = s.fone.peek();
        c->email = s.email.peek();
    });
    return c;
}

std::shared_ptr<VendaClienteSnapshot> PdvClienteConversao::snapshotDeCliente(const ClienteDto& dto, const std::optional<QString>& idEndereco)
{
    return PdvClienteConversao::snapshotDeStore(*VendaClienteStoreFactory::fromClienteDto(dto, idEndereco));
}


void PdvClienteConversao::completarCidades(ClienteDto& cliente)
{
    std::optional<CidadeService> cidades;
    for (auto& e : cliente.clienteEnderecos) {
        if (!e.cidade || !e.cidade->base.id || !e.cidade->descricao.value_or(QString()).trimmed().isEmpty()) continue;
        if (!cidades) cidades.emplace();
        if (auto cidade = cidades->getById(e.cidade->base.id)) e.cidade = cidade;
    }
}
