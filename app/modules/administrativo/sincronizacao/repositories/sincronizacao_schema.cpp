/*
 * Defines the queue table and the triggers that fill it. A trigger writes its queue row in the
 * same transaction as the change that fired it, so both are kept or rolled back together. The
 * conditions look up base_centralizada at the moment of the change, so switching the base on or
 * off needs no new triggers. createSincronizacaoTriggers() takes a table name and hands venda to
 * its own function, because a sale is queued for particular events and not for each update. The
 * CREATE TRIGGER statements have no IF NOT EXISTS and fail if the triggers are already there.
 */
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_schema.h"

#include <stdexcept>

#include "shared/sqflite/table_schema.h"

namespace {

// A row is queued only while the centralised base is active with its initial load done, and
// only when the row belongs to this device.
const QString kBaseAtivaParaDispositivo = QStringLiteral(
    "EXISTS (SELECT 1 FROM base_centralizada WHERE base_centralizada.ativada = 1 "
    "AND base_centralizada.carga_inicial = 1 AND base_centralizada.id_dispositivo = NEW.id_dispositivo)");

// Trigger bodies cannot hold bound parameters, so the names are put into the text and must come
// from constants in the code. The time is local with one-second steps; only the key orders changes
// made within the same second.
QString insertSincronizacao(const QString& entidade, const QString& colunaId, const QString& operacao)
{
    return QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) "
                          "VALUES ('%1', NEW.%2, '%3', datetime('now', 'localtime'));")
        .arg(entidade, colunaId, operacao);
}

// The tables whose rows the generic triggers queue; the name goes into the trigger's text.
const QStringList kTabelasSincronizadas = {
    QStringLiteral("nota_fiscal"),      QStringLiteral("nota_fiscal_inutilizacao"),
    QStringLiteral("fechamento_caixa"), QStringLiteral("fechamento_caixa_forma_pagamento"),
    QStringLiteral("sangria"),          QStringLiteral("suprimento"),
    QStringLiteral("dispositivo_cliente"), QStringLiteral("log_autenticacao"),
};

}  // namespace

const schema::Table& sincronizacaoTable()
{
    // AUTOINCREMENT keeps SQLite from reusing the key of a deleted row, so key order stays queue
    // order even after the queue was emptied: once key 7 is removed, the next row gets 8, not 1.
    static const schema::Table table{
        QStringLiteral("sincronizacao"),
        {
            {QStringLiteral("id_sincronizacao"), QStringLiteral("INTEGER"), QStringLiteral("PRIMARY KEY AUTOINCREMENT NOT NULL")},
            {QStringLiteral("nome_entidade"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("id_entidade"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("operacao"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("data_hora"), QStringLiteral("TEXT"), {}},
        },
        {},
        // A downloaded sale asks whether any of its rows is still queued (the conflict rule).
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sincronizacao_id_entidade ON sincronizacao (id_entidade)")},
        {},
    };
    return table;
}

void createSincronizacaoTriggersVenda(Batch& batch)
{
    batch.add(QStringLiteral("CREATE TRIGGER sincronizacao_venda_insert AFTER INSERT ON venda FOR EACH ROW "
                             "WHEN NEW.tipo_venda = 1 AND %1 BEGIN %2 END")
                  .arg(kBaseAtivaParaDispositivo, insertSincronizacao(QStringLiteral("venda"), QStringLiteral("id_venda"),
                                                                     QStringLiteral("insert"))));
    // IS NOT also compares nulls: null to a date queues the sale, writing the same date again does
    // not, and clearing the date fails the first test. A null type is left out along with 2 and 3,
    // since null <> 3 is not true.
    batch.add(QStringLiteral("CREATE TRIGGER sincronizacao_venda_deletada AFTER UPDATE OF data_hora_deletado ON venda "
                             "FOR EACH ROW WHEN NEW.data_hora_deletado IS NOT NULL "
                             "AND NEW.data_hora_deletado IS NOT OLD.data_hora_deletado "
                             "AND NEW.tipo_venda <> 3 AND NEW.tipo_venda <> 2 AND %1 BEGIN %2 END")
                  .arg(kBaseAtivaParaDispositivo, insertSincronizacao(QStringLiteral("venda"), QStringLiteral("id_venda"),
                                                                     QStringLiteral("update"))));
    // The link is queued when this device issued the note, whichever device made the sale.
    batch.add(QStringLiteral("CREATE TRIGGER sincronizacao_vincular_venda_nota_fiscal AFTER UPDATE OF id_nota_fiscal ON venda "
                             "FOR EACH ROW WHEN NEW.id_nota_fiscal IS NOT OLD.id_nota_fiscal "
                             "AND EXISTS (SELECT 1 FROM base_centralizada JOIN nota_fiscal "
                             "ON nota_fiscal.id_dispositivo = base_centralizada.id_dispositivo "
                             "WHERE base_centralizada.ativada = 1 AND base_centralizada.carga_inicial = 1 "
                             "AND nota_fiscal.id_nota_fiscal = NEW.id_nota_fiscal) BEGIN %1 END")
                  .arg(insertSincronizacao(QStringLiteral("vincular_venda_nota_fiscal"), QStringLiteral("id_venda"),
                                           QStringLiteral("insert"))));
}

void createSincronizacaoTriggers(Batch& batch, const QString& table)
{
    if (table == QLatin1String("venda")) {
        createSincronizacaoTriggersVenda(batch);
        return;
    }
    // The name becomes part of the SQL, so anything outside the list is refused before a statement
    // is built.
    if (!kTabelasSincronizadas.contains(table))
        throw std::invalid_argument("tabela sem triggers de sincronização: " + table.toStdString());
    // The key column follows the table name: sangria gives id_sangria, and its triggers are
    // sincronizacao_sangria_insert and sincronizacao_sangria_update.
    const QString colunaId = QStringLiteral("id_") + table;
    for (const QString& operacao : {QStringLiteral("insert"), QStringLiteral("update")}) {
        // The update trigger names no column, so while the condition holds a row changed twice is
        // queued twice.
        batch.add(QStringLiteral("CREATE TRIGGER sincronizacao_%1_%2 AFTER %3 ON %1 FOR EACH ROW WHEN %4 BEGIN %5 END")
                      .arg(table, operacao, operacao.toUpper(), kBaseAtivaParaDispositivo,
                           insertSincronizacao(table, colunaId, operacao)));
    }
}
