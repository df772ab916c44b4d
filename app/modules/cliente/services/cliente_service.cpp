#include "modules/cliente/services/cliente_service.h"

#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "utilvano/extensions/string_extension.h"

ClienteService::ClienteService(std::shared_ptr<IClienteRepositoryLocal> repository, std::shared_ptr<IClienteSincService> sinc)
    : BaseService<ClienteDto>(repository), clientes_(std::move(repository)), sinc_(std::move(sinc))
{
}

std::optional<ClienteDto> ClienteService::getByCpfCnpj(const std::optional<QString>& documento) const
{
    if (!documento) return std::nullopt;
    // Exact text, as stored: the order intakes pass the punctuated form. The customer is found
    // first and read whole by its id, so the address join never runs over the whole table.
    const QVariant id = SQFLiteHelper::getDb()->scalar(
        QStringLiteral("SELECT id_cliente FROM cliente WHERE data_hora_deletado IS NULL AND (cpf = ? OR cnpj = ?) "
                       "ORDER BY nome, id_cliente LIMIT 1"),
        {*documento, *documento});
    if (id.isNull()) return std::nullopt;
    return clientes_->getById(id.toString());
}

std::vector<ClienteDto> ClienteService::getByTelefone(const std::optional<QString>& fone) const
{
    return clientes_->getByTelefone(fone);
}

std::vector<ClienteSimplesDto> ClienteService::getAllSimple() const { return clientes_->getAllSimple(); }

QString ClienteService::normalizarDocumento(const QString& documento)
{
    return StringExtension::formatCpfCnpj(StringExtension::extractNumbers(documento));
}

std::shared_ptr<VendaClienteStore> ClienteService::atualizarCnpjCpfCliente(const QString& documento,
                                                                           std::shared_ptr<VendaClienteStore> cliente)
{
    if (!cliente) throw AppException(QStringLiteral("Cliente não encontrado."));
    // Stored documents are punctuated and found by their exact text: a document typed with
    // other punctuation, or none, is brought to that form here.
    const QString digitos = StringExtension::extractNumbers(documento);
    const QString normalizado = normalizarDocumento(documento);
    const bool cpf = digitos.size() < 14;
    if (!cliente->id) {
        if (cpf) cliente->setCpf(normalizado);
        else cliente->setCnpj(normalizado);
        return cliente;
    }
    std::optional<ClienteDto> registro = getById(cliente->id);
    if (!registro) throw AppException(QStringLiteral("Cliente não encontrado."));
    if (cpf) registro->cpf = normalizado;
    else registro->cnpj = normalizado;
    ClienteDto copia = registro->clone();
    const ClienteDto salvo = saveOrUpdate(copia);
    return VendaClienteStoreFactory::fromClienteDto(salvo, cliente->idEnderecoSelecionado.peek());
}

IClienteSincService& ClienteService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização de clientes com a base centralizada não está disponível."));
    return *sinc_;
}

ClienteDto ClienteService::onPostBaseCentralizada(const ClienteDto& record)
{
    // The server must not accept what the local rules refuse.
    clientes_->validate(record, false);
    const ClienteDto resposta = sinc().post(record);
    ClienteDto out = record;
    out.base = resposta.base;
    return out;
}

ClienteDto ClienteService::onPutBaseCentralizada(const ClienteDto& record, Transaction*)
{
    clientes_->validate(record, false);
    const ClienteDto resposta = sinc().put(record);
    ClienteDto out = record;
    out.base = resposta.base;
    return out;
}

std::optional<ClienteDto> ClienteService::onDeleteBaseCentralizada(const ClienteDto& record)
{
    // A deletion travels as an update of the whole customer, every address deleted with it.
    ClienteDto enviado = record;
    for (auto& e : enviado.clienteEnderecos) e.base.dataHoraDeletado = enviado.base.dataHoraDeletado;
    const ClienteDto resposta = sinc().put(enviado);
    enviado.base = resposta.base;
    return enviado;
}
