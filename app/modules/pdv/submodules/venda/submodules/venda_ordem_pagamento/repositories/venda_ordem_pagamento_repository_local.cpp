/*
 * Maps payment orders between their records and table rows, and handles the pending order of a
 * sale. A row arrives either from its own table, through fromMap, or as prefixed columns of a sale
 * query, through fromMapVenda; both pass the status through the same strict check. Whether an
 * order is pending is decided by the status column alone, so the update and the delete here both
 * take care to write that column.
 */
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"

#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_schema.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/sqflite/table_schema.h"

namespace {

// Null and unknown codes both end in the same exception: a stored 3 reads as importada, a stored 4
// throws with "4" as the offending value.
EnumStatusOrdemPagamento statusLido(const QVariant& v)
{
    const auto s = v.isNull() ? std::nullopt : EnumStatusOrdemPagamentoHelper::getByValue(static_cast<int>(v.toLongLong()));
    if (!s) throw ErroEnumException(QStringLiteral("EnumStatusOrdemPagamento"), v.isNull() ? QStringLiteral("null") : v.toString());
    return *s;
}

}  // namespace

void VendaOrdemPagamentoRepositoryLocal::create(Batch& batch) const { vendaOrdemPagamentoTable().create(batch); }

ColumnValues VendaOrdemPagamentoRepositoryLocal::toMap(const VendaOrdemPagamentoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_ordem_pagamento"), r.idOrdemPagamento});
    // An absent sale id is bound as NULL, which the NOT NULL column refuses when the row is
    // written.
    m.push_back({QStringLiteral("id_venda"), r.idVenda ? QVariant(*r.idVenda) : QVariant()});
    m.push_back({QStringLiteral("nome_pos"), r.nomePOS});
    m.push_back({QStringLiteral("status"), static_cast<int>(r.status)});
    return m;
}

VendaOrdemPagamentoDto VendaOrdemPagamentoRepositoryLocal::fromMap(const Row& row) const
{
    VendaOrdemPagamentoDto r;
    r.base = baseFromMap(row);
    r.idOrdemPagamento = static_cast<int>(row.integer(u"id_ordem_pagamento"));
    r.idVenda = row.optText(u"id_venda");
    r.nomePOS = row.text(u"nome_pos");
    r.status = statusLido(row.value(u"status"));
    return r;
}

// Reads an order out of a row that also carries other tables' columns, hence the longer names. The
// query must supply exactly these aliases, and a field added to fromMap must be added here as
// well.
VendaOrdemPagamentoDto VendaOrdemPagamentoRepositoryLocal::fromMapVenda(const Row& row) const
{
    VendaOrdemPagamentoDto r;
    r.base.id = row.optText(u"id_venda_ordem_pagamento");
    r.base.dataHoraCriado = DbTime::fromVariant(row.value(u"venda_ordem_pagamento_data_hora_criado"));
    r.base.dataHoraDeletado = DbTime::fromVariant(row.value(u"venda_ordem_pagamento_data_hora_deletado"));
    r.base.dataHoraUltimaAlteracao = DbTime::fromVariant(row.value(u"venda_ordem_pagamento_data_hora_ultima_alteracao"));
    r.idOrdemPagamento = static_cast<int>(row.integer(u"venda_ordem_pagamento_id_ordem_pagamento"));
    r.idVenda = row.optText(u"venda_ordem_pagamento_id_venda");
    r.status = statusLido(row.value(u"venda_ordem_pagamento_status"));
    r.nomePOS = row.text(u"venda_ordem_pagamento_nome_pos");
    return r;
}

// The inherited delete runs first, and the status follows in the same transaction, so both persist
// or neither does. Without the second statement the row would keep its old status, and
// ordemPagamentoPendenteByIdVenda, which does not look at the deletion time, would go on reporting
// it. The count returned is that of the inherited delete.
int VendaOrdemPagamentoRepositoryLocal::deleteInTransaction(const VendaOrdemPagamentoDto& record, Transaction& txn)
{
    const int n = ChildTableRepositoryLocal::deleteInTransaction(record, txn);
    if (record.base.id)
        txn.db().execute(QStringLiteral("UPDATE venda_ordem_pagamento SET status = ? WHERE id_venda_ordem_pagamento = ?"),
                         {static_cast<int>(record.status), *record.base.id});
    return n;
}

void VendaOrdemPagamentoRepositoryLocal::atualizarVendaOrdemPagamento(const VendaOrdemPagamentoDto& record)
{
    // Each column adds one "name = ?" and one argument in the same pass, so placeholders and
    // values stay aligned: two columns a and b give "a = ?,b = ?" with two arguments.
    const ColumnValues map = toMap(record);
    QString sets;
    QVariantList args;
    for (const auto& [nome, valor] : map) {
        if (!sets.isEmpty()) sets += QLatin1Char(',');
        sets += nome + QStringLiteral(" = ?");
        args << valor;
    }
    // These belong to the WHERE clause and must come after the column values. The status compared
    // is the stored one, not the record's: a record marked finalizada replaces the pending row,
    // and a second call then finds no pending row to match. An absent sale id compares with NULL
    // and matches nothing.
    args << (record.idVenda ? QVariant(*record.idVenda) : QVariant()) << static_cast<int>(EnumStatusOrdemPagamento::pendente);
    try {
        SQFLiteHelper::getDb()->execute(
            QStringLiteral("UPDATE %1 SET %2 WHERE id_venda = ? AND status = ?").arg(getTableName(), sets), args);
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.idVenda, Operacao::Update);
    }
}

bool VendaOrdemPagamentoRepositoryLocal::ordemPagamentoPendenteByIdVenda(const QString& idVenda) const
{
    // One matching row is enough for the answer, so the query stops at the first.
    return !SQFLiteHelper::getDb()
                ->query(QStringLiteral("SELECT 1 FROM %1 WHERE id_venda = ? AND status = ? LIMIT 1").arg(getTableName()),
                        {idVenda, static_cast<int>(EnumStatusOrdemPagamento::pendente)})
                .empty();
}

VendaOrdemPagamentoRepositoryLocal::VendaOrdemPagamentoRepositoryLocal() = default;
VendaOrdemPagamentoRepositoryLocal::~VendaOrdemPagamentoRepositoryLocal() = default;

// Pairs with the extern template declarations in the header: the base classes are instantiated
// here once, and units including the header link to them.
template class BaseRepositoryLocal<VendaOrdemPagamentoDto>;
template class ChildTableRepositoryLocal<VendaOrdemPagamentoDto, VendaDto>;
