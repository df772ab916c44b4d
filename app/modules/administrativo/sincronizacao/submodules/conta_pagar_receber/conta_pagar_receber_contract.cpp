/*
 * Maps a receivable and its settlement between DTO and JSON. Reads go through a sinc::Leitor into
 * a local DTO, and the contract's members change only after the last key has been read. On
 * writing, a missing record is replaced by a default DTO that takes the normal path, so there is
 * one list of keys per contract to maintain. The two records are linked by id: the settlement
 * carries idContaPagarReceber, and the receivable's other fields are neither read nor written with
 * it.
 */
#include "modules/administrativo/sincronizacao/submodules/conta_pagar_receber/conta_pagar_receber_contract.h"

#include "modules/administrativo/financeiro_config/dtos/enum_tipo_juros.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"

using sinc::Json;

void ContaPagarReceberContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ContaPagarReceberDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.tipoConta = in.enumeracao<EnumTipoConta>("tipoConta", [](int v) { return TipoConta::getByValue(v); });
    // True only for the integer 1: a boolean true, null or absence read false.
    const Json* sinal = in.valor("positivaNegativa");
    // Compared as 64 bits, so 4294967297 is not cut down to 1. Other integers are false too: 2 is
    // stored as false and goes out as 0.
    r.positivaNegativa = sinal && sinal->is_number_integer() && sinal->get<std::int64_t>() == 1;
    r.valor = in.realOuZero("valor");
    r.vencimento = in.dataHora("vencimento");
    r.documento = in.texto("documento");
    r.idCliente = in.texto("idCliente");
    r.idVenda = in.texto("idVenda");
    r.idVendaFormaPagamento = in.texto("idVendaFormaPagamento");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ContaPagarReceberContract::toJson() const
{
    // Without a record, positivaNegativa still goes out as a number or flag of the default DTO,
    // not as a null forced by the missing record.
    const ContaPagarReceberDto r = record.value_or(ContaPagarReceberDto{});
    sinc::Escritor out;
    out.baseVenda(r.base, idDispositivo);
    // Writes the enumerator's own number, which getByValue has to recognise on the way back;
    // renumbering EnumTipoConta would change the exchanged data.
    out.inteiro("tipoConta", r.tipoConta ? std::optional<qint64>(static_cast<int>(*r.tipoConta)) : std::nullopt);
    out.inteiro("positivaNegativa", r.positivaNegativa.value_or(false) ? 1 : 0);
    out.real("valor", r.valor);
    out.dataHora("vencimento", r.vencimento);
    out.texto("documento", r.documento);
    out.texto("idCliente", r.idCliente);
    out.texto("idVenda", r.idVenda);
    out.texto("idVendaFormaPagamento", r.idVendaFormaPagamento);
    return out.pronto();
}

void RecebimentoPagamentoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    RecebimentoPagamentoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idVenda = in.texto("idVenda");
    // The receivable itself travels on its own; here only its id.
    r.contaPagarReceber = ContaPagarReceberDto{};
    r.contaPagarReceber.base.id = in.texto("idContaPagarReceber");
    r.valor = in.realOuZero("valor");
    // An absent carencia becomes 0, like the amounts and percentages around it, so a zero does not
    // tell whether the key came.
    r.carencia = in.int32Ou("carencia", 0);
    r.tipoJuros = in.enumeracao<EnumTipoJuros>("tipoJuros", [](int v) { return TipoJuros::getByValue(v); });
    r.jurosPercentual = in.realOuZero("jurosPercentual");
    r.jurosReais = in.realOuZero("jurosReais");
    r.multaPercentual = in.realOuZero("multaPercentual");
    r.multaReais = in.realOuZero("multaReais");
    r.valorLiquido = in.realOuZero("valorLiquido");
    r.dataLiquidacao = in.dataHora("dataLiquidacao");
    r.valorLiquidado = in.realOuZero("valorLiquidado");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json RecebimentoPagamentoContract::toJson() const
{
    const RecebimentoPagamentoDto r = record.value_or(RecebimentoPagamentoDto{});
    sinc::Escritor out;
    out.baseVenda(r.base, idDispositivo);
    out.texto("idVenda", r.idVenda);
    // Only the nested id is used: whatever else a caller fills in contaPagarReceber is not sent.
    out.texto("idContaPagarReceber", r.contaPagarReceber.base.id);
    out.real("valor", r.valor);
    out.inteiro("carencia", r.carencia);
    out.inteiro("tipoJuros", r.tipoJuros ? std::optional<qint64>(TipoJuros::value(*r.tipoJuros)) : std::nullopt);
    out.real("jurosPercentual", r.jurosPercentual);
    out.real("jurosReais", r.jurosReais);
    out.real("multaPercentual", r.multaPercentual);
    out.real("multaReais", r.multaReais);
    out.real("valorLiquido", r.valorLiquido);
    out.dataHora("dataLiquidacao", r.dataLiquidacao);
    out.real("valorLiquidado", r.valorLiquidado);
    return out.pronto();
}
