/*
 * Stores orders that failed to import, with the order itself as JSON text. fromMap rebuilds the
 * order through leitor_, which picks the format by origin; text that cannot be read is logged and
 * kept in jsonNaoLido, and toMap writes it back. Deleting by order id only stamps the rows, and
 * lookups here concern live ones.
 */
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"

#include "modules/integracoes/delivery/submodules/catalogo_online/dtos/importar_pedido_catalogo_dto.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_schema.h"
#include "shared/services/logger.h"
#include "shared/sqflite/table_schema.h"

namespace {

// The reader used when the constructor gets none. Both catalogue origins share one format, while
// proprio and unlisted values reach the throw, which fromMap catches.
std::shared_ptr<const IIntegracoesPedido> lerPadrao(EnumIntegrador integrador, const QByteArray& json)
{
    switch (integrador) {
    case EnumIntegrador::iFood: return std::make_shared<ifood::Order>(ifood::Order::fromJson(json));
    case EnumIntegrador::catalogoOnline:
    case EnumIntegrador::menuDigital: return std::make_shared<ImportarPedidoCatalogoDto>(ImportarPedidoCatalogoDto::fromJsonText(json));
    case EnumIntegrador::proprio: break;
    }
    throw AppException(QStringLiteral("Integrador não identificado."));
}

}  // namespace

IntegracoesPedidoErrorRepositoryLocal::IntegracoesPedidoErrorRepositoryLocal(LeitorPedido leitor)
    : leitor_(leitor ? std::move(leitor) : LeitorPedido(&lerPadrao))
{
}

void IntegracoesPedidoErrorRepositoryLocal::create(Batch& batch) const { integracoesPedidoErrorTable().create(batch); }

void IntegracoesPedidoErrorRepositoryLocal::createTrigger(Batch& batch) { createIntegracoesPedidoErrorTriggers(batch); }

ColumnValues IntegracoesPedidoErrorRepositoryLocal::toMap(const IntegracoesPedidoErrorDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_pedido"), r.idPedido});
    m.push_back({QStringLiteral("integrador"), static_cast<int>(r.integrador)});
    // The rebuilt order wins, then the unread text, then "{}", because the json column is NOT
    // NULL.
    m.push_back({QStringLiteral("json"), r.itens ? QString::fromUtf8(r.itens->toJson()) : r.jsonNaoLido.value_or(QStringLiteral("{}"))});
    m.push_back({QStringLiteral("error"), r.error});
    return m;
}

IntegracoesPedidoErrorDto IntegracoesPedidoErrorRepositoryLocal::fromMap(const Row& row) const
{
    IntegracoesPedidoErrorDto d;
    d.base = baseFromMap(row);
    d.idPedido = row.text(u"id_pedido");
    // A number without a matching origin falls back to iFood, so the row still loads.
    d.integrador = EnumIntegradorHelper::getByValue(static_cast<int>(row.integer(u"integrador"))).value_or(EnumIntegrador::iFood);
    d.error = row.text(u"error");
    const QString json = row.text(u"json");
    try {
        // d.integrador must be set by now, since it selects the format.
        d.itens = leitor_(d.integrador, json.toUtf8());
    } catch (const std::exception& e) {
        // The row still shows (and can be removed); its order could not be read.
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
    // An update of the row (its error text) must not put an empty order in place of the stored one.
    if (!d.itens) d.jsonNaoLido = json;
    return d;
}

void IntegracoesPedidoErrorRepositoryLocal::validate(const IntegracoesPedidoErrorDto& r, bool) const
{
    // An id of spaces alone counts as empty.
    if (r.idPedido.trimmed().isEmpty()) throw AppException(QStringLiteral("O pedido com erro deve ter um identificador."));
}

int IntegracoesPedidoErrorRepositoryLocal::deleteByIdPedido(const QString& idPedido, Transaction* txn)
{
    // The origin is not part of the condition: if order "77" is live for both iFood and
    // menuDigital, both rows are stamped and the result is 2. Rows already deleted keep their
    // first date, so a second call returns 0.
    const QString sql = QStringLiteral(
        "UPDATE integracoes_pedido_error SET data_hora_deletado = ?, data_hora_ultima_alteracao = ? "
        "WHERE id_pedido = ? AND data_hora_deletado IS NULL;");
    const QString agora = DbTime::nowText();
    try {
        if (txn) return txn->db().execute(sql, {agora, agora, idPedido});
        return SQFLiteHelper::getDb()->execute(sql, {agora, agora, idPedido});
    } catch (const SqliteException& e) {
        // No return follows, so this path depends on throwable ending in an exception.
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), idPedido, Operacao::Delete);
    }
}

std::optional<IntegracoesPedidoErrorDto> IntegracoesPedidoErrorRepositoryLocal::getByIdPedido(const QString& idPedido,
                                                                                              EnumIntegrador integrador) const
{
    QueryOptions o;
    o.where = QStringLiteral("id_pedido = ? AND integrador = ?");
    o.whereArgs = {idPedido, static_cast<int>(integrador)};
    // The insert trigger refuses a second live row for the same order and origin, so one is
    // enough.
    o.limit = 1;
    auto r = getFull(o);
    if (r.empty()) return std::nullopt;
    return std::move(r.front());
}

IntegracoesPedidoErrorRepositoryLocal::~IntegracoesPedidoErrorRepositoryLocal() = default;

// These match the extern template declarations in the header, which stop other units from
// instantiating the classes; without them, linking can fail.
template class BaseRepositoryLocal<IntegracoesPedidoErrorDto>;
template class EntityRepositoryLocal<IntegracoesPedidoErrorDto>;
template class SingleTableRepositoryLocal<IntegracoesPedidoErrorDto>;
