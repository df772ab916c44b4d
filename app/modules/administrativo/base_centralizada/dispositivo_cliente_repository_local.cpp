#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"

#include "modules/administrativo/base_centralizada/repositories/dispositivo_cliente_schema.h"
#include "shared/sqflite/table_schema.h"

void DispositivoClienteRepositoryLocal::create(Batch& batch) const { dispositivoClienteTable().create(batch); }

ColumnValues DispositivoClienteRepositoryLocal::toMap(const DispositivoClienteDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("codigo_dispositivo"), r.codigoDispositivo});
    m.push_back({QStringLiteral("nome"), r.nome ? QVariant(*r.nome) : QVariant()});
    m.push_back({QStringLiteral("id_dispositivo"), r.idDispositivo ? QVariant(*r.idDispositivo) : QVariant()});
    m.push_back({QStringLiteral("numero_serie_nfce"), r.numeroSerieNfce ? QVariant(*r.numeroSerieNfce) : QVariant()});
    return m;
}

DispositivoClienteDto DispositivoClienteRepositoryLocal::fromMap(const Row& row) const
{
    DispositivoClienteDto d;
    d.base = baseFromMap(row);
    d.codigoDispositivo = row.value(u"codigo_dispositivo").toInt();
    d.nome = row.optText(u"nome");
    d.idDispositivo = row.optText(u"id_dispositivo");
    const QVariant serie = row.value(u"numero_serie_nfce");
    if (!serie.isNull()) d.numeroSerieNfce = serie.toInt();
    return d;
}

std::vector<int> DispositivoClienteRepositoryLocal::getSeriesNfceUtilizadas(const QString& idDispositivo, Transaction* txn) const
{
    QueryOptions o;
    o.where = QStringLiteral("id_dispositivo <> ? AND numero_serie_nfce IS NOT NULL");
    o.whereArgs = {idDispositivo};
    o.txn = txn;
    std::vector<int> series;
    for (const DispositivoClienteDto& d : getAll(o))
        if (std::find(series.begin(), series.end(), *d.numeroSerieNfce) == series.end()) series.push_back(*d.numeroSerieNfce);
    return series;
}

std::optional<DispositivoClienteDto> DispositivoClienteRepositoryLocal::getByIdDispositivo(const QString& idDispositivo,
                                                                                           Transaction* txn) const
{
    QueryOptions o;
    o.where = QStringLiteral("id_dispositivo = ?");
    o.whereArgs = {idDispositivo};
    o.limit = 1;
    o.txn = txn;
    std::vector<DispositivoClienteDto> rows = getAll(o);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<DispositivoClienteDto> DispositivoClienteRepositoryLocal::getBySerieNfce(int serie, Transaction* txn) const
{
    QueryOptions o;
    o.where = QStringLiteral("numero_serie_nfce = ?");
    o.whereArgs = {serie};
    o.orderBy = QStringLiteral("nome");
    o.txn = txn;
    return getAll(o);
}
