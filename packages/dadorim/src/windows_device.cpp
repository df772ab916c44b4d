/*
 * Finds the machine's serial and manufacturer by running wmic and PowerShell and reading what they
 * print. `WindowsDevice` chooses the queries and their fallbacks, while the executor starts each
 * process, waits for it and throws when it fails to start or overruns. The calling thread is
 * blocked throughout, and no answer is kept between calls.
 */
#include "dadorim/src/windows_device.h"

#include <stdexcept>

#include <QProcess>

namespace dadorim {

namespace {

// The limit applies to the start and to the run separately, so a call can last almost twice
// `limiteMs`, plus up to a second after the kill for the process to go away.
QByteArray executar(QProcess& processo, int limiteMs, const QString& oQue)
{
    if (!processo.waitForStarted(limiteMs))
        throw std::runtime_error(QStringLiteral("Não foi possível executar %1").arg(oQue).toStdString());
    if (!processo.waitForFinished(limiteMs)) {
        processo.kill();
        processo.waitForFinished(1000);
        throw std::runtime_error(QStringLiteral("%1 não terminou a tempo").arg(oQue).toStdString());
    }
    return processo.readAllStandardOutput();
}

}  // namespace

QByteArray ExecutorProcessosSistema::viaShell(const QString& linha)
{
    QProcess processo;
#ifdef _WIN32
    processo.setProgram(QStringLiteral("cmd.exe"));
    // Native arguments reach cmd.exe exactly as written, without the quoting QProcess applies to
    // an argument list.
    processo.setNativeArguments(QStringLiteral("/c ") + linha);
#else
    processo.setProgram(QStringLiteral("/bin/sh"));
    processo.setArguments({QStringLiteral("-c"), linha});
#endif
    processo.start();
    // Only the first word names the command in an error: "wmic bios get serialnumber" is reported
    // as "wmic".
    return executar(processo, limiteMs_, linha.section(QLatin1Char(' '), 0, 0));
}

QByteArray ExecutorProcessosSistema::programa(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    return executar(processo, limiteMs_, programa);
}

QString WindowsDevice::valorWmic(const QByteArray& saida)
{
    // For "UUID  \r\r\nABC-1  \r\r\n" the second part is "ABC-1  \r\r", and trimming leaves
    // "ABC-1". Output without a line feed has one part and gives an empty text.
    const QList<QByteArray> partes = saida.split('\n');
    if (partes.size() < 2) return {};
    return QString::fromLocal8Bit(partes[1]).trimmed();
}

QString WindowsDevice::viaWmic(const QString& alias, const QString& propriedade)
{
    // Fixed words only: nothing from outside reaches the shell.
    return valorWmic(executor_.viaShell(QStringLiteral("wmic ") + alias + QStringLiteral(" get ") + propriedade));
}

QString WindowsDevice::viaCimInstance(const QString& classe, const QString& propriedade)
{
    // No system shell runs here: PowerShell joins these arguments into one command and interprets
    // the "|" itself.
    const QStringList argumentos{QStringLiteral("Get-CimInstance"), QStringLiteral("-ClassName"), classe,
                                 QStringLiteral("|"),               QStringLiteral("Select-Object"),
                                 QStringLiteral("-ExpandProperty"), propriedade};
    return QString::fromLocal8Bit(executor_.programa(QStringLiteral("powershell"), argumentos)).trimmed();
}

std::optional<QString> WindowsDevice::serial()
{
    // One try covers both wmic queries, so when the first throws the second is skipped and
    // PowerShell is asked at once.
    try {
        if (QString v = viaWmic(QStringLiteral("csproduct"), QStringLiteral("UUID")); !v.isEmpty()) return v;
        if (QString v = viaWmic(QStringLiteral("bios"), QStringLiteral("serialnumber")); !v.isEmpty()) return v;
    } catch (const std::exception&) {
        // wmic is gone from newer Windows: PowerShell answers the same.
    }
    // These calls are outside the try, so a PowerShell failure leaves `serial()` as an exception;
    // nullopt means both queries ran and printed nothing.
    if (QString v = viaCimInstance(QStringLiteral("Win32_ComputerSystemProduct"), QStringLiteral("UUID")); !v.isEmpty())
        return v;
    if (QString v = viaCimInstance(QStringLiteral("Win32_BIOS"), QStringLiteral("SerialNumber")); !v.isEmpty()) return v;
    return std::nullopt;
}

std::optional<QString> WindowsDevice::manufacturer()
{
    try {
        if (QString v = viaWmic(QStringLiteral("computersystem"), QStringLiteral("manufacturer")); !v.isEmpty()) return v;
    } catch (const std::exception&) {
    }
    // Here a PowerShell failure is caught as well and ends as nullopt, unlike in `serial()`.
    try {
        if (QString v = viaCimInstance(QStringLiteral("Win32_ComputerSystem"), QStringLiteral("Manufacturer")); !v.isEmpty())
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace dadorim
