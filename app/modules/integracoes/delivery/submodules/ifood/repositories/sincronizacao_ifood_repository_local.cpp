/*
 * Keeps the queue of entity name and id pairs in table sincronizacao_ifood. A caller that wants no
 * duplicates asks podeSalvarSincronizacao first and calls save only on true, giving both the same
 * transaction, because save inserts without looking. Reading, deleting and counting take no
 * transaction and run on the shared connection.
 */
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// The caller's transaction when there is one, else the shared connection.
template <typename F>
auto naConexao(Transaction* txn, F&& f)
{
    // Statements issued through the transaction's own handle belong to it, so the check and the
    // insert see and share its pending changes.
    if (txn) return f(txn->db());
    auto db = SQFLiteHelper::getDb();
    return f(*db);
}

}  // namespace

bool SincronizacaoIFoodRepositoryLocal::podeSalvarSincronizacao(const SincronizacaoIFoodDto& dto, Transaction* txn)
{
    return naConexao(txn, [&](Database& db) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao_ifood WHERE nome_entidade = ? AND id_entidade = ?"),
                         {dto.nomeEntidade, dto.idEntidade})
                   .toInt() == 0;
    });
}

void SincronizacaoIFoodRepositoryLocal::save(SincronizacaoIFoodDto& dto, Transaction* txn)
{
    const qint64 id = naConexao(txn, [&](Database& db) {
        db.execute(QStringLiteral("INSERT INTO sincronizacao_ifood (nome_entidade, id_entidade) VALUES (?, ?)"),
                   {dto.nomeEntidade, dto.idEntidade});
        // Read in the same callback as the INSERT, so the id comes from the connection that made
        // the row.
        return db.lastInsertRowId();
    });
    dto.base.id = QString::number(id);
}

std::vector<SincronizacaoIFoodDto> SincronizacaoIFoodRepositoryLocal::getAll()
{
    auto db = SQFLiteHelper::getDb();
    std::vector<SincronizacaoIFoodDto> out;
    for (const Row& r : db->query(QStringLiteral(
             "SELECT id_sincronizacao_ifood, nome_entidade, id_entidade FROM sincronizacao_ifood ORDER BY id_sincronizacao_ifood"))) {
        SincronizacaoIFoodDto d;
        d.base.id = QString::number(r.integer(u"id_sincronizacao_ifood"));
        d.nomeEntidade = r.text(u"nome_entidade");
        d.idEntidade = r.text(u"id_entidade");
        out.push_back(std::move(d));
    }
    return out;
}

void SincronizacaoIFoodRepositoryLocal::deleteRow(const SincronizacaoIFoodDto& dto)
{
    auto db = SQFLiteHelper::getDb();
    // A missing or non-numeric id converts to 0. AUTOINCREMENT keys start at 1, so no row matches
    // and the exception below is thrown.
    const int n = db->execute(QStringLiteral("DELETE FROM sincronizacao_ifood WHERE id_sincronizacao_ifood = ?"),
                              {dto.base.id.value_or(QString()).toLongLong()});
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro foi excluído."));
}

int SincronizacaoIFoodRepositoryLocal::count()
{
    auto db = SQFLiteHelper::getDb();
    return db->scalar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao_ifood")).toInt();
}
