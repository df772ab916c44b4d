/*
 * Defines the deposits table and the trigger that guards the marking of a deposit as deleted.
 */
#include "modules/pdv/submodules/suprimento/suprimento_schema.h"

const schema::Table& suprimentoTable()
{
    // The trigger uses data_hora_criado and data_hora_deletado, which are not listed here and so
    // have to come from withBase(). An operator is optional, since id_operador may be NULL.
    static const schema::Table table{"suprimento",
                                     schema::withBase("suprimento",
                                                      {
                                                          {"valor", "REAL", "NOT NULL"},
                                                          {"id_dispositivo", "TEXT", "NOT NULL"},
                                                          {"motivo_exclusao", "TEXT", {}},
                                                          {"observacao", "TEXT", {}},
                                                          {"id_operador", "TEXT", "REFERENCES operador(id_operador) ON UPDATE CASCADE"},
                                                      }),
                                     {},
                                     {},
                                     {}};
    return table;
}

void createSuprimentoTriggers(Batch& batch)
{
    // Clearing data_hora_deletado passes unchecked. With sessions opened at 08:00 and 14:00, a
    // deposit from 09:00 is refused and one from 14:00 or later passes. A device without sessions
    // gives a NULL maximum, so nothing is refused on that ground. INDEXED BY makes the statement
    // fail if that index does not exist.
    batch.add(QStringLiteral(
        "CREATE TRIGGER suprimento_delete_validate BEFORE UPDATE OF data_hora_deletado ON suprimento "
        "WHEN new.data_hora_deletado IS NOT NULL BEGIN SELECT CASE "
        "WHEN old.id_dispositivo != new.id_dispositivo THEN RAISE(ABORT, 'Não é possível excluir um suprimento de outro dispositivo.') "
        "WHEN new.data_hora_criado < (SELECT MAX(data_abertura) FROM fechamento_caixa INDEXED BY idx_fechamento_caixa_id_dispositivo_data_abertura "
        "WHERE fechamento_caixa.id_dispositivo = "
        "new.id_dispositivo) THEN RAISE(ABORT, 'Não é possível excluir um suprimento de um caixa já fechado.') END; END"));
}
