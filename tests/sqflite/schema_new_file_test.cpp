#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "db_test.h"
#include "work_dir_test.h"

namespace {

// A new file's whole schema as the sqlite3 shell's .schema shows it, in the order of creation,
// and the version the file is stamped with.
QString esquemaDe(Database& d)
{
    QStringList linhas{QStringLiteral("-- user_version %1").arg(d.scalar(QStringLiteral("PRAGMA user_version")).toInt())};
    for (const Row& r : d.query(QStringLiteral("SELECT sql FROM sqlite_schema WHERE sql IS NOT NULL ORDER BY rowid")))
        linhas << r.value(0).toString() + QLatin1Char(';');
    // A partial index names the moment the file was made: the same in every file but for that.
    static const QRegularExpression hora(QStringLiteral("'\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}'"));
    return linhas.join(QLatin1Char('\n')).replace(hora, QStringLiteral("'<hora da criação>'")) + QLatin1Char('\n');
}

class NewFileSchemaTest : public DbTest {};

// The schema registry lives above every module and installs the creation steps: a new file must
// come out exactly as the fixed order of tables, seed rows and triggers always made it.
TEST_F(NewFileSchemaTest, NewFileHasTheVersion123SchemaByteForByte)
{
    const QString golden = test_support::fixturesDir() + QStringLiteral("/schema/esquema_v123.sql");
    QFile f(golden);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << golden.toStdString();
    const QString esperado = QString::fromUtf8(f.readAll());
    const QString obtido = esquemaDe(db());
    if (obtido != esperado) {
        const QStringList a = esperado.split(QLatin1Char('\n')), b = obtido.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                ADD_FAILURE() << "linha " << i + 1 << "\nesperada: " << a.value(i).toStdString()
                              << "\nobtida:   " << b.value(i).toStdString();
                break;
            }
    }
}

}  // namespace
