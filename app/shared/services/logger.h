#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>

// Daily plain-text files in "logs" under the working directory: error entries, message entries
// and the special logs. Safe from any thread: an entry is assembled first and reaches its file in
// one append under one lock. Writing never throws; a false result means the entry was lost (the
// reason goes to qWarning). A write started from inside a write (a message handler that logs,
// say) is refused instead of recursing.
class Logger {
public:
    using Clock = std::chrono::system_clock::time_point (*)();
    using VersionSource = QString (*)();

    static bool saveLogFile(const QString& error, const QString& stackTrace = QString(), bool isMessage = false);
    static bool saveLogFile(const std::exception& error, const QString& stackTrace = QString(), bool isMessage = false);
    static bool saveUpdateBancoDados(const QString& text);
    static bool saveBaseCentralizadaHabilitadaDesabilitada(const QString& text);
    static bool saveConsultaDfeLogFile(const QString& text);
    // The caller leaves secrets out (see LogRedaction).
    static bool saveIfoodLogFile(const QString& text);

    // The folder from the current working directory, with a trailing "/".
    static void loadLogsPath();
    static QString logsPath();
    // Creates the folder when missing; false when it cannot be made.
    static bool loadLogsFolder();

    // The stack of the caller, one frame a line; null where the platform gives none.
    static QString currentStackTrace();

    // The application version, read for every entry; the build's version by default.
    static void setVersionSource(VersionSource source);
    // Where "now" comes from, for entries and retention; the system clock by default.
    static void setClock(Clock clock);

    // Retention at start. True when an error log file remains.
    bool check();
    void deleteLogExcess(bool isMessage = false);

    const QStringList& logFiles() const { return logFiles_; }
    const QStringList& messageFiles() const { return messageFiles_; }

private:
    QStringList logFiles_;
    QStringList messageFiles_;
};
