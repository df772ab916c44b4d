/*
 * Maps a whole sale between its nested record and one JSON object in which customer, address,
 * city, delivery and marketplace data are flat keys beside the totals. Reading rebuilds the nested
 * parts with helpers that decide from a few keys whether a part exists at all, then hands the
 * child lists to the child contracts. Writing goes the other way: it resolves the optional parts
 * first, then emits the keys, with none where a part is missing. A key added on one side needs its
 * counterpart on the other, or the value is lost on a round trip.
 */
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "modules/administrativo/sincronizacao/submodules/conta_pagar_receber/conta_pagar_receber_contract.h"
#include "modules/administrativo/sincronizacao/submodules/venda_atendimento/venda_atendimento_contract.h"
#include "shared/repositories/base_centralizada_context.h"
#include "utilvano/utils/local_time.h"
#include "utilvano/utils/uf.h"

using sinc::Json;

namespace {

// Gives an optional enum as the number that travels in the JSON, widened to the 64-bit type the
// writer takes. None stays none, so an unset choice is not mistaken for the enum value 0.
template <typename E>
std::optional<qint64> codigo(const std::optional<E>& e)
{
    return e ? std::optional<qint64>(static_cast<int>(*e)) : std::nullopt;
}

// The customer keys are read only when the sale names a customer.
std::optional<VendaClienteDto> lerCliente(const sinc::Leitor& in)
{
    // Either key is enough to make a customer, but the name is then required: a sale with
    // "idCliente" and no "nomeCliente" goes past this test and meets the mandatory read below.
    if (!in.presente("idCliente") && !in.presente("nomeCliente")) return std::nullopt;
    VendaClienteDto c;
    c.nomeCliente = in.textoObrigatorio("nomeCliente");
    c.idCliente = in.texto("idCliente");
    c.cpfCliente = in.texto("cpfCliente");
    c.cnpjCliente = in.texto("cnpjCliente");
    c.inscricaoEstadualCliente = in.texto("inscricaoEstadualCliente");
    c.idClienteEndereco = in.texto("idClienteEndereco");
    c.foneCliente = in.texto("foneCliente");
    c.emailCliente = in.texto("emailCliente");
    // Address and city are set for every customer, even when none of their keys came. Code that
    // uses a sale read from JSON must therefore look at the single fields, not at whether
    // `endereco` or `cidade` exists.
    EnderecoDto e;
    e.logradouro = in.texto("logradouroCliente");
    e.numero = in.texto("numeroCliente");
    e.cep = in.texto("cepCliente");
    e.complemento = in.texto("complementoCliente");
    e.bairro = in.texto("bairroCliente");
    e.pontoReferencia = in.texto("pontoReferenciaCliente");
    CidadeDto cidade;
    cidade.base.id = in.texto("idCidadeCliente");
    cidade.codigoCidade = in.int32("codigoCidadeCliente");
    cidade.descricao = in.texto("descricaoCidadeCliente");
    cidade.siglaEstado = in.texto("siglaEstadoCidadeCliente");
    e.cidade = std::move(cidade);
    c.endereco = std::move(e);
    return c;
}

// The delivery keys count only for a delivery sale (the integer 2 in "tipoVenda").
std::optional<VendaDelivery> lerDelivery(const sinc::Leitor& in)
{
    const Json* tipo = in.valor("tipoVenda");
    // The JSON type counts as much as the value: 2 is a delivery, while 2.0 and "2" are not.
    // VendaContract::fromJson applies the same integer test to "tipoVenda", which keeps the kind
    // of sale and the presence of delivery data in agreement.
    if (!tipo || !tipo->is_number_integer() || tipo->get<std::int64_t>() != 2) return std::nullopt;
    VendaDelivery d;
    // The name decides whether there is a fee. A name without a value gives a fee of 0; a value
    // without a name is ignored.
    if (in.presente("deliveryTaxaNome"))
        d.taxaEntrega = VendaDeliveryTaxaEntrega{in.textoObrigatorio("deliveryTaxaNome"), in.realOuZero("deliveryTaxaValor")};
    // The status has a fallback, `aberto`, whereas the delivery type and the two payment choices
    // below may stay unset.
    d.status = in.enumeracaoOu<EnumDeliveryPedidoStatus>(
        "deliveryStatus", [](int v) { return EnumDeliveryHelper::getByValue<EnumDeliveryPedidoStatus>(v); },
        EnumDeliveryPedidoStatus::aberto);
    d.statusDataHora = in.dataHora("deliveryStatusDataHora");
    d.tipoEntrega = in.enumeracao<EnumDeliveryTipoEntrega>(
        "deliveryTipoEntrega", [](int v) { return EnumDeliveryHelper::getByValue<EnumDeliveryTipoEntrega>(v); });
    // A delivery read here gets a payment part even if no payment key came. Its change amount is
    // then 0, so writing the sale again sends "deliveryTroco" as 0 and not as none.
    VendaDeliveryPagamento p;
    p.momentoCobranca = in.enumeracao<EnumDeliveryMomentoCobranca>(
        "deliveryMomentoCobranca", [](int v) { return EnumDeliveryHelper::getByValue<EnumDeliveryMomentoCobranca>(v); });
    p.formaPagamentoEntrega = in.enumeracao<EnumDeliveryFormaPagamentoEntrega>(
        "deliveryFormaPagamentoEntrega",
        [](int v) { return EnumDeliveryHelper::getByValue<EnumDeliveryFormaPagamentoEntrega>(v); });
    p.troco = in.realOuZero("deliveryTroco");
    p.bandeiraCartao = in.texto("deliveryBandeiraCartao");
    d.pagamento = std::move(p);
    // The marketplace id switches this part on. Once it is there, the code and the three flags are
    // mandatory, while the cancellation reason and the two scheduling times stay optional.
    if (in.presente("deliveryIFoodId")) {
        VendaDeliveryIFood f;
        f.id = in.textoObrigatorio("deliveryIFoodId");
        f.codigo = in.textoObrigatorio("deliveryIFoodCodigo");
        f.motivoCancelamento = in.texto("deliveryIFoodMotivoCancelamento");
        f.consumidorSolicitouCancelamento = in.booleanoObrigatorio("deliveryIFoodConsumidorSolicitouCancelamento");
        f.canceladoPeloIFood = in.booleanoObrigatorio("deliveryIFoodCanceladoPeloIFood");
        f.agendado = in.booleanoObrigatorio("deliveryIFoodAgendado");
        f.dataHoraInicioAgendamento = in.dataHora("deliveryIFoodAgendadoDataHoraInicio");
        f.dataHoraFinalAgendamento = in.dataHora("deliveryIFoodAgendadoDataHoraFinal");
        d.iFood = std::move(f);
    }
    d.codigoCatalogoOnline = in.texto("deliveryCatalogoOnlineCodigo");
    d.idCatalogoOnline = in.texto("deliveryCatalogoOnlineId");
    return d;
}

// Parses the elements of one list key with the child contract C and appends their records in the
// order received. What is kept is the record alone; the device id held by the temporary contract
// goes away with it. C::fromJson must leave `record` filled whenever it returns, because the
// result is dereferenced without a check.
template <typename C, typename List>
void lerLista(const sinc::Leitor& in, const char* chave, List& destino)
{
    in.lista(chave, [&](const Json& e) {
        C c;
        c.fromJson(e);
        destino.push_back(std::move(*c.record));
    });
}

}  // namespace

// Builds the sale in a local record and stores it at the end, so an exception in any key or child
// leaves the contract with its former contents.
void VendaContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    VendaDto r;
    r.cliente = lerCliente(in);
    r.base = in.base();
    // A sale that carries no version counts as version 1.
    r.versao = in.int32Ou("versao", 1);
    r.codigoVenda = in.int32("codigo");
    r.codigoDispositivo = in.int32("codigoDispositivo");
    const std::optional<QString> dispositivo = in.idDispositivo();
    // The id is kept twice: in the record, where it survives once the contract is gone, and in the
    // contract, from which toJson takes it.
    r.idDispositivo = dispositivo;
    r.dataHoraFinalizada = in.dataHora("dataHoraFinalizada");
    r.vendaCancelada = in.booleano("canceladaPeloUsuario");
    // The amounts are taken as sent and not recalculated from the items. A missing amount becomes
    // 0, so it cannot be told apart later from a real zero.
    r.valorTotalBrutoItens = in.realOuZero("valorTotalBrutoItens");
    r.valorTotalComplementosItens = in.realOuZero("valorTotalComplementosItens");
    r.valorTotalTaxasServico = in.realOuZero("valorTotalTaxasServico");
    r.valorTotalDescontoReaisItens = in.realOuZero("valorTotalDescontoReaisItens");
    r.valorTotalLiquidoItens = in.realOuZero("valorTotalLiquidoItens");
    r.descontoPercentual = in.realOuZero("descontoPercentual");
    r.descontoReais = in.realOuZero("descontoReais");
    r.valorTotal = in.realOuZero("valorTotal");
    r.valorTotalLiquido = in.realOuZero("valorTotalLiquido");
    r.valorTotalLiquidoRecebimentos = in.realOuZero("valorTotalLiquidoRecebimentos");
    r.valorPago = in.realOuZero("valorPago");
    r.valorTroco = in.realOuZero("valorTroco");
    r.informadoDescontoPercentualOuReais = in.booleano("informadoDescontoPercentualOuReais");
    r.idOperador = in.texto("idOperador");
    lerLista<VendaFormaPagamentoContract>(in, "vendaFormasPagamentos", r.pagamento.formasPagamento);
    lerLista<VendaItemContract>(in, "vendaItens", r.vendaItens);
    lerLista<VendaItemComposicaoContract>(in, "vendaItensComposicoes", r.composicoes);
    lerLista<RecebimentoPagamentoContract>(in, "recebimentosPagamentos", r.recebimentosPagamentos);
    // lerLista does not fit here: the contract yields the base type, while the sale's list holds
    // the derived one. The base part is assigned through the cast, and whatever the derived type
    // adds keeps its default.
    in.lista("contasPagarReceber", [&](const Json& e) {
        ContaPagarReceberContract c;
        c.fromJson(e);
        VendaContaPagarReceberDto conta;
        static_cast<ContaPagarReceberDto&>(conta) = std::move(*c.record);
        r.contasPagarReceber.append(std::move(conta));
    });
    r.cpfCnpjNotaFiscal = in.texto("cpfNotaFiscal");
    r.observacao = in.texto("observacao");
    r.idNotaFiscal = in.texto("idNotaFiscal");
    // Any other value than the three kinds, or none, is a counter sale.
    const Json* tipo = in.valor("tipoVenda");
    r.tipoVenda = EnumTipoVenda::negociacao;
    if (tipo && tipo->is_number_integer()) {
        const std::int64_t t = tipo->get<std::int64_t>();
        // The range is tested on the 64-bit value before it is narrowed to int. Otherwise
        // 4294967298 could be cut down to 2 and turn into a delivery; as it stands, it stays
        // `negociacao`, as 0 or 7 does.
        if (t >= 1 && t <= 3) r.tipoVenda = EnumTipoVendaHelper::getByValue(int(t));
    }
    r.delivery = lerDelivery(in);
    // Without this object the sale simply has no attendance.
    if (const Json* a = in.objeto("vendaAtendimento")) {
        VendaAtendimentoContract c;
        c.fromJson(*a);
        r.atendimento = std::move(c.record);
    }
    lerLista<VendaTaxaServicoContract>(in, "vendaTaxasServicos", r.taxasServico);
    r.finalizacaoAtendimentos = in.booleanoOu("finalizacaoAtendimentos", false);
    lerLista<VendaOrdemPagamentoContract>(in, "ordensPagamento", r.ordensPagamento);
    // Provisional: the device check below clears it again. Number 12 issued by another device is
    // dropped here, while the same number issued by this device is kept.
    r.numeroAtendimento = in.int32("numeroAtendimento");
    // These two flags do not travel. They are switched off for a sale read from JSON, and toJson
    // writes no key for them.
    r.podeSerImpressa = false;
    r.podeSerCompartilhada = false;
    // An attendance number belongs to the device that issued it.
    if (r.idDispositivo != BaseCentralizadaContext::idDispositivo()) r.numeroAtendimento = std::nullopt;
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json VendaContract::toJson() const
{
    // A contract without a record writes a default sale instead of failing.
    const VendaDto r = record.value_or(VendaDto{});
    const std::optional<VendaClienteDto>& c = r.cliente;
    // Resolves the chain customer, address, city once, none leading to none, so the keys below
    // need no nested tests. A customer without an address still sends name and documents, and the
    // address and city keys get none.
    const std::optional<EnderecoDto> e = c ? c->endereco : std::nullopt;
    const std::optional<CidadeDto> cidade = e ? e->cidade : std::nullopt;
    // Delivery data is written whenever the record holds it, whatever "tipoVenda" says. The reader
    // ignores these keys unless the type is 2, so the two fields must agree for the data to
    // survive.
    const std::optional<VendaDelivery>& d = r.delivery;
    const std::optional<VendaDeliveryTaxaEntrega> taxa = d ? d->taxaEntrega : std::nullopt;
    const std::optional<VendaDeliveryPagamento> pag = d ? d->pagamento : std::nullopt;
    const std::optional<VendaDeliveryIFood> ifood = d ? d->iFood : std::nullopt;
    // Both helpers take a pointer to a member and work for optional text fields. The customer's
    // name is plain text, which is why its key below tests the customer directly.
    const auto cli = [&](auto campo) -> std::optional<QString> { return c ? (*c).*campo : std::nullopt; };
    const auto end = [&](auto campo) -> std::optional<QString> { return e ? (*e).*campo : std::nullopt; };

    sinc::Escritor out;
    out.texto("id", r.base.id);
    // The substitute time is not stored in the record, so writing the same undated sale twice can
    // give two different creation times.
    out.dataHora("dataHoraCriado", r.base.dataHoraCriado ? *r.base.dataHoraCriado : LocalTime::now());
    out.dataHora("dataHoraDeletado", r.base.dataHoraDeletado);
    out.dataHora("dataHoraFinalizada", r.dataHoraFinalizada);
    out.booleano("canceladaPeloUsuario", r.vendaCancelada);
    // Comes from the contract, not from the record's own `idDispositivo`; the two can differ when
    // the contract was built from a sale and a separate id.
    out.texto("idDispositivo", idDispositivo);
    out.inteiro("versao", r.versao);
    out.real("valorTotalBrutoItens", r.valorTotalBrutoItens);
    out.real("valorTotalComplementosItens", r.valorTotalComplementosItens);
    out.real("valorTotalTaxasServico", r.valorTotalTaxasServico);
    out.real("valorTotalDescontoReaisItens", r.valorTotalDescontoReaisItens);
    out.real("valorTotalLiquidoItens", r.valorTotalLiquidoItens);
    out.real("descontoPercentual", r.descontoPercentual);
    out.real("descontoReais", r.descontoReais);
    out.booleano("informadoDescontoPercentualOuReais", r.informadoDescontoPercentualOuReais);
    out.real("valorTotal", r.valorTotal);
    out.real("valorTotalLiquido", r.valorTotalLiquido);
    out.real("valorTotalLiquidoRecebimentos", r.valorTotalLiquidoRecebimentos);
    out.real("valorPago", r.valorPago);
    out.real("valorTroco", r.valorTroco);
    out.texto("idOperador", r.idOperador);
    out.texto("idCliente", cli(&VendaClienteDto::idCliente));
    out.texto("cpfCliente", cli(&VendaClienteDto::cpfCliente));
    out.texto("cnpjCliente", cli(&VendaClienteDto::cnpjCliente));
    out.texto("inscricaoEstadualCliente", cli(&VendaClienteDto::inscricaoEstadualCliente));
    out.texto("nomeCliente", c ? std::optional<QString>(c->nomeCliente) : std::nullopt);
    out.texto("idClienteEndereco", cli(&VendaClienteDto::idClienteEndereco));
    out.texto("logradouroCliente", end(&EnderecoDto::logradouro));
    out.texto("numeroCliente", end(&EnderecoDto::numero));
    out.texto("cepCliente", end(&EnderecoDto::cep));
    out.texto("complementoCliente", end(&EnderecoDto::complemento));
    out.texto("bairroCliente", end(&EnderecoDto::bairro));
    out.texto("pontoReferenciaCliente", end(&EnderecoDto::pontoReferencia));
    out.texto("idCidadeCliente", cidade ? cidade->base.id : std::nullopt);
    out.inteiro("codigoCidadeCliente", cidade && cidade->codigoCidade ? std::optional<qint64>(*cidade->codigoCidade) : std::nullopt);
    out.texto("descricaoCidadeCliente", cidade ? cidade->descricao : std::nullopt);
    // The state code is derived from the abbreviation at this point and is not read back. Without
    // a city, or with an abbreviation the lookup does not find, the key gets none.
    const std::optional<utilvano::UF> uf = cidade ? utilvano::UF::getBySigla(cidade->siglaEstado) : std::nullopt;
    out.inteiro("codigoEstadoCidadeCliente", uf ? std::optional<qint64>(uf->codigo()) : std::nullopt);
    out.texto("siglaEstadoCidadeCliente", cidade ? cidade->siglaEstado : std::nullopt);
    out.texto("foneCliente", cli(&VendaClienteDto::foneCliente));
    out.texto("emailCliente", cli(&VendaClienteDto::emailCliente));
    out.texto("cpfNotaFiscal", r.cpfCnpjNotaFiscal);
    out.texto("observacao", r.observacao);
    out.texto("deliveryTaxaNome", taxa ? std::optional<QString>(taxa->nome) : std::nullopt);
    out.real("deliveryTaxaValor", taxa ? std::optional<double>(taxa->valor) : std::nullopt);
    out.inteiro("deliveryStatus", d ? codigo(d->status) : std::nullopt);
    // As held: a time that came from the marketplace in universal time keeps its "Z".
    out.dataHoraComoEsta("deliveryStatusDataHora", d ? d->statusDataHora : std::nullopt);
    out.inteiro("deliveryTipoEntrega", d ? codigo(d->tipoEntrega) : std::nullopt);
    out.inteiro("deliveryMomentoCobranca", pag ? codigo(pag->momentoCobranca) : std::nullopt);
    out.inteiro("deliveryFormaPagamentoEntrega", pag ? codigo(pag->formaPagamentoEntrega) : std::nullopt);
    out.real("deliveryTroco", pag ? std::optional<double>(pag->troco) : std::nullopt);
    out.texto("deliveryBandeiraCartao", pag ? pag->bandeiraCartao : std::nullopt);
    out.inteiro("codigo", r.codigoVenda ? std::optional<qint64>(*r.codigoVenda) : std::nullopt);
    out.inteiro("codigoDispositivo", r.codigoDispositivo ? std::optional<qint64>(*r.codigoDispositivo) : std::nullopt);
    out.lista("vendaItens", r.vendaItens, [&](const VendaItemDto& i) { return VendaItemContract(i, idDispositivo).toJson(); });
    out.lista("vendaItensComposicoes", r.composicoes,
              [&](const VendaItemComposicaoDto& i) { return VendaItemComposicaoContract(i, idDispositivo).toJson(); });
    out.lista("vendaFormasPagamentos", r.pagamento.formasPagamento,
              [&](const VendaFormaPagamentoDto& p) { return VendaFormaPagamentoContract(p, idDispositivo).toJson(); });
    // The cast mirrors the reading side: just the base part of the account goes out, and fields
    // added by the derived type stay behind.
    out.lista("contasPagarReceber", r.contasPagarReceber, [&](const VendaContaPagarReceberDto& conta) {
        return ContaPagarReceberContract(static_cast<const ContaPagarReceberDto&>(conta), idDispositivo).toJson();
    });
    out.lista("recebimentosPagamentos", r.recebimentosPagamentos,
              [&](const RecebimentoPagamentoDto& p) { return RecebimentoPagamentoContract(p, idDispositivo).toJson(); });
    out.inteiro("tipoVenda", codigo(r.tipoVenda));
    // The marketplace keys are written for every sale, with none when there is no such order. The
    // reader relies on the id being absent then, since a present id makes the code and flags
    // mandatory.
    out.texto("deliveryIFoodId", ifood ? std::optional<QString>(ifood->id) : std::nullopt);
    out.texto("deliveryIFoodCodigo", ifood ? std::optional<QString>(ifood->codigo) : std::nullopt);
    out.texto("deliveryIFoodMotivoCancelamento", ifood ? ifood->motivoCancelamento : std::nullopt);
    out.booleano("deliveryIFoodConsumidorSolicitouCancelamento",
                 ifood ? std::optional<bool>(ifood->consumidorSolicitouCancelamento) : std::nullopt);
    out.booleano("deliveryIFoodCanceladoPeloIFood", ifood ? std::optional<bool>(ifood->canceladoPeloIFood) : std::nullopt);
    out.booleano("deliveryIFoodAgendado", ifood ? std::optional<bool>(ifood->agendado) : std::nullopt);
    out.dataHora("deliveryIFoodAgendadoDataHoraInicio", ifood ? ifood->dataHoraInicioAgendamento : std::nullopt);
    out.dataHora("deliveryIFoodAgendadoDataHoraFinal", ifood ? ifood->dataHoraFinalAgendamento : std::nullopt);
    out.texto("deliveryCatalogoOnlineId", d ? d->idCatalogoOnline : std::nullopt);
    out.texto("deliveryCatalogoOnlineCodigo", d ? d->codigoCatalogoOnline : std::nullopt);
    // The key is written in both cases, as an object or as null.
    if (r.atendimento)
        out.json("vendaAtendimento", VendaAtendimentoContract(*r.atendimento, idDispositivo).toJson());
    else
        out.nulo("vendaAtendimento");
    out.lista("vendaTaxasServicos", r.taxasServico,
              [&](const VendaTaxaServicoDto& t) { return VendaTaxaServicoContract(t, idDispositivo).toJson(); });
    out.booleano("finalizacaoAtendimentos", r.finalizacaoAtendimentos);
    // The server still expects the key; nothing here holds a value for it.
    out.inteiro("valorTotalAcrescimos", 0);
    out.lista("ordensPagamento", r.ordensPagamento,
              [&](const VendaOrdemPagamentoDto& o) { return VendaOrdemPagamentoContract(o, idDispositivo).toJson(); });
    // Goes out as held. The comparison with the current device takes place on reading, so the
    // receiving side decides whether the number still applies.
    out.inteiro("numeroAtendimento", r.numeroAtendimento ? std::optional<qint64>(*r.numeroAtendimento) : std::nullopt);
    return out.pronto();
}

// Wraps a copy of the sale in a temporary contract, so the caller's sale is left untouched and
// nothing is kept between calls.
Json VendaContractJson::toJson(const VendaDto& venda, const std::optional<QString>& idDispositivo) const
{
    return VendaContract(venda, idDispositivo).toJson();
}

VendaDto VendaContractJson::fromJson(const Json& json) const
{
    VendaContract c;
    c.fromJson(json);
    // The dereference holds because VendaContract::fromJson either fills `record` or throws. The
    // contract's device id is lost here, but the returned sale carries its own copy.
    return std::move(*c.record);
}
