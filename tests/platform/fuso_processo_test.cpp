#include <ctime>

#include <QDateTime>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "shared/classes/fuso_processo.h"

namespace {

// SQLite's local now, as the queue triggers write it.
std::string agoraDoSqlite()
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT datetime('now', 'localtime')", -1, &st, nullptr);
    sqlite3_step(st);
    std::string texto = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return texto;
}

// The environment's TZ is put back whatever a case does.
class FusoProcessoTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (tinha_) qputenv("TZ", antes_);
        else qunsetenv("TZ");
        tzset();
    }
    bool tinha_ = qEnvironmentVariableIsSet("TZ");
    QByteArray antes_ = qgetenv("TZ");
};

}  // namespace

// Without TZ the process is pinned to the system zone by name: the same local time, in the same
// text, from SQLite and from Qt.
TEST_F(FusoProcessoTest, WithoutTzTheSystemZoneIsNamedOnceAndTimesStayTheSame)
{
    qunsetenv("TZ");
    tzset();
    std::string antes, depois;
    int offsetAntes = 0, offsetDepois = 0;
    // Both readings in one second of the clock.
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
        antes = agoraDoSqlite();
        offsetAntes = QDateTime::currentDateTime().offsetFromUtc();
        qunsetenv("TZ");
        tzset();
        ASSERT_TRUE(fuso_processo::fixarFusoDoSistema());
        depois = agoraDoSqlite();
        offsetDepois = QDateTime::currentDateTime().offsetFromUtc();
        if (antes == depois) break;
    }
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    EXPECT_EQ(depois, antes);
    EXPECT_EQ(offsetDepois, offsetAntes);
    EXPECT_EQ(depois.size(), std::string("2026-12-17 14:05:09").size()) << depois;
}

TEST_F(FusoProcessoTest, ATzAlreadySetIsKept)
{
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    EXPECT_FALSE(fuso_processo::fixarFusoDoSistema());
    EXPECT_EQ(qgetenv("TZ"), QByteArray("America/Sao_Paulo"));
}
