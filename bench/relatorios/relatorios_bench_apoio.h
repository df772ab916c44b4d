#pragma once

// What the report benches share: the statements a filtering runs, stepped bare as the baseline,
// and the filtering run to its end with the longest gap of a 5 ms UI-thread timer.

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "../esperar_eventos.h"
#include "../raw_statement.h"

namespace relatorios_bench {

inline int rastrear(unsigned, void* contexto, void* p, void*)
{
    auto* todas = static_cast<QList<QByteArray>*>(contexto);
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
        todas->append(QByteArray(sql));
        sqlite3_free(sql);
    }
    return 0;
}

// The statements `trabalho` runs, with their values.
inline QList<QByteArray> statements(const std::function<void()>& trabalho)
{
    auto db = SQFLiteHelper::getDb();
    QList<QByteArray> sqls;
    std::lock_guard lock(db->mutex());
    sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, rastrear, &sqls);
    trabalho();
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
    return sqls;
}

inline void passoCru(benchmark::State& state, const QList<QByteArray>& sqls)
{
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    std::vector<std::unique_ptr<Stmt>> qs;
    for (const QByteArray& s : sqls) qs.push_back(std::make_unique<Stmt>(h, s.constData()));
    long linhas = 0;
    for (auto _ : state) {
        linhas = 0;
        size_t bytes = 0;
        for (auto& q : qs) {
            while (sqlite3_step(q->s) == SQLITE_ROW) {
                ++linhas;
                for (int c = 0; c < sqlite3_column_count(q->s); ++c)
                    if (const unsigned char* t = sqlite3_column_text(q->s, c)) bytes += t[0];
            }
            sqlite3_reset(q->s);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["linhas"] = static_cast<double>(linhas);
}

// Runs the filtering to its end with a 5 ms timer ticking on this (the UI) thread; the longest gap.
inline qint64 rodarMedindo(QCoro::Task<void> t)
{
    bool pronto = false;
    auto w = [](QCoro::Task<void> t, bool* pronto) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            qFatal("%s", e.what());
        }
        *pronto = true;
    }(std::move(t), &pronto);
    QElapsedTimer relogio;
    relogio.start();
    qint64 anterior = 0, lacuna = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        lacuna = std::max(lacuna, relogio.elapsed() - anterior);
        anterior = relogio.elapsed();
    });
    tick.start();
    esperarEventos([&] { return pronto; });
    tick.stop();
    return std::max(lacuna, relogio.elapsed() - anterior);
}

// SQLite's plan of a statement, one step a line.
inline QByteArray plano(const QByteArray& sql)
{
    Stmt q(SQFLiteHelper::getDb()->handle(), ("EXPLAIN QUERY PLAN " + sql).constData());
    QByteArray texto;
    while (sqlite3_step(q.s) == SQLITE_ROW) texto += reinterpret_cast<const char*>(sqlite3_column_text(q.s, 3)) + QByteArray("\n");
    return texto;
}

}  // namespace relatorios_bench
