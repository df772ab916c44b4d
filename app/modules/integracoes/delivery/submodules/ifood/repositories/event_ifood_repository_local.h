#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>

#include "modules/integracoes/delivery/submodules/ifood/dtos/event_ifood_dto.h"
#include "modules/integracoes/delivery/submodules/ifood/dtos/polling_ifood.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<EventIFoodDto>;
extern template class EntityRepositoryLocal<EventIFoodDto>;
extern template class SingleTableRepositoryLocal<EventIFoodDto>;

class IEventIFoodRepositoryLocal : public SingleTableRepositoryLocal<EventIFoodDto> {
public:
    // Every event of a polling answer (the raw JSON list) as a new row, in one transaction.
    virtual void createEvents(const QByteArray& resposta) = 0;
    // One fetched order as the marketplace answered it: its "id" and "orderType" when they are
    // texts, the whole answer as metadata; `idPedido` names the order when the answer does not.
    virtual EventIFoodDto createPlaced(const QString& idPedido, const QByteArray& resposta) = 0;
    // Updates the row of the record's id, or inserts it.
    virtual void saveOrUpdateInTransaction(EventIFoodDto& evento) = 0;
    // The newest row of the order with that kind, or none.
    virtual std::optional<EventIFoodDto> getByOrderIdAndPollingEventType(const QString& orderId, const PollingEventType& tipo) = 0;
    // Removes the rows created more than 30 days before `agora`; a failure is logged, never thrown.
    virtual void deleteOldestsEventsIFood(const QDateTime& agora = QDateTime::currentDateTime()) = 0;
};

class EventIFoodRepositoryLocal final : public IEventIFoodRepositoryLocal {
public:
    EventIFoodRepositoryLocal();
    ~EventIFoodRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("event_ifood"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const EventIFoodDto& record) const override;
    EventIFoodDto fromMap(const Row& row) const override;

    void createEvents(const QByteArray& resposta) override;
    EventIFoodDto createPlaced(const QString& idPedido, const QByteArray& resposta) override;
    void saveOrUpdateInTransaction(EventIFoodDto& evento) override;
    std::optional<EventIFoodDto> getByOrderIdAndPollingEventType(const QString& orderId, const PollingEventType& tipo) override;
    void deleteOldestsEventsIFood(const QDateTime& agora = QDateTime::currentDateTime()) override;

    static constexpr qint64 kIdadeMaximaSegundos = 2592000;
};
