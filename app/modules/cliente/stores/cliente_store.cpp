/*
 * Holds the customer being edited, filled either from a stored record or from a customer typed on
 * a sale, and turns it back into records. CPF and CNPJ share one text field, which is split by its
 * digit count only on the way out. Addresses marked as deleted stay in the internal list, so that
 * the exported record carries their deletion, while enderecos() hides them from its callers.
 */
#include "modules/cliente/stores/cliente_store.h"

#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/string_extension.h"

namespace {

bool clienteStoreBlank(const std::optional<QString>& t) { return !t || isNullOrWhiteSpace(*t); }

}  // namespace

// Returns a new list holding the same stores: editing an address through it changes the
// customer's, but adding to or removing from the list does not.
std::vector<std::shared_ptr<ClienteEnderecoStore>> ClienteStore::enderecos() const
{
    std::vector<std::shared_ptr<ClienteEnderecoStore>> out;
    for (const auto& e : _enderecos.items())
        if (!e->deletado()) out.push_back(e);
    return out;
}

std::shared_ptr<ClienteEnderecoStore> ClienteStore::enderecoClienteSelecionado() const
{
    for (const auto& e : enderecos())
        if (e->selecionado()) return e;
    return nullptr;
}

// Uses the same limit as documentos: a missing or half-typed document counts as a person until its
// twelfth digit.
bool ClienteStore::isPessoaFisica() const
{
    const auto& doc = cnpjOuCpf();
    return !doc || StringExtension::extractNumbers(*doc).size() < 12;
}

// Like the setters below, stores the text as given and returns it, with no check or formatting.
std::optional<QString> ClienteStore::setNome(std::optional<QString> value)
{
    return action([&] { nome = value; return value; });
}
std::optional<QString> ClienteStore::setEmail(std::optional<QString> value)
{
    return action([&] { email = value; return value; });
}
std::optional<QString> ClienteStore::setCnpjOuCpf(std::optional<QString> value)
{
    return action([&] { cnpjOuCpf = value; return value; });
}
std::optional<QString> ClienteStore::setInscricaoEstadual(std::optional<QString> value)
{
    return action([&] { inscricaoEstadual = value; return value; });
}
std::optional<QString> ClienteStore::setRg(std::optional<QString> value)
{
    return action([&] { rg = value; return value; });
}
std::optional<QString> ClienteStore::setFone(std::optional<QString> value)
{
    return action([&] { fone = value; return value; });
}

void ClienteStore::fromDto(const std::optional<ClienteDto>& dto)
{
    // No record leaves the current state as it is instead of clearing it.
    if (!dto) return;
    action([&] {
        base.fromBaseDtoFields(dto->base);
        nome = dto->nome;
        email = dto->email;
        inscricaoEstadual = dto->inscricaoEstadual;
        rg = dto->rg;
        fone = dto->fone;
        // A CNPJ that is not blank takes the shared field before the CPF.
        cnpjOuCpf = !clienteStoreBlank(dto->cnpj) ? dto->cnpj : dto->cpf;
        std::vector<std::shared_ptr<ClienteEnderecoStore>> lista;
        lista.reserve(dto->clienteEnderecos.size());
        for (const auto& e : dto->clienteEnderecos) lista.push_back(ClienteEnderecoStoreFactory::fromDto(e));
        _enderecos.set(std::move(lista));
    });
}

// Complete documents are punctuated, since they are looked up by exact text: "12345678901" comes
// out as the CPF "123.456.789-01". Any other count keeps the typed text, trimmed, so 12 digits
// land in the CNPJ unformatted, and the repository's validate refuses them on a local save. Blank
// text gives neither document.
ClienteStore::Documentos ClienteStore::documentos(const std::optional<QString>& cnpjOuCpf)
{
    if (clienteStoreBlank(cnpjOuCpf)) return {};
    const QString digitos = StringExtension::extractNumbers(*cnpjOuCpf);
    const bool completo = digitos.size() == 11 || digitos.size() == 14;
    const QString texto = completo ? StringExtension::formatCpfCnpj(digitos) : cnpjOuCpf->trimmed();
    if (digitos.size() < 12) return {texto, std::nullopt};
    return {std::nullopt, texto};
}

ClienteDto ClienteStore::toDto() const
{
    ClienteDto dto;
    dto.base = base.toBaseDtoFields();
    dto.nome = nome.peek();
    dto.email = email.peek();
    dto.inscricaoEstadual = inscricaoEstadual.peek();
    dto.rg = rg.peek();
    dto.fone = fone.peek();
    const Documentos d = documentos(cnpjOuCpf.peek());
    dto.cpf = d.cpf;
    dto.cnpj = d.cnpj;
    // Goes through the internal list, not enderecos(), so deleted addresses go out with their
    // deletion date.
    for (const auto& e : _enderecos.items()) dto.clienteEnderecos.push_back(e->toDto());
    return dto;
}

ClienteSimplesDto ClienteStore::toSimpleDto() const
{
    const Documentos d = documentos(cnpjOuCpf.peek());
    return {base.toBaseDtoFields(), nome.peek(), d.cnpj, d.cpf, fone.peek()};
}

void ClienteStore::fromNovoVendaClienteStore(const VendaClienteStore* venda)
{
    if (!venda) return;
    // A sale customer with an id already has a record, and taking it as new would register it
    // twice.
    if (venda->id) throw AppException(QStringLiteral("Operação inválida para cliente já cadastrado."));
    action([&] {
        cnpjOuCpf = !clienteStoreBlank(venda->cnpj.peek()) ? venda->cnpj.peek() : venda->cpf.peek();
        nome = venda->nome.peek();
        std::vector<std::shared_ptr<ClienteEnderecoStore>> lista;
        // The new address shares the sale's EnderecoStore, so an edit on either side shows on
        // both. As the only address, it starts as the principal one.
        if (const auto& endereco = venda->endereco.peek())
            lista.push_back(std::make_shared<ClienteEnderecoStore>(BaseStoreFields(), endereco, base.id,
                                                                   QStringLiteral("Principal"), true));
        _enderecos.set(std::move(lista));
        fone = venda->fone.peek();
        email = venda->email.peek();
        inscricaoEstadual = venda->inscricaoEstadual.peek();
    });
}

void ClienteStore::adicionarEndereco(std::shared_ptr<ClienteEnderecoStore> endereco)
{
    if (!endereco) return;
    // The principal marks of the new address and of those already listed are left as they are.
    action([&] { _enderecos.add(std::move(endereco)); });
}

void ClienteStore::deleteEndereco(const std::shared_ptr<ClienteEnderecoStore>& endereco)
{
    if (!endereco) return;
    action([&] {
        const bool eraPrincipal = endereco->principal.peek();
        const bool eraSelecionado = endereco->_selecionado.peek();
        // An address without a creation date is simply dropped from the list; one that has it must
        // stay, marked, for toDto to export the deletion.
        if (!endereco->base.dataHoraCriado) {
            _enderecos.modify([&](auto& v) { std::erase(v, endereco); });
        } else {
            endereco->setDeletado(QDateTime::currentDateTime());
        }
        // Taken after the removal, so the deleted address cannot be its own successor. If A was
        // principal and selected and B comes next, B receives both marks; with nothing left, no
        // address is principal.
        const auto restantes = enderecos();
        if (!restantes.empty() && eraPrincipal) {
            restantes.front()->setPrincipal(true);
            if (eraSelecionado) restantes.front()->setSelecionado(true);
        }
        endereco->setPrincipal(false);
    });
}
