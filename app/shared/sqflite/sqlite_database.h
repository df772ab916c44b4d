#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// A failure reported by SQLite: the extended result code, SQLite's own message, and the
// statement and arguments that failed when there was one.
class SqliteException : public std::exception {
public:
    SqliteException(int extendedCode, QString message, QString sql = {}, QVariantList args = {});
    int extendedCode() const noexcept { return extendedCode_; }
    int primaryCode() const noexcept { return extendedCode_ & 0xff; }
    const QString& message() const noexcept { return message_; }
    const QString& sql() const noexcept { return sql_; }
    const QVariantList& args() const noexcept { return args_; }
    const QString& stackTrace() const noexcept { return stackTrace_; }
    // "SqliteException(<code>): <message>", with the statement and its arguments when known.
    QString toString() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    int extendedCode_;
    QString message_;
    QString sql_;
    QVariantList args_;
    QString stackTrace_;
    QByteArray what_;
};

// Column names of one result, shared by all its rows.
class RowColumns {
public:
    explicit RowColumns(QStringList names);
    const QStringList& names() const { return names_; }
    int indexOf(QStringView name) const;
    // Looks at position `hint` first: a mapping that walks the columns in the table's order
    // finds each at once.
    int indexOf(QStringView name, int hint) const
    {
        return hint >= 0 && hint < names_.size() && names_[hint] == name ? hint : indexOf(name);
    }

private:
    static quint32 hashOf(QStringView name);
    QStringList names_;
    // Open addressing by a cheap hash of the name: a wide result (`SELECT venda.*` and joins)
    // finds a column without comparing it with every name before it.
    std::vector<quint32> hashes_;  // per column
    std::vector<int> slots_;       // column + 1, 0 for empty; a power of two long
};

// One result row: values by column name or position. NULL is an invalid QVariant.
class Row {
public:
    Row(std::shared_ptr<const RowColumns> columns, QVariantList values)
        : columns_(std::move(columns)), values_(std::move(values)) {}
    QVariant value(QStringView column) const;
    QVariant value(int index) const { return values_.value(index); }
    // The value and whether the row has the column at all; `hint` is where it is expected.
    const QVariant* find(QStringView column, int hint = -1) const
    {
        const int i = columns_->indexOf(column, hint);
        return i < 0 ? nullptr : &values_[i];
    }
    bool contains(QStringView column) const { return columns_->indexOf(column) >= 0; }
    bool isNull(QStringView column) const { return value(column).isNull(); }
    QString text(QStringView column) const { return value(column).toString(); }
    std::optional<QString> optText(QStringView column) const;
    qint64 integer(QStringView column, qint64 fallback = 0) const;
    double real(QStringView column, double fallback = 0) const;
    bool boolean(QStringView column) const { return integer(column) != 0; }
    const QStringList& columns() const { return columns_->names(); }
    const QVariantList& values() const { return values_; }

private:
    std::shared_ptr<const RowColumns> columns_;
    QVariantList values_;
};

// The current row of a running statement, read by position without building a Row: for readers
// that map thousands of rows. Valid only inside the callback that receives it. Each value reads
// as the same value of a Row would (`value(i)`), NULL as an invalid QVariant.
class RowCursor {
public:
    explicit RowCursor(sqlite3_stmt* stmt);
    int columnCount() const;
    QVariant value(int index) const;
    bool isNull(int index) const;
    // The value is stored as an integer: value(index) gives it as a qlonglong.
    bool isInteger(int index) const;
    // value(index).toString(), without the QVariant for a stored text.
    QString text(int index) const;
    std::optional<QString> optText(int index) const;
    // value(index).toLongLong(), or `fallback` for NULL.
    qint64 integer(int index, qint64 fallback = 0) const;
    // value(index).toDouble(), or `fallback` for NULL.
    double real(int index, double fallback = 0) const;
    // The stored UTF-8 bytes of a text value, valid until the cursor moves; a null view for a
    // value of any other type.
    QByteArrayView utf8(int index) const;

private:
    sqlite3_stmt* stmt_;
    // The statement's column count, fixed once it is prepared: asked of SQLite once, not on
    // every value of every row.
    int columns_;
};

// Column/value pairs in the order a record lists them (the order of an INSERT).
using ColumnValues = std::vector<std::pair<QString, QVariant>>;
const QVariant* findColumn(const ColumnValues& values, QStringView column);

class Transaction;

// One SQLite connection. Every call takes the connection's lock, so the connection can be used
// from worker threads; a Transaction holds the lock until it ends.
class Database {
public:
    enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly };
    Database(const QString& path, OpenMode mode = OpenMode::ReadWriteCreate);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return path_; }
    // The connection opens without SQLite's own mutex: raw calls only under mutex(), or on a
    // connection no other thread uses.
    sqlite3* handle() const { return db_; }

    std::vector<Row> query(const QString& sql, const QVariantList& args = {});
    // Streams the rows to `onRow` without keeping them; returns the number of rows.
    qint64 forEachRow(const QString& sql, const QVariantList& args, const std::function<void(const Row&)>& onRow);
    // The same, each row handed over as the statement's cursor; `onColumns` (optional) gets the
    // result's column names once, before the first row.
    qint64 forEachCursor(const QString& sql, const QVariantList& args, const std::function<void(const RowCursor&)>& onRow,
                         const std::function<void(QStringList)>& onColumns = {});
    // Runs one statement; returns the number of rows it changed.
    int execute(const QString& sql, const QVariantList& args = {});
    // Runs a text of several statements without arguments.
    void executeScript(const QString& sql);
    qint64 lastInsertRowId() const;
    // The first column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString& sql, const QVariantList& args = {});

    int userVersion();
    void setUserVersion(int version);
    bool inTransaction() const { return !transactions_.empty(); }
    std::recursive_mutex& mutex() { return mutex_; }

    // The column names of a table, kept per table until the schema changes (by any connection).
    QStringList columnNames(const QString& table);

    // Prepared statements kept for reuse; the least recently used goes when the cache is full.
    // Statements that change the schema are not kept.
    static constexpr size_t kDefaultStatementCacheCapacity = 128;
    void setStatementCacheCapacity(size_t capacity);
    size_t statementCacheCapacity() const { return cacheCapacity_; }
    size_t cachedStatementCount() const;
    bool isStatementCached(const QString& sql) const;

private:
    friend class Transaction;
    friend class Batch;
    sqlite3_stmt* prepare(const QString& sql);
    // Binds, steps to the end and resets a prepared statement, which stays usable after a failure.
    int runPrepared(sqlite3_stmt* stmt, const QString& sql, const QVariantList& args);
    void release(sqlite3_stmt* stmt, bool reusable);
    [[noreturn]] void fail(int rc, const QString& sql = {}, const QVariantList& args = {}) const;
    void bindAll(sqlite3_stmt* stmt, const QString& sql, const QVariantList& args);

    QString path_;
    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
    void evictBeyond(size_t capacity);

    // Most recently used first; the hash finds a text's entry in the list.
    using CacheEntry = std::pair<QString, sqlite3_stmt*>;
    std::list<CacheEntry> lru_;
    QHash<QString, std::list<CacheEntry>::iterator> cache_;
    size_t cacheCapacity_ = kDefaultStatementCacheCapacity;
    struct TableColumns {
        int schemaVersion = -1;
        QStringList names;
    };
    QHash<QString, TableColumns> columnCache_;
    std::vector<Transaction*> transactions_;
};

// A transaction on a connection, holding the connection's lock to its end. Nested transactions
// become savepoints. Ending without commit() rolls back. Writers register the in-memory state
// they changed (`onRollback`), so a rolled-back save leaves its records as they were.
class Transaction {
public:
    enum class Kind { Deferred, Immediate, Exclusive };
    explicit Transaction(Database& db, Kind kind = Kind::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Database& db() { return db_; }
    void commit();
    void rollback();
    bool active() const { return active_; }
    void onRollback(std::function<void()> undo) { undo_.push_back(std::move(undo)); }

private:
    void runUndo();

    Database& db_;
    std::unique_lock<std::recursive_mutex> lock_;
    Transaction* parent_ = nullptr;
    QString savepoint_;
    bool active_ = true;
    std::vector<std::function<void()>> undo_;
};

// Statements collected first and run together at commit.
class Batch {
public:
    void add(QString sql, QVariantList args = {}) { statements_.push_back({std::move(sql), std::move(args)}); }
    size_t size() const { return statements_.size(); }
    bool empty() const { return statements_.empty(); }
    struct Statement {
        QString sql;
        QVariantList args;
    };
    const std::vector<Statement>& statements() const { return statements_; }
    // Runs every statement in order inside one transaction (the connection's open one, or a new
    // one). With `continueOnError` a failing statement is skipped; otherwise the first failure
    // ends the batch and is raised. Consecutive statements with the same text (seed rows) share
    // one prepared statement.
    void commit(Database& db, bool continueOnError = false) const;

private:
    std::vector<Statement> statements_;
};
