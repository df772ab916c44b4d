/*
 * Fills the database with one cash session and its sales through Database::execute, writing the
 * session first and each sale before its payments. It opens no transaction, so the caller should
 * hold one around it; otherwise each of the 30,001 inserts would commit alone.
 */
#pragma once

#include <functional>

#include <QString>

#include "shared/sqflite/sqlite_database.h"

// The cash benches' open session of `idDispositivo` and its 10,000 sales with two payments each
// (20,000), every fifth sale with change; `quando(minuto)` gives each row's stored time.
inline void popularSessaoComVendas(Database& db, const QString& idDispositivo, const std::function<QString(int)>& quando)
{
    db.execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, id_dispositivo) "
                              "VALUES ('s', ?, ?, ?)"),
               {quando(0), quando(0), idDispositivo});
    const QString venda = QStringLiteral(
        "INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, data_hora_finalizada, "
        "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
        "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
        "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco) VALUES (?, ?, ?, 1, ?, ?, 0,0,0,0,0,0,0,0,0,0,0, ?)");
    const QString pagamento = QStringLiteral("INSERT INTO venda_forma_pagamento (id_venda_forma_pagamento, data_hora_criado, id_venda, "
                                             "id_dispositivo, forma_pagamento, valor) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < 10000; ++i) {
        const QString id = QStringLiteral("v%1").arg(i);
        // Times start at quando(1), just after the opening at quando(0), so all sales fall inside
        // the session.
        db.execute(venda, {id, quando(i + 1), i + 1, idDispositivo, quando(i + 1), i % 5 == 0 ? 1.5 : 0.0});
        // Sale 7 pays 10 by form 7 and 11 by form 0, since (7 + 1) % 8 wraps round.
        for (int k = 0; k < 2; ++k)
            db.execute(pagamento, {QStringLiteral("p%1-%2").arg(i).arg(k), quando(i + 1), id, idDispositivo, (i + k) % 8, 10.0 + k});
    }
}
