/*
 * Rebuilds what can still be read of a damaged database into a new file. recuperar reads the
 * schema, makes the tables, has Copia move the rows, and then restores the counters and makes
 * indexes, views and triggers, all in one transaction. Rows are read through raw SQLite
 * statements, because a damaged page must come back as a result to step past and not as an
 * exception. Resultado gathers what was written, lost or left out along the way.
 */
#include "shared/sqflite/database_salvage.h"

#include <limits>
#include <optional>
#include <vector>

#include <QFile>

#include <sqlite3.h>

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqlite_database.h"

namespace DatabaseSalvage {
namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// One row of sqlite_master. Indexes that SQLite makes by itself for a constraint have no sql, and
// recuperar skips them because their table brings them back.
struct SchemaObject {
    QString type;
    QString name;
    QString sql;
};

// Owns a prepared statement and finalizes it on leaving scope. SQL that does not prepare gives a
// null statement instead of an exception, which tabela uses to find out what a table supports.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Leitura keeps the end of the data apart from a failed read: the first finishes a table, the
// second starts the search for the next readable rowid.
enum class Leitura { Linha, Fim, Erro };

Leitura passo(sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return Leitura::Linha;
    if (rc == SQLITE_DONE) return Leitura::Fim;
    return Leitura::Erro;
}

// What reading from rowid `desde` meets first: a readable row, the end, or a damaged page.
Leitura sondar(sqlite3_stmt* ler, qint64 desde)
{
    // A statement that has been stepped must be reset before it takes a new value. The reset may
    // repeat the error of the last step, so its result is not looked at.
    sqlite3_reset(ler);
    sqlite3_bind_int64(ler, 1, desde);
    return passo(ler);
}

// Stops at the largest rowid instead of overflowing; b must not be negative. With a = kMax - 3 and
// b = 8 the result is kMax.
qint64 somar(qint64 a, qint64 b) { return a > kMax - b ? kMax : a + b; }

// The distance is taken unsigned, because from kMin to kMax it does not fit a qint64. For 10 and
// 15 it is 5, half of it is 2, and the middle is 12.
qint64 meio(qint64 lo, qint64 hi)
{
    const quint64 distancia = static_cast<quint64>(hi) - static_cast<quint64>(lo);
    return static_cast<qint64>(static_cast<quint64>(lo) + distancia / 2);
}

// The first start after `ruim` (whose read failed) that reads again. The starts that fail lie
// in the key range of the damaged page, so a doubling step gets past it and halving comes back
// to its end. None when everything up to the largest rowid fails.
std::optional<qint64> proximoInicio(sqlite3_stmt* ler, qint64 ruim)
{
    // `ruim` is taken as failed without a new probe. With 100 failing and damage up to 110, the
    // probes are 101, 103, 107 and 115; 115 reads, and halving between 107 and 115 tries 111, 109
    // and 110 and returns 111.
    qint64 lo = ruim;
    qint64 hi = ruim;
    qint64 salto = 1;
    for (;;) {
        if (lo == kMax) return std::nullopt;
        hi = somar(lo, salto);
        // Reaching the end counts as readable too: there is no row left there, and the caller's
        // next pass simply finishes.
        if (sondar(ler, hi) != Leitura::Erro) break;
        lo = hi;
        salto = salto > kMax / 2 ? kMax : salto * 2;
    }
    // Throughout, lo is a start that fails and hi one that does not, so when they are neighbours
    // hi is the answer.
    while (static_cast<quint64>(hi) - static_cast<quint64>(lo) > 1) {
        const qint64 m = meio(lo, hi);
        if (sondar(ler, m) == Leitura::Erro) lo = m;
        else hi = m;
    }
    return hi;
}

// Columns that take a value on INSERT (generated and hidden ones do not).
QStringList colunasGravaveis(Database& origem, const QString& tabela)
{
    QStringList out;
    // table_xinfo also lists generated and hidden columns, with a nonzero `hidden`; naming a
    // generated one in an INSERT would make the statement fail.
    for (const Row& r : origem.query(QStringLiteral("PRAGMA table_xinfo(%1)").arg(quoted(tabela))))
        if (r.integer(u"hidden") == 0) out << r.text(u"name");
    return out;
}

// A column may take one of the rowid's names and hide it: with a column called RowID the answer is
// _rowid_. The result is empty when all three are taken, and the table is then read without a key.
QString nomeDoRowid(const QStringList& colunas)
{
    for (const char* candidato : {"rowid", "_rowid_", "oid"}) {
        bool usado = false;
        for (const QString& c : colunas) usado = usado || c.compare(QLatin1String(candidato), Qt::CaseInsensitive) == 0;
        if (!usado) return QLatin1String(candidato);
    }
    return {};
}

// Moves rows from one connection to the other and counts into the caller's Resultado. It holds
// references, so both databases and the result must outlive it.
class Copia {
public:
    Copia(Database& origem, Database& destino, Resultado& resultado)
        : origem_(origem), destino_(destino), resultado_(resultado)
    {
    }

    void tabela(const QString& nome)
    {
        QStringList colunas;
        try {
            colunas = colunasGravaveis(origem_, nome);
        } catch (const SqliteException&) {
            // Without its column list the table cannot be read at all, so it counts as one lost
            // range and the other tables go on.
            perda(nome, 1);
            return;
        }
        if (colunas.isEmpty()) return;
        QStringList nomes;
        for (const QString& c : colunas) nomes << quoted(c);
        const QString rowid = nomeDoRowid(colunas);
        const QString lista = nomes.join(QStringLiteral(", "));
        QStringList marcas;
        // One mark more than there are columns, for the rowid: three columns give four marks. The
        // path without a rowid takes the extra one off again.
        for (qsizetype i = 0; i < colunas.size() + 1; ++i) marcas << QStringLiteral("?");

        // A table without rowid has no key to step over damage with: it is read until the
        // first failure.
        Statement porRowid(origem_.handle(), QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 >= ?1 ORDER BY %1")
                                                 .arg(rowid, lista, quoted(nome)));
        // On a table made WITHOUT ROWID the SELECT does not prepare, which sends it to the plain
        // read below.
        if (!rowid.isEmpty() && porRowid) {
            // The rowid is written along with the columns, so rows keep their identity. OR IGNORE
            // drops a row that breaks a uniqueness or NOT NULL rule instead of stopping the table.
            Statement gravar(destino_.handle(), QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %3) VALUES (%4)")
                                                    .arg(quoted(nome), rowid, lista, marcas.join(QStringLiteral(", "))));
            if (!gravar) return objetoIgnorado(nome);
            copiarPorRowid(nome, porRowid.get(), gravar.get());
            return;
        }
        Statement tudo(origem_.handle(), QStringLiteral("SELECT %1 FROM %2").arg(lista, quoted(nome)));
        marcas.removeLast();
        Statement gravar(destino_.handle(), QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                                .arg(quoted(nome), lista, marcas.join(QStringLiteral(", "))));
        if (!tudo || !gravar) return objetoIgnorado(nome);
        Leitura r;
        while ((r = passo(tudo.get())) == Leitura::Linha) gravarLinha(tudo.get(), gravar.get(), 0);
        // The rest of the table after the failure is unknown, so it is recorded as a single range.
        if (r == Leitura::Erro) perda(nome, 1);
    }

    void objetoIgnorado(const QString& nome) { resultado_.objetosIgnorados << nome; }

private:
    void copiarPorRowid(const QString& nome, sqlite3_stmt* ler, sqlite3_stmt* gravar)
    {
        // Rowids may be negative, so reading starts at the smallest value and not at zero or one.
        qint64 inicio = kMin;
        int trechos = 0;
        for (;;) {
            sqlite3_reset(ler);
            sqlite3_bind_int64(ler, 1, inicio);
            bool leu = false;
            qint64 ultimo = inicio;
            Leitura r;
            while ((r = passo(ler)) == Leitura::Linha) {
                ultimo = sqlite3_column_int64(ler, 0);
                leu = true;
                gravarLinha(ler, gravar, 0);
            }
            if (r == Leitura::Fim) break;
            ++trechos;
            // After the largest rowid there is nothing left to read, and ultimo + 1 would
            // overflow.
            if (leu && ultimo == kMax) break;
            // The start passed on must be one that fails: just after the last row read, or
            // `inicio` itself when nothing was read. If rows up to 500 were read and 501 to 540
            // are damaged, 501 goes in and 541 comes back. The result is always larger than the
            // start, so the loop advances.
            const std::optional<qint64> proximo = proximoInicio(ler, leu ? ultimo + 1 : inicio);
            if (!proximo) break;
            inicio = *proximo;
        }
        sqlite3_reset(ler);
        if (trechos > 0) perda(nome, trechos);
    }

    void gravarLinha(sqlite3_stmt* ler, sqlite3_stmt* gravar, int primeira)
    {
        const int n = sqlite3_column_count(ler);
        // Values pass from one statement to the other with their stored type, without a conversion
        // through Qt. Columns count from 0 and parameters from 1.
        for (int i = primeira; i < n; ++i) sqlite3_bind_value(gravar, i - primeira + 1, sqlite3_column_value(ler, i));
        // An ignored insert also ends in SQLITE_DONE, but with zero changes, so it is not counted
        // as written.
        if (sqlite3_step(gravar) == SQLITE_DONE && sqlite3_changes(destino_.handle()) > 0) ++resultado_.linhas;
        sqlite3_reset(gravar);
    }

    void perda(const QString& nome, int trechos)
    {
        resultado_.trechosIlegiveis += trechos;
        resultado_.perdas << QStringLiteral("%1: %2 trecho(s) ilegível(is)").arg(nome).arg(trechos);
    }

    Database& origem_;
    Database& destino_;
    Resultado& resultado_;
};

std::vector<SchemaObject> lerEsquema(Database& origem)
{
    std::vector<SchemaObject> out;
    for (const Row& r : origem.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY rowid")))
        out.push_back({r.text(u"type"), r.text(u"name"), r.text(u"sql")});
    return out;
}

void removerArquivo(const QString& path)
{
    for (const char* s : {"", "-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(s));
}

}  // namespace

Resultado recuperar(const QString& origemPath, const QString& destinoPath)
{
    const auto ilegivel = [] {
        return AppException(QStringLiteral("Não foi possível ler a estrutura do banco de dados danificado."));
    };
    std::unique_ptr<Database> origem;
    std::vector<SchemaObject> esquema;
    int versao = 0;
    int aplicacao = 0;
    int tamanhoPagina = 0;
    try {
        // Read-write only so that SQLite itself can roll back a journal left by a crash; this
        // connection never writes.
        origem = std::make_unique<Database>(origemPath, Database::OpenMode::ReadWrite);
        // query_only makes SQLite refuse writes through this connection, although it was opened
        // read-write.
        origem->executeScript(QStringLiteral("PRAGMA query_only = ON; PRAGMA trusted_schema = OFF;"));
        esquema = lerEsquema(*origem);
        versao = origem->userVersion();
        aplicacao = origem->scalar(QStringLiteral("PRAGMA application_id")).toInt();
        tamanhoPagina = origem->scalar(QStringLiteral("PRAGMA page_size")).toInt();
    } catch (const SqliteException&) {
        throw ilegivel();
    }
    if (esquema.empty()) throw ilegivel();

    // Done only once the schema has been read, so a source that cannot be read leaves an earlier
    // destination file in place.
    removerArquivo(destinoPath);
    Resultado resultado;
    try {
        Database destino(destinoPath);
        // A scratch file until it passed the checks: no journal needed.
        destino.executeScript(QStringLiteral("PRAGMA foreign_keys = OFF; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                                             "PRAGMA auto_vacuum = INCREMENTAL;"));
        // The page size has to be set before the first table is made. 512 is SQLite's smallest
        // page, so a lower value means none was read and the default stays.
        if (tamanhoPagina >= 512) destino.executeScript(QStringLiteral("PRAGMA page_size = %1;").arg(tamanhoPagina));
        destino.executeScript(QStringLiteral("BEGIN;"));
        Copia copia(*origem, destino, resultado);
        // An object that fails is listed and skipped, so one bad definition does not cost the rest
        // of the database.
        const auto criar = [&](const SchemaObject& o) {
            try {
                destino.executeScript(o.sql);
                return true;
            } catch (const SqliteException&) {
                copia.objetoIgnorado(o.name);
                return false;
            }
        };
        // SQLite reserves names starting with sqlite_ and refuses to create them by hand;
        // sqlite_sequence appears with the first AUTOINCREMENT table.
        const auto interno = [](const SchemaObject& o) { return o.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive); };
        std::vector<const SchemaObject*> tabelas;
        for (const SchemaObject& o : esquema) {
            if (o.type != QLatin1String("table") || o.sql.isEmpty() || interno(o)) continue;
            const bool virtual_ = o.sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
            // The shadow tables of a virtual table are made with it; their rows are still copied.
            const bool existe = destino.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"), {o.name}).isValid();
            if (!existe && !criar(o)) continue;
            // A virtual table itself is not copied, since its content comes over with the rows of
            // its shadow tables.
            if (!virtual_) tabelas.push_back(&o);
        }
        for (const SchemaObject* t : tabelas) copia.tabela(t->name);

        // The autoincrement counters, never below what the copied rows need.
        try {
            for (const Row& r : origem->query(QStringLiteral("SELECT name, seq FROM sqlite_sequence"))) {
                // With a stored counter of 90 and copied rows up to 80, MAX gives 90, so numbers
                // already used are not handed out again. The INSERT below covers a table that has
                // no counter row yet, such as one with no rows copied.
                destino.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?"), {r.value(u"seq"), r.value(u"name")});
                destino.execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, ? "
                                               "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?)"),
                                {r.value(u"name"), r.value(u"seq"), r.value(u"name")});
            }
        } catch (const SqliteException&) {
            // No counters, or unreadable ones: the copied rows set them.
        }
        // Triggers come last because one may belong to a view. A unique index that the copied rows
        // do not satisfy fails here and is listed as left out.
        for (const char* tipo : {"index", "view", "trigger"})
            for (const SchemaObject& o : esquema)
                if (o.type == QLatin1String(tipo) && !o.sql.isEmpty() && !interno(o)) criar(o);
        destino.setUserVersion(versao);
        if (aplicacao != 0) destino.executeScript(QStringLiteral("PRAGMA application_id = %1;").arg(aplicacao));
        destino.executeScript(QStringLiteral("COMMIT;"));
    } catch (const SqliteException&) {
        // The destination connection was closed when the try block was left, so the half-written
        // file can be deleted on Windows as well.
        removerArquivo(destinoPath);
        throw AppException(QStringLiteral("Não foi possível gravar o banco de dados recuperado."));
    }
    return resultado;
}

}  // namespace DatabaseSalvage
