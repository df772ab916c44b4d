/*
 * Turns customers, their addresses, cities and delivery fees into contract JSON and back. Each
 * fromJson builds a local record and stores it, with the device id, after the last key has been
 * read, so an exception keeps the earlier contents. The customer contract reads and writes its
 * addresses through the address contract. Each toJson falls back to a default record when none is
 * held, so the keys are still written.
 */
#include "modules/administrativo/sincronizacao/submodules/cliente/cliente_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_config_json.h"
#include "modules/administrativo/sincronizacao/submodules/produto/sinc_limites.h"

using sinc::Json;

void ClienteContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ClienteDto r;
    r.base = in.base();
    // Optional here, unlike for cities: without it the contract's id stays nullopt and the
    // customer is still read.
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.nome = in.texto("nome");
    r.email = in.texto("email");
    r.cpf = in.texto("cpf");
    r.cnpj = in.texto("cnpj");
    r.inscricaoEstadual = in.texto("inscricaoEstadual");
    r.rg = in.texto("rg");
    r.fone = in.texto("fone");
    // An address lacking "idCliente", "principal" or "nome" raises inside this callback, and the
    // customer is then not stored either.
    in.lista("clienteEnderecos", [&](const Json& e) {
        ClienteEnderecoContract c = ClienteEnderecoContract::novo();
        c.fromJson(e);
        r.clienteEnderecos.push_back(std::move(*c.record));
    });
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ClienteContract::toJson() const
{
    const ClienteDto r = record.value_or(ClienteDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("nome", r.nome);
    out.texto("email", r.email);
    out.texto("cpf", r.cpf);
    out.texto("cnpj", r.cnpj);
    out.texto("inscricaoEstadual", r.inscricaoEstadual);
    out.texto("rg", r.rg);
    out.texto("fone", r.fone);
    // Addresses take the customer contract's device id; any id read from an address was dropped
    // with its temporary contract.
    out.lista("clienteEnderecos", r.clienteEnderecos,
              [&](const ClienteEnderecoDto& e) { return ClienteEnderecoContract(e, idDispositivo).toJson(); });
    return out.pronto();
}

void ClienteEnderecoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ClienteEnderecoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idCliente = in.textoObrigatorio("idCliente");
    r.logradouro = in.texto("logradouro");
    r.numero = in.texto("numero");
    r.cep = in.texto("cep");
    r.complemento = in.texto("complemento");
    r.bairro = in.texto("bairro");
    // Some servers send the city id as a number: its digits are the id.
    if (const std::optional<QString> id = in.textoDeQualquerTipo("idCidade")) {
        // Only the id of the city is filled, its name and code stay at their defaults: the number
        // 42 gives a city with id "42". An absent or null key leaves the address without a city.
        CidadeDto cidade;
        cidade.base.id = id;
        r.cidade = std::move(cidade);
    }
    r.pontoReferencia = in.texto("pontoReferencia");
    r.principal = in.booleanoObrigatorio("principal");
    r.nome = in.textoObrigatorio("nome");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ClienteEnderecoContract::toJson() const
{
    const ClienteEnderecoDto r = record.value_or(ClienteEnderecoDto{});
    sinc::Escritor out;
    // Written key by key because Escritor::base leaves out "dataHoraUltimaAlteracao" and would
    // place "idDispositivo" fourth instead of last.
    out.texto("id", r.base.id);
    out.dataHora("dataHoraCriado", r.base.dataHoraCriado);
    out.dataHora("dataHoraDeletado", r.base.dataHoraDeletado);
    out.dataHora("dataHoraUltimaAlteracao", r.base.dataHoraUltimaAlteracao);
    out.texto("idCliente", r.idCliente);
    out.texto("logradouro", r.logradouro);
    out.texto("numero", r.numero);
    out.texto("cep", r.cep);
    out.texto("complemento", r.complemento);
    out.texto("bairro", r.bairro);
    // No city and a city without an id both come out as null.
    out.texto("idCidade", r.cidade ? r.cidade->base.id : std::nullopt);
    out.texto("pontoReferencia", r.pontoReferencia);
    out.booleano("principal", r.principal);
    out.texto("nome", r.nome);
    out.texto("idDispositivo", idDispositivo);
    return out.pronto();
}

void CidadeContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    CidadeDto r;
    r.base = in.base();
    const QString dispositivo = in.textoObrigatorio("idDispositivo");
    // IBGE codes have seven digits.
    r.codigoCidade = sinc::inteiroEntre(in, "codigoCidade", 0, 9999999);
    r.descricao = in.texto("descricao");
    r.siglaEstado = in.texto("siglaEstado");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json CidadeContract::toJson() const
{
    const CidadeDto r = record.value_or(CidadeDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    // An unset code is written as null, not as 0, which the reader's range also admits as a code.
    out.inteiro("codigoCidade", r.codigoCidade ? std::optional<qint64>(*r.codigoCidade) : std::nullopt);
    out.texto("descricao", r.descricao);
    out.texto("siglaEstado", r.siglaEstado);
    return out.pronto();
}

void TaxaDeliveryContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    TaxaDeliveryDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.nome = in.textoObrigatorio("nome");
    // The fee is required and must be a JSON real, since integers are not allowed for this key:
    // 5.0 is read, a bare 5 raises. The bounds passed for it run from 0.0 to kValorMaximo.
    r.valor = sinc::naFaixa(in, "valor", in.realObrigatorio("valor"), 0.0, NumeroExterno::kValorMaximo);
    idDispositivo = dispositivo;
    record = std::move(r);
}

// The last change is not sent: the base stamps its own.
Json TaxaDeliveryContract::toJson() const
{
    const TaxaDeliveryDto r = record.value_or(TaxaDeliveryDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("nome", r.nome);
    // Escritor writes reals in floating form, so a fee of 5 leaves as 5.0 and can be read back by
    // fromJson.
    out.real("valor", r.valor);
    return out.pronto();
}
