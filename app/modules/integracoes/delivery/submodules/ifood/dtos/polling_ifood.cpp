/*
 * Converts the marketplace's event JSON to Polling values and back, and holds the fixed table of
 * event kinds. A lone event and a list of events share one path: the text is parsed, then
 * lerEvento checks each object field by field. A broken type rule throws AppException, so a caller
 * gets a complete result or none. Reading does not consult the table, so an event with an unknown
 * full code is still read; its kind is looked up separately through PollingEventType.
 */
#include "modules/integracoes/delivery/submodules/ifood/dtos/polling_ifood.h"

#include <nlohmann/json.hpp>

#include "shared/exceptions/app_exception.h"

namespace {

using ojson = nlohmann::ordered_json;

// Being noreturn, it lets the checks below carry on without a return of their own after a failure.
[[noreturn]] void falhar(const QString& texto) { throw AppException(texto); }

// caminho serves only the error texts: empty for a lone event, a zero-based index for a list item.
// A numeric orderId in the third item is reported as "[2].orderId". Keys other than the seven read
// here are ignored.
Polling lerEvento(const ojson& o, const QString& caminho)
{
    if (!o.is_object()) falhar(QStringLiteral("Evento do iFood inválido: \"%1\" deve ser um objeto.").arg(caminho));
    auto texto = [&](const char* chave) -> std::optional<QString> {
        const auto it = o.find(chave);
        // A missing key and an explicit null both become none, while an empty string stays a
        // value.
        if (it == o.end() || it->is_null()) return std::nullopt;
        if (!it->is_string())
            falhar(QStringLiteral("Evento do iFood inválido: o campo \"%1%2\" deve ser um texto.")
                       .arg(caminho.isEmpty() ? QString() : caminho + QLatin1Char('.'), QString::fromLatin1(chave)));
        return QString::fromStdString(it->get<std::string>());
    };
    Polling p;
    p.createdAt = texto("createdAt");
    p.fullCode = texto("fullCode");
    p.code = texto("code");
    p.merchantId = texto("merchantId");
    p.orderId = texto("orderId");
    p.id = texto("id");
    const auto m = o.find("metadata");
    if (m != o.end() && !m->is_null()) {
        if (!m->is_object())
            falhar(QStringLiteral("Evento do iFood inválido: o campo \"%1metadata\" deve ser um objeto.")
                       .arg(caminho.isEmpty() ? QString() : caminho + QLatin1Char('.')));
        // The object is written out again as compact text: the spacing of the answer is lost, but
        // ordered_json keeps the keys in the order received.
        p.metadata = QByteArray::fromStdString(m->dump());
    }
    return p;
}

ojson parse(const QByteArray& t)
{
    // With exceptions turned off, malformed or empty text yields a discarded value instead of a
    // nlohmann exception, so callers only meet AppException.
    ojson j = ojson::parse(t.constBegin(), t.constEnd(), nullptr, false);
    if (j.is_discarded()) falhar(QStringLiteral("Resposta do iFood inválida: não é um JSON válido."));
    return j;
}

// clang-format off
const std::vector<PollingEventType> kTipos = {
    {EnumPollingEventType::PLACED, "PLC", "PLACED", "Novo pedido"},
    {EnumPollingEventType::INTEGRATED, "REC", "INTEGRATED", "Pedido recebido"},
    {EnumPollingEventType::CONFIRMED, "CFM", "CONFIRMED", "Pedido Confirmado"},
    {EnumPollingEventType::CANCELLATION_REQUESTED, "CAR", "CANCELLATION_REQUESTED", "Solicitação de cancelamento do pedido"},
    {EnumPollingEventType::CANCELLATION_REQUEST_FAILED, "CAF", "CANCELLATION_REQUEST_FAILED", "Solicitação de cancelamento negada"},
    {EnumPollingEventType::CANCELLED, "CAN", "CANCELLED", "Pedido Cancelado"},
    {EnumPollingEventType::GOING_TO_ORIGIN, "DRE", "GOING_TO_ORIGIN", "Entregador se deslocando para retirar pedido"},
    {EnumPollingEventType::ARRIVED_AT_ORIGIN, "NRE", "ARRIVED_AT_ORIGIN", "Entregador chegou para retirar o pedido"},
    {EnumPollingEventType::READY_TO_DELIVER, "RTD", "READY_TO_DELIVER", "Pedido pronto para ser retirado"},
    {EnumPollingEventType::COLLECTED, "CLT", "COLLECTED", "Pedido Coletado"},
    {EnumPollingEventType::DISPATCHED, "DCL", "DISPATCHED", "Pedido saiu para entrega"},
    {EnumPollingEventType::DELIVERED, "NCL", "DELIVERED", "Pedido Entregue"},
    {EnumPollingEventType::CONCLUDED, "CON", "CONCLUDED", "Pedido Concluído"},
    {EnumPollingEventType::PICKUP_AREA_ASSIGNED, "PAA", "PICKUP_AREA_ASSIGNED", "Cliente chegou na vaga para retirar pedido"},
    {EnumPollingEventType::DELAY_NOTIFICATION, "DNO", "DELAY_NOTIFICATION", "Notificação de atraso"},
    {EnumPollingEventType::CHANGE_PREPARATION_TIME, "CPT", "CHANGE_PREPARATION_TIME", "Alteração do Tempo de Preparo do Pedido"},
    {EnumPollingEventType::REQUEST_DRIVER_AVAILABILITY, "RDA", "REQUEST_DRIVER_AVAILABILITY", "Verificar disponibilidade de entregador iFood"},
    {EnumPollingEventType::REQUEST_DRIVER, "RDR", "REQUEST_DRIVER", "Requisitar entregador iFood"},
    {EnumPollingEventType::REQUEST_DRIVER_SUCCESS, "RDS", "REQUEST_DRIVER_SUCCESS", "Requisição de entregador iFood aprovada"},
    {EnumPollingEventType::REQUEST_DRIVER_FAILED, "RDF", "REQUEST_DRIVER_FAILED", "Requisição de entregador iFood negada"},
    {EnumPollingEventType::ASSIGN_DRIVER, "ADR", "ASSIGN_DRIVER", "Entregador alocado"},
    {EnumPollingEventType::CONSUMER_CANCELLATION_REQUESTED, "CCR", "CONSUMER_CANCELLATION_REQUESTED", "Solicitação de cancelamento do pedido pelo cliente"},
    {EnumPollingEventType::CONSUMER_CANCELLATION_ACCEPTED, "CCA", "CONSUMER_CANCELLATION_ACCEPTED", "Solicitação de cancelamento do pedido pelo cliente aceita"},
    {EnumPollingEventType::CONSUMER_CANCELLATION_DENIED, "CCD", "CONSUMER_CANCELLATION_DENIED", "Solicitação de cancelamento do pedido pelo cliente negada"},
    {EnumPollingEventType::ADDED_TO_GROUP, "ATG", "ADDED_TO_GROUP", "Agrupamento de Pedidos - Uso exclusivo iFood"},
    {EnumPollingEventType::EXECUTED_WITH_GROUP, "EWG", "EXECUTED_WITH_GROUP", "Agrupamento de Pedidos - Uso exclusivo iFood"},
    {EnumPollingEventType::CANCELLED_WITH_GROUP, "CWG", "CANCELLED_WITH_GROUP", "Agrupamento de Pedidos - Uso exclusivo iFood"},
    {EnumPollingEventType::COLLECTED_IN_GROUP, "CIG", "COLLECTED_IN_GROUP", "Agrupamento de Pedidos - Uso exclusivo iFood"},
    {EnumPollingEventType::ASSIGNED_WITH_GROUP, "AWG", "ASSIGNED_WITH_GROUP", "Agrupamento de Pedidos - Uso exclusivo iFood"},
    {EnumPollingEventType::UPDATE_REQUESTED, "UPR", "UPDATE_REQUESTED", "(ORDER)\tRequisição de alteração de informação do pedido - Uso exclusivo iFood"},
    {EnumPollingEventType::UPDATE_DENIED, "UPD", "UPDATE_DENIED", "(ORDER)\tRequisição de alteração de informação do pedido negada - Uso exclusivo iFood"},
    {EnumPollingEventType::UPDATED, "UPT", "UPDATED", "(ORDER)\tPedido alterado - Uso exclusivo iFood"},
    {EnumPollingEventType::BOX_ASSIGNED, "BOA", "BOX_ASSIGNED", "Pedido pode ser colocado no Box"},
    {EnumPollingEventType::RECOMMENDED_PREPARATION_START, "RPS", "RECOMMENDED_PREPARATION_START", "Recomendação para iniciar o preparo do pedido"},
    {EnumPollingEventType::HANDSHAKE_DISPUTE, "HSD", "HANDSHAKE_DISPUTE", "Solicitação de cancelamento do pedido pelo cliente"},
    {EnumPollingEventType::READY_TO_PICKUP, "RTP", "READY_TO_PICKUP", "Pedido pronto para ser retirado"},
};
// clang-format on

}  // namespace

Polling Polling::fromJson(const QByteArray& objeto) { return lerEvento(parse(objeto), QString()); }

std::vector<Polling> Polling::listFromJson(const QByteArray& lista)
{
    const ojson j = parse(lista);
    if (!j.is_array()) falhar(QStringLiteral("Resposta do iFood inválida: a lista de eventos não é uma lista."));
    std::vector<Polling> out;
    // One bad item throws and drops the events read before it. An empty list is valid and gives an
    // empty vector.
    for (size_t i = 0; i < j.size(); ++i) out.push_back(lerEvento(j[i], QStringLiteral("[%1]").arg(i)));
    return out;
}

// Absent fields are written as null rather than left out, and fromJson reads null back as none, so
// they survive a round trip. The keys appear in the order they are assigned here.
QByteArray Polling::toJson() const
{
    auto t = [](const std::optional<QString>& v) { return v ? ojson(v->toStdString()) : ojson(nullptr); };
    ojson o = ojson::object();
    o["fullCode"] = t(fullCode);
    o["code"] = t(code);
    o["merchantId"] = t(merchantId);
    o["orderId"] = t(orderId);
    o["createdAt"] = t(createdAt);
    o["id"] = t(id);
    // The stored text is parsed again so that it nests as an object; assigning it directly would
    // write a quoted string, which lerEvento refuses.
    o["metadata"] = metadata ? ojson::parse(metadata->constBegin(), metadata->constEnd(), nullptr, false) : ojson(nullptr);
    // Metadata that does not parse is replaced by null, since dump() would otherwise write a
    // marker for the discarded value that is not JSON.
    if (o["metadata"].is_discarded()) o["metadata"] = nullptr;
    return QByteArray::fromStdString(o.dump());
}

// The inner braces form a key and value pair, so the result is an object such as {"id":"abc"}, not
// an array.
QByteArray Acknowledgment::toJson() const { return QByteArray::fromStdString(ojson{{"id", id.toStdString()}}.dump()); }

const std::vector<PollingEventType>& PollingEventType::values() { return kTipos; }

// Compares the whole text, case included, and only with the long code: "PLACED" is found, "PLC" is
// not. The returned copy still points to the table's string literals, which live as long as the
// program.
std::optional<PollingEventType> PollingEventType::get(const QString& fullCode)
{
    for (const PollingEventType& t : kTipos)
        if (fullCode == QLatin1String(t.fullCode)) return t;
    return std::nullopt;
}

const PollingEventType& PollingEventType::of(EnumPollingEventType tipo)
{
    for (const PollingEventType& t : kTipos)
        if (t.tipo == tipo) return t;
    // Each enumerator has a row today, so the loop finds it. An enumerator added without a row
    // would come back as PLACED, so extend the enum and the table together.
    return kTipos.front();
}
