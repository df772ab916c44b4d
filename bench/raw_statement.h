#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

// A statement on the bare SQLite API: the baseline the benches compare the store layer with.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* h, const char* sql) { sqlite3_prepare_v2(h, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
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
        if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(s)));
        sqlite3_reset(s);
    }
};
