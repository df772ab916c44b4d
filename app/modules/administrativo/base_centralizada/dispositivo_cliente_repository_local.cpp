/*
 * Reads and writes the dispositivo_cliente table, translating between rows and DTOs. The lookups
 * by device id and by series build query options and go through getAll(), which fixes the order,
 * while the list of used series runs its own SQL. Each lookup can take part in the caller's
 * transaction.
 */
#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"

#include "modules/administrativo/base_centralizada/repositories/dispositivo_cliente_schema.h"
#include "shared/sqflite/table_schema.h"

void DispositivoClienteRepositoryLocal::create(Batch& batch) const { dispositivoClienteTable().create(batch); }

namespace {
// "Dispositivo 7" reads "Dispositivo 07": a one-digit part of an automatic name gets its 0.
QString normalizarNome(const QString& nome)
{
    // The test is case-sensitive and includes the space; a name without this text is returned
    // untouched.
    if (!nome.contains(QLatin1String("Dispositivo "))) return nome;
    QStringList partes = nome.split(QLatin1Char(' '));
    // Each part between spaces is looked at, not only the one after the word: "Dispositivo 7 Loja
    // 3" becomes "Dispositivo 07 Loja 03", and "Dispositivo 12" stays. The limit of 128 leaves out
    // digits of other scripts.
    for (QString& p : partes)
        if (p.size() == 1 && p[0].isDigit() && p[0].unicode() < 128) p.prepend(QLatin1Char('0'));
    return partes.join(QLatin1Char(' '));
}
}  // namespace

std::vector<DispositivoClienteDto> DispositivoClienteRepositoryLocal::getAll(
    const QueryOptions& options, const std::function<bool(const DispositivoClienteDto&)>& test) const
{
    QueryOptions o = options;
    o.orderBy = QStringLiteral("nome");
    return IDispositivoClienteRepositoryLocal::getAll(o, test);
}

ColumnValues DispositivoClienteRepositoryLocal::toMap(const DispositivoClienteDto& r) const
{
    // Column names must match those read in fromMap(). An absent name or series is stored as NULL.
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("codigo_dispositivo"), r.codigoDispositivo});
    m.push_back({QStringLiteral("nome"), r.nome ? QVariant(*r.nome) : QVariant()});
    m.push_back({QStringLiteral("id_dispositivo"), r.idDispositivo});
    m.push_back({QStringLiteral("numero_serie_nfce"), r.numeroSerieNfce ? QVariant(*r.numeroSerieNfce) : QVariant()});
    return m;
}

DispositivoClienteDto DispositivoClienteRepositoryLocal::fromMap(const Row& row) const
{
    DispositivoClienteDto d;
    d.base = baseFromMap(row);
    d.codigoDispositivo = row.value(u"codigo_dispositivo").toInt();
    // A NULL name comes back as an empty string, so `nome` holds a value in every DTO read here.
    d.nome = normalizarNome(row.optText(u"nome").value_or(QString()));
    d.idDispositivo = row.optText(u"id_dispositivo").value_or(QString());
    // toInt() would turn NULL into 0, a series number like another, so the null test comes first.
    const QVariant serie = row.value(u"numero_serie_nfce");
    if (!serie.isNull()) d.numeroSerieNfce = serie.toInt();
    return d;
}

std::vector<int> DispositivoClienteRepositoryLocal::getSeriesNfceUtilizadas(const QString& idDispositivo, Transaction* txn) const
{
    // Outside a transaction `shared` keeps the database handle alive for as long as the reference
    // `db` is used.
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    std::vector<int> series;
    // IS NOT also compares with NULL, so rows without a device id are counted; with <> they would
    // drop out.
    db.forEachRow(QStringLiteral("SELECT DISTINCT numero_serie_nfce FROM dispositivo_cliente WHERE numero_serie_nfce IS NOT NULL "
                                 "AND id_dispositivo IS NOT ? ORDER BY numero_serie_nfce"),
                  {idDispositivo}, [&](const Row& row) { series.push_back(int(row.integer(u"numero_serie_nfce"))); });
    return series;
}

std::optional<DispositivoClienteDto> DispositivoClienteRepositoryLocal::getByIdDispositivo(const QString& idDispositivo,
                                                                                           Transaction* txn) const
{
    QueryOptions o;
    o.where = QStringLiteral("id_dispositivo = ?");
    o.whereArgs = {idDispositivo};
    // If several rows carry the same id, the first by name is returned, since getAll() sorts by
    // it.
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

DispositivoClienteRepositoryLocal::DispositivoClienteRepositoryLocal() = default;
DispositivoClienteRepositoryLocal::~DispositivoClienteRepositoryLocal() = default;

// These match the extern template lines in the header: the code of the base classes is generated
// here once, and other units link to it.
template class BaseRepositoryLocal<DispositivoClienteDto>;
template class EntityRepositoryLocal<DispositivoClienteDto>;
template class SingleTableRepositoryLocal<DispositivoClienteDto>;
