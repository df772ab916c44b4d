/*
 * Describes the table with this device's link to the centralised base and the row it starts with.
 * The insert names three columns and leaves the rest to their defaults, so ativada, sincronizando
 * and carga_inicial begin at 0 and codigo_dispositivo at 1. A NOT NULL column added to this list
 * therefore needs a default, or the insert fails.
 */
#include "modules/administrativo/base_centralizada/base_centralizada_schema.h"

#include "shared/sqflite/db_time.h"
#include "shared/utils/uuid_generator.h"

const schema::Table& baseCentralizadaTable()
{
    static const schema::Table table{
        "base_centralizada",
        schema::withBase("base_centralizada",
                         {
                             {"id_dispositivo", "TEXT", {}},
                             {"id_empresa", "TEXT", {}},
                             {"id_usuario", "TEXT", {}},
                             {"codigo_dispositivo", "INTEGER", "NOT NULL DEFAULT 1"},
                             {"ultimo_id_sincronizado", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"data_ultima_sincronizacao", "TEXT", {}},
                             {"ativada", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"sincronizando", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"carga_inicial", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"tabelas_sincronizadas", "TEXT", {}},
                             {"mensagem_erro", "TEXT", {}},
                             {"ambiente_servidor_cloud", "INTEGER", "NOT NULL DEFAULT 1"},
                             {"ip_servidor_local", "TEXT", {}},
                         }),
        {},
        {},
        [](Batch& b) {
            // The values are bound by position and must follow the column list. The id and the
            // time are taken when this function runs, not when the static table is built.
            b.add(QStringLiteral("INSERT INTO base_centralizada (id_base_centralizada, data_hora_criado, id_dispositivo) "
                                 "VALUES (?, ?, ?)"),
                  {UuidGenerator::v1(), DbTime::nowText(), QStringLiteral("00000000-0000-0000-0000-000000000000")});
        }};
    return table;
}
