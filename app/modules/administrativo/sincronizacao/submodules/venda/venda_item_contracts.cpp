/*
 * Converts a sale item and the records that hang from it (complements, transfer, composition)
 * between JSON and their DTOs. Each fromJson reads into a local record through sinc::Leitor and
 * hands it to the contract in its last two statements, so an exception on the way leaves the
 * contract as it was. Each toJson does the reverse through sinc::Escritor, using a default record
 * when the contract holds none. The sale item drives the nested contracts itself, passing its own
 * device id down when writing. The key strings are repeated in both directions and have to be
 * changed in pairs.
 */
#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"
#include "utilvano/utils/date_time_utils.h"

#include <stdexcept>

using sinc::Json;

// Reads the item's plain fields first come, first served, then delegates complements and transfer
// to their own contracts, whose exceptions pass straight through and abandon the whole item.
void VendaItemContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    VendaItemDto r;
    r.base = in.base();
    // Held in a local until the end: assigning the member here would leave a new device id beside
    // an old record if a later field threw.
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.descricao = in.texto("descricao");
    r.unidade = in.texto("unidade");
    // The unit's decimal places, the quantity and the percentage discount use the mandatory
    // readers, while the other amounts use the zero fallback. Moving a field from one kind to the
    // other changes which JSON is accepted.
    r.casasDecimaisUnidade = in.int32Obrigatorio("casasDecimaisUnidade");
    r.precoCustoUnitario = in.realOuZero("precoCustoUnitario");
    r.outrosCustosUnitario = in.realOuZero("outrosCustosUnitario");
    r.margem = in.realOuZero("margem");
    r.valorUnitario = in.realOuZero("valorUnitario");
    r.qtd = in.realObrigatorio("qtd");
    r.valorTotalBruto = in.realOuZero("valorTotalBruto");
    r.descontoPercentual = in.realObrigatorio("descontoPercentual");
    r.descontoReais = in.realOuZero("descontoReais");
    r.informadoDescontoPercentualOuReais = in.booleano("informadoDescontoPercentualOuReais");
    r.valorTotalLiquido = in.realOuZero("valorTotalLiquido");
    r.descontoReaisOperacao = in.realOuZero("descontoReaisOperacao");
    r.valorTotalOperacao = in.realOuZero("valorTotalOperacao");
    r.cancelado = in.booleanoOu("cancelado", false);
    r.idVenda = in.texto("idVenda");
    r.idVendaItemComposicao = in.texto("idVendaItemComposicao");
    r.idProduto = in.texto("idProduto");
    r.taxaEntregaReaisOperacao = in.realOuZero("taxaEntregaReaisOperacao");
    r.taxaServicoReaisOperacao = in.realOuZero("taxaServicoReaisOperacao");
    // The lambda runs per list element and appends in the order it is called. Dereferencing
    // c.record is valid because fromJson sets it before returning; if it throws, the append is not
    // reached.
    in.lista("vendaItemComplementoItems", [&](const Json& e) {
        VendaItemComplementoItemContract c;
        c.fromJson(e);
        r.vendaItemComplementoItems.append(std::move(*c.record));
    });
    r.observacao = in.texto("observacao");
    r.comissaoPercentual = in.realOuZero("comissaoPercentual");
    r.comissaoReais = in.realOuZero("comissaoReais");
    // The operator's name is not carried; the receiving side fills it from its own table.
    if (const std::optional<QString> idOperador = in.texto("idOperador")) r.operador = VendaOperador{*idOperador, QString()};
    // A null pointer means there is no transfer object to read, and vendaItemTransferencia then
    // stays unset, which toJson turns back into an explicit null.
    if (const Json* t = in.objeto("vendaItemTransferencia")) {
        VendaItemTransferenciaContract c;
        c.fromJson(*t);
        r.vendaItemTransferencia = std::move(c.record);
    }
    r.valorTotalComplementos = in.realOuZero("valorTotalComplementos");
    r.idPedidoMenuDigital = in.texto("idPedidoMenuDigital");
    r.codigoPedidoMenuDigital = in.texto("codigoPedidoMenuDigital");
    r.idPontoImpressaoConfig = in.texto("idPontoImpressaoConfig");
    r.codigoPedido = in.texto("codigoPedido");
    // Read as text whatever type the value has, because the parsing is done here by DateTimeUtils
    // and not by the reader.
    if (const std::optional<QString> kds = in.textoDeQualquerTipo("dataHoraFinalizadoPreparoKds")) {
        try {
            // Only std::invalid_argument is translated into a reader failure that names the field;
            // another exception type would leave fromJson untranslated.
            r.dataHoraFinalizadoPreparoKds = DateTimeUtils::parseIfNotNull(*kds);
        } catch (const std::invalid_argument&) {
            in.falha("dataHoraFinalizadoPreparoKds", QStringLiteral("data e hora inválida"));
        }
    }
    r.statusProducaoKds = in.int32("statusProducaoKds");
    // From here on nothing is read any more, so the device id and the record change together.
    idDispositivo = dispositivo;
    record = std::move(r);
}

// Writes the same keys that fromJson reads. The contract itself is not modified, since the work is
// done on a copy of the record.
Json VendaItemContract::toJson() const
{
    // With no record, a default VendaItemDto is written, so the result is still a full object and
    // not an empty one.
    const VendaItemDto r = record.value_or(VendaItemDto{});
    sinc::Escritor out;
    out.baseVenda(r.base, idDispositivo);
    out.texto("descricao", r.descricao);
    out.texto("unidade", r.unidade);
    out.inteiro("casasDecimaisUnidade", r.casasDecimaisUnidade);
    out.real("precoCustoUnitario", r.precoCustoUnitario);
    out.real("outrosCustosUnitario", r.outrosCustosUnitario);
    out.real("margem", r.margem);
    out.real("valorUnitario", r.valorUnitario);
    out.real("qtd", r.qtd);
    out.real("valorTotalBruto", r.valorTotalBruto);
    out.real("descontoPercentual", r.descontoPercentual);
    out.real("descontoReais", r.descontoReais);
    out.booleano("informadoDescontoPercentualOuReais", r.informadoDescontoPercentualOuReais);
    out.real("valorTotalLiquido", r.valorTotalLiquido);
    out.real("descontoReaisOperacao", r.descontoReaisOperacao);
    out.real("valorTotalOperacao", r.valorTotalOperacao);
    out.booleano("cancelado", r.cancelado);
    out.texto("idVenda", r.idVenda);
    out.texto("idVendaItemComposicao", r.idVendaItemComposicao);
    out.texto("idProduto", r.idProduto);
    out.real("taxaEntregaReaisOperacao", r.taxaEntregaReaisOperacao);
    out.real("taxaServicoReaisOperacao", r.taxaServicoReaisOperacao);
    // Each complement is wrapped in a temporary contract carrying this item's device id, so parent
    // and children go out under the same device even if the children arrived under another.
    out.lista("vendaItemComplementoItems", r.vendaItemComplementoItems,
              [&](const VendaItemComplementoItemDto& c) { return VendaItemComplementoItemContract(c, idDispositivo).toJson(); });
    out.texto("observacao", r.observacao);
    out.real("comissaoPercentual", r.comissaoPercentual);
    out.real("comissaoReais", r.comissaoReais);
    // Only the operator's id is written; the name stays behind. Without an operator the writer
    // receives nullopt, not an empty string.
    out.texto("idOperador", r.operador ? std::optional<QString>(r.operador->id) : std::nullopt);
    // The key is written in both branches: an absent transfer is stated through nulo instead of
    // being left out.
    if (r.vendaItemTransferencia)
        out.json("vendaItemTransferencia", VendaItemTransferenciaContract(*r.vendaItemTransferencia, idDispositivo).toJson());
    else
        out.nulo("vendaItemTransferencia");
    out.real("valorTotalComplementos", r.valorTotalComplementos);
    out.texto("idPedidoMenuDigital", r.idPedidoMenuDigital);
    out.texto("codigoPedidoMenuDigital", r.codigoPedidoMenuDigital);
    out.texto("idPontoImpressaoConfig", r.idPontoImpressaoConfig);
    out.texto("codigoPedido", r.codigoPedido);
    out.dataHora("dataHoraFinalizadoPreparoKds", r.dataHoraFinalizadoPreparoKds);
    // The test is on presence, not on the number: a status of 0 is passed as 0, and only an unset
    // one becomes nullopt. The value is widened because the writer is given an optional qint64.
    out.inteiro("statusProducaoKds", r.statusProducaoKds ? std::optional<qint64>(*r.statusProducaoKds) : std::nullopt);
    return out.pronto();
}

// Reads one complement of a sale item; VendaItemContract::fromJson calls it per element of its
// list.
void VendaItemComplementoItemContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    VendaItemComplementoItemDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.descricao = in.texto("descricao");
    r.preco = in.realOuZero("preco");
    r.descricaoComplemento = in.texto("descricaoComplemento");
    // The limits are read without the zero fallback that the price gets, so a limit that was not
    // given is not turned into a limit of 0.
    r.limiteMinimoComplemento = in.real("limiteMinimoComplemento");
    r.limiteMaximoComplemento = in.real("limiteMaximoComplemento");
    r.idVendaItem = in.texto("idVendaItem");
    r.idComplemento = in.texto("idComplemento");
    idDispositivo = dispositivo;
    record = std::move(r);
}

// Called by the parent item's toJson, which supplies the device id through the constructor; used
// alone, it writes whatever id fromJson or the constructor left here.
Json VendaItemComplementoItemContract::toJson() const
{
    const VendaItemComplementoItemDto r = record.value_or(VendaItemComplementoItemDto{});
    sinc::Escritor out;
    out.baseVenda(r.base, idDispositivo);
    out.texto("descricao", r.descricao);
    out.real("preco", r.preco);
    out.texto("descricaoComplemento", r.descricaoComplemento);
    out.real("limiteMinimoComplemento", r.limiteMinimoComplemento);
    out.real("limiteMaximoComplemento", r.limiteMaximoComplemento);
    out.texto("idVendaItem", r.idVendaItem);
    out.texto("idComplemento", r.idComplemento);
    return out.pronto();
}

// Reads the transfer of an item. All five of its own fields use mandatory readers, so the object
// is either complete or refused; the leniency lies in the parent, which accepts having no transfer
// at all.
void VendaItemTransferenciaContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    VendaItemTransferenciaDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idVendaOriginal = in.textoObrigatorio("idVendaOriginal");
    r.idVendaItem = in.textoObrigatorio("idVendaItem");
    // This time is taken by the reader variant that does no conversion, unlike the item's KDS
    // time, which goes through DateTimeUtils. Swapping the readers could shift the stored hour.
    r.dataHoraAberturaVendaOriginal = in.dataHoraSemConversaoObrigatoria("dataHoraAberturaVendaOriginal");
    r.qtd = in.realObrigatorio("qtd");
    // The JSON carries a number; the lambda adapts the enum's lookup function so that the reader
    // can turn that number into an operation.
    r.operacao = in.enumeracaoObrigatoria<EnumOperacaoTransferencia>(
        "operacao", [](int v) { return enumOperacaoTransferenciaGetByValue(v); });
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json VendaItemTransferenciaContract::toJson() const
{
    const VendaItemTransferenciaDto r = record.value_or(VendaItemTransferenciaDto{});
    sinc::Escritor out;
    out.baseVenda(r.base, idDispositivo);
    out.texto("idVendaOriginal", r.idVendaOriginal);
    out.texto("idVendaItem", r.idVendaItem);
    out.dataHora("dataHoraAberturaVendaOriginal", r.dataHoraAberturaVendaOriginal);
    out.real("qtd", r.qtd);
    // The enumerator's underlying number is what travels, so renumbering the enum changes the JSON
    // and must stay in step with the lookup used in fromJson.
    out.inteiro("operacao", static_cast<int>(r.operacao));
    return out.pronto();
}

// Reads a composition, which is a record of its own and not nested in the item: the item refers to
// it by idVendaItemComposicao.
void VendaItemComposicaoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    VendaItemComposicaoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idProduto = in.texto("idProduto");
    r.idVenda = in.texto("idVenda");
    r.descricao = in.texto("descricao");
    r.unidade = in.texto("unidade");
    r.casasDecimaisUnidade = in.int32Obrigatorio("casasDecimaisUnidade");
    r.tipoProdutoComposicao = in.enumeracaoObrigatoria<EnumTipoProdutoComposicao>(
        "tipoProdutoComposicao", [](int v) { return tipoProdutoComposicaoByValue(v); });
    r.qtd = in.realObrigatorio("qtd");
    // Unlike the sale item, a composition has no zero fallback for its amounts; prices, totals and
    // discounts must all be given.
    r.valorUnitario = in.realObrigatorio("valorUnitario");
    r.valorTotalBruto = in.realObrigatorio("valorTotalBruto");
    r.descontoPercentual = in.realObrigatorio("descontoPercentual");
    r.descontoReais = in.realObrigatorio("descontoReais");
    r.valorTotalLiquido = in.realObrigatorio("valorTotalLiquido");
    // Mandatory here, whereas the sale item takes a missing "cancelado" as false.
    r.cancelado = in.booleanoObrigatorio("cancelado");
    r.observacao = in.texto("observacao");
    r.idPontoImpressaoConfig = in.texto("idPontoImpressaoConfig");
    idDispositivo = dispositivo;
    record = std::move(r);
}

// Mirrors fromJson key by key, with the same default record when none is held.
Json VendaItemComposicaoContract::toJson() const
{
    const VendaItemComposicaoDto r = record.value_or(VendaItemComposicaoDto{});
    sinc::Escritor out;
    out.baseVenda(r.base, idDispositivo);
    out.texto("idProduto", r.idProduto);
    out.texto("idVenda", r.idVenda);
    out.texto("descricao", r.descricao);
    out.texto("unidade", r.unidade);
    out.inteiro("casasDecimaisUnidade", r.casasDecimaisUnidade);
    // Written as the bare enumerator number, the form that tipoProdutoComposicaoByValue takes when
    // reading.
    out.inteiro("tipoProdutoComposicao", static_cast<int>(r.tipoProdutoComposicao));
    out.real("qtd", r.qtd);
    out.real("valorUnitario", r.valorUnitario);
    out.real("valorTotalBruto", r.valorTotalBruto);
    out.real("descontoPercentual", r.descontoPercentual);
    out.real("descontoReais", r.descontoReais);
    out.real("valorTotalLiquido", r.valorTotalLiquido);
    out.booleano("cancelado", r.cancelado);
    out.texto("observacao", r.observacao);
    out.texto("idPontoImpressaoConfig", r.idPontoImpressaoConfig);
    return out.pronto();
}
