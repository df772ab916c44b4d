/*
 * Runs SQL on one SQLite connection and hands the results back as rows, cursors or single values.
 * A call takes a compiled statement from the cache or prepares one, binds the arguments, steps it
 * to the end and passes it to release, which keeps it for reuse or finalises it after a failure.
 * The row readers all go through forEachCursor. The mutex is recursive, so a callback or an open
 * Transaction can call the connection again on its own thread while locking calls from other
 * threads wait. Batch combines a Transaction with one statement held across equal consecutive
 * texts.
 */
#include "shared/sqflite/sqlite_database.h"

#include <execinfo.h>

#include <cstring>

#include <sqlite3.h>

#include <QStringEncoder>

#include "shared/sqflite/db_time.h"
#include "utilvano/utils/local_time.h"

namespace {

QString captureStackTrace()
{
    void* frames[32];
    const int n = ::backtrace(frames, 32);
    char** symbols = ::backtrace_symbols(frames, n);
    QString out;
    // Frame 0 is this function itself, so the listing starts at frame 1 and numbers it #0. If no
    // symbols could be allocated the loop does not run and the trace stays empty.
    for (int i = 1; symbols && i < n; ++i) out += QStringLiteral("#%1 %2\n").arg(i - 1).arg(QString::fromLocal8Bit(symbols[i]));
    ::free(symbols);
    return out;
}

QString argText(const QVariant& v)
{
    // A blob is shown by its size only, which keeps binary data out of the message.
    if (v.typeId() == QMetaType::QByteArray) return QStringLiteral("blob (%1 bytes)").arg(v.toByteArray().size());
    if (v.isNull()) return QStringLiteral("null");
    return v.toString();
}

}  // namespace

SqliteException::SqliteException(int extendedCode, QString message, QString sql, QVariantList args)
    : extendedCode_(extendedCode), message_(std::move(message)), sql_(std::move(sql)), args_(std::move(args)),
      stackTrace_(captureStackTrace())
{
    // what() returns a bare pointer and may not throw, so its bytes are built here and live as
    // long as the exception. This comes last because toString() reads the other members.
    what_ = toString().toUtf8();
}

QString SqliteException::toString() const
{
    QString text = QStringLiteral("SqliteException(%1): %2").arg(extendedCode_).arg(message_);
    if (!sql_.isEmpty()) {
        text += QStringLiteral("\n  Causing statement: ") + sql_;
        if (!args_.isEmpty()) {
            QStringList parts;
            for (const QVariant& a : args_) parts << argText(a);
            text += QStringLiteral(", parameters: ") + parts.join(QStringLiteral(", "));
        }
    }
    return text;
}

quint32 RowColumns::hashOf(QStringView name)
{
    quint32 h = 2166136261u;  // FNV-1a over the UTF-16 units
    for (QChar c : name) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

// Builds the lookup table with linear probing. The size is a power of two, so a mask can replace
// the modulo, and at least twice the column count: 5 columns need 10 places and get 16. At least
// half the slots therefore stay empty, which is what ends the probe loops here and in indexOf.
RowColumns::RowColumns(QStringList names) : names_(std::move(names))
{
    const size_t n = static_cast<size_t>(names_.size());
    hashes_.reserve(n);
    size_t size = 8;
    while (size < 2 * n) size *= 2;
    slots_.assign(size, 0);
    for (size_t i = 0; i < n; ++i) {
        const quint32 h = hashOf(names_[static_cast<qsizetype>(i)]);
        // Stored for a repeated name too, although it gets no slot, so that hashes_ keeps the same
        // positions as names_.
        hashes_.push_back(h);
        for (size_t s = h & (size - 1);; s = (s + 1) & (size - 1)) {
            if (slots_[s] == 0) {
                slots_[s] = static_cast<int>(i) + 1;
                break;
            }
            const size_t j = static_cast<size_t>(slots_[s] - 1);
            if (hashes_[j] == h && names_[static_cast<qsizetype>(j)] == names_[static_cast<qsizetype>(i)]) break;  // first name wins
        }
    }
}

// Returns -1 for an unknown name. The comparison is exact, so `ID` does not find `id`; the hash
// check first spares most string comparisons along a probe run.
int RowColumns::indexOf(QStringView name) const
{
    const quint32 h = hashOf(name);
    const size_t mask = slots_.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
        const int slot = slots_[s];
        if (slot == 0) return -1;
        const size_t j = static_cast<size_t>(slot - 1);
        if (hashes_[j] == h && names_[static_cast<qsizetype>(j)] == name) return static_cast<int>(j);
    }
}

QVariant Row::value(QStringView column) const
{
    const int i = columns_->indexOf(column);
    // A missing column reads the same as NULL here; find() is the call that tells them apart.
    return i < 0 ? QVariant() : values_[i];
}

std::optional<QString> Row::optText(QStringView column) const
{
    QVariant v = value(column);
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

qint64 Row::integer(QStringView column, qint64 fallback) const
{
    QVariant v = value(column);
    return v.isNull() ? fallback : v.toLongLong();
}

double Row::real(QStringView column, double fallback) const
{
    QVariant v = value(column);
    return v.isNull() ? fallback : v.toDouble();
}

// Searches in list order, so the first of two equal names is returned. The pointer leads into
// `values` and holds only until that vector changes; nullptr means the column is absent, while a
// column set to NULL gives a pointer to a null QVariant.
const QVariant* findColumn(const ColumnValues& values, QStringView column)
{
    for (const auto& [name, value] : values)
        if (name == column) return &value;
    return nullptr;
}

Database::Database(const QString& path, OpenMode mode) : path_(path)
{
    // Every call on a connection takes mutex_, and the raw handle is used only by this file and
    // by the salvage's own connections on one thread, so SQLite's own per-call mutex is not needed.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and the details of the
        // failure are on it. They must be read before the close, and the close must happen here
        // because the destructor does not run when a constructor throws.
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteException(code, message);
    }
    sqlite3_extended_result_codes(db_, 1);
    // A statement that meets another connection's lock keeps retrying for up to 5000 ms before it
    // fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
    // Statement journals and sorts stay in memory: a statement whose triggers write two tables
    // otherwise writes its journal to a file under /var/tmp, which tripled bulk writes with the
    // change queue active.
    sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
}

Database::~Database()
{
    std::lock_guard lock(mutex_);
    // Capacity 0 finalises every cached statement. sqlite3_close_v2 would otherwise keep the
    // connection alive until its last statement is gone.
    evictBeyond(0);
    sqlite3_close_v2(db_);
}

void Database::fail(int rc, const QString& sql, const QVariantList& args) const
{
    // The handle holds the more precise extended code; rc is used when there is no handle or the
    // handle reports 0.
    const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
    throw SqliteException(code ? code : rc, QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)), sql, args);
}

// Gives the caller sole ownership of a statement, which must go back through release. A cached one
// needs no compiling and was already reset and cleared of bindings when it was released.
sqlite3_stmt* Database::prepare(const QString& sql)
{
    if (auto it = cache_.find(sql); it != cache_.end()) {
        sqlite3_stmt* stmt = it.value()->second;
        lru_.erase(it.value());
        cache_.erase(it);  // taken out while in use, so a nested use of the same text prepares anew
        return stmt;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc, sql);
    return stmt;
}

namespace {

// CREATE, DROP and ALTER run once; keeping them would only push useful statements out.
bool changesSchema(const char* sql)
{
    while (*sql == ' ' || *sql == '\n' || *sql == '\t' || *sql == '\r') ++sql;
    for (const char* word : {"CREATE", "DROP", "ALTER"}) {
        const size_t n = std::strlen(word);
        if (sqlite3_strnicmp(sql, word, static_cast<int>(n)) == 0) return true;
    }
    return false;
}

}  // namespace

// Takes back a statement from prepare. It is cached only if the caller allows it, the cache has
// room for at least one entry, the text does not change the schema and no equal text is there
// already, as happens after nested use; in the other cases it is finalised.
void Database::release(sqlite3_stmt* stmt, bool reusable)
{
    if (!stmt) return;
    sqlite3_reset(stmt);
    // A reset alone keeps the bound values, so a cached statement would hold on to its last texts
    // and blobs.
    sqlite3_clear_bindings(stmt);
    const char* text = sqlite3_sql(stmt);
    if (reusable && cacheCapacity_ > 0 && text && !changesSchema(text)) {
        QString key = QString::fromUtf8(text);
        if (!cache_.contains(key)) {
            // The front is the most recent place. The hash stores iterators into the list, which
            // stay valid while other entries are added or removed.
            lru_.emplace_front(key, stmt);
            cache_.insert(std::move(key), lru_.begin());
            evictBeyond(cacheCapacity_);
            return;
        }
    }
    sqlite3_finalize(stmt);
}

namespace {

// The file is UTF-8: a text goes in as UTF-8, converted once straight into the buffer SQLite
// keeps (UTF-16 would be converted again inside SQLite, and a lone surrogate there swallows the
// character after it; Qt writes it as U+FFFD).
int bindUtf8(sqlite3_stmt* stmt, int idx, const QString& s)
{
    // One UTF-16 unit needs at most 3 bytes of UTF-8; a surrogate pair takes 4 bytes for its two
    // units. A text of 341 units needs at most 1023 bytes and uses the stack buffer, one of 342
    // may need 1026 and goes to the heap.
    const qsizetype room = s.size() * 3;
    QStringEncoder encoder(QStringEncoder::Utf8);
    if (room <= 1024) {
        char buffer[1024];
        char* end = encoder.appendToBuffer(buffer, s);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the buffer ends with this function.
        return sqlite3_bind_text64(stmt, idx, buffer, static_cast<sqlite3_uint64>(end - buffer), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    auto* buffer = static_cast<char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(room)));
    if (!buffer) return SQLITE_NOMEM;
    char* end = encoder.appendToBuffer(buffer, s);
    // SQLite owns the buffer from here on and frees it with sqlite3_free, even if the bind itself
    // fails, so it must not be freed here as well.
    return sqlite3_bind_text64(stmt, idx, buffer, static_cast<sqlite3_uint64>(end - buffer), sqlite3_free, SQLITE_UTF8);
}

}  // namespace

void Database::evictBeyond(size_t capacity)
{
    while (lru_.size() > capacity) {
        // Finalise and remove from the hash before pop_back: both need the statement and key held
        // in the last list entry.
        sqlite3_finalize(lru_.back().second);
        cache_.remove(lru_.back().first);
        lru_.pop_back();
    }
}

void Database::setStatementCacheCapacity(size_t capacity)
{
    std::lock_guard lock(mutex_);
    cacheCapacity_ = capacity;
    evictBeyond(capacity);
}

size_t Database::cachedStatementCount() const { return lru_.size(); }

bool Database::isStatementCached(const QString& sql) const { return cache_.contains(sql); }

QStringList Database::columnNames(const QString& table)
{
    std::lock_guard lock(mutex_);
    // SQLite raises schema_version on every schema change, whichever connection makes it, so
    // comparing it shows whether the kept names still hold. Each call costs this one small query
    // even on a hit.
    const int version = scalar(QStringLiteral("PRAGMA schema_version;")).toInt();
    auto it = columnCache_.find(table);
    if (it != columnCache_.end() && it->schemaVersion == version) return it->names;
    QStringList names;
    for (const Row& row : query(QStringLiteral("SELECT name FROM pragma_table_info(?);"), {table})) names << row.text(u"name");
    columnCache_.insert(table, {version, names});
    return names;
}

void Database::bindAll(sqlite3_stmt* stmt, const QString& sql, const QVariantList& args)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    // SQLite reads an unbound parameter as NULL, so a list that is too short would otherwise run
    // and store NULL without notice.
    if (expected != args.size()) {
        throw SqliteException(SQLITE_RANGE,
                              QStringLiteral("%1 values for %2 parameters").arg(args.size()).arg(expected), sql, args);
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args[i];
        int rc = SQLITE_OK;
        // SQLite counts parameters from 1: args[0] goes to parameter 1.
        const int idx = i + 1;
        // In Qt 6 a QVariant holding a default QString is not null, so it passes this test and is
        // bound as an empty text; an invalid QVariant becomes NULL.
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, idx);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::Char:
                rc = sqlite3_bind_int64(stmt, idx, v.toLongLong());
                break;
            case QMetaType::ULongLong:
            case QMetaType::ULong:
                rc = sqlite3_bind_int64(stmt, idx, static_cast<sqlite3_int64>(v.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, idx, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // `b` ends with this case, before the statement is stepped, so SQLite has to take
                // its own copy.
                rc = sqlite3_bind_blob64(stmt, idx, b.constData(), static_cast<sqlite3_uint64>(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime: {
                const QByteArray t = DbTime::toText(v.toDateTime()).toUtf8();
                rc = sqlite3_bind_text64(stmt, idx, t.constData(), static_cast<sqlite3_uint64>(t.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            case QMetaType::QString:
                rc = bindUtf8(stmt, idx, *static_cast<const QString*>(v.constData()));
                break;
            default:
                rc = bindUtf8(stmt, idx, v.toString());
                break;
            }
        }
        if (rc != SQLITE_OK) fail(rc, sql, args);
    }
}

namespace {

QVariant columnValue(sqlite3_stmt* stmt, int i)
{
    // One call that takes the connection's mutex per column instead of three; the value is read
    // while this connection's own lock is held, so no other thread touches it meanwhile.
    sqlite3_value* v = sqlite3_column_value(stmt, i);
    // The type is that of the stored value, not the declared type of the column, so one column can
    // give different QVariant types from row to row.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        // Read as stored (UTF-8) and decoded by Qt: asking SQLite for UTF-16 makes it allocate
        // and translate a copy of every text value first.
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QVariant(QString::fromUtf8(p, sqlite3_value_bytes(v)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
        return QVariant(QByteArray(p, sqlite3_value_bytes(v)));
    }
    default: return QVariant();
    }
}

}  // namespace

RowCursor::RowCursor(sqlite3_stmt* stmt) : stmt_(stmt), columns_(sqlite3_column_count(stmt)) {}

int RowCursor::columnCount() const { return columns_; }

QVariant RowCursor::value(int index) const
{
    // SQLite leaves an out-of-range column index undefined, so it is caught here and reads as
    // NULL.
    if (index < 0 || index >= columns_) return QVariant();
    return columnValue(stmt_, index);
}

bool RowCursor::isNull(int index) const
{
    return index < 0 || index >= columns_ || sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

bool RowCursor::isInteger(int index) const
{
    return index >= 0 && index < columns_ && sqlite3_column_type(stmt_, index) == SQLITE_INTEGER;
}

QString RowCursor::text(int index) const
{
    if (index >= 0 && index < columns_) {
        sqlite3_value* v = sqlite3_column_value(stmt_, index);
        switch (sqlite3_value_type(v)) {
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            return QString::fromUtf8(p, sqlite3_value_bytes(v));
        }
        // What an empty QVariant gives, without making one: lists read many NULL columns.
        case SQLITE_NULL: return QString();
        default: break;
        }
    }
    // Numbers and blobs go through QVariant, so they read just as Row::text would give them.
    return value(index).toString();
}

std::optional<QString> RowCursor::optText(int index) const
{
    if (isNull(index)) return std::nullopt;
    return text(index);
}

qint64 RowCursor::integer(int index, qint64 fallback) const
{
    if (index >= 0 && index < columns_) {
        sqlite3_value* v = sqlite3_column_value(stmt_, index);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: return sqlite3_value_int64(v);
        case SQLITE_NULL: return fallback;
        default: break;
        }
    }
    // Real, text and blob values take QVariant's conversion, which keeps the result equal to
    // Row::integer: a stored text '42' gives 42.
    const QVariant v = value(index);
    return v.isNull() ? fallback : v.toLongLong();
}

double RowCursor::real(int index, double fallback) const
{
    if (index >= 0 && index < columns_) {
        sqlite3_value* v = sqlite3_column_value(stmt_, index);
        switch (sqlite3_value_type(v)) {
        case SQLITE_FLOAT: return sqlite3_value_double(v);
        case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(v));
        case SQLITE_NULL: return fallback;
        default: break;
        }
    }
    const QVariant v = value(index);
    return v.isNull() ? fallback : v.toDouble();
}

QByteArrayView RowCursor::utf8(int index) const
{
    if (index < 0 || index >= columns_) return {};
    sqlite3_value* v = sqlite3_column_value(stmt_, index);
    if (sqlite3_value_type(v) != SQLITE_TEXT) return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // An empty text still reads as a text: a view of length 0 that is not null.
    return p ? QByteArrayView(p, sqlite3_value_bytes(v)) : QByteArrayView("", 0);
}

// Streams a result under the connection's lock, which stays held while the callbacks run. A
// callback may query the same connection again, even with the same text, because the running
// statement is out of the cache. onColumns is also called when there are no rows.
qint64 Database::forEachCursor(const QString& sql, const QVariantList& args, const std::function<void(const RowCursor&)>& onRow,
                               const std::function<void(QStringList)>& onColumns)
{
    std::lock_guard lock(mutex_);
    // The rows' stored times are all read against the zone as it is now.
    const LocalTime::ZoneScope zona;
    sqlite3_stmt* stmt = prepare(sql);
    try {
        bindAll(stmt, sql, args);
        if (onColumns) {
            const int n = sqlite3_column_count(stmt);
            QStringList names;
            names.reserve(n);
            for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(stmt, i));
            onColumns(std::move(names));
        }
    } catch (...) {
        // Whatever fails, in the binding or in onColumns, the statement must be given up here;
        // nothing else owns it.
        release(stmt, false);
        throw;
    }
    const RowCursor cursor(stmt);
    qint64 count = 0;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            // Code and message are copied before release, whose reset and finalise can change what
            // the connection reports.
            const int code = sqlite3_extended_errcode(db_);
            const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
            release(stmt, false);
            throw SqliteException(code, message, sql, args);
        }
        ++count;
        try {
            onRow(cursor);
        } catch (...) {
            // An exception from the callback stops the reading midway; finalising the statement
            // ends its read before the exception travels on.
            release(stmt, false);
            throw;
        }
    }
    release(stmt, true);
    return count;
}

qint64 Database::forEachRow(const QString& sql, const QVariantList& args, const std::function<void(const Row&)>& onRow)
{
    // Both variables are filled by the second lambda, which runs before the first row. All rows
    // then share one RowColumns and own only their values.
    std::shared_ptr<const RowColumns> columns;
    int n = 0;
    return forEachCursor(
        sql, args,
        [&](const RowCursor& cursor) {
            QVariantList values;
            values.reserve(n);
            for (int i = 0; i < n; ++i) values.append(cursor.value(i));
            onRow(Row(columns, std::move(values)));
        },
        [&](QStringList names) {
            n = static_cast<int>(names.size());
            columns = std::make_shared<const RowColumns>(std::move(names));
        });
}

std::vector<Row> Database::query(const QString& sql, const QVariantList& args)
{
    std::vector<Row> rows;
    // Every row stays in memory at once; forEachRow suits large results better.
    forEachRow(sql, args, [&](const Row& row) { rows.push_back(row); });
    return rows;
}

int Database::execute(const QString& sql, const QVariantList& args)
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt* stmt = prepare(sql);
    try {
        bindAll(stmt, sql, args);
    } catch (...) {
        release(stmt, false);
        throw;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // Read the message before the reset can replace it.
        const int code = sqlite3_extended_errcode(db_);
        const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
        release(stmt, false);
        throw SqliteException(code, message, sql, args);
    }
    // Counts the rows changed directly by the latest INSERT, UPDATE or DELETE; rows changed by
    // triggers are not included.
    const int changes = sqlite3_changes(db_);
    release(stmt, true);
    return changes;
}

void Database::executeScript(const QString& sql)
{
    std::lock_guard lock(mutex_);
    char* error = nullptr;
    // Execution stops at the first failing statement. The ones before it keep their effect unless
    // a surrounding transaction is rolled back.
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        // The message buffer was allocated by SQLite and is released only after its text has been
        // copied; sqlite3_free accepts a null pointer.
        sqlite3_free(error);
        throw SqliteException(sqlite3_extended_errcode(db_), message, sql);
    }
}

qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

QVariant Database::scalar(const QString& sql, const QVariantList& args)
{
    QVariant out;
    bool first = true;
    // Straight from the statement: no column names or row are built for one value.
    forEachCursor(sql, args, [&](const RowCursor& row) {
        if (first) out = row.value(0);
        first = false;
    });
    return out;
}

int Database::userVersion() { return scalar(QStringLiteral("PRAGMA user_version;")).toInt(); }

void Database::setUserVersion(int version) { executeScript(QStringLiteral("PRAGMA user_version = %1;").arg(version)); }

// The lock is taken before the stack of open transactions is read. The first one on the stack
// issues BEGIN, and later ones open savepoints named by depth: with one open the name is sp_1,
// with two sp_2. `kind` has no effect on a savepoint.
Transaction::Transaction(Database& db, Kind kind) : db_(db), lock_(db.mutex_)
{
    if (!db_.transactions_.empty()) {
        parent_ = db_.transactions_.back();
        savepoint_ = QStringLiteral("sp_%1").arg(db_.transactions_.size());
        db_.executeScript(QStringLiteral("SAVEPOINT %1;").arg(savepoint_));
    } else {
        const char* begin = kind == Kind::Exclusive   ? "BEGIN EXCLUSIVE;"
                            : kind == Kind::Immediate ? "BEGIN IMMEDIATE;"
                                                      : "BEGIN;";
        db_.executeScript(QString::fromLatin1(begin));
    }
    // Pushed only after BEGIN or SAVEPOINT has succeeded; if that throws, the stack does not hold
    // a pointer to an object that was never completed.
    db_.transactions_.push_back(this);
}

Transaction::~Transaction()
{
    if (active_) {
        try {
            rollback();
        } catch (...) {
            // The connection is unusable if even the rollback fails; nothing more to do here.
        }
    }
}

// Ends the innermost transaction; a second call does nothing. If COMMIT throws, active_ is still
// true and the destructor rolls back. The lock is not freed here but when the object is destroyed.
void Transaction::commit()
{
    if (!active_) return;
    if (db_.transactions_.back() != this) throw std::logic_error("Transaction::commit out of order");
    if (savepoint_.isEmpty()) {
        db_.executeScript(QStringLiteral("COMMIT;"));
    } else {
        db_.executeScript(QStringLiteral("RELEASE %1;").arg(savepoint_));
        // The outer transaction can still roll these changes back.
        for (auto& undo : undo_) parent_->undo_.push_back(std::move(undo));
    }
    undo_.clear();
    active_ = false;
    db_.transactions_.pop_back();
}

void Transaction::rollback()
{
    if (!active_) return;
    // Cleared before anything can throw, so the destructor does not start the rollback a second
    // time.
    active_ = false;
    db_.transactions_.pop_back();
    runUndo();
    if (savepoint_.isEmpty()) {
        // A failed statement may already have ended the transaction.
        if (!sqlite3_get_autocommit(db_.handle())) db_.executeScript(QStringLiteral("ROLLBACK;"));
    } else {
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it.
        db_.executeScript(QStringLiteral("ROLLBACK TO %1; RELEASE %1;").arg(savepoint_));
    }
}

void Transaction::runUndo()
{
    // Newest first: if a field went from 1 to 2 to 3, the undo steps restore 2 and then 1. In the
    // other order it would end at 2.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
    undo_.clear();
}

// The statement must come in reset. Old bindings need no clearing between runs, because bindAll
// insists on a value for every parameter and so replaces them all.
int Database::runPrepared(sqlite3_stmt* stmt, const QString& sql, const QVariantList& args)
{
    bindAll(stmt, sql, args);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(db_);
        const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
        // Needed after a failure too: SQLite refuses to bind to a statement that has not been
        // reset, so the next run would fail.
        sqlite3_reset(stmt);
        throw SqliteException(code, message, sql, args);
    }
    sqlite3_reset(stmt);
    return sqlite3_changes(db_);
}

void Batch::commit(Database& db, bool continueOnError) const
{
    Transaction txn(db);
    // The statement of the current run of equal texts; given back to the cache when the text
    // changes or the batch ends.
    struct Current {
        Database& db;
        sqlite3_stmt* stmt = nullptr;
        const QString* sql = nullptr;
        bool sameText(const QString& other) const
        {
            // Copies of a QString share their data, so rows added with the same string match by
            // pointer without comparing characters.
            return sql && (sql->constData() == other.constData() || *sql == other);
        }
        void drop()
        {
            if (stmt) db.release(stmt, true);
            stmt = nullptr;
            sql = nullptr;
        }
        // Declared after txn and so destroyed before it: when an exception leaves the loop, the
        // statement is released before the rollback runs.
        ~Current() { drop(); }
    } current{db};
    for (const Statement& s : statements_) {
        try {
            if (!current.sameText(s.sql)) {
                // The old statement goes first. If prepare then throws, `current` is empty and the
                // next statement starts afresh.
                current.drop();
                current.stmt = db.prepare(s.sql);
                current.sql = &s.sql;
            }
            db.runPrepared(current.stmt, s.sql, s.args);
        } catch (const SqliteException&) {
            // Only SQLite failures can be skipped; an exception of another type ends the batch and
            // rolls it back.
            if (!continueOnError) throw;
        }
    }
    current.drop();
    txn.commit();
}
