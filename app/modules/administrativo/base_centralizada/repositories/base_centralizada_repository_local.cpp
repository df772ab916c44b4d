/*
 * Maps the single base_centralizada row between BaseCentralizadaDto and its SQLite columns, and
 * adds two narrow updates to what the base repository offers. toMap and fromMap mirror each other,
 * so a column added to one needs its counterpart in the other and in the schema that create uses.
 * Both updates run in the caller's transaction without committing it, and they write only their
 * own columns plus the modification time.
 */
#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"

#include "modules/administrativo/base_centralizada/base_centralizada_schema.h"
#include "shared/sqflite/table_schema.h"

namespace {
// An absent optional becomes an invalid QVariant, while a present but empty string still travels
// as text, so the two cases are not merged here.
QVariant texto(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
}  // namespace

void BaseCentralizadaRepositoryLocal::create(Batch& batch) const { baseCentralizadaTable().create(batch); }

ColumnValues BaseCentralizadaRepositoryLocal::toMap(const BaseCentralizadaDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_dispositivo"), r.idDispositivo});
    m.push_back({QStringLiteral("id_empresa"), texto(r.idEmpresa)});
    m.push_back({QStringLiteral("id_usuario"), texto(r.idUsuario)});
    m.push_back({QStringLiteral("codigo_dispositivo"), r.codigoDispositivo});
    m.push_back({QStringLiteral("ultimo_id_sincronizado"), r.ultimoIdSincronizado});
    m.push_back({QStringLiteral("data_ultima_sincronizacao"), DbTime::toVariant(r.dataUltimaSincronizacao)});
    m.push_back({QStringLiteral("ativada"), r.ativada ? 1 : 0});
    m.push_back({QStringLiteral("sincronizando"), r.sincronizando ? 1 : 0});
    m.push_back({QStringLiteral("carga_inicial"), r.cargaInicial ? 1 : 0});
    // The list is stored as one comma-joined text, so ["a", "b"] becomes "a,b" and a name must not
    // contain a comma. An empty list is stored as null because splitting an empty text would read
    // back as a list holding one empty name.
    m.push_back({QStringLiteral("tabelas_sincronizadas"),
                 r.tabelasSincronizadas.isEmpty() ? QVariant() : QVariant(r.tabelasSincronizadas.join(QLatin1Char(',')))});
    m.push_back({QStringLiteral("mensagem_erro"), texto(r.mensagemErro)});
    m.push_back({QStringLiteral("ambiente_servidor_cloud"), AmbienteServidorCloud::value(r.ambienteServidorCloud)});
    m.push_back({QStringLiteral("ip_servidor_local"), texto(r.ipServidorLocal)});
    return m;
}

BaseCentralizadaDto BaseCentralizadaRepositoryLocal::fromMap(const Row& row) const
{
    BaseCentralizadaDto d;
    d.base = baseFromMap(row);
    // These three columns are checked before any of them is read, so a null among them raises an
    // error instead of being hidden by the fallback values used below.
    if (row.isNull(u"id_dispositivo") || row.isNull(u"codigo_dispositivo") || row.isNull(u"ultimo_id_sincronizado"))
        throw AppException(QStringLiteral("Registro da base centralizada incompleto."));
    d.idDispositivo = row.optText(u"id_dispositivo").value_or(QString());
    d.idEmpresa = row.optText(u"id_empresa");
    d.idUsuario = row.optText(u"id_usuario");
    d.codigoDispositivo = int(row.integer(u"codigo_dispositivo", 1));
    d.ultimoIdSincronizado = row.integer(u"ultimo_id_sincronizado");
    const std::optional<QString> data = row.optText(u"data_ultima_sincronizacao");
    // A null or blank date leaves the field at its default, so DbTime::parse is never handed an
    // empty text.
    if (data && !data->trimmed().isEmpty()) d.dataUltimaSincronizacao = DbTime::parse(*data);
    // Flags are written as 1 or 0, and only 1 reads back as true; a stored 2 would read as false.
    d.ativada = row.integer(u"ativada") == 1;
    d.sincronizando = row.integer(u"sincronizando") == 1;
    d.cargaInicial = row.integer(u"carga_inicial") == 1;
    if (const std::optional<QString> t = row.optText(u"tabelas_sincronizadas")) d.tabelasSincronizadas = t->split(QLatin1Char(','));
    d.mensagemErro = row.optText(u"mensagem_erro");
    // A null column falls back to 1, and a number that fromValue does not recognise falls back to
    // nuvem, so an unknown environment does not make the row unreadable.
    d.ambienteServidorCloud = AmbienteServidorCloud::fromValue(int(row.integer(u"ambiente_servidor_cloud", 1)))
                                  .value_or(EnumAmbienteServidorCloud::nuvem);
    d.ipServidorLocal = row.optText(u"ip_servidor_local");
    return d;
}

void BaseCentralizadaRepositoryLocal::atualizaAmbienteServidorCloud(EnumAmbienteServidorCloud ambiente,
                                                                    const std::optional<QString>& ip, Transaction& txn)
{
    try {
        // There is no WHERE clause because the table holds a single row; a second row would be
        // changed as well. The bound values must keep the order of the question marks.
        txn.db().execute(QStringLiteral("UPDATE base_centralizada SET ambiente_servidor_cloud = ?, ip_servidor_local = ?, "
                                        "data_hora_ultima_alteracao = ?"),
                         {AmbienteServidorCloud::value(ambiente), texto(ip), DbTime::nowText()});
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), std::nullopt, Operacao::Update);
    }
}

void BaseCentralizadaRepositoryLocal::gravarProgresso(qint64 ultimoIdSincronizado,
                                                      const std::optional<QDateTime>& dataUltimaSincronizacao,
                                                      const std::optional<QString>& mensagemErro, Transaction& txn)
{
    try {
        // Calling this without an error text binds a null variant, so an earlier message is
        // replaced rather than kept. The flags and the environment columns stay out of the
        // statement on purpose.
        txn.db().execute(QStringLiteral("UPDATE base_centralizada SET ultimo_id_sincronizado = ?, "
                                        "data_ultima_sincronizacao = ?, mensagem_erro = ?, data_hora_ultima_alteracao = ?"),
                         {ultimoIdSincronizado, DbTime::toVariant(dataUltimaSincronizacao), texto(mensagemErro),
                          DbTime::nowText()});
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), std::nullopt, Operacao::Update);
    }
}

BaseCentralizadaRepositoryLocal::BaseCentralizadaRepositoryLocal() = default;
BaseCentralizadaRepositoryLocal::~BaseCentralizadaRepositoryLocal() = default;

// These definitions pair with the extern template declarations in the header, which stop other
// translation units from instantiating the bases implicitly. Removing one here can leave those
// units with unresolved symbols.
template class BaseRepositoryLocal<BaseCentralizadaDto>;
template class EntityRepositoryLocal<BaseCentralizadaDto>;
template class SingleTableRepositoryLocal<BaseCentralizadaDto>;
