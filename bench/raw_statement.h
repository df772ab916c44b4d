/*
 * Gives benches a plain SQLite baseline to hold against the application's own data layer. A
 * statement is prepared once, then bound by chained setters, run and reset for the next row. The
 * sale writer combines four such statements in one transaction, and the capture function collects
 * the SQL that a piece of code runs so that it can be stepped again. All of them borrow an open
 * connection, which the caller must keep open until the statements are finalized.
 */
#pragma once

#include <cstring>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

#include "shared/sqflite/db_time.h"
#include "shared/utils/uuid_generator.h"

// A statement on the bare SQLite API: the baseline the benches compare the store layer with.
struct Stmt {
    // Public so that callers can bind types without a setter here, such as a blob.
    sqlite3_stmt* s = nullptr;
    // If the SQL does not compile, `s` stays null. Nothing is reported here, but the first run
    // throws, and finalizing null does nothing.
    Stmt(sqlite3* h, const char* sql) { sqlite3_prepare_v2(h, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    // A copy would finalize the same statement twice.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, needed because the
    // UTF-8 bytes are gone when this returns.
    Stmt& t(int i, const QString& v)
    {
        const QByteArray b = v.toUtf8();
        sqlite3_bind_text(s, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& d(int i, double v)
    {
        sqlite3_bind_double(s, i, v);
        return *this;
    }
    void run()
    {
        // Fits only statements that return no rows, as a SELECT would step to SQLITE_ROW and
        // throw.
        if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(s)));
        // Reset keeps the bound values, so a parameter not set again repeats its value from the
        // previous row.
        sqlite3_reset(s);
    }
};

// One finished 200-item counter sale written by hand in one transaction: the sale, its items
// (product "p<k>" of `produtos`), two add-ons per item and three payments. The baseline of the
// sale-saving benches.
struct VendaCrua200 {
    // The constants in the SQL agree with one another: 200 items at 3 make 600, two add-ons of 0.5
    // on each make 200, and the total is 800. A change to one count or price must be carried
    // through all of them.
    Stmt venda, item, adicional, pagamento;
    explicit VendaCrua200(sqlite3* h)
        : venda(h, "INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, data_hora_finalizada, "
                   "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
                   "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
                   "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda) VALUES "
                   "(?, ?, (SELECT COALESCE(MAX(codigo_venda), 0) + 1 FROM venda WHERE codigo_dispositivo = 1), 1, ?, ?, 600, 200, 0, 800, "
                   "0, 0, 0, 800, 0, 800, 800, 0, 1)"),
          item(h, "INSERT INTO venda_item (id_venda_item, data_hora_criado, id_venda, id_produto, descricao, unidade, casas_decimais_unidade, "
                  "valor_unitario, qtd, valor_total_bruto, valor_total_complementos, desconto_percentual, desconto_reais, "
                  "informado_desconto_percentual_ou_reais, valor_total_liquido, desconto_reais_operacao, taxa_entrega_reais_operacao, "
                  "valor_total_operacao, cancelado) VALUES (?, ?, ?, ?, 'Produto', 'UN', 0, 3, 1, 3, 1, 0, 0, 0, 4, 0, 0, 4, 0)"),
          adicional(h, "INSERT INTO venda_item_complemento_item (id_venda_item_complemento_item, data_hora_criado, id_venda_item, descricao, "
                       "preco, descricao_complemento) VALUES (?, ?, ?, ?, 0.5, 'Grupo')"),
          pagamento(h, "INSERT INTO venda_forma_pagamento (id_venda_forma_pagamento, data_hora_criado, id_venda, id_dispositivo, "
                       "forma_pagamento, valor, valor_venda) VALUES (?, ?, ?, ?, ?, ?, ?)"),
          h_(h)
    {
    }
    // `produtos` must be at least 1, as it is the divisor that picks the product. One call writes
    // 604 rows: 1 sale, 200 items, 400 add-ons and 3 payments.
    void gravar(const QString& idDispositivo, int produtos)
    {
        const QString agora = DbTime::nowText();
        sqlite3_exec(h_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const QString idVenda = UuidGenerator::v1();
        venda.t(1, idVenda).t(2, agora).t(3, idDispositivo).t(4, agora).run();
        for (int k = 0; k < 200; ++k) {
            const QString idItem = UuidGenerator::v1();
            // Steps of 37 spread the items over the catalogue: with 1,000 products, item 100 takes
            // 3700 % 1000 = p700.
            item.t(1, idItem).t(2, agora).t(3, idVenda).t(4, QStringLiteral("p%1").arg((k * 37) % produtos)).run();
            for (int c = 0; c < 2; ++c)
                adicional.t(1, UuidGenerator::v1()).t(2, agora).t(3, idItem).t(4, QStringLiteral("Adicional %1").arg(c)).run();
        }
        // Each payment carries a third of the 800, both as its value and as its share of the sale.
        for (int f : {0, 3, 4})
            pagamento.t(1, UuidGenerator::v1()).t(2, agora).t(3, idVenda).t(4, idDispositivo).d(5, f).d(6, 800.0 / 3).d(7, 800.0 / 3).run();
        sqlite3_exec(h_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    // Borrowed, used only to begin and commit. It is declared last and so set last, which is why
    // the statements are built from the parameter `h`.
    sqlite3* h_;
};

// The statements `leitura` runs on `db`, as SQLite expands them with their values (comments left
// out): a baseline steps the product's own statements.
template <class Leitura>
std::vector<QByteArray> sentencasDe(sqlite3* db, Leitura&& leitura)
{
    std::vector<QByteArray> sqls;
    // A lambda passed as a C callback cannot capture, so the list reaches it through the context
    // pointer.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) {
            // SQLite allocates this text, so it must be freed with sqlite3_free. It can be null,
            // which the test below skips and the free accepts.
            char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
            if (text && std::strncmp(text, "--", 2) != 0) static_cast<std::vector<QByteArray>*>(ctx)->emplace_back(text);
            sqlite3_free(text);
            return 0;
        },
        &sqls);
    // Only statements run on this connection before the call returns are recorded, in order, with
    // repeats kept.
    leitura();
    // Tracing must stop here, because the callback holds a pointer to the local list.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return sqls;
}
