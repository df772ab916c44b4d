/*
 * Converts integer keys to text in two passes over the tables it selects. The first rebuilds each
 * table under its own name, copying the rows through a tmp_ table; the second rewrites keys and
 * references in place, once the rebuilt tables all exist. Both run on the caller's transaction,
 * which must outlive the object. The selection stays in tabelas_ and is appended to, so one object
 * serves one run.
 */
#include "shared/sqflite/sqflite_migracao_quelvo_cloud.h"

#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

const QString kNilUuid = QStringLiteral("00000000-0000-0000-0000-000000000000");

}  // namespace

// The helper's field for the instance an upgrade across 23 makes; kept here, where the type is whole.
std::unique_ptr<SqfliteMigracaoQuelvoCloud>& SQFLiteHelper::migracaoQuelvoCloud()
{
    // Starts empty and is returned by reference, so callers can both fill and reset it.
    static std::unique_ptr<SqfliteMigracaoQuelvoCloud> sqfliteMigracaoQuelvoCloud;
    return sqfliteMigracaoQuelvoCloud;
}

// 1234 is padded to 0000000000001234 and cut to 000000001234. Converting an already converted
// value gives the same text, so a reference that a cascade has changed is not spoiled by a second
// pass.
QString SqfliteMigracaoQuelvoCloud::valorConvertido(const QString& column)
{
    // Concatenation keeps a NULL as NULL; substr keeps the last twelve characters.
    return QStringLiteral("'00000000-0000-0000-0000-' || substr(printf('000000000000') || %1, -12, 12)").arg(column);
}

std::vector<SqfliteMigracaoQuelvoCloud::ChaveEstrangeira> SqfliteMigracaoQuelvoCloud::chavesDe(const QString& tabela)
{
    std::vector<ChaveEstrangeira> out;
    // The name comes from sqlite_master.
    for (const Row& r : txn_.db().query(QStringLiteral("PRAGMA foreign_key_list(%1);").arg(tabela)))
        out.push_back({r.text(u"table"), r.text(u"from"), r.text(u"to")});
    return out;
}

QString SqfliteMigracaoQuelvoCloud::atualizarEstruturaDaTabela(const SQFliteUtils::TableInfo& tabela,
                                                              const std::vector<ChaveEstrangeira>& chaves)
{
    QString sql = tabela.sql;
    sql.remove(QStringLiteral("tmp_"));
    sql.remove(QLatin1Char('"'));
    // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY, so it cannot stay on a text
    // key.
    sql.remove(QStringLiteral("AUTOINCREMENT"));
    // Must follow the quote removal and precede the type changes, whose patterns expect one space:
    // "id_x"<tab>INTEGER becomes id_x INTEGER.
    sql.replace(QLatin1Char('\t'), QLatin1Char(' '));
    sql.replace(QStringLiteral("id_%1 INTEGER").arg(tabela.name), QStringLiteral("id_%1 TEXT").arg(tabela.name));
    for (const ChaveEstrangeira& fk : chaves) {
        QString pai = fk.table;
        pai.remove(QStringLiteral("tmp_"));
        const QString r = pai + QLatin1Char('(') + fk.from + QLatin1Char(')');
        // The first line holding the reference decides for the whole text, so an existing cascade
        // is not doubled.
        for (const QString& linha : sql.split(QLatin1Char('\n'))) {
            if (!linha.contains(r)) continue;
            if (!linha.contains(QStringLiteral("ON UPDATE CASCADE"))) sql.replace(r, r + QStringLiteral(" ON UPDATE CASCADE"));
            break;
        }
        // An empty parent column would reduce the pattern to " INTEGER" and retype unrelated
        // columns.
        if (!fk.to.isEmpty()) sql.replace(fk.to + QStringLiteral(" INTEGER"), fk.to + QStringLiteral(" TEXT"));
    }
    if (!sql.trimmed().endsWith(QLatin1Char(';'))) sql += QLatin1Char(';');
    return sql;
}

void SqfliteMigracaoQuelvoCloud::realizarMigracaoQuelvoCloud()
{
    Database& db = txn_.db();
    for (const SQFliteUtils::TableInfo& t :
         SQFliteUtils::getAllTables(db, {QStringLiteral("sincronizacao"), QStringLiteral("sincronizacao_ifood")})) {
        const QString chave = QStringLiteral("id_") + t.name;
        // Accepts the plain spelling and the quoted one with a tab. A key that is already text
        // matches neither, so its table is left alone.
        if (t.sql.contains(chave + QStringLiteral(" INTEGER")) || t.sql.contains(QLatin1Char('"') + chave + QStringLiteral("\"\tINTEGER")))
            tabelas_.push_back(t);
    }
    if (tabelas_.empty()) return;
    // The renames leave the references other tables hold on the real names.
    db.executeScript(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    for (const SQFliteUtils::TableInfo& t : tabelas_) {
        // The references are read before the rename, while the name still means the old table.
        QString sql = atualizarEstruturaDaTabela(t, chavesDe(t.name));
        // The quotes went with the others; a text default needs them back.
        const qsizetype at = sql.indexOf(kNilUuid);
        if (at > 0 && sql.at(at - 1) != QLatin1Char('"'))
            sql.replace(at, kNilUuid.size(), QLatin1Char('"') + kNilUuid + QLatin1Char('"'));
        Batch b;
        b.add(QStringLiteral("ALTER TABLE %1 RENAME TO tmp_%1;").arg(t.name));
        b.add(sql);
        // SELECT * matches columns by position, so the new CREATE text must keep their order. TEXT
        // affinity stores 42 as '42' here, and the later UPDATE pads it.
        b.add(QStringLiteral("INSERT INTO %1 SELECT * FROM tmp_%1;").arg(t.name));
        b.add(QStringLiteral("DROP TABLE tmp_%1;").arg(t.name));
        b.commit(db);
        SQFLiteHelper::upgradePhase(QStringLiteral("conversao ") + t.name);
    }
    db.executeScript(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    for (const SQFliteUtils::TableInfo& t : tabelas_) {
        // One UPDATE per table setting the key and every reference: one pass over its rows
        // instead of one per column.
        QStringList sets{QStringLiteral("id_%1 = %2").arg(t.name, valorConvertido(QStringLiteral("id_") + t.name))};
        for (const ChaveEstrangeira& fk : chavesDe(t.name)) sets << QStringLiteral("%1 = %2").arg(fk.from, valorConvertido(fk.from));
        db.execute(QStringLiteral("UPDATE %1 SET %2").arg(t.name, sets.join(QStringLiteral(", "))));
    }
}
