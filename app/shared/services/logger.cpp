#include "shared/services/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shared/utils/arquivos_privados.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(__GLIBC__)
#include <execinfo.h>
#include <cstdlib>
#endif

namespace {

constexpr auto kHyphens = "------------------------------------------------------";  // 54
constexpr auto kStackOpen = "----------------StackTrace da exceção-----------------";
constexpr auto kStackClose = "-------------Fim do StackTrace da exceção-------------";
constexpr qint64 kMicrosPerDay = 86'400'000'000LL;
constexpr qsizetype kMoreThan = 29;  // error log files before any is pruned

std::mutex& writeLock()
{
    static std::mutex m;
    return m;
}

// Guarded by writeLock().
QString& logsPathState()
{
    static QString path;
    return path;
}

std::atomic<Logger::Clock> clockSource{nullptr};
std::atomic<Logger::VersionSource> versionSource{nullptr};

// Set while this thread is inside a write: a second write from the same thread (a message
// handler that logs the logger's own warning) is refused rather than recursing or deadlocking.
thread_local bool insideWrite = false;

class WriteGuard {
public:
    WriteGuard() : entered_(!insideWrite) { insideWrite = true; }
    ~WriteGuard()
    {
        if (entered_) insideWrite = false;
    }
    bool entered() const { return entered_; }

private:
    bool entered_;
};

std::chrono::system_clock::time_point loggerNow()
{
    const Logger::Clock clock = clockSource.load();
    return clock ? clock() : std::chrono::system_clock::now();
}

qint64 microsSinceEpoch(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

QString currentVersion()
{
    const Logger::VersionSource source = versionSource.load();
    return source ? source() : QStringLiteral(QUELVO_APP_VERSION);
}

QString computeLogsPath()
{
    const QString cwd = QDir::currentPath();
    if (cwd.isEmpty()) return QString();  // never fall back to "/logs/"
    return cwd + QStringLiteral("/logs/");
}

// Owner-only: the logs hold requests and answers of outside services.
bool ensureFolder(const QString& path)
{
    if (path.isEmpty()) return false;
    return ArquivosPrivados::criarPasta(path);
}

void put2(char* o, int v)
{
    o[0] = static_cast<char>('0' + v / 10 % 10);
    o[1] = static_cast<char>('0' + v % 10);
}

void put3(char* o, int v)
{
    o[0] = static_cast<char>('0' + v / 100 % 10);
    put2(o + 1, v % 100);
}

// "2026-12-14 04:37:31.123", plus the microseconds when they are not zero; `day` gets "2026-12-14".
QByteArray timeStamp(std::chrono::system_clock::time_point t, QByteArray& day)
{
    const qint64 us = microsSinceEpoch(t);
    qint64 ms = us / 1000;
    int micros = static_cast<int>(us % 1000);
    if (micros < 0) {
        micros += 1000;
        --ms;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QDate d = local.date();
    const QTime tm = local.time();
    char buf[32];
    put2(buf, d.year() / 100);
    put2(buf + 2, d.year() % 100);
    buf[4] = '-';
    put2(buf + 5, d.month());
    buf[7] = '-';
    put2(buf + 8, d.day());
    buf[10] = ' ';
    put2(buf + 11, tm.hour());
    buf[13] = ':';
    put2(buf + 14, tm.minute());
    buf[16] = ':';
    put2(buf + 17, tm.second());
    buf[19] = '.';
    put3(buf + 20, tm.msec());
    int n = 23;
    if (micros != 0) {
        put3(buf + 23, micros);
        n = 26;
    }
    day = QByteArray(buf, 10);
    return QByteArray(buf, n);
}

#ifndef _WIN32
// One write on an O_APPEND descriptor, so concurrent entries never interleave. The file is opened
// without following a link: a link planted under the day's name is removed and a file of our
// own takes its place, so an entry never lands outside the folder. Empty on success.
QString appendToFile(const QString& path, const QByteArray& entry)
{
    const QByteArray name = QFile::encodeName(path);
    constexpr int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(name.constData(), flags, 0600);
    if (fd < 0 && errno == ELOOP && ::unlink(name.constData()) == 0) fd = ::open(name.constData(), flags | O_EXCL, 0600);
    if (fd < 0) return QStringLiteral("não foi possível abrir \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    QString failure;
    // A hard link or another kind of file under our name is not ours to append to.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        failure = QStringLiteral("\"%1\" não é um arquivo de log comum").arg(path);
    } else {
        // Logs hold requests and answers: the owner's alone, also a file left wider by an older build.
        if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
        qsizetype done = 0;
        while (done < entry.size()) {
            const ssize_t n = ::write(fd, entry.constData() + done, static_cast<size_t>(entry.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failure = QStringLiteral("não foi possível gravar \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
                break;
            }
            done += n;
        }
    }
    ::close(fd);
    return failure;
}
#else
QString appendToFile(const QString& path, const QByteArray& entry)
{
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) return QStringLiteral("não foi possível substituir \"%1\"").arg(path);
    QFile file(path);
    // Unbuffered: the whole entry goes down in one write on an append descriptor.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return QStringLiteral("não foi possível abrir \"%1\": %2").arg(file.fileName(), file.errorString());
    if (file.write(entry) != entry.size())
        return QStringLiteral("não foi possível gravar \"%1\": %2").arg(file.fileName(), file.errorString());
    return {};
}
#endif

// Appends one entry (header + body) to today's file with the ending. Failures are reported
// through qWarning once the lock is released.
bool appendEntry(const char* ending, const QByteArray& body)
{
    WriteGuard guard;
    if (!guard.entered()) return false;
    const QByteArray version = currentVersion().toUtf8();

    QString failure;
    {
        std::lock_guard lock(writeLock());
        QString& path = logsPathState();
        if (path.isEmpty()) path = computeLogsPath();
        if (!ensureFolder(path)) {
            failure = QStringLiteral("não foi possível criar a pasta de logs \"%1\"").arg(path);
        } else {
            QByteArray day;
            const QByteArray stamp = timeStamp(loggerNow(), day);
            QByteArray entry;
            entry.reserve(160 + version.size() + body.size());
            entry.append(kHyphens)
                .append("\n\nHorário de registro: ")
                .append(stamp)
                .append("\nVersão do aplicativo: ")
                .append(version)
                .append('\n')
                .append(body);
            failure = appendToFile(path + QString::fromLatin1(day) + QLatin1String(ending), entry);
        }
    }
    if (failure.isEmpty()) return true;
    qWarning("Logger: %s", qUtf8Printable(failure));
    return false;
}

QByteArray textBody(const QString& text)
{
    return text.toUtf8().append("\n\n").append(kHyphens).append("\n\n");
}

}  // namespace

bool Logger::saveLogFile(const QString& error, const QString& stackTrace, bool isMessage)
{
    QByteArray body;
    body.append("Erro: ")
        .append(error.toUtf8())
        .append("\n\n")
        .append(kStackOpen)
        .append("\n\n")
        .append(stackTrace.isNull() ? QByteArray("null") : stackTrace.toUtf8())
        .append('\n')
        .append(kStackClose)
        .append("\n\n");
    return appendEntry(isMessage ? "-message.txt" : "-log.txt", body);
}

bool Logger::saveLogFile(const std::exception& error, const QString& stackTrace, bool isMessage)
{
    return saveLogFile(QString::fromUtf8(error.what()), stackTrace, isMessage);
}

bool Logger::saveUpdateBancoDados(const QString& text) { return appendEntry("-update_banco.txt", textBody(text)); }

bool Logger::saveBaseCentralizadaHabilitadaDesabilitada(const QString& text)
{
    return appendEntry("-base_centralizada.txt", textBody(text));
}

bool Logger::saveConsultaDfeLogFile(const QString& text) { return appendEntry("-dfe.txt", textBody(text)); }

bool Logger::saveIfoodLogFile(const QString& text) { return appendEntry("-ifood.txt", textBody(text)); }

void Logger::loadLogsPath()
{
    std::lock_guard lock(writeLock());
    logsPathState() = computeLogsPath();
}

QString Logger::logsPath()
{
    std::lock_guard lock(writeLock());
    return logsPathState();
}

bool Logger::loadLogsFolder()
{
    std::lock_guard lock(writeLock());
    QString& path = logsPathState();
    if (path.isEmpty()) path = computeLogsPath();
    return ensureFolder(path);
}

QString Logger::currentStackTrace()
{
#if defined(__GLIBC__)
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return QString();
    QString trace;
    for (int i = 1; i < count; ++i)  // frame 0 is this function
        trace += QStringLiteral("#%1 %2\n").arg(i - 1).arg(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    trace.chop(1);
    return trace;
#else
    return QString();
#endif
}

void Logger::setVersionSource(VersionSource source) { versionSource.store(source); }

void Logger::setClock(Clock clock) { clockSource.store(clock); }

bool Logger::check()
{
    logFiles_.clear();
    messageFiles_.clear();
    if (!loadLogsFolder()) return false;
    const QDir folder(logsPath());
    // Only regular files of the folder itself; links and sub-folders are never ours to delete.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.contains(QLatin1String("log.txt")))
            logFiles_.append(entry.filePath());
        else if (name.contains(QLatin1String("message.txt")))
            messageFiles_.append(entry.filePath());
    }
    if (logFiles_.size() > kMoreThan) deleteLogExcess(false);
    if (!messageFiles_.isEmpty()) deleteLogExcess(true);
    return !logFiles_.isEmpty();
}

void Logger::deleteLogExcess(bool isMessage)
{
    const qint64 nowUs = microsSinceEpoch(loggerNow());
    QStringList& files = isMessage ? messageFiles_ : logFiles_;
    const QString ending = isMessage ? QStringLiteral("-message.txt") : QStringLiteral("-log.txt");
    const qint64 retentionDays = isMessage ? 1 : 30;

    QStringList kept;
    for (const QString& path : std::as_const(files)) {
        QString name = QFileInfo(path).fileName();
        const qsizetype at = name.indexOf(ending);
        if (at >= 0) name.remove(at, ending.size());
        const QDate date = name.size() == 10 ? QDate::fromString(name, u"yyyy-MM-dd") : QDate();
        // A name that is not a date counts as made now, so it is always kept.
        const qint64 dateUs = date.isValid() ? QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch() * 1000 : nowUs;
        const qint64 wholeDays = (nowUs - dateUs) / kMicrosPerDay;
        if (wholeDays < retentionDays) {
            kept.append(path);
            continue;
        }
        if (QFile::exists(path) && !QFile::remove(path)) {
            qWarning("Logger: não foi possível apagar \"%s\"", qUtf8Printable(path));
            kept.append(path);
        }
    }
    files = kept;
}
