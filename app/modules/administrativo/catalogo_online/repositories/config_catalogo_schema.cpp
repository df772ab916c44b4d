/*
 * Describes the SQL tables of the catalogue settings and their opening hours as two schema::Table
 * objects. Each function builds its table on the first call and hands out the same object
 * afterwards; the repositories call create on it with their batch. The column names are tied only
 * by text to the repository's toMap, fromMap and hand-written SQL, so a rename has to be made in
 * all of them.
 */
#include "modules/administrativo/catalogo_online/repositories/config_catalogo_schema.h"

#include "shared/sqflite/table_schema.h"

// The colours have no default, so an insert must bring both, while each flag falls back to 0 or 1.
// Payment codes are kept as JSON text: the default '[0, 1]' is read by formasLidas as the codes 0
// and 1, in that order.
const schema::Table& configCatalogoTable()
{
    // A function-local static is built once, even when threads race for the first call, and
    // callers may keep the reference for the rest of the program.
    static const schema::Table table{
        QStringLiteral("config_catalogo"),
        schema::withBase(
            QStringLiteral("config_catalogo"),
            {
                {QStringLiteral("catalogo_habilitado"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                {QStringLiteral("menu_digital_habilitado"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                {QStringLiteral("cor_primaria"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                {QStringLiteral("cor_secundaria"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                {QStringLiteral("areas_atendidas"), QStringLiteral("TEXT"), {}},
                {QStringLiteral("logo"), QStringLiteral("BLOB"), {}},
                {QStringLiteral("subdominio"), QStringLiteral("TEXT"), {}},
                {QStringLiteral("mostrar_taxas_delivery"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                {QStringLiteral("enviar_pedido_pelo_whatsapp"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 1")},
                {QStringLiteral("bloquear_pedidos_fora_do_horario"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                {QStringLiteral("ultimo_id_pedido_importado"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                {QStringLiteral("id_dispositivo_polling"), QStringLiteral("TEXT"),
                 QStringLiteral("NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000'")},
                {QStringLiteral("aviso_sonoro"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                {QStringLiteral("aviso_sonoro_continuo"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                {QStringLiteral("notificacao_habilitada"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                {QStringLiteral("pedidos_menu_digital_habilitado"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                {QStringLiteral("opcao_entrega"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 3")},
                // A string literal: a double-quoted default only works while the library
                // still reads unknown identifiers as strings.
                {QStringLiteral("formas_pagamento_entrega_retirada"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL DEFAULT '[0, 1]'")},
            }),
        {},
        {},
        {},
    };
    return table;
}

// ON UPDATE CASCADE carries a changed settings id down to its hours. There is no ON DELETE action,
// so with foreign keys enforced SQLite refuses to remove a parent that still has hours. Start and
// end may be NULL, which horaLida reads as zeros.
const schema::Table& configCatalogoHorarioAtendimentoTable()
{
    static const schema::Table table{
        QStringLiteral("config_catalogo_horario_atendimento"),
        schema::withBase(QStringLiteral("config_catalogo_horario_atendimento"),
                         {
                             {QStringLiteral("id_config_catalogo"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES config_catalogo(id_config_catalogo) ON UPDATE CASCADE")},
                             {QStringLiteral("dia_da_semana"), QStringLiteral("INT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("inicio"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("fim"), QStringLiteral("TEXT"), {}},
                         }),
        {},
        {},
        {},
    };
    return table;
}
