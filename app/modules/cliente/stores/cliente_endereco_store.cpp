/*
 * Keeps one customer address as observable state for editing and converts it to and from its
 * record. The street, city and similar fields live in the EnderecoStore it points to, while the
 * name, owner, principal, deleted and selected marks are its own. Changes run inside action, and
 * copies and exports read with peek.
 */
#include "modules/cliente/stores/cliente_endereco_store.h"

// A null `endereco` becomes an empty store, because endereco() dereferences the pointer unchecked.
// A given one is shared, not copied, so edits show to its other holders.
ClienteEnderecoStore::ClienteEnderecoStore(BaseStoreFields base, std::shared_ptr<EnderecoStore> endereco,
                                           std::optional<QString> idCliente, QString nome, bool principal)
    : base(std::move(base)),
      _endereco(endereco ? std::move(endereco) : std::make_shared<EnderecoStore>()),
      idCliente(std::move(idCliente)),
      nome(std::move(nome)),
      principal(principal)
{
}

void ClienteEnderecoStore::setSelecionado(bool value)
{
    action([&] { _selecionado = value; });
}

void ClienteEnderecoStore::setPrincipal(bool value)
{
    action([&] { principal = value; });
}

CidadeStore* ClienteEnderecoStore::setCidade(std::unique_ptr<CidadeStore> cidade)
{
    return endereco().setCidade(std::move(cidade));
}

void ClienteEnderecoStore::setDeletado(const QDateTime& quando)
{
    // Date and flag change together: toDto exports the date, ClienteStore::enderecos filters on
    // the flag.
    action([&] {
        base.dataHoraDeletado = quando;
        _deletado = true;
    });
}

void ClienteEnderecoStore::atualizarInstanciaEndereco(const ClienteEnderecoStore& outro)
{
    action([&] {
        nome = outro.nome.peek();
        EnderecoStore& e = endereco();
        const EnderecoStore& o = outro.endereco();
        e.setLogradouro(o.logradouro.peek());
        e.setBairro(o.bairro.peek());
        e.setCep(o.cep.peek());
        // The city has a single owner, so a new one is built through its DTO; with none in
        // `outro`, the null clears this one's city.
        std::unique_ptr<CidadeStore> cidade;
        if (const auto& c = o.cidade.peek()) {
            cidade = std::make_unique<CidadeStore>();
            cidade->fromDto(c->toDto());
        }
        e.setCidade(std::move(cidade));
        e.setComplemento(o.complemento.peek());
        e.setPontoReferencia(o.pontoReferencia.peek());
        e.setNumero(o.numero.peek());
    });
}

ClienteEnderecoDto ClienteEnderecoStore::toDto() const
{
    return ClienteEnderecoDto(base.toBaseDtoFields(), endereco().toDto(), principal.peek(), idCliente.peek(), nome.peek());
}

std::shared_ptr<ClienteEnderecoStore> ClienteEnderecoStoreFactory::fromDto(const ClienteEnderecoDto& dto)
{
    BaseStoreFields base;
    base.fromBaseDtoFields(dto.base);
    auto endereco = std::make_shared<EnderecoStore>();
    endereco->fromDto(static_cast<const EnderecoDto&>(dto));
    auto store = std::make_shared<ClienteEnderecoStore>(std::move(base), std::move(endereco), dto.idCliente, dto.nome,
                                                        dto.principal);
    // The constructor leaves `_deletado` false even when `base` carries a deletion date, so the
    // flag is raised here.
    if (dto.base.dataHoraDeletado) store->setDeletado(*dto.base.dataHoraDeletado);
    return store;
}
