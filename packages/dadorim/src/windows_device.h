#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dadorim {

// Runs the look-up programs; a test gives a fake one. Each call throws when the program cannot
// be started and otherwise returns its standard output, whatever its exit code.
class ExecutorProcessos {
public:
    virtual ~ExecutorProcessos() = default;
    // Through the system shell, as one command line.
    virtual QByteArray viaShell(const QString& linha) = 0;
    // The program itself with its own argument list (nothing the shell could read into it).
    virtual QByteArray programa(const QString& programa, const QStringList& argumentos) = 0;
};

// QProcess, waiting for each run to end (at most `limiteMs`).
class ExecutorProcessosSistema final : public ExecutorProcessos {
public:
    explicit ExecutorProcessosSistema(int limiteMs = 15000) : limiteMs_(limiteMs) {}
    QByteArray viaShell(const QString& linha) override;
    QByteArray programa(const QString& programa, const QStringList& argumentos) override;

private:
    int limiteMs_;
};

// The machine's serial and manufacturer as Windows reports them: wmic first, then PowerShell's
// Get-CimInstance where wmic is gone or says nothing.
class WindowsDevice {
public:
    explicit WindowsDevice(ExecutorProcessos& executor) : executor_(executor) {}
    std::optional<QString> serial();
    std::optional<QString> manufacturer();

    // wmic prints the property's name and then its value: the second line, trimmed.
    static QString valorWmic(const QByteArray& saida);

private:
    QString viaWmic(const QString& alias, const QString& propriedade);
    QString viaCimInstance(const QString& classe, const QString& propriedade);
    ExecutorProcessos& executor_;
};

}  // namespace dadorim
