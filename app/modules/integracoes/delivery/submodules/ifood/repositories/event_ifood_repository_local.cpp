/*
 * Stores the marketplace's answers as event_ifood rows and finds them again. Rows come from two
 * paths: createEvents turns a polling answer into one row per event, and createPlaced keeps one
 * fetched order whole. Both write inside an immediate transaction, the second through
 * saveOrUpdateInTransaction. getByOrderIdAndPollingEventType reads back the newest matching row,
 * and deleteOldestsEventsIFood trims the table by age.
 */
#include "modules/integracoes/delivery/submodules/ifood/repositories/event_ifood_repository_local.h"

#include <nlohmann/json.hpp>

#include "modules/integracoes/delivery/submodules/ifood/repositories/event_ifood_schema.h"
#include "shared/services/logger.h"
#include "shared/sqflite/table_schema.h"

namespace {

using ojson = nlohmann::ordered_json;

QVariant textoOuNulo(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }

// Gives none instead of throwing when the value is no object, the key is absent or its value is
// not a string: {"id": 5} yields none for "id". A discarded parse result is no object either, so
// it is covered too.
std::optional<QString> textoDe(const ojson& o, const char* chave)
{
    if (!o.is_object()) return std::nullopt;
    const auto it = o.find(chave);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

void EventIFoodRepositoryLocal::create(Batch& batch) const { eventIFoodTable().create(batch); }

ColumnValues EventIFoodRepositoryLocal::toMap(const EventIFoodDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_poll"), textoOuNulo(r.idPoll)});
    m.push_back({QStringLiteral("id_order"), textoOuNulo(r.idOrder)});
    m.push_back({QStringLiteral("polling_event_type"), textoOuNulo(r.pollingEventType)});
    m.push_back({QStringLiteral("id_dispute"), textoOuNulo(r.idDispute)});
    m.push_back({QStringLiteral("metadata"), r.metadata ? QVariant(QString::fromUtf8(*r.metadata)) : QVariant()});
    return m;
}

EventIFoodDto EventIFoodRepositoryLocal::fromMap(const Row& row) const
{
    EventIFoodDto d;
    d.base = baseFromMap(row);
    d.idPoll = row.optText(u"id_poll");
    d.idOrder = row.optText(u"id_order");
    d.pollingEventType = row.optText(u"polling_event_type");
    d.idDispute = row.optText(u"id_dispute");
    if (const std::optional<QString> m = row.optText(u"metadata")) d.metadata = m->toUtf8();
    return d;
}

// The answer is parsed before the transaction opens, which keeps the write lock shorter. The
// single commit after the loop makes the events visible together, not one by one.
void EventIFoodRepositoryLocal::createEvents(const QByteArray& resposta)
{
    const std::vector<Polling> eventos = Polling::listFromJson(resposta);
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db, Transaction::Kind::Immediate);
    for (const Polling& p : eventos) {
        EventIFoodDto e;
        e.idPoll = p.id;
        e.idOrder = p.orderId;
        e.pollingEventType = p.fullCode;
        e.metadata = p.metadata;
        if (p.metadata) {
            // The false argument turns off parse exceptions, so malformed metadata leaves
            // idDispute empty and the event is still saved with its raw metadata.
            const ojson m = ojson::parse(p.metadata->constBegin(), p.metadata->constEnd(), nullptr, false);
            e.idDispute = textoDe(m, "disputeId");
        }
        saveInTransaction(e, txn);
    }
    txn.commit();
}

EventIFoodDto EventIFoodRepositoryLocal::createPlaced(const QString& idPedido, const QByteArray& resposta)
{
    const ojson j = ojson::parse(resposta.constBegin(), resposta.constEnd(), nullptr, false);
    EventIFoodDto e;
    e.idOrder = j.is_discarded() ? std::nullopt : textoDe(j, "id");
    if (!e.idOrder) e.idOrder = idPedido;
    // Here polling_event_type receives the order's type, whereas createEvents stores the event's
    // fullCode in the same column.
    if (!j.is_discarded()) e.pollingEventType = textoDe(j, "orderType");
    e.metadata = resposta;
    saveOrUpdateInTransaction(e);
    return e;
}

void EventIFoodRepositoryLocal::saveOrUpdateInTransaction(EventIFoodDto& evento)
{
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db, Transaction::Kind::Immediate);
    // The existence check runs in the same transaction as the write, so its answer still holds
    // when the row is written. A record whose id has no row yet is inserted.
    if (evento.base.id && dataExists(evento.base.id, &txn)) updateInTransaction(evento, txn);
    else saveInTransaction(evento, txn);
    txn.commit();
}

std::optional<EventIFoodDto> EventIFoodRepositoryLocal::getByOrderIdAndPollingEventType(const QString& orderId,
                                                                                        const PollingEventType& tipo)
{
    auto db = SQFLiteHelper::getDb();
    // Rows marked deleted are skipped. Creation time decides which is newest and rowid breaks
    // ties: of two rows with equal times and rowids 7 and 9, 9 is returned.
    Transaction txn(*db);
    // The index on (id_order, polling_event_type) serves this read.
    const auto rows = txn.db().query(QStringLiteral("SELECT * FROM event_ifood WHERE id_order = ? AND polling_event_type = ? "
                                                    "AND data_hora_deletado IS NULL ORDER BY data_hora_criado DESC, rowid DESC LIMIT 1;"),
                                     {orderId, tipo.fullCodeText()});
    txn.commit();
    if (rows.empty()) return std::nullopt;
    return fromMap(rows.front());
}

void EventIFoodRepositoryLocal::deleteOldestsEventsIFood(const QDateTime& agora)
{
    try {
        Batch batch;
        // The limit of 2592000 seconds is 30 × 86400, and a row created exactly at the cutoff
        // stays. The cutoff is bound as text, so data_hora_criado must be stored in the same
        // sortable form for the comparison to follow time.
        batch.add(QStringLiteral("delete from event_ifood where data_hora_criado < ?;"),
                  {DbTime::toText(agora.addSecs(-kIdadeMaximaSegundos))});
        batch.commit(*SQFLiteHelper::getDb());
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

EventIFoodRepositoryLocal::EventIFoodRepositoryLocal() = default;
EventIFoodRepositoryLocal::~EventIFoodRepositoryLocal() = default;

template class BaseRepositoryLocal<EventIFoodDto>;
template class EntityRepositoryLocal<EventIFoodDto>;
template class SingleTableRepositoryLocal<EventIFoodDto>;
