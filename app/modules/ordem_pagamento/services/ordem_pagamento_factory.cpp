/*
 * Turns a saved sale into a payment order, writes that order as JSON and reads the service's
 * answer back into the same structure. On the way out, fromVendaDto takes texts and amounts from
 * the sale, gets its lines from the item factory, and toJson serialises the result. On the way in,
 * fromJson walks the tree with small typed readers that throw an AppException naming the offending
 * key, so a bad answer never yields a half-filled order. Nothing is kept between calls. The two
 * JSON directions are not mirror images: fromJson requires a "pos" object that toJson does not
 * write.
 */
#include "modules/ordem_pagamento/services/ordem_pagamento_factory.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/numero_externo.h"
#include "utilvano/extensions/double_extension.h"

using Json = nlohmann::ordered_json;

namespace {

// For order fields that hold plain text: an absent value becomes an empty string, so the key is
// later written as text and not as null.
QString ouVazio(const std::optional<QString>& t) { return t.value_or(QString()); }

// An absent value is written as an explicit null, so the key stays in the JSON; inteiro does the
// same for numbers.
Json texto(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }
Json inteiro(const std::optional<int>& v) { return v ? Json(*v) : Json(nullptr); }
Json hora(const QDateTime& t) { return DbTime::toText(t).toStdString(); }

// Does not return, which the readers below rely on: after a failed check they go on to use the
// value without another test. The key is read as Latin-1, so keep the literals passed here plain
// ASCII.
[[noreturn]] void respostaInvalida(const char* chave)
{
    throw AppException(QStringLiteral("Resposta inválida do serviço de ordens de pagamento: campo \"%1\".").arg(QLatin1String(chave)));
}

// The result refers into `j`, so it is valid only while `j` lives. A key present with null passes
// here and is then refused by the caller's type check. When `j` is not an object, find reports
// nothing and the key counts as missing.
const Json& exigir(const Json& j, const char* chave)
{
    const auto it = j.find(chave);
    if (it == j.end()) respostaInvalida(chave);
    return *it;
}
QString lerTexto(const Json& j, const char* chave)
{
    const Json& v = exigir(j, chave);
    if (!v.is_string()) respostaInvalida(chave);
    return QString::fromStdString(v.get<std::string>());
}
// Absent and null both read as none, but a value of another type still fails: a number where text
// is expected is not taken as absent.
std::optional<QString> lerTextoOpcional(const Json& j, const char* chave)
{
    const auto it = j.find(chave);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) respostaInvalida(chave);
    return QString::fromStdString(it->get<std::string>());
}
// Accepts whole and fractional JSON numbers alike, so 10 and 10.0 both read as 10.0; a number sent
// as text, "10.0", is refused. Quantities go through here too, and so meet the same limit as
// amounts.
double lerReal(const Json& j, const char* chave)
{
    const Json& v = exigir(j, chave);
    if (!v.is_number()) respostaInvalida(chave);
    // An amount to be paid at the counter: within the keypads' ceiling.
    const double d = v.get<double>();
    if (!NumeroExterno::dentroDoLimite(d)) respostaInvalida(chave);
    return d;
}
// A number written with a decimal point, such as 3.0, is not an integer to the JSON library and is
// refused.
std::optional<int> lerInteiroOpcional(const Json& j, const char* chave)
{
    const auto it = j.find(chave);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) respostaInvalida(chave);
    return it->get<int>();
}
// An empty list is accepted; a missing or null one is not. The reference points into `j`, like the
// one from exigir, so callers loop over it without copying.
const Json& lerLista(const Json& j, const char* chave)
{
    const Json& v = exigir(j, chave);
    if (!v.is_array()) respostaInvalida(chave);
    return v;
}
// Text with an offset or Z is converted to local time: 12:00Z becomes 09:00 on a machine at UTC-3.
// Text without one is already taken as local. Unreadable text comes back as an invalid time, and
// the two callers below turn that into a failure.
QDateTime lerHora(const QString& t)
{
    QDateTime h = QDateTime::fromString(t, Qt::ISODateWithMs);
    return h.isValid() ? h.toLocalTime() : h;
}
// A time the import acts on: an unreadable one fails rather than read as absent.
QDateTime lerHoraObrigatoria(const Json& j, const char* chave)
{
    const QDateTime h = lerHora(lerTexto(j, chave));
    if (!h.isValid()) respostaInvalida(chave);
    return h;
}
// Null or empty text: none; any other text must be a time.
std::optional<QDateTime> lerHoraOpcional(const Json& j, const char* chave)
{
    const std::optional<QString> t = lerTextoOpcional(j, chave);
    // Tested before parsing, because blank text would otherwise give an invalid time and be
    // refused.
    if (!t || t->trimmed().isEmpty()) return std::nullopt;
    const QDateTime h = lerHora(*t);
    if (!h.isValid()) respostaInvalida(chave);
    return h;
}
int lerInteiro(const Json& j, const char* chave)
{
    const Json& v = exigir(j, chave);
    if (!v.is_number_integer()) respostaInvalida(chave);
    return v.get<int>();
}

// The card transaction inside a payment. Texts read with lerTexto must be present, though they may
// be empty; those read with lerTextoOpcional may be missing or null.
OrdemPamentoTransacaoDto transacaoDe(const Json& t)
{
    if (!t.is_object()) respostaInvalida("transacao");
    OrdemPamentoTransacaoDto r;
    r.id = lerInteiroOpcional(t, "id");
    r.idPagamento = lerInteiroOpcional(t, "idPagamento");
    r.idTransacaoPOS = lerTexto(t, "idTransacaoPOS");
    r.codigoAutorizacao = lerTexto(t, "codigoAutorizacao");
    r.codigoTransacao = lerTextoOpcional(t, "codigoTransacao");
    r.valor = lerReal(t, "valor");
    r.nsu = lerTexto(t, "nsu");
    // By value, never by position: 1 is "À vista".
    switch (lerInteiroOpcional(t, "tipoParcelamento").value_or(0)) {
    case 1: r.tipoParcelamento = posquin::EnumTipoParcelamentoPos::aVista; break;
    case 2: r.tipoParcelamento = posquin::EnumTipoParcelamentoPos::parceladoLojista; break;
    case 3: r.tipoParcelamento = posquin::EnumTipoParcelamentoPos::parceladoEmissor; break;
    // Zero, which also stands in for an absent or null value, and numbers outside 1 to 3 leave the
    // field as the DTO initialises it; an unknown kind does not fail the whole answer.
    default: break;
    }
    r.parcelas = lerInteiro(t, "parcelas");
    r.cnpjInstituicaoFinanceira = lerTexto(t, "cnpjInstituicaoFinanceira");
    r.nomeAdquirente = lerTexto(t, "nomeAdquirente");
    r.bandeiraCartao = lerInteiro(t, "bandeiraCartao");
    r.serialDispositivo = lerTextoOpcional(t, "serialDispositivo");
    return r;
}

// One entry of "pagamentos". The payment time is mandatory, while a missing, null or blank
// cancellation time reads as not cancelled.
OrdemPagamentoPagamentoDto pagamentoDe(const Json& p)
{
    if (!p.is_object()) respostaInvalida("pagamentos");
    OrdemPagamentoPagamentoDto r;
    r.id = lerInteiroOpcional(p, "id");
    r.idOrdemPagamento = lerInteiroOpcional(p, "idOrdemPagamento");
    // A payment may come without a card transaction. When one is present it must be complete,
    // since a fault inside it fails the whole order.
    if (auto it = p.find("transacao"); it != p.end() && !it->is_null()) r.transacao = transacaoDe(*it);
    r.formaPagamento = lerTexto(p, "formaPagamento");
    r.valor = lerReal(p, "valor");
    r.dataHoraPagamento = lerHoraObrigatoria(p, "dataHoraPagamento");
    r.dataHoraCancelamento = lerHoraOpcional(p, "dataHoraCancelamento");
    return r;
}

Json subitemJson(const OrdemPagamentoSubItemDto& s)
{
    Json j;
    j["id"] = inteiro(s.id);
    j["idItem"] = inteiro(s.idItem);
    j["nome"] = s.nome.toStdString();
    j["valor"] = s.valor;
    return j;
}

// The JSON type keeps insertion order, so the order of these assignments is the order of the keys
// sent; moving a line changes the output.
Json itemJson(const OrdemPagamentoItemDto& i)
{
    Json j;
    j["id"] = inteiro(i.id);
    j["idOrdemPagamento"] = inteiro(i.idOrdemPagamento);
    j["nome"] = i.nome.toStdString();
    j["quantidade"] = i.quantidade;
    j["numeroCasasDecimais"] = i.numeroCasasDecimais;
    j["valorUnitario"] = i.valorUnitario;
    // Started as an array so that an item without subitems is written as [] and not as null, which
    // lerLista would refuse when reading.
    Json subitens = Json::array();
    for (const auto& s : i.subitens) subitens.push_back(subitemJson(s));
    j["subitens"] = std::move(subitens);
    j["desconto"] = i.desconto;
    j["acrescimo"] = i.acrescimo;
    j["cancelado"] = i.cancelado;
    j["observacoes"] = texto(i.observacoes);
    return j;
}

// Reads back what itemJson writes, with one difference in strictness: "numeroCasasDecimais" may be
// missing and then counts as 0.
OrdemPagamentoItemDto itemDe(const Json& j)
{
    if (!j.is_object()) respostaInvalida("itens");
    OrdemPagamentoItemDto i;
    i.id = lerInteiroOpcional(j, "id");
    i.idOrdemPagamento = lerInteiroOpcional(j, "idOrdemPagamento");
    i.nome = lerTexto(j, "nome");
    i.quantidade = lerReal(j, "quantidade");
    i.numeroCasasDecimais = lerInteiroOpcional(j, "numeroCasasDecimais").value_or(0);
    i.valorUnitario = lerReal(j, "valorUnitario");
    for (const Json& s : lerLista(j, "subitens")) {
        if (!s.is_object()) respostaInvalida("subitens");
        // Braces fill the subitem by position (id, idItem, nome, valor), so reordering the DTO's
        // fields would break this line and the factories below.
        i.subitens.push_back({lerInteiroOpcional(s, "id"), lerInteiroOpcional(s, "idItem"), lerTexto(s, "nome"), lerReal(s, "valor")});
    }
    i.desconto = lerReal(j, "desconto");
    i.acrescimo = lerReal(j, "acrescimo");
    // Must be a real JSON boolean; 0, 1 or "true" are refused.
    const Json& cancelado = exigir(j, "cancelado");
    if (!cancelado.is_boolean()) respostaInvalida("cancelado");
    i.cancelado = cancelado.get<bool>();
    i.observacoes = lerTextoOpcional(j, "observacoes");
    return i;
}

// Title and subtitle by the kind of sale.
std::pair<QString, QString> titulos(const VendaDto& v)
{
    // Falls back to the description of the sale kind, or to empty text when the sale has no kind.
    // Comparing the empty optional with a kind below is simply false, so such a sale reaches the
    // last return.
    const QString padrao = v.tipoVenda ? EnumTipoVendaHelper::descricao(*v.tipoVenda) : QString();
    const QString nome = v.cliente ? v.cliente->nomeCliente : QString();
    const bool temNome = v.cliente && !nome.isEmpty();
    if (v.tipoVenda == EnumTipoVenda::delivery) {
        if (v.delivery && v.delivery->tipoEntrega == EnumDeliveryTipoEntrega::entregaNoEndereco) {
            // For delivery to an address the address is the title and the customer's name the
            // subtitle. Without an address the title is the kind's description.
            const bool comEndereco = v.cliente && v.cliente->endereco;
            return {comEndereco ? v.cliente->endereco->enderecoCompleto() : padrao, temNome ? nome : QString()};
        }
        return {temNome ? nome : padrao, QStringLiteral("Delivery - Retirada no local")};
    }
    if (v.tipoVenda == EnumTipoVenda::atendimento && v.atendimento) {
        const VendaAtendimentoDto& a = *v.atendimento;
        // The comanda is tested before the table, so an attendance with both set and the
        // identifier 12 is titled "Comanda 12", not "Mesa 12".
        if (a.idComanda) return {QStringLiteral("Comanda ") + a.identificador, QString()};
        if (a.idMesa) return {QStringLiteral("Mesa ") + a.identificador, QString()};
        return {QStringLiteral("Atendimento ") + a.identificador, QString()};
    }
    return {padrao, QString()};
}

}  // namespace

namespace OrdemPagamentoItemFactory {

// Copies a single sale item, with its complements as priced subitems. The order's own ids stay
// empty, as the item is not yet stored at the service. The cancelled flag is copied and not tested
// here; fromVendaDto filters cancelled items first.
OrdemPagamentoItemDto fromVendaItemDto(const VendaItemDto& item)
{
    OrdemPagamentoItemDto o;
    o.nome = ouVazio(item.descricao);
    o.quantidade = item.qtd;
    o.numeroCasasDecimais = item.casasDecimaisUnidade;
    o.valorUnitario = item.valorUnitario;
    for (const auto& c : item.vendaItemComplementoItems) o.subitens.push_back({std::nullopt, std::nullopt, ouVazio(c.descricao), c.preco});
    o.desconto = item.descontoReais;
    o.cancelado = item.cancelado;
    o.observacoes = item.observacao;
    return o;
}

// Copies a composition as one order item whose subitems are first the flavours not cancelled, then
// the complements. Flavours carry the value 0 and so add nothing, while complements keep their
// price: two flavours and one complement at 3.00 give subitems of 0, 0 and 3.00.
OrdemPagamentoItemDto fromVendaItemComposicaoDto(const VendaItemComposicaoDto& composicao)
{
    OrdemPagamentoItemDto o;
    for (const auto& sabor : composicao.itens)
        if (!sabor.cancelado) o.subitens.push_back({std::nullopt, std::nullopt, ouVazio(sabor.descricao), 0});
    for (const auto& c : composicao.complementosItens()) o.subitens.push_back({std::nullopt, std::nullopt, ouVazio(c.descricao), c.preco});
    o.nome = ouVazio(composicao.descricao);
    o.quantidade = composicao.qtd;
    o.numeroCasasDecimais = composicao.casasDecimaisUnidade;
    o.valorUnitario = composicao.valorUnitario;
    o.desconto = composicao.descontoReais;
    o.cancelado = composicao.cancelado;
    o.observacoes = composicao.observacao;
    return o;
}

}  // namespace OrdemPagamentoItemFactory

namespace OrdemPagamentoFactory {

// Builds the order in memory without sending it. Apart from the clock it depends only on its
// arguments, and it throws before any customer data or items are copied when nothing is owed.
OrdemPagamentoDto fromVendaDto(qint64 idPos, const QString& serial, const VendaDto& venda)
{
    OrdemPagamentoDto o;
    std::tie(o.titulo, o.subtitulo) = titulos(venda);
    // A fee the customer did not take is in the sale's list but not in what is owed.
    for (const auto& t : venda.taxasServico)
        if (t.selecionada) o.taxas.push_back({std::nullopt, std::nullopt, t.nome, t.valorTotal});
    // The delivery fee is held by the delivery record, apart from the service fees, so it is
    // appended here and only for delivery sales.
    if (venda.tipoVenda == EnumTipoVenda::delivery && venda.delivery && venda.delivery->taxaEntrega)
        o.taxas.push_back({std::nullopt, std::nullopt, venda.delivery->taxaEntrega->nome, venda.delivery->taxaEntrega->valor});

    // The sale screen's remaining amount over the saved sale's own totals: the order is built off
    // the UI thread, where the sale's store cannot be read.
    const double restante = std::max(0.0, DoubleExtension::toRound(venda.valorTotal - venda.valorPago, 2));
    // With 100.00 sold and 40.00 paid, 60.00 remains and the order goes on. With 50.00 sold and
    // 60.00 paid, the difference of -10.00 is raised to 0 and refused. Rounding to cents first
    // keeps a tiny floating-point residue from passing as a debt.
    if (!(restante > 0))
        throw AppException(QStringLiteral("Não é possível gerar uma ordem de pagamento com valor total a pagar menor ou igual a zero."));

    if (venda.cliente) {
        const VendaClienteDto& c = *venda.cliente;
        o.nomeCliente = c.nomeCliente;
        // The CPF wins when both documents are filled in. An empty CPF counts as absent, so the
        // CNPJ is used instead.
        const bool temCpf = c.cpfCliente && !c.cpfCliente->isEmpty();
        o.cpfCnpjCliente = temCpf ? c.cpfCliente : c.cnpjCliente;
        if (c.endereco) o.enderecoCliente = c.endereco->enderecoCompleto();
        o.telefoneCliente = c.foneCliente;
    }
    for (const auto& composicao : venda.composicoes)
        if (!composicao.cancelado) o.itens.push_back(OrdemPagamentoItemFactory::fromVendaItemComposicaoDto(composicao));
    // Items tied to a composition are skipped, since compositions were added as items of their own
    // just above and their parts would appear twice.
    for (const auto& item : venda.vendaItens)
        if (!item.cancelado && !item.idVendaItemComposicao) o.itens.push_back(OrdemPagamentoItemFactory::fromVendaItemDto(item));

    o.dataHoraCriada = QDateTime::currentDateTime();
    o.idPOS = idPos;
    o.serialPOS = serial;
    o.observacoes = ouVazio(venda.observacao);
    o.desconto = venda.descontoReais;
    o.acrescimo = 0;
    // The total is what remains, while items, fees and discount are those of the whole sale. On a
    // partly paid sale the lines therefore need not add up to it: items worth 100.00 with 40.00
    // paid go out with a total of 60.00.
    o.total = restante;
    return o;
}

// The terminal is identified by "idPOS" alone; its serial and the raw answer kept in `json` are
// not written.
Json toJson(const OrdemPagamentoDto& o)
{
    Json j;
    j["id"] = inteiro(o.id);
    j["idPOS"] = o.idPOS;
    j["dataHoraCriada"] = hora(o.dataHoraCriada);
    j["dataHoraFinalizada"] = o.dataHoraFinalizada ? hora(*o.dataHoraFinalizada) : Json(nullptr);
    j["titulo"] = o.titulo.toStdString();
    j["subtitulo"] = o.subtitulo.toStdString();
    j["nomeCliente"] = texto(o.nomeCliente);
    j["cpfCnpjCliente"] = texto(o.cpfCnpjCliente);
    j["enderecoCliente"] = texto(o.enderecoCliente);
    j["telefoneCliente"] = texto(o.telefoneCliente);
    j["observacoes"] = o.observacoes.toStdString();
    Json itens = Json::array();
    for (const auto& i : o.itens) itens.push_back(itemJson(i));
    j["itens"] = std::move(itens);
    j["desconto"] = o.desconto;
    j["acrescimo"] = o.acrescimo;
    j["total"] = o.total;
    // Written empty even when the order holds payments, so an order read with fromJson loses them
    // if it is serialised again.
    j["pagamentos"] = Json::array();
    Json taxas = Json::array();
    for (const auto& t : o.taxas) {
        Json tj;
        tj["id"] = inteiro(t.id);
        tj["idOrdemPagamento"] = inteiro(t.idOrdemPagamento);
        tj["nome"] = t.nome.toStdString();
        tj["valor"] = t.valor;
        taxas.push_back(std::move(tj));
    }
    j["taxas"] = std::move(taxas);
    return j;
}

// Stops at the first bad field, so the caller gets either a complete order or an exception. Keys
// not read here are ignored, but survive in the raw text.
OrdemPagamentoDto fromJson(const Json& j)
{
    if (!j.is_object()) respostaInvalida("id");
    OrdemPagamentoDto o;
    // Keeps the answer's full content next to the parsed fields. It is serialised again from the
    // tree, so the spacing may differ from what was received.
    o.json = QByteArray::fromStdString(j.dump());
    o.id = lerInteiroOpcional(j, "id");
    const Json& idPos = exigir(j, "idPOS");
    if (!idPos.is_number_integer()) respostaInvalida("idPOS");
    // Read as 64 bits and not through lerInteiro, whose int would not hold an id above 2147483647.
    o.idPOS = idPos.get<qint64>();
    o.dataHoraCriada = lerHoraObrigatoria(j, "dataHoraCriada");
    o.dataHoraFinalizada = lerHoraOpcional(j, "dataHoraFinalizada");
    o.titulo = lerTexto(j, "titulo");
    o.subtitulo = lerTexto(j, "subtitulo");
    o.nomeCliente = lerTextoOpcional(j, "nomeCliente");
    o.cpfCnpjCliente = lerTextoOpcional(j, "cpfCnpjCliente");
    o.enderecoCliente = lerTextoOpcional(j, "enderecoCliente");
    o.telefoneCliente = lerTextoOpcional(j, "telefoneCliente");
    o.observacoes = lerTexto(j, "observacoes");
    for (const Json& i : lerLista(j, "itens")) o.itens.push_back(itemDe(i));
    o.desconto = lerReal(j, "desconto");
    o.acrescimo = lerReal(j, "acrescimo");
    o.total = lerReal(j, "total");
    for (const Json& p : lerLista(j, "pagamentos")) o.pagamentos.push_back(pagamentoDe(p));
    for (const Json& t : lerLista(j, "taxas")) {
        if (!t.is_object()) respostaInvalida("taxas");
        o.taxas.push_back({lerInteiroOpcional(t, "id"), lerInteiroOpcional(t, "idOrdemPagamento"), lerTexto(t, "nome"), lerReal(t, "valor")});
    }
    const Json& pos = exigir(j, "pos");
    if (!pos.is_object()) respostaInvalida("pos");
    // The serial comes from the nested terminal object and may be missing; the object itself may
    // not.
    o.serialPOS = lerTextoOpcional(pos, "serial");
    return o;
}

}  // namespace OrdemPagamentoFactory
