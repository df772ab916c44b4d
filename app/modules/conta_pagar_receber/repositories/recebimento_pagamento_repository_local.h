/*
 * Stores and loads the settlements that hang from a sale, for whatever parent type the caller
 * supplies. Writing uses the row mapping of RecebimentoPagamentoRow after validate() has its say.
 * Loading works on many parents at once: it empties their lists, queries them by id in batches and
 * hands each row to its parent through a lookup table.
 */
#pragma once

#include <functional>
#include <vector>

#include "modules/conta_pagar_receber/dtos/recebimento_pagamento_dto.h"
#include "modules/conta_pagar_receber/repositories/recebimento_pagamento_schema.h"
#include "shared/repositories/child_table_repository_local.h"
#include "shared/sqflite/table_schema.h"

// The settlements a sale carries, written in the sale's transaction as its child rows. The parent
// type is the caller's (the sale record); `itens` gives the parent's own list of settlements.
// Loading joins the settled instalment, so a settlement read back is complete.
template <typename P>
class RecebimentoPagamentoRepositoryLocal final : public ChildTableRepositoryLocal<RecebimentoPagamentoDto, P> {
public:
    using Itens = std::function<std::vector<RecebimentoPagamentoDto>&(P&)>;

    // The function must return a reference to the parent's own list, since loadChildren() clears
    // and fills it in place.
    explicit RecebimentoPagamentoRepositoryLocal(Itens itens) : itens_(std::move(itens)) {}

    QString getTableName() const override { return QStringLiteral("recebimento_pagamento"); }
    void create(Batch& batch) const override { recebimentoPagamentoTable().create(batch); }
    ColumnValues toMap(const RecebimentoPagamentoDto& record) const override { return RecebimentoPagamentoRow::toMap(record); }
    RecebimentoPagamentoDto fromMap(const Row& row) const override { return RecebimentoPagamentoRow::fromMap(row); }
    std::vector<RecebimentoPagamentoDto>& getItens(P& parent) const override { return itens_(parent); }
    QString getParentIdColumnName() const override { return QStringLiteral("id_venda"); }

    // A settlement without its interest type or its moment cannot be written (the row needs
    // both); said here rather than as a bare constraint failure.
    void validate(const RecebimentoPagamentoDto& r, bool /*sincronizacao*/) const override
    {
        // The id is what links the settlement to its instalment, so an empty text is refused like
        // a missing one.
        if (!r.contaPagarReceber.base.id || r.contaPagarReceber.base.id->isEmpty())
            throw AppException(QStringLiteral("Recebimento de crediário sem a conta a receber."));
        if (!r.tipoJuros) throw AppException(QStringLiteral("Recebimento de crediário sem o tipo de juros."));
        if (!r.dataLiquidacao) throw AppException(QStringLiteral("Recebimento de crediário sem a data de liquidação."));
    }

    void loadChildren(const std::vector<P*>& parents, const ChildLoadOptions& options) const override
    {
        if (parents.empty()) return;
        QHash<QString, P*> porId;
        QStringList ids;
        for (P* p : parents) {
            // Cleared before the id check, so a reload does not double the list and a parent
            // without an id ends up empty.
            itens_(*p).clear();
            // For a repeated id the first pointer is kept, so the id is queried once and its rows
            // go to that parent.
            if (!p->base.id || porId.contains(*p->base.id)) continue;
            porId.insert(*p->base.id, p);
            ids << *p->base.id;
        }
        // The transaction's connection sees its own uncommitted rows; without one, shared keeps
        // the database handle alive while db is in use.
        auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
        Database& db = options.txn ? options.txn->db() : *shared;
        // Splits the ids so that a query has a bounded number of bound values: 7 ids with a batch
        // of 3 would run as 3, 3 and 1.
        for (qsizetype from = 0; from < ids.size(); from += this->kParentsPerQuery) {
            const qsizetype n = std::min<qsizetype>(this->kParentsPerQuery, ids.size() - from);
            // Starts with one mark because n is at least 1 here; n = 3 gives "?,?,?".
            QString marks = QStringLiteral("?");
            for (qsizetype i = 1; i < n; ++i) marks += QStringLiteral(",?");
            QVariantList args;
            for (qsizetype i = 0; i < n; ++i) args << ids[from + i];
            // The deleted option adds removed settlements to the live ones. The id breaks ties
            // between equal creation times, which keeps the order stable between loads.
            const QString sql = selectJoined() + QStringLiteral(" WHERE rp.id_venda IN (") + marks + QLatin1Char(')') +
                                (options.deleted ? QString() : QStringLiteral(" AND rp.data_hora_deletado IS NULL")) +
                                QStringLiteral(" ORDER BY rp.data_hora_criado, rp.id_recebimento_pagamento");
            db.forEachRow(sql, args, [&](const Row& row) {
                // This id_venda is the settlement's; the instalment's own is selected under an
                // alias, so the two do not clash.
                if (P* p = porId.value(row.text(u"id_venda"))) itens_(*p).push_back(fromMap(row));
            });
        }
    }

private:
    // The settlement under "recebimento_pagamento_" names, its instalment under "conta_pagar_receber_" names.
    static QString selectJoined()
    {
        // Built on the first call and reused afterwards.
        static const QString sql = [] {
            QStringList cols{QStringLiteral("rp.id_recebimento_pagamento"), QStringLiteral("rp.id_venda"),
                             QStringLiteral("rp.id_conta_pagar_receber")};
            // Both tables have columns such as valor and data_hora_criado, so they need prefixed
            // aliases; rp.valor is read as recebimento_pagamento_valor.
            for (const char* c : {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "valor", "carencia",
                                  "tipo_juros", "juros_percentual", "juros_reais", "multa_percentual", "multa_reais",
                                  "valor_liquido", "data_liquidacao", "valor_liquidado"})
                cols << QStringLiteral("rp.%1 AS recebimento_pagamento_%1").arg(QLatin1String(c));
            for (const char* c : {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "tipo_conta", "id_cliente",
                                  "id_venda", "id_venda_forma_pagamento", "positiva_negativa", "valor", "vencimento", "documento"})
                cols << QStringLiteral("cpr.%1 AS conta_pagar_receber_%1").arg(QLatin1String(c));
            // The LEFT JOIN keeps a settlement whose instalment row is absent, with the instalment
            // columns NULL. The instalment's deletion mark is not filtered, so a deleted one is
            // still joined.
            return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM recebimento_pagamento rp LEFT JOIN conta_pagar_receber cpr "
                                  "ON cpr.id_conta_pagar_receber = rp.id_conta_pagar_receber");
        }();
        return sql;
    }

    Itens itens_;
};
