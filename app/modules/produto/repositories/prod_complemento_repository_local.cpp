/*
 * Stores add-on groups and their items, and rebuilds each group from joined rows. The list and
 * detail queries differ in paging and order but both end in consultar, which folds one row per
 * item into one record per group. Writes pass through validate, which throws for a local change
 * and only reports for a synchronised one. The iFood ids are written by direct UPDATE statements,
 * outside that validation.
 */
#include "modules/produto/repositories/prod_complemento_repository_local.h"

#include <QHash>
#include <QSet>

#include "modules/produto/repositories/prod_complemento_item_schema.h"
#include "modules/produto/repositories/prod_complemento_schema.h"
#include "modules/coleta_dados/coleta_erros_util.h"
#include "shared/services/logger.h"

namespace {

// Builds the placeholders of an IN list: 3 gives "?,?,?". The count must equal the number of
// arguments from argsComplemento, so both are made from the same id list.
QString marcasComplemento(qsizetype n)
{
    QString m;
    for (qsizetype i = 0; i < n; ++i) m += i ? QStringLiteral(",?") : QStringLiteral("?");
    return m;
}

QVariantList argsComplemento(const QStringList& ids)
{
    QVariantList args;
    args.reserve(ids.size());
    for (const QString& id : ids) args << id;
    return args;
}

// The item columns of the add-on group queries, after prod_complemento.*.
const QString& colunasItemComplemento()
{
    static const QString c = QStringLiteral(
        "prod_complemento_item.id_prod_complemento_item, "
        "prod_complemento_item.data_hora_criado AS prod_complemento_item_data_hora_criado, "
        "prod_complemento_item.data_hora_ultima_alteracao AS prod_complemento_item_data_hora_ultima_alteracao, "
        "prod_complemento_item.data_hora_deletado AS prod_complemento_item_data_hora_deletado, "
        "prod_complemento_item.descricao, prod_complemento_item.preco, prod_complemento_item.id_prod_complemento_item_ifood");
    return c;
}

// The joined item columns are NULL for a group without item rows, so such a group passes this
// condition. A group whose items are all deleted has no row left and drops out of the result.
const QString& vivosComplemento()
{
    static const QString c = QStringLiteral(
        "prod_complemento.data_hora_deletado IS NULL AND prod_complemento_item.data_hora_deletado IS NULL");
    return c;
}

// The event "Sincronização Complemento" of the error collector, sent in the background.
class ComplementoColetaErros final : public IComplementoAnalytics {
public:
    void validaComplemento(const ProdComplementoDto& c, const QString& erro, const QString& stackTrace) override
    {
        ColetaErrosUtil::validaComplemento(c, erro, stackTrace);
    }
};

}  // namespace

// ---- items ----

const schema::Bound<ProdComplementoItemDto>* ProdComplementoItemRepositoryLocal::boundTable() const
{
    return &prodComplementoItemBound();
}

void ProdComplementoItemRepositoryLocal::createTriggers(Batch& batch) { createProdComplementoItemTriggers(batch); }

// Reads the aliases set in colunasItemComplemento. The item's times need them because
// prod_complemento.* brings columns of the same names for the group.
ProdComplementoItemDto ProdComplementoItemRepositoryLocal::fromComplementoMap(const Row& row) const
{
    ProdComplementoItemDto i;
    i.base.id = row.optText(u"id_prod_complemento_item");
    i.base.dataHoraCriado = DbTime::fromVariant(row.value(u"prod_complemento_item_data_hora_criado"));
    if (!i.base.dataHoraCriado) i.base.dataHoraCriado = QDateTime::currentDateTime();
    i.base.dataHoraDeletado = DbTime::fromVariant(row.value(u"prod_complemento_item_data_hora_deletado"));
    i.base.dataHoraUltimaAlteracao = DbTime::fromVariant(row.value(u"prod_complemento_item_data_hora_ultima_alteracao"));
    i.descricao = row.optText(u"descricao");
    i.preco = row.real(u"preco");
    // The item columns do not include the group id; this value comes from prod_complemento.* and
    // equals the item's own through the join.
    i.idComplemento = row.optText(u"id_prod_complemento");
    i.idProdComplementoItemIFood = row.optText(u"id_prod_complemento_item_ifood");
    return i;
}

std::optional<ProdComplementoItemDto> ProdComplementoItemRepositoryLocal::getById(const QString& id, bool deleted) const
{
    QString sql = QStringLiteral("SELECT * FROM prod_complemento_item WHERE ");
    if (!deleted) sql += QStringLiteral("data_hora_deletado IS NULL AND ");
    sql += QStringLiteral("id_prod_complemento_item = ?");
    const auto rows = SQFLiteHelper::getDb()->query(sql, {id});
    if (rows.empty()) return std::nullopt;
    // A plain SELECT * keeps the table's own column names, so fromMap fits here and
    // fromComplementoMap would not.
    return fromMap(rows.front());
}

std::vector<ProdComplementoItemDto> ProdComplementoItemRepositoryLocal::getAll(
    const QueryOptions& options, const std::function<bool(const ProdComplementoItemDto&)>& test) const
{
    QueryOptions o = options;
    // An id in the caller's options is dropped from the copy, so it does not narrow the list.
    o.id.reset();
    return runQuery(o, test, [this](const Row& row) { return fromMap(row); });
}

std::vector<ProdComplementoItemDto> ProdComplementoItemRepositoryLocal::getAllByIdComplemento(const QString& idComplemento) const
{
    std::vector<ProdComplementoItemDto> out;
    SQFLiteHelper::getDb()->forEachRow(QStringLiteral("SELECT * FROM prod_complemento_item WHERE id_prod_complemento = ?"),
                                       {idComplemento}, [&](const Row& row) { out.push_back(fromMap(row)); });
    return out;
}

QString ProdComplementoItemRepositoryLocal::save(ProdComplementoItemDto& record, bool sincronizacao)
{
    // Only a live row is updated: an id of a deleted one is inserted again and refused by the key.
    const bool vivo = record.base.id && getById(*record.base.id).has_value();
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    // Both branches return the id of the written row, and the commit is reached only if the write
    // did not throw.
    const QString id = vivo ? updateInTransaction(record, txn, sincronizacao) : saveInTransaction(record, txn, sincronizacao);
    txn.commit();
    return id;
}

// Goes straight to the update without the lookup that save makes, so the caller must know that the
// item is stored.
void ProdComplementoItemRepositoryLocal::update(ProdComplementoItemDto& record, bool sincronizacao)
{
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    updateInTransaction(record, txn, sincronizacao);
    txn.commit();
}

// No list means every item, while an empty list means none. The caller owns the transaction and
// commits it.
void ProdComplementoItemRepositoryLocal::removerTodosIdIFoodInTransaction(const std::optional<QStringList>& idsComplementos,
                                                                         Transaction& txn)
{
    // Only an absent list may reach the statement without a WHERE clause, which clears the whole
    // table.
    if (idsComplementos && idsComplementos->isEmpty()) return;
    QString sql = QStringLiteral("UPDATE prod_complemento_item SET id_prod_complemento_item_ifood = NULL");
    QVariantList args;
    if (idsComplementos) {
        sql += QStringLiteral(" WHERE id_prod_complemento IN (") + marcasComplemento(idsComplementos->size()) + QLatin1Char(')');
        args = argsComplemento(*idsComplementos);
    }
    try {
        txn.db().execute(sql, args);
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), std::nullopt, Operacao::Delete);
    }
}

void ProdComplementoItemRepositoryLocal::removerTodosIdIFood(const std::optional<QStringList>& idsComplementos)
{
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    removerTodosIdIFoodInTransaction(idsComplementos, txn);
    txn.commit();
}

// Writes only the iFood id and the change time, so the other fields of the record passed in are
// not stored, even if they differ from the row.
void ProdComplementoItemRepositoryLocal::updateIdIFood(const ProdComplementoItemDto& record)
{
    int n = 0;
    try {
        n = SQFLiteHelper::getDb()->execute(
            QStringLiteral("UPDATE prod_complemento_item SET id_prod_complemento_item_ifood = ?, data_hora_ultima_alteracao = ? "
                           "WHERE id_prod_complemento_item = ?"),
            {repo_detail::idVariant(record.idProdComplementoItemIFood), DbTime::nowText(), repo_detail::idVariant(record.base.id)});
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Update);
    }
    // No exception is raised by SQL when the WHERE clause matches nothing, so the row count is
    // what reveals an id that is not stored.
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro atualizado."));
}

// ---- add-on groups ----

ProdComplementoRepositoryLocal::ProdComplementoRepositoryLocal(std::shared_ptr<IComplementoAnalytics> analytics)
    : itens_(std::make_shared<ProdComplementoItemRepositoryLocal>()),
      analytics_(analytics ? std::move(analytics) : std::make_shared<ComplementoColetaErros>())
{
    // The inherited children list and this class share one item repository, so the items this
    // class reads and the ones written with a group go through the same object.
    children_.push_back(itens_);
}

const schema::Bound<ProdComplementoDto>* ProdComplementoRepositoryLocal::boundTable() const { return &prodComplementoBound(); }

void ProdComplementoRepositoryLocal::createTriggers(Batch& batch) { createProdComplementoTriggers(batch); }

// The checks run in order and the first failure hides the later ones. A deleted group passes
// whatever its items and limits are, so it can be deleted even when it breaks a rule.
void ProdComplementoRepositoryLocal::validarRegras(const ProdComplementoDto& r)
{
    const QString inicio = QStringLiteral("O complemento '") + r.nome.value_or(QString());
    if (r.itens.empty() && !r.base.isDeleted()) throw AppException(inicio + QStringLiteral("' está sem itens."));
    if (r.base.isDeleted()) return;
    bool algumVivo = false;
    for (const ProdComplementoItemDto& i : r.itens)
        if (!i.base.isDeleted()) algumVivo = true;
    // A list that holds only deleted items counts as empty: the group needs at least one live
    // item.
    if (!algumVivo) throw AppException(inicio + QStringLiteral("' está sem itens."));
    // A maximum of 0 switches this comparison off: minimum 2 with maximum 0 passes, while minimum
    // 3 with maximum 2 is refused.
    if (r.limiteMinimo > r.limiteMaximo && r.limiteMaximo > 0)
        throw AppException(inicio + QStringLiteral("' está com o limite mínimo maior que limite máximo."));
    // Items marked deleted in the list count here.
    if (r.limiteMinimo > static_cast<double>(r.itens.size()))
        throw AppException(inicio + QStringLiteral("' está com a quantidade mínima maior que a quantidade de itens."));
}

// Only AppException is caught, so any other failure stops a synchronised write as well.
void ProdComplementoRepositoryLocal::validate(const ProdComplementoDto& record, bool sincronizacao) const
{
    try {
        validarRegras(record);
    } catch (const AppException& e) {
        if (!sincronizacao) throw;
        // Accepted by the centralised base already: stored as it is, and reported.
        analytics_->validaComplemento(record, e.message(), Logger::currentStackTrace());
    }
}

// Groups come out in the order of their first row, so the ORDER BY of the query decides both group
// and item order. A group with three items arrives as three rows and leaves as one record with
// three items.
std::vector<ProdComplementoDto> ProdComplementoRepositoryLocal::consultar(const QString& sql, const QVariantList& args,
                                                                          Transaction* txn) const
{
    // Inside a transaction the query uses that connection and sees its uncommitted writes.
    // Otherwise `shared` keeps the database handle alive for as long as the plain reference `db`
    // is used.
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    std::vector<ProdComplementoDto> out;
    // Holds the index of each group in `out`, not a pointer, because the vector may move its
    // elements as it grows. idsItens runs parallel to `out` and must grow with it.
    QHash<QString, size_t> posicao;
    std::vector<QSet<QString>> idsItens;
    db.forEachRow(sql, args, [&](const Row& row) {
        const QString id = row.text(u"id_prod_complemento");
        auto it = posicao.constFind(id);
        size_t k;
        if (it == posicao.constEnd()) {
            k = out.size();
            posicao.insert(id, k);
            out.push_back(fromMap(row));
            idsItens.emplace_back();
        } else {
            k = *it;
        }
        const QVariant* idItem = row.find(u"id_prod_complemento_item");
        // The left join gives a group without items one row with a NULL item id; the group has
        // been added by now and keeps an empty list.
        if (!idItem || idItem->isNull()) return;
        const QString chave = idItem->toString();
        // An item id seen before in this group is skipped, so a repeated row does not duplicate
        // the item.
        if (idsItens[k].contains(chave)) return;
        idsItens[k].insert(chave);
        out[k].itens.append(itens_->fromComplementoMap(row));
    });
    return out;
}

// A limit on the joined rows would count items: with 4 items in each group, LIMIT 10 would end
// inside the third group. The caller's condition and `test` apply after the page is cut, so they
// can make it smaller.
std::vector<ProdComplementoDto> ProdComplementoRepositoryLocal::getAll(
    const QueryOptions& options, const std::function<bool(const ProdComplementoDto&)>& test) const
{
    // Paging goes inside, over the groups. With deleted groups left out, the page counts live
    // groups only, so a page is never short while live groups remain.
    QString interna = QStringLiteral("SELECT * FROM prod_complemento");
    if (options.limit || options.offset) {
        if (!options.deleted) interna += QStringLiteral(" WHERE data_hora_deletado IS NULL");
        // SQLite accepts OFFSET only after a LIMIT, so an offset on its own is sent with -1, which
        // means no limit.
        interna += QStringLiteral(" LIMIT ") + QString::number(options.limit.value_or(-1));
        if (options.offset) interna += QStringLiteral(" OFFSET ") + QString::number(*options.offset);
    }
    // The inner query takes the name of the table, so the column list, the live condition and the
    // caller's condition read the same with and without paging.
    QString sql = QStringLiteral("SELECT prod_complemento.*, ") + colunasItemComplemento() + QStringLiteral(" FROM (") + interna +
                  QStringLiteral(") AS prod_complemento LEFT JOIN prod_complemento_item USING (id_prod_complemento)");
    if (options.where.trimmed().isEmpty()) {
        if (!options.deleted) sql += QStringLiteral(" WHERE ") + vivosComplemento();
    } else {
        // The parentheses keep an OR in the caller's condition from escaping the live condition
        // that is added after it.
        sql += QStringLiteral(" WHERE (") + options.where + QLatin1Char(')');
        if (!options.deleted) sql += QStringLiteral(" AND ") + vivosComplemento();
    }
    std::vector<ProdComplementoDto> out = consultar(sql, options.whereArgs, options.txn);
    // The test runs on assembled groups, so it can look at their items as well.
    if (test) std::erase_if(out, [&](const ProdComplementoDto& c) { return !test(c); });
    return out;
}

std::vector<ProdComplementoDto> ProdComplementoRepositoryLocal::getFull(
    const QueryOptions& options, const std::function<bool(const ProdComplementoDto&)>& test) const
{
    if (!options.id) return {};
    QString sql = QStringLiteral("SELECT prod_complemento.*, ") + colunasItemComplemento() +
                  QStringLiteral(" FROM prod_complemento LEFT JOIN prod_complemento_item USING (id_prod_complemento) WHERE ");
    // The live condition covers the items too, so unless deleted rows are asked for, a group whose
    // items are all deleted is not found.
    if (!options.deleted) sql += vivosComplemento() + QStringLiteral(" AND ");
    sql += QStringLiteral("prod_complemento.id_prod_complemento = ? "
                          "ORDER BY prod_complemento.nome ASC, prod_complemento_item.descricao ASC");
    std::vector<ProdComplementoDto> out = consultar(sql, {*options.id}, options.txn);
    if (test) std::erase_if(out, [&](const ProdComplementoDto& c) { return !test(c); });
    return out;
}

// The column is qualified with the table name because the condition is placed in the outer, joined
// query of getAll.
std::vector<ProdComplementoDto> ProdComplementoRepositoryLocal::getByIdSubgrupo(const QString& idSubgrupo, bool deleted) const
{
    QueryOptions o;
    o.where = QStringLiteral("prod_complemento.id_prod_subgrupo = ?");
    o.whereArgs = {idSubgrupo};
    o.deleted = deleted;
    return getAll(o);
}

void ProdComplementoRepositoryLocal::getComplementos(ProdSubgrupoDto& subgrupo) const
{
    if (!subgrupo.base.id) {
        subgrupo.complementos = SharedList<ProdComplementoDto>();
        return;
    }
    // Loads live groups and items only, and replaces the list the record held instead of adding to
    // it.
    subgrupo.complementos = SharedList<ProdComplementoDto>(getByIdSubgrupo(*subgrupo.base.id));
}

// An absent list clears every group, an empty one changes nothing. Unlike updateIdIFood, this
// leaves data_hora_ultima_alteracao as it was.
void ProdComplementoRepositoryLocal::removerTodosIdIFood(const std::optional<QStringList>& idsComplementos)
{
    if (idsComplementos && idsComplementos->isEmpty()) return;
    QString sql = QStringLiteral("UPDATE prod_complemento SET id_prod_complemento_ifood = NULL");
    QVariantList args;
    if (idsComplementos) {
        sql += QStringLiteral(" WHERE id_prod_complemento IN (") + marcasComplemento(idsComplementos->size()) + QLatin1Char(')');
        args = argsComplemento(*idsComplementos);
    }
    auto db = SQFLiteHelper::getDb();
    try {
        Transaction txn(*db);
        // Groups and items are cleared on the same transaction and share one commit, which is why
        // the item variant that takes a transaction is used here.
        txn.db().execute(sql, args);
        // Only the items of the groups cleared: the other groups keep their published options.
        itens_->removerTodosIdIFoodInTransaction(idsComplementos, txn);
        txn.commit();
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), std::nullopt, Operacao::Delete);
    }
}

// Leaves the items alone: their iFood ids are written one by one through the item repository. The
// change time is stamped along with the id.
void ProdComplementoRepositoryLocal::updateIdIFood(const ProdComplementoDto& record)
{
    int n = 0;
    try {
        n = SQFLiteHelper::getDb()->execute(
            QStringLiteral("UPDATE prod_complemento SET id_prod_complemento_ifood = ?, data_hora_ultima_alteracao = ? "
                           "WHERE id_prod_complemento = ?"),
            {repo_detail::idVariant(record.idProdComplementoIFood), DbTime::nowText(), repo_detail::idVariant(record.base.id)});
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Update);
    }
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro atualizado."));
}

ProdComplementoRepositoryLocal::~ProdComplementoRepositoryLocal() = default;

// The header declares these templates extern, so their members are compiled here; without these
// lines the program would not link.
template class BaseRepositoryLocal<ProdComplementoDto>;
template class EntityRepositoryLocal<ProdComplementoDto>;
template class ParentTableRepositoryLocal<ProdComplementoDto>;

ProdComplementoItemRepositoryLocal::ProdComplementoItemRepositoryLocal() = default;
ProdComplementoItemRepositoryLocal::~ProdComplementoItemRepositoryLocal() = default;
template class BaseRepositoryLocal<ProdComplementoItemDto>;
template class ChildTableRepositoryLocal<ProdComplementoItemDto, ProdComplementoDto>;
