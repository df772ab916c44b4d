/*
 * Stores product photos, converting between ProdFotoDto and rows by hand instead of through a
 * bound table. Deletion is overridden so that the stamped row also drops its picture. The read by
 * product asks for rows with a picture, so photos without one stay out of its result.
 */
#include "modules/produto/repositories/prod_foto_repository_local.h"

#include "modules/produto/repositories/prod_foto_schema.h"

void ProdFotoRepositoryLocal::create(Batch& batch) const { prodFotoTable().create(batch); }

ColumnValues ProdFotoRepositoryLocal::toMap(const ProdFotoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_produto"), repo_detail::idVariant(r.idProduto)});
    // An absent picture is written as a null of byte array type, and fromMap turns a null back
    // into an absent one.
    m.push_back({QStringLiteral("foto"), r.foto ? QVariant(*r.foto) : QVariant(QMetaType(QMetaType::QByteArray))});
    m.push_back({QStringLiteral("principal"), r.principal ? 1 : 0});
    return m;
}

ProdFotoDto ProdFotoRepositoryLocal::fromMap(const Row& row) const
{
    ProdFotoDto f;
    f.base = baseFromMap(row);
    f.idProduto = row.optText(u"id_produto");
    const QVariant foto = row.value(u"foto");
    if (!foto.isNull()) f.foto = foto.toByteArray();
    // Only 1 means principal; 0, NULL or another number reads as false.
    f.principal = row.value(u"principal").toInt() == 1;
    return f;
}

// The synchronisation flag is ignored, so a photo needs its product in both cases. An id of spaces
// counts as missing.
void ProdFotoRepositoryLocal::validate(const ProdFotoDto& r, bool) const
{
    if (!r.idProduto || r.idProduto->trimmed().isEmpty())
        throw AppException(QStringLiteral("É necessário vincular a foto em um produto."));
}

int ProdFotoRepositoryLocal::deleteInTransaction(const ProdFotoDto& record, Transaction& txn)
{
    try {
        ColumnValues map = generateDeleteMap(record);
        // Added to the ordinary deletion columns so that the stamp and the emptied picture are
        // written by one UPDATE.
        map.push_back({QStringLiteral("foto"), QVariant(QMetaType(QMetaType::QByteArray))});
        QVariantList args;
        // args is filled while the text is built, so this must come before execute. The caller's
        // transaction is used and left for the caller to commit.
        const QString sql =
            repo_detail::updateSql(getTableName(), map, getIdColumnName(), repo_detail::idVariant(record.base.id), args);
        return txn.db().execute(sql, args);
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Delete);
    }
}

std::vector<ProdFotoDto> ProdFotoRepositoryLocal::getAllByIdProduto(const QString& idProduto) const
{
    QueryOptions o;
    o.where = QStringLiteral("id_produto = ? AND foto IS NOT NULL");
    o.whereArgs = {idProduto};
    // principal is stored as 1 or 0, so descending order puts the principal photo first.
    o.orderBy = QStringLiteral("principal DESC");
    return getAll(o);
}

ProdFotoRepositoryLocal::ProdFotoRepositoryLocal() = default;
ProdFotoRepositoryLocal::~ProdFotoRepositoryLocal() = default;

template class BaseRepositoryLocal<ProdFotoDto>;
template class EntityRepositoryLocal<ProdFotoDto>;
template class SingleTableRepositoryLocal<ProdFotoDto>;
