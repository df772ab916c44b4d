/*
 * Converts what surrounds the payment of a sale (payment, card transaction, payment order and
 * service charge) between JSON and DTOs. A payment embeds its transaction, so its contract calls
 * the transaction's contract in both directions; the order and the service charge stand alone.
 * Each fromJson fills a local record and stores it only after the last field is read, so a failed
 * read keeps the previous contents. Enums travel as numbers, and some JSON keys differ from the
 * field names they fill.
 */
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "modules/pdv/submodules/venda/submodules/transacao/dtos/enum_pos_valores.h"

using sinc::Json;

// Reads a payment and, when present, its transaction. A transaction that fails to read makes the
// payment fail with it, as nothing is caught here.
void VendaFormaPagamentoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    VendaFormaPagamentoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    // The device id is kept in the record as well as in the contract, so it survives when the
    // record is taken out and later wrapped in a new contract; toJson relies on this.
    r.idDispositivo = dispositivo;
    r.formaPagamento = in.enumeracao<EnumFormaPagamento>("formaPagamento", [](int v) { return FormaPagamento::getByValue(v); });
    r.pagamentoCanceladoPeloUsuario = in.booleanoObrigatorio("pagamentoCanceladoPeloUsuario");
    r.valor = in.realOuZero("valor");
    // The amount received is mandatory, while "valor" and "valorVenda" fall back to zero.
    r.valorRecebimento = in.realObrigatorio("valorRecebimento");
    r.valorVenda = in.realOuZero("valorVenda");
    r.vencimento = in.dataHora("vencimento");
    r.idVenda = in.texto("idVenda");
    r.bandeiraCartao = in.enumeracao<EnumBandeiraCartao>("bandeiraCartao", [](int v) { return EnumBandeiraCartaoHelper::getByValue(v); });
    r.nomeInstituicaoFinanceira = in.texto("nomeInstituicaoFinanceira");
    r.cnpjInstituicaoFinanceira = in.texto("cnpjInstituicaoFinanceira");
    // No transaction object leaves r.transacao unset; when there is one, the nested contract's
    // whole optional is moved in.
    if (const Json* t = in.objeto("vendaFormaPagamentoTransacao")) {
        VendaFormaPagamentoTransacaoContract c;
        c.fromJson(*t);
        r.transacao = std::move(c.record);
    }
    r.serialOrdemPagamentoAplicativo = in.texto("serialOrdemPagamentoAplicativo");
    r.nomeOrdemPagamentoAplicativo = in.texto("nomeOrdemPagamentoAplicativo");
    // A payment that arrives was never closed in this device's cash register.
    r.fechadoEmCaixa = false;
    idDispositivo = dispositivo;
    record = std::move(r);
}

// Writes a payment with its transaction. The local flag fechadoEmCaixa is not among the keys
// written.
Json VendaFormaPagamentoContract::toJson() const
{
    const VendaFormaPagamentoDto r = record.value_or(VendaFormaPagamentoDto{});
    // The record's own device wins and the contract's is only the fallback: with A in the record
    // and B in the contract, A is written; with none in the record, B is. The nested transaction
    // gets the same choice.
    const std::optional<QString> dispositivo = r.idDispositivo ? r.idDispositivo : idDispositivo;
    sinc::Escritor out;
    out.baseVenda(r.base, dispositivo);
    // Tests whether a payment method is set, not its number, so a method whose value is 0 would
    // still be written as 0.
    out.inteiro("formaPagamento", r.formaPagamento ? std::optional<qint64>(FormaPagamento::value(*r.formaPagamento)) : std::nullopt);
    out.booleano("pagamentoCanceladoPeloUsuario", r.pagamentoCanceladoPeloUsuario);
    out.real("valor", r.valor);
    out.real("valorRecebimento", r.valorRecebimento);
    out.real("valorVenda", r.valorVenda);
    out.dataHora("vencimento", r.vencimento);
    out.texto("idVenda", r.idVenda);
    out.inteiro("bandeiraCartao", r.bandeiraCartao ? std::optional<qint64>(BandeiraCartao::value(*r.bandeiraCartao)) : std::nullopt);
    out.texto("nomeInstituicaoFinanceira", r.nomeInstituicaoFinanceira);
    out.texto("cnpjInstituicaoFinanceira", r.cnpjInstituicaoFinanceira);
    // Either branch writes the key, so the absence of a transaction is sent as an explicit null.
    if (r.transacao)
        out.json("vendaFormaPagamentoTransacao", VendaFormaPagamentoTransacaoContract(*r.transacao, dispositivo).toJson());
    else
        out.nulo("vendaFormaPagamentoTransacao");
    out.texto("serialOrdemPagamentoAplicativo", r.serialOrdemPagamentoAplicativo);
    out.texto("nomeOrdemPagamentoAplicativo", r.nomeOrdemPagamentoAplicativo);
    return out.pronto();
}

// Reads a card transaction. The identifiers idTransacao, idVendaFormaPagamento, nsuTransacao and
// codigoAutorizacao are mandatory; codigoTransacao is not.
void VendaFormaPagamentoTransacaoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    VendaFormaPagamentoTransacaoDto r;
    // The id read, none included: the record's own new id is for transactions made here.
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idTransacao = in.textoObrigatorio("idTransacao");
    r.idVendaFormaPagamento = in.textoObrigatorio("idVendaFormaPagamento");
    r.nsuTransacao = in.textoObrigatorio("nsuTransacao");
    r.codigoAutorizacao = in.textoObrigatorio("codigoAutorizacao");
    r.codigoTransacao = in.texto("codigoTransacao");
    // A missing instalment type is looked up as 0, so the result is whatever parcelamentoByValue
    // gives for 0 and not simply an unset field.
    r.tipoParcelamento = EnumPosValores::parcelamentoByValue(in.int32Ou("tipoParcelamento", 0));
    // The key is plural while the field is singular; toJson has to use the same key.
    r.parcela = in.int32Obrigatorio("parcelas");
    r.modeloPos = in.enumeracao<posquin::EnumModeloPOS>("modeloPos", [](int v) { return EnumPosValores::modeloByValue(v); });
    // Key and field have different names here. The key is the agreed form, so renaming the field
    // must not alter the string, here or in toJson.
    r.idConfigPagamentoIntegradoPos = in.texto("idPagamentoIntegradoAplicativo");
    r.serialPagamentoIntegradoAplicativo = in.texto("serialPagamentoIntegradoAplicativo");
    r.dataHoraTransacao = in.dataHora("dataHoraTransacao");
    r.serialDispositivo = in.texto("serialDispositivo");
    idDispositivo = dispositivo;
    record = std::move(r);
}

// Writes the transaction under the device id it was constructed with, which for a nested one is
// the id chosen by the payment.
Json VendaFormaPagamentoTransacaoContract::toJson() const
{
    const VendaFormaPagamentoTransacaoDto r = record.value_or(VendaFormaPagamentoTransacaoDto{});
    sinc::Escritor out;
    out.baseVenda(r.base, idDispositivo);
    out.texto("idTransacao", r.idTransacao);
    out.texto("idVendaFormaPagamento", r.idVendaFormaPagamento);
    out.texto("nsuTransacao", r.nsuTransacao);
    out.texto("codigoAutorizacao", r.codigoAutorizacao);
    out.texto("codigoTransacao", r.codigoTransacao);
    // The instalment type and the POS model are converted by EnumPosValores::valor, not by a cast,
    // so their JSON numbers need not equal the enumerators' own.
    out.inteiro("tipoParcelamento",
                r.tipoParcelamento ? std::optional<qint64>(EnumPosValores::valor(*r.tipoParcelamento)) : std::nullopt);
    out.inteiro("parcelas", r.parcela);
    out.inteiro("modeloPos", r.modeloPos ? std::optional<qint64>(EnumPosValores::valor(*r.modeloPos)) : std::nullopt);
    out.texto("idPagamentoIntegradoAplicativo", r.idConfigPagamentoIntegradoPos);
    out.texto("serialPagamentoIntegradoAplicativo", r.serialPagamentoIntegradoAplicativo);
    out.dataHora("dataHoraTransacao", r.dataHoraTransacao);
    out.texto("serialDispositivo", r.serialDispositivo);
    return out.pronto();
}

// Reads a payment order. The base fields are read first and generateInitialFields runs on them
// afterwards, so it has the last word on what it sets.
void VendaOrdemPagamentoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    VendaOrdemPagamentoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idOrdemPagamento = in.int32Obrigatorio("idOrdemPagamento");
    r.idVenda = in.texto("idVenda");
    // The result is dropped on purpose: the call is made for its check that a status number is
    // there. The next read supplies "pendente" as its fallback, which without this line would also
    // cover a missing status.
    in.inteiroObrigatorio("status");
    r.status = in.enumeracaoOu<EnumStatusOrdemPagamento>(
        "status", [](int v) { return EnumStatusOrdemPagamentoHelper::getByValue(v); }, EnumStatusOrdemPagamento::pendente);
    r.nomePOS = in.textoObrigatorio("nomePOS");
    // As the record's constructor does for an order made here.
    r.base.generateInitialFields();
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json VendaOrdemPagamentoContract::toJson() const
{
    const VendaOrdemPagamentoDto r = record.value_or(VendaOrdemPagamentoDto{});
    sinc::Escritor out;
    out.baseVenda(r.base, idDispositivo);
    out.inteiro("idOrdemPagamento", r.idOrdemPagamento);
    out.texto("idVenda", r.idVenda);
    // A plain cast, so the enumerator's number must remain one that the getByValue lookup in
    // fromJson understands.
    out.inteiro("status", static_cast<int>(r.status));
    out.texto("nomePOS", r.nomePOS);
    return out.pronto();
}

// Reads a service charge applied to a sale. The link to the sale is optional here, but the id,
// name, type and value of the charge itself are mandatory.
void VendaTaxaServicoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    VendaTaxaServicoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idVenda = in.texto("idVenda");
    r.idTaxaServico = in.textoObrigatorio("idTaxaServico");
    r.tipo = in.enumeracaoObrigatoria<EnumTipoTaxaServico>("tipo", [](int v) { return EnumTipoTaxaServicoUtil::getByValue(v); });
    r.nome = in.textoObrigatorio("nome");
    r.obrigatoria = in.booleanoObrigatorio("obrigatoria");
    // The tip flag falls back to false, unlike the flags "obrigatoria" and "selecionada", which
    // must be present.
    r.gorjeta = in.booleanoOu("gorjeta", false);
    r.selecionada = in.booleanoObrigatorio("selecionada");
    r.valor = in.realObrigatorio("valor");
    // Falls back to zero although "valor" is mandatory, so a zero total can also mean that no
    // total was given.
    r.valorTotal = in.realOuZero("valorTotal");
    idDispositivo = dispositivo;
    record = std::move(r);
}

// Writes every field that fromJson reads, under the same keys; "gorjeta" is written even when it
// was only defaulted.
Json VendaTaxaServicoContract::toJson() const
{
    const VendaTaxaServicoDto r = record.value_or(VendaTaxaServicoDto{});
    sinc::Escritor out;
    out.baseVenda(r.base, idDispositivo);
    out.texto("idVenda", r.idVenda);
    out.texto("idTaxaServico", r.idTaxaServico);
    out.inteiro("tipo", static_cast<int>(r.tipo));
    out.texto("nome", r.nome);
    out.booleano("obrigatoria", r.obrigatoria);
    out.booleano("gorjeta", r.gorjeta);
    out.booleano("selecionada", r.selecionada);
    out.real("valor", r.valor);
    out.real("valorTotal", r.valorTotal);
    return out.pronto();
}
