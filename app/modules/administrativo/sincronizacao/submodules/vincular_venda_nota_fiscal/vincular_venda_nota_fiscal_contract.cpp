/*
 * Flattens a sale, its customer, the address and the city into one JSON object for the link with a
 * fiscal note. Each nested level is optional, so the code first unwraps them in order and then
 * writes the keys from whatever was found.
 */
#include "modules/administrativo/sincronizacao/submodules/vincular_venda_nota_fiscal/vincular_venda_nota_fiscal_contract.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"

using sinc::Json;

Json VincularVendaNotaFiscalContract::toJson() const
{
    const VendaDto v = record.value_or(VendaDto{});
    const std::optional<VendaClienteDto>& c = v.cliente;
    // Absence is passed down the chain: a sale without a customer has no address, and without an
    // address there is no city. The keys below are still handed to the writer, with no value.
    const std::optional<EnderecoDto> e = c ? c->endereco : std::nullopt;
    const std::optional<CidadeDto> cidade = e ? e->cidade : std::nullopt;
    sinc::Escritor out;
    out.texto("idDispositivo", idDispositivo);
    out.texto("idNotaFiscal", v.idNotaFiscal);
    out.texto("idVenda", v.base.id);
    out.inteiro("versao", v.versao);
    out.texto("cpfCliente", c ? c->cpfCliente : std::nullopt);
    out.texto("cnpjCliente", c ? c->cnpjCliente : std::nullopt);
    out.texto("logradouroCliente", e ? e->logradouro : std::nullopt);
    out.texto("numeroCliente", e ? e->numero : std::nullopt);
    out.texto("cepCliente", e ? e->cep : std::nullopt);
    out.texto("bairroCliente", e ? e->bairro : std::nullopt);
    out.texto("idCidadeCliente", cidade ? cidade->base.id : std::nullopt);
    // Tests the city and then its code before dereferencing, and widens the code to the 64-bit
    // optional given to the writer.
    out.inteiro("codigoCidadeCliente", cidade && cidade->codigoCidade ? std::optional<qint64>(*cidade->codigoCidade) : std::nullopt);
    out.texto("descricaoCidadeCliente", cidade ? cidade->descricao : std::nullopt);
    out.texto("siglaEstadoCidadeCliente", cidade ? cidade->siglaEstado : std::nullopt);
    return out.pronto();
}
