#include "shared/sqflite/sqlite_database.h"
#include "utilvano/extensions/string_extension.h"

#include <gtest/gtest.h>

#include "work_dir_test.h"

namespace {

class SqliteText : public test_support::WorkDirTest {};

// Texts go into the UTF-8 file as UTF-8: what is stored is exactly what the text's UTF-8 form is,
// also for a text cut in the middle of a character pair, whose following characters must survive.
TEST_F(SqliteText, TextsAreStoredAsTheirUtf8)
{
    Database db(pathOf(QStringLiteral("textos.db")));
    db.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, texto TEXT)"));
    const QString emoji = QString::fromUtf8("Café \xF0\x9F\x98\x80");  // U+1F600: two UTF-16 units
    const QString cut = StringExtension::truncate(emoji, emoji.size() - 1) + QStringLiteral(" fim");
    const QString cases[] = {
        QString(), QStringLiteral("São João d'Aliança"), emoji, QString(600, QChar(0x00E7)) + QStringLiteral("fim"),
        QStringLiteral("a\u0000b"),
    };
    for (const QString& text : cases) {
        db.execute(QStringLiteral("DELETE FROM t"));
        db.execute(QStringLiteral("INSERT INTO t (id, texto) VALUES (1, ?)"), {text});
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT CAST(texto AS BLOB) FROM t")).toByteArray(), text.toUtf8())
            << text.toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT texto FROM t")).toString(), text);
    }
    // The half pair becomes U+FFFD; the blank after it is not taken as its other half.
    db.execute(QStringLiteral("UPDATE t SET texto = ?"), {cut});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT texto FROM t")).toString(), QString::fromUtf8("Café \xEF\xBF\xBD fim"));
}

}  // namespace
