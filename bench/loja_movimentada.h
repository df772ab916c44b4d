#pragma once

// A busy shop's year in one database file, built once by plain statements and kept between runs
// (in $QUELVO_BENCH_DIR, else beside the bench programs of this build, never in a folder other
// clones share): 200,000 finished sales of two devices, 1,000,000 items, 260,000 payments, 50,000
// products. The report benches open it and add their own tables through `Parte`s: each is built
// once, recorded by name in the file. The file is opened without planner statistics, as the
// product runs (it never runs ANALYZE): any left by an earlier run or tool are dropped.

#include <functional>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "raw_statement.h"

namespace LojaMovimentada {

constexpr int kVendas = 200000;
constexpr int kItensPorVenda = 5;
constexpr int kProdutos = 50000;
// 3 of every 10 sales are paid in two forms.
constexpr int kPagamentos = kVendas + kVendas * 3 / 10;
inline const QString kDispositivoA = QStringLiteral("disp-loja-a");
inline const QString kDispositivoB = QStringLiteral("disp-loja-b");
inline QDateTime inicioDoAno() { return QDateTime(QDate(2025, 1, 1), QTime(0, 0)); }
inline QDateTime fimDoAno() { return QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999)); }

// A set of tables a bench adds to the file, built once.
struct Parte {
    QString nome;
    std::function<void(sqlite3*)> construir;
};

inline void exec(sqlite3* h, const char* sql)
{
    char* erro = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &erro) != SQLITE_OK) {
        const std::string m = erro ? erro : "sqlite";
        sqlite3_free(erro);
        throw std::runtime_error(m);
    }
}

// "INSERT INTO t (cols..., every other NOT NULL column without default) VALUES (?..., 0 or '')":
// the bench names only the columns it cares about.
inline QByteArray insercao(sqlite3* h, const QString& tabela, const QStringList& colunas)
{
    QStringList cols = colunas;
    QStringList vals;
    for (qsizetype i = 0; i < colunas.size(); ++i) vals << QStringLiteral("?");
    Stmt info(h, QStringLiteral("PRAGMA table_info(%1)").arg(tabela).toUtf8().constData());
    while (sqlite3_step(info.s) == SQLITE_ROW) {
        const QString nome = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.s, 1)));
        const QString tipo = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.s, 2)));
        const bool notNull = sqlite3_column_int(info.s, 3) != 0;
        const bool comPadrao = sqlite3_column_type(info.s, 4) != SQLITE_NULL;
        if (!notNull || comPadrao || cols.contains(nome)) continue;
        cols << nome;
        vals << (tipo.contains(QStringLiteral("TEXT"), Qt::CaseInsensitive) ? QStringLiteral("''") : QStringLiteral("0"));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, cols.join(','), vals.join(',')).toUtf8();
}

inline void construirAno(sqlite3* h)
{
    Stmt disp(h, insercao(h, QStringLiteral("dispositivo_cliente"), {"id_dispositivo_cliente", "data_hora_criado", "nome", "codigo_dispositivo", "id_dispositivo"}).constData());
    disp.t(1, QStringLiteral("dc-a")).t(2, DbTime::toText(inicioDoAno())).t(3, QStringLiteral("Caixa 1")).d(4, 1).t(5, kDispositivoA).run();
    disp.t(1, QStringLiteral("dc-b")).t(2, DbTime::toText(inicioDoAno())).t(3, QStringLiteral("Caixa 2")).d(4, 2).t(5, kDispositivoB).run();

    Stmt produto(h, insercao(h, QStringLiteral("produto"), {"id_produto", "data_hora_criado", "descricao", "preco_venda", "preco_custo",
                                                            "outros_custos", "qtd_estoque", "codigo_produto"})
                        .constData());
    // Names that fold differently from their codes: accented capitals, small first letters.
    const QStringList nomes{QStringLiteral("Água"), QStringLiteral("Pão"), QStringLiteral("bolo"), QStringLiteral("Café"),
                            QStringLiteral("Açaí"), QStringLiteral("queijo"), QStringLiteral("Refrigerante"), QStringLiteral("Éclair")};
    for (int p = 0; p < kProdutos; ++p) {
        produto.t(1, QStringLiteral("prod-%1").arg(p))
            .t(2, DbTime::toText(inicioDoAno()))
            .t(3, QStringLiteral("%1 %2").arg(nomes[p % nomes.size()]).arg(p))
            .d(4, 5 + p % 40)
            .d(5, 2 + p % 25)
            .d(6, p % 4 == 0 ? 10 : 0)
            .d(7, 100 - p % 50)
            .d(8, p + 1)
            .run();
    }

    Stmt venda(h, insercao(h, QStringLiteral("venda"), {"id_venda", "data_hora_criado", "codigo_venda", "codigo_dispositivo", "id_dispositivo",
                                                        "data_hora_finalizada", "valor_total_liquido", "valor_total", "tipo_venda",
                                                        "nome_cliente", "valor_total_bruto_itens"})
                      .constData());
    Stmt item(h, insercao(h, QStringLiteral("venda_item"), {"id_venda_item", "data_hora_criado", "id_venda", "id_produto", "descricao",
                                                            "unidade", "casas_decimais_unidade", "valor_unitario", "qtd", "valor_total_operacao",
                                                            "preco_custo_unitario", "outros_custos_unitario", "cancelado"})
                     .constData());
    Stmt pagamento(h, insercao(h, QStringLiteral("venda_forma_pagamento"), {"id_venda_forma_pagamento", "data_hora_criado", "id_venda",
                                                                             "id_dispositivo", "forma_pagamento", "valor"})
                          .constData());
    // A sale every 157 seconds across the year, from 06:00 to past midnight.
    const qint64 passo = 157;
    for (int v = 0; v < kVendas; ++v) {
        const QString id = QStringLiteral("v%1").arg(v);
        const QString quando = DbTime::toText(inicioDoAno().addSecs(v * passo));
        const bool b = v % 2;
        const int p0 = (v * 7919) % kProdutos;
        double total = 0;
        for (int i = 0; i < kItensPorVenda; ++i) {
            const int p = (p0 + i * 104729) % kProdutos;
            const double valor = 5 + p % 40;
            const bool cancelado = (v + i) % 97 == 0;
            if (!cancelado) total += valor;
            item.t(1, QStringLiteral("%1-%2").arg(id).arg(i))
                .t(2, quando)
                .t(3, id)
                .t(4, QStringLiteral("prod-%1").arg(p))
                .t(5, QStringLiteral("%1 %2").arg(nomes[p % nomes.size()]).arg(p))
                .t(6, p % 9 == 0 ? QStringLiteral("KG") : QStringLiteral("UN"))
                .d(7, p % 9 == 0 ? 3 : 0)
                .d(8, valor)
                .d(9, 1)
                .d(10, valor)
                .d(11, 2 + p % 25)
                .d(12, p % 4 == 0 ? 10 : 0)
                .d(13, cancelado ? 1 : 0)
                .run();
        }
        venda.t(1, id)
            .t(2, quando)
            .d(3, v / 2 + 1)
            .d(4, b ? 2 : 1)
            .t(5, b ? kDispositivoB : kDispositivoA)
            .t(6, quando)
            .d(7, total)
            .d(8, total)
            .d(9, v % 10 == 0 ? 2 : 1)
            .t(10, v % 3 ? QStringLiteral("Cliente %1").arg(v % 5000) : QString())
            .d(11, total)
            .run();
        pagamento.t(1, id + QStringLiteral("-p")).t(2, quando).t(3, id).t(4, b ? kDispositivoB : kDispositivoA).d(5, 0).d(6, total).run();
        if (v % 10 < 3)
            pagamento.t(1, id + QStringLiteral("-q")).t(2, quando).t(3, id).t(4, b ? kDispositivoB : kDispositivoA).d(5, 3).d(6, 0).run();
    }
}

// The folder of the kept file.
inline QString pasta()
{
    const QString env = qEnvironmentVariable("QUELVO_BENCH_DIR");
    return env.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dados_bench/loja_movimentada")) : env;
}

// Opens the file as the application's database (building what is missing), working directory
// included; later benches pass their own parts.
inline void abrir(const std::vector<Parte>& extras = {})
{
    QDir().mkpath(pasta());
    QDir::setCurrent(pasta());
    auto db = SQFLiteHelper::getDb();
    sqlite3* h = db->handle();
    std::lock_guard lock(db->mutex());
    exec(h, "CREATE TABLE IF NOT EXISTS bench_parte (nome TEXT PRIMARY KEY)");
    exec(h, "DROP TABLE IF EXISTS sqlite_stat1");
    exec(h, "DROP TABLE IF EXISTS sqlite_stat4");
    std::vector<Parte> partes{{QStringLiteral("ano"), &construirAno}};
    partes.insert(partes.end(), extras.begin(), extras.end());
    for (const Parte& p : partes) {
        {
            Stmt existe(h, "SELECT 1 FROM bench_parte WHERE nome = ?");
            existe.t(1, p.nome);
            if (sqlite3_step(existe.s) == SQLITE_ROW) continue;
        }
        // Rows come in any order (items before their sale, no units or groups): no foreign keys,
        // and no per-row duplicate search of the product trigger while building.
        exec(h, "PRAGMA foreign_keys = OFF");
        QByteArray gatilho;
        {
            Stmt q(h, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = 'produto_insert_validate'");
            if (sqlite3_step(q.s) == SQLITE_ROW) gatilho = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
        }
        exec(h, "BEGIN");
        if (!gatilho.isEmpty()) exec(h, "DROP TRIGGER produto_insert_validate");
        p.construir(h);
        if (!gatilho.isEmpty()) exec(h, gatilho.constData());
        Stmt marca(h, "INSERT INTO bench_parte (nome) VALUES (?)");
        marca.t(1, p.nome).run();
        exec(h, "COMMIT");
        exec(h, "PRAGMA foreign_keys = ON");
    }
}

}  // namespace LojaMovimentada
