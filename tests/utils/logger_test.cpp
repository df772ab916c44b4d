#include "shared/services/log_redaction.h"
#include "shared/services/logger.h"
#include "shared/utils/versao_aplicativo.h"
#include "shared/api/http_client.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "qt_printers.h"
#include "work_dir_test.h"

namespace {

using Clock = std::chrono::system_clock;

const QString kHyphens(54, QLatin1Char('-'));

Clock::time_point fixedNow;
Clock::time_point readFixedNow() { return fixedNow; }

// A local wall-clock instant with microseconds.
Clock::time_point at(int y, int mo, int d, int h, int mi, int s, int ms = 0, int us = 0)
{
    const qint64 msecs = QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch();
    return Clock::time_point(std::chrono::microseconds(msecs * 1000 + us));
}

QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing %1>").arg(path);
    return QString::fromUtf8(f.readAll());
}

QString errorEntry(const QString& stamp, const QString& version, const QString& error, const QString& trace)
{
    return kHyphens + "\n\nHorário de registro: " + stamp + "\nVersão do aplicativo: " + version + "\nErro: " + error +
           "\n\n----------------StackTrace da exceção-----------------\n\n" + trace +
           "\n-------------Fim do StackTrace da exceção-------------\n\n";
}

QString textEntry(const QString& stamp, const QString& version, const QString& text)
{
    return kHyphens + "\n\nHorário de registro: " + stamp + "\nVersão do aplicativo: " + version + "\n" + text + "\n\n" +
           kHyphens + "\n\n";
}

class LoggerTest : public test_support::WorkDirTest {
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        Logger::loadLogsPath();
        fixedNow = at(2026, 12, 14, 4, 37, 31, 123, 456);
        Logger::setClock(&readFixedNow);
    }
    void TearDown() override
    {
        Logger::setClock(nullptr);
        Logger::setVersionSource(nullptr);
        WorkDirTest::TearDown();
    }

    QString logFile(const QString& name) const { return pathOf("logs/" + name); }
    void touch(const QString& name) const
    {
        QFile f(logFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    void makeLogsAFile() const
    {
        ASSERT_TRUE(QDir(pathOf("logs")).removeRecursively());
        QFile f(pathOf("logs"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QSet<QString> remaining() const
    {
        const QStringList names = QDir(pathOf("logs")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        return QSet<QString>(names.begin(), names.end());
    }
};

TEST_F(LoggerTest, logsPathIsTheWorkingDirectorysLogsFolder)
{
    EXPECT_EQ(QDir::cleanPath(Logger::logsPath()), QDir::cleanPath(QDir(workDir()).absoluteFilePath("logs")));
    EXPECT_TRUE(Logger::logsPath().endsWith(QLatin1Char('/')));
}

TEST_F(LoggerTest, errorAndMessageEntriesHaveTheExactLayout)
{
    const QString version = versaoAplicativo();
    const QString stamp = "2026-12-14 04:37:31.123456";
    ASSERT_TRUE(Logger::saveLogFile("Exception: Falha ao salvar", "#0 salvar\n#1 main"));
    ASSERT_TRUE(Logger::saveLogFile(std::runtime_error("Erro ao ler\nsegunda linha")));
    ASSERT_TRUE(Logger::saveLogFile("Aviso", QString(), true));

    EXPECT_EQ(readAll(logFile("2026-12-14-log.txt")),
              errorEntry(stamp, version, "Exception: Falha ao salvar", "#0 salvar\n#1 main") +
                  errorEntry(stamp, version, "Erro ao ler\nsegunda linha", "null"));
    EXPECT_EQ(readAll(logFile("2026-12-14-message.txt")), errorEntry(stamp, version, "Aviso", "null"));
}

TEST_F(LoggerTest, specialLogsHaveTheirOwnDailyFiles)
{
    const struct {
        bool (*save)(const QString&);
        const char* ending;
    } cases[] = {
        {&Logger::saveUpdateBancoDados, "-update_banco.txt"},
        {&Logger::saveBaseCentralizadaHabilitadaDesabilitada, "-base_centralizada.txt"},
        {&Logger::saveConsultaDfeLogFile, "-dfe.txt"},
        {&Logger::saveIfoodLogFile, "-ifood.txt"},
    };
    fixedNow = at(2026, 3, 5, 9, 8, 7, 6);
    const QString header = "2026-03-05 09:08:07.006";  // no microseconds: three digits only
    for (const auto& c : cases) {
        ASSERT_TRUE(c.save("Habilitada"));
        ASSERT_TRUE(c.save("linha 1\nlinha 2"));
        EXPECT_EQ(readAll(logFile(QString("2026-03-05") + c.ending)),
                  textEntry(header, versaoAplicativo(), "Habilitada") +
                      textEntry(header, versaoAplicativo(), "linha 1\nlinha 2"))
            << c.ending;
    }
    EXPECT_FALSE(QFile::exists(logFile("2026-03-05-log.txt")));
}

TEST_F(LoggerTest, folderIsCreatedOnFirstUseAndAgainWhenDeleted)
{
    ASSERT_TRUE(QDir(pathOf("logs")).removeRecursively());
    ASSERT_TRUE(Logger::saveLogFile("primeiro"));
    EXPECT_TRUE(QFile::exists(logFile("2026-12-14-log.txt")));

    ASSERT_TRUE(QDir(pathOf("logs")).removeRecursively());
    ASSERT_TRUE(Logger::saveLogFile("segundo"));
    EXPECT_TRUE(readAll(logFile("2026-12-14-log.txt")).contains("Erro: segundo"));
}

TEST_F(LoggerTest, stampAndFileNameComeFromTheSameInstantAroundMidnight)
{
    fixedNow = at(2026, 12, 14, 23, 59, 59, 999, 999);
    ASSERT_TRUE(Logger::saveLogFile("antes"));
    fixedNow = at(2026, 12, 15, 0, 0, 0, 0, 1);
    ASSERT_TRUE(Logger::saveLogFile("depois"));

    const QString before = readAll(logFile("2026-12-14-log.txt"));
    const QString after = readAll(logFile("2026-12-15-log.txt"));
    EXPECT_TRUE(before.contains("Horário de registro: 2026-12-14 23:59:59.999999\n"));
    EXPECT_TRUE(before.contains("Erro: antes"));
    EXPECT_FALSE(before.contains("depois"));
    EXPECT_TRUE(after.contains("Horário de registro: 2026-12-15 00:00:00.000001\n"));
    EXPECT_TRUE(after.contains("Erro: depois"));
}

std::atomic<int> versionReads{0};
QString countingVersion() { return QStringLiteral("9.9.%1").arg(++versionReads); }

TEST_F(LoggerTest, versionIsReadForEveryEntry)
{
    versionReads = 0;
    Logger::setVersionSource(&countingVersion);
    ASSERT_TRUE(Logger::saveLogFile("a"));
    ASSERT_TRUE(Logger::saveUpdateBancoDados("b"));
    EXPECT_TRUE(readAll(logFile("2026-12-14-log.txt")).contains("Versão do aplicativo: 9.9.1\n"));
    EXPECT_TRUE(readAll(logFile("2026-12-14-update_banco.txt")).contains("Versão do aplicativo: 9.9.2\n"));
}

TEST_F(LoggerTest, stackTraceOfTheCallerIsAvailable)
{
    const QString trace = Logger::currentStackTrace();
#if defined(__GLIBC__)
    EXPECT_GE(trace.count(QLatin1Char('\n')), 2);
    EXPECT_FALSE(trace.endsWith(QLatin1Char('\n')));
#endif
    ASSERT_TRUE(Logger::saveLogFile("com pilha", trace));
    EXPECT_TRUE(readAll(logFile("2026-12-14-log.txt")).contains(trace.isNull() ? "null" : trace));
}

// Entries larger than a pipe buffer from several threads: each must land whole and exactly once.
TEST_F(LoggerTest, entriesFromManyThreadsNeverInterleave)
{
    constexpr int kThreads = 8;
    constexpr int kEntries = 150;
    const QString filler(6000, QLatin1Char('x'));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &filler] {
            for (int e = 0; e < kEntries; ++e)
                Logger::saveLogFile(QStringLiteral("t%1-e%2 ").arg(t).arg(e) + filler, QStringLiteral("pilha %1").arg(t),
                                    e % 2 == 1);
        });
    for (auto& th : threads) th.join();

    const QString version = versaoAplicativo();
    const QString stamp = "2026-12-14 04:37:31.123456";
    for (const char* ending : {"-log.txt", "-message.txt"}) {
        const QString content = readAll(logFile(QString("2026-12-14") + ending));
        std::set<std::pair<int, int>> seen;
        qsizetype pos = 0;
        while (pos < content.size()) {
            const qsizetype idStart = pos + errorEntry(stamp, version, "", "").indexOf("Erro: ") + 6;
            const qsizetype idEnd = content.indexOf(QLatin1Char(' '), idStart);
            ASSERT_GT(idEnd, idStart);
            const QString id = content.mid(idStart, idEnd - idStart);
            const int t = id.section('-', 0, 0).mid(1).toInt();
            const int e = id.section('-', 1, 1).mid(1).toInt();
            const QString expected = errorEntry(stamp, version, id + " " + filler, QStringLiteral("pilha %1").arg(t));
            ASSERT_EQ(content.mid(pos, expected.size()), expected) << "entry at " << pos << " is broken";
            EXPECT_TRUE(seen.insert({t, e}).second) << id.toStdString();
            pos += expected.size();
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEntries / 2)) << ending;
    }
}

int handlerCalls = 0;
bool innerResult = true;
void loggingHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    ++handlerCalls;
    innerResult = Logger::saveLogFile(message);  // would recurse without the guard
}

TEST_F(LoggerTest, aFailingLoggerNeitherThrowsNorRecurses)
{
    ASSERT_TRUE(QDir(pathOf("logs")).removeRecursively());
    makeLogsAFile();  // no folder can be made there
    ASSERT_TRUE(QFileInfo(pathOf("logs")).isFile());

    handlerCalls = 0;
    innerResult = true;
    const QtMessageHandler previous = qInstallMessageHandler(loggingHandler);
    bool result = true;
    EXPECT_NO_THROW(result = Logger::saveLogFile("perdido"));
    qInstallMessageHandler(previous);

    EXPECT_FALSE(result);
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_FALSE(innerResult);
    EXPECT_FALSE(Logger::saveUpdateBancoDados("perdido"));
    Logger logger;
    EXPECT_FALSE(logger.check());
    EXPECT_TRUE(QFileInfo(pathOf("logs")).isFile());
}

TEST_F(LoggerTest, afterAFailureTheNextWriteWorksAgain)
{
    ASSERT_TRUE(QDir(pathOf("logs")).removeRecursively());
    makeLogsAFile();
    EXPECT_FALSE(Logger::saveLogFile("perdido"));
    ASSERT_TRUE(QFile::remove(pathOf("logs")));
    EXPECT_TRUE(Logger::saveLogFile("gravado"));
    EXPECT_TRUE(readAll(logFile("2026-12-14-log.txt")).contains("Erro: gravado"));
}

// Retention: now is 2026-12-14 10:00 local; ages come from the names, never from file times.
class LoggerRetentionTest : public LoggerTest {
protected:
    void SetUp() override
    {
        LoggerTest::SetUp();
        fixedNow = at(2026, 12, 14, 10, 0, 0);
    }
    // `count` error logs, one a day, from 2025-01-01 on.
    void oldLogs(int count)
    {
        for (int i = 0; i < count; ++i) touch(QDate(2025, 1, 1).addDays(i).toString(u"yyyy-MM-dd") + "-log.txt");
    }
};

TEST_F(LoggerRetentionTest, twentyNineErrorLogsAreNeverPruned)
{
    oldLogs(29);
    Logger logger;
    EXPECT_TRUE(logger.check());
    EXPECT_EQ(remaining().size(), 29);
}

TEST_F(LoggerRetentionTest, fromThirtyErrorLogsThoseThirtyOrMoreWholeDaysOldGo)
{
    oldLogs(27);
    touch("2026-11-14-log.txt");  // 30 days and 10 hours
    touch("2026-11-15-log.txt");  // 29 days and 10 hours
    touch("2026-12-14-log.txt");
    Logger logger;
    EXPECT_TRUE(logger.check());
    EXPECT_EQ(remaining(), (QSet<QString>{"2026-11-15-log.txt", "2026-12-14-log.txt"}));
    EXPECT_EQ(logger.logFiles().size(), 2);
}

TEST_F(LoggerRetentionTest, messageFilesOfEarlierDaysGoAtEveryStart)
{
    fixedNow = at(2026, 12, 14, 0, 30, 0);  // yesterday's file is only 24.5 hours old
    for (const char* name : {"2026-12-13-message.txt", "2026-12-01-message.txt", "2026-12-14-message.txt",
                             "2026-12-15-message.txt"})
        touch(name);
    Logger logger;
    EXPECT_FALSE(logger.check());  // no error log file
    EXPECT_EQ(remaining(), (QSet<QString>{"2026-12-14-message.txt", "2026-12-15-message.txt"}));
}

TEST_F(LoggerRetentionTest, specialLogsOddNamesAndFoldersAreNeverDeleted)
{
    oldLogs(30);
    const QStringList keep{"2020-01-01-update_banco.txt", "2020-01-01-base_centralizada.txt", "2020-01-01-dfe.txt",
                           "2020-01-01-ifood.txt",        "notas-log.txt",                   "2020-01-01-log.txt.bak",
                           "2020-1-1-log.txt",            "2020-01-01-message.txt.old",      "leia-me.txt"};
    for (const QString& name : keep) touch(name);
    ASSERT_TRUE(QDir(pathOf("logs")).mkdir("2020-01-01-log.txt"));
    ASSERT_TRUE(QDir(pathOf("logs")).mkdir("2020-01-01-message.txt"));

    Logger logger;
    logger.check();
    QSet<QString> expected(keep.begin(), keep.end());
    expected << "2020-01-01-log.txt" << "2020-01-01-message.txt";
    EXPECT_EQ(remaining(), expected);
}

TEST_F(LoggerRetentionTest, fileTimesDoNotCount)
{
    touch("2026-12-14-message.txt");
    touch("2026-12-10-message.txt");
    const QDateTime yearAgo = QDateTime::currentDateTime().addYears(-1);
    QFile oldTimes(logFile("2026-12-14-message.txt"));
    ASSERT_TRUE(oldTimes.open(QIODevice::ReadWrite));
    ASSERT_TRUE(oldTimes.setFileTime(yearAgo, QFileDevice::FileModificationTime));
    oldTimes.close();
    QFile newTimes(logFile("2026-12-10-message.txt"));
    ASSERT_TRUE(newTimes.open(QIODevice::ReadWrite));
    ASSERT_TRUE(newTimes.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
    newTimes.close();

    Logger logger;
    logger.check();
    EXPECT_EQ(remaining(), (QSet<QString>{"2026-12-14-message.txt"}));
}

// Headers are kept by an allow-list: any name not known to be harmless is a secret, whatever
// its case or its novelty.
TEST(LogRedaction, dropsKeyTokenAndSessionHeadersWhateverTheirCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"Authorization", true}, {"authorization", true}, {"AUTHORIZATION", true}, {"Chave", true},
        {"chave", true},         {"key", true},           {"KEY", true},           {"token", true},
        {"Token", true},         {"contaDigitalToken", true}, {"CONTADIGITALTOKEN", true}, {" token ", true},
        {"Proxy-Authorization", true}, {"Cookie", true},  {"Content-Type", false}, {"accept", false},
        {"keys", true},          {"tokenType", true},     {"serial", true},        {"appVersion", false},
        {"x-api-key", true},     {"X-Amz-Security-Token", true}, {"Set-Cookie", true}, {"User-Agent", false},
        {" content-length ", false}, {"model", false},
    };
    for (const auto& [name, secret] : cases)
        EXPECT_EQ(LogRedaction::isSecretHeader(QString::fromLatin1(name)), secret) << name;

    const QMap<QString, QString> headers{{"Authorization", "Bearer abc"}, {"Chave", "k1"},  {"token", "t1"},
                                         {"Content-Type", "application/json"}, {"serial", "XYZ"}};
    const QMap<QString, QString> kept = LogRedaction::withoutSecrets(headers);
    EXPECT_EQ(kept, (QMap<QString, QString>{{"Content-Type", "application/json"}}));
}

// The failure log of a request: one line per field whatever the values hold, no header off the
// allow-list, no query value, no user information in the address.
TEST(LogRedaction, aFailedRequestIsLoggedOnItsOwnLinesWithoutSecrets)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QStringLiteral("https://conta:senha@api.exemplo.com.br/v1/x?cnpj=11222333000181&token=abc&flag#frag\r\n"
                                 "Horário de registro: falso");
    request.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json\r\nErro: forjado")},
                       {QStringLiteral("Proxy-Authorization"), QStringLiteral("Basic c2VncmVkbw==")},
                       {QStringLiteral("Cookie"), QStringLiteral("sessao=s3cr3t")},
                       {QStringLiteral("x-api-key"), QStringLiteral("chave-123")},
                       {QStringLiteral("appVersion"), QStringLiteral("1.2.3")}};
    const HttpFailure failure(HttpFailure::Kind::badResponse, QStringLiteral("Falhou"), 0,
                              HttpResponse{500, QStringLiteral("Erro"), QByteArray("linha 1\nHorário de registro: falso")});
    const QString text = HttpClient::describeForLog(request, failure);
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Falha na requisição POST https://api.exemplo.com.br/v1/x?cnpj=[omitido]&token=[omitido]&flag: "
                                       "Falhou"));
    EXPECT_EQ(lines[1], QStringLiteral("Cabeçalhos: Content-Type: application/json\\r\\nErro: forjado; appVersion: 1.2.3"));
    EXPECT_EQ(lines[2], QStringLiteral("Resposta 500: linha 1\\nHorário de registro: falso"));
    for (const char* secret : {"senha", "11222333000181", "abc", "c2VncmVkbw", "s3cr3t", "chave-123", "Proxy", "Cookie"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
}

// A link planted under the day's name is not followed: the entry goes to a file of the folder
// and the link's target stays as it was.
TEST_F(LoggerTest, aLinkPlantedUnderTheDaysNameIsNotFollowed)
{
    const QString target = pathOf("fora_da_pasta.txt");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intocado");
    }
    ASSERT_TRUE(Logger::loadLogsFolder());
    ASSERT_TRUE(QFile::link(target, logFile("2026-12-14-log.txt")));
    EXPECT_TRUE(Logger::saveLogFile(QStringLiteral("erro"), QStringLiteral("#0 main")));
    EXPECT_EQ(readAll(target), QStringLiteral("intocado"));
    const QFileInfo written(logFile("2026-12-14-log.txt"));
    EXPECT_FALSE(written.isSymLink());
    EXPECT_TRUE(readAll(written.filePath()).contains(QStringLiteral("Erro: erro")));

    // A hard link to a file elsewhere is not appended to either.
    const QString other = pathOf("outro.txt");
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intocado");
    }
    ASSERT_TRUE(QFile::remove(logFile("2026-12-14-message.txt")) || !QFile::exists(logFile("2026-12-14-message.txt")));
    ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(logFile("2026-12-14-message.txt")).constData()), 0);
    EXPECT_FALSE(Logger::saveLogFile(QStringLiteral("erro"), QString(), true));
    EXPECT_EQ(readAll(other), QStringLiteral("intocado"));
}

}  // namespace
