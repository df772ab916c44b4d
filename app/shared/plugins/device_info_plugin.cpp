/*
 * Reads the machine's identity and the application version, through PowerShell, the registry and
 * Win32 calls on Windows and through files under root_ elsewhere. instance() wraps the platform
 * object in a cache, so the slow reads happen on first use and later callers get the stored text.
 * The platform classes gather raw values and leave the choosing and formatting to DeviceInfoText.
 * A value that cannot be read mostly turns into an empty or "not found" text, but a PowerShell
 * that does not start raises an exception.
 */
#include "shared/plugins/device_info_plugin.h"

#include <mutex>
#include <optional>

#include <QFile>
#include <QSysInfo>
#include <QtGlobal>

#include "shared/plugins/device_info_text.h"
#include "shared/utils/versao_aplicativo.h"

#ifdef _WIN32
#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <stdexcept>
#include <vector>
#include <windows.h>
#endif

using namespace DeviceInfoText;

// qVersion() is the Qt library loaded at run time, which can differ from the one compiled against.
QString DeviceInfoPluginBase::operationalSystem() { return QStringLiteral("Qt %1").arg(QLatin1String(qVersion())); }

QString DeviceInfoPluginBase::operationalSystemVersion()
{
    return QStringLiteral("%1 (%2 %3)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
}

namespace {

// The machine does not change while the process runs: each value is read once and kept.
class CachedDeviceInfo : public DeviceInfoPluginBase {
public:
    explicit CachedDeviceInfo(std::unique_ptr<DeviceInfoPluginBase> platform) : platform_(std::move(platform)) {}
    QString serial() override { return serial_.get([this] { return platform_->serial(); }); }
    QString device() override { return device_.get([this] { return platform_->device(); }); }
    // The platform's model() calls its device(), so the first model() repeats that read even when
    // device_ is already filled.
    QString model() override { return model_.get([this] { return platform_->model(); }); }
    QString manufacturer() override { return manufacturer_.get([this] { return platform_->manufacturer(); }); }
    QString appVersion() override { return appVersion_.get([this] { return platform_->appVersion(); }); }
    // Not cached: both system texts are composed anew at each call, without the slow queries.
    QString operationalSystem() override { return platform_->operationalSystem(); }
    QString operationalSystemVersion() override { return platform_->operationalSystemVersion(); }

private:
    // A value read once; a failed read is tried again by the next caller.
    class Once {
    public:
        template <typename Read>
        QString get(Read read)
        {
            // The lock is held during the read, so threads asking for the same value wait for one
            // read instead of starting their own. Each value has its own mutex, and a slow serial
            // does not delay the manufacturer.
            std::lock_guard lock(mutex_);
            // If read() throws, value_ stays unset and the next call tries again. An empty text
            // counts as a successful read and is kept for the rest of the process.
            if (!value_) value_ = read();
            return *value_;
        }

    private:
        std::mutex mutex_;
        std::optional<QString> value_;
    };
    std::unique_ptr<DeviceInfoPluginBase> platform_;
    Once serial_, device_, model_, manufacturer_, appVersion_;
};

}  // namespace

DeviceInfoPluginBase& DeviceInfoPluginBase::instance()
{
    static const std::unique_ptr<DeviceInfoPluginBase> one = std::make_unique<CachedDeviceInfo>(setPlatform());
    return *one;
}

std::unique_ptr<DeviceInfoPluginBase> DeviceInfoPluginBase::setPlatform()
{
#ifdef _WIN32
    return std::make_unique<DeviceInfoPluginWindows>();
#else
    return std::make_unique<DeviceInfoPluginLinux>();
#endif
}

#ifdef _WIN32

namespace {

// Runs one query and returns its trimmed standard output. Error output is not looked at, so a
// query that prints only an error gives an empty text.
QString powershell(const QString& query)
{
    QProcess p;
    p.start(QStringLiteral("powershell"), {QStringLiteral("-Command"), query});
    if (!p.waitForStarted()) throw std::runtime_error("powershell could not be started");
    // -1 means no time limit: the calling thread is blocked until PowerShell exits.
    p.waitForFinished(-1);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Returns the value as text. A missing key or value gives "<name> not found" instead of an error,
// and that sentence then appears in the device text; types other than REG_SZ and REG_DWORD give an
// empty text.
QString registryValue(HKEY root, const QString& keyPath, const QString& valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, reinterpret_cast<LPCWSTR>(keyPath.utf16()), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return keyPath + QStringLiteral(" not found");
    // A value longer than 256 bytes makes the query fail and is reported as not found.
    BYTE data[256] = {};
    DWORD type = 0;
    DWORD size = sizeof data;
    const LONG r = RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(valueName.utf16()), nullptr, &type, data, &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return valueName + QStringLiteral(" not found");
    if (type == REG_SZ) {
        const auto* chars = reinterpret_cast<const char16_t*>(data);
        // Registry strings may lack a final zero, so the scan is bounded by the size, which is in
        // bytes. "ABC" with its zero takes 8 bytes: the limit is 4 characters and the scan stops
        // at 3.
        qsizetype n = 0;
        while (n < qsizetype(size / 2) && chars[n] != 0) ++n;
        return QString::fromUtf16(chars, n);
    }
    if (type == REG_DWORD) return QString::number(*reinterpret_cast<const DWORD*>(data));
    return {};
}

}  // namespace

// Both queries run each time, even when the UUID is enough; the BIOS serial counts only if the
// UUID is blank.
QString DeviceInfoPluginWindows::serial()
{
    const QString uuid = powershell(
        QStringLiteral("Get-WmiObject -Class Win32_ComputerSystemProduct | Select-Object -ExpandProperty UUID"));
    const QString bios =
        powershell(QStringLiteral("Get-WmiObject -Class Win32_BIOS | Select-Object -ExpandProperty SerialNumber"));
    return escolherSerial(uuid, bios);
}

QString DeviceInfoPluginWindows::device()
{
    const QString bios = QStringLiteral("HARDWARE\\DESCRIPTION\\System\\BIOS");
    const QString cpu = QStringLiteral("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0");
    ULONGLONG kilobytes = 0;
    // A failed call becomes nullopt, which ends up as "0.0 GB"; 16777216 kilobytes become 16384
    // megabytes and "16.0 GB".
    const std::optional<quint64> installed =
        GetPhysicallyInstalledSystemMemory(&kilobytes) ? std::optional<quint64>(kilobytes) : std::nullopt;
    return deviceText(registryValue(HKEY_LOCAL_MACHINE, bios, QStringLiteral("BaseBoardManufacturer")),
                      registryValue(HKEY_LOCAL_MACHINE, bios, QStringLiteral("BaseBoardProduct")),
                      registryValue(HKEY_LOCAL_MACHINE, cpu, QStringLiteral("ProcessorNameString")),
                      megabytesFromKilobytes(installed));
}

QString DeviceInfoPluginWindows::manufacturer()
{
    return powershell(
        QStringLiteral("Get-WmiObject -Class Win32_ComputerSystem | Select-Object -ExpandProperty Manufacturer"));
}

QString DeviceInfoPluginWindows::appVersion()
{
    const std::wstring exe = QCoreApplication::applicationFilePath().toStdWString();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
    if (size == 0) {
        std::puts("GetFileVersionInfoSize failed");
        return {};
    }
    std::vector<BYTE> block(size, 0);
    if (!GetFileVersionInfoW(exe.c_str(), 0, size, block.data())) {
        std::puts("GetFileVersionInfo failed.");
        return {};
    }
    // VerQueryValueW points info into block instead of copying, so block must live until the
    // version text is built.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&info), &length) || !info) {
        std::puts("VerQueryValue failed.");
        return {};
    }
    return versionText(info->dwFileVersionMS, info->dwFileVersionLS);
}

#else

namespace {

// nullopt means the file could not be opened; a blank file gives an empty text.
std::optional<QString> readTrimmed(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(f.readAll()).trimmed();
}

// "key : value" line of a /proc file.
std::optional<QString> procField(const QString& path, const QString& key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine());
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Trimming the key removes the padding before the colon, as in "model name\t: X". The
        // first match wins, which suits cpuinfo, where the field is repeated for each processor.
        if (colon > 0 && line.left(colon).trimmed() == key) return line.mid(colon + 1).trimmed();
    }
    return std::nullopt;
}

}  // namespace

// No separator is added, so root_ must end with a slash and the relative path must not start with
// one.
QString DeviceInfoPluginLinux::path(const char* relative) const { return root_ + QLatin1String(relative); }

// The D-Bus file is the fallback for a missing or blank /etc/machine-id. Upper case gives one
// spelling whichever file answered.
QString DeviceInfoPluginLinux::serial()
{
    return escolherSerial(readTrimmed(path("etc/machine-id")).value_or(QString()),
                          readTrimmed(path("var/lib/dbus/machine-id")).value_or(QString()))
        .toUpper();
}

QString DeviceInfoPluginLinux::device()
{
    std::optional<quint64> kilobytes;
    if (const auto total = procField(path("proc/meminfo"), QStringLiteral("MemTotal"))) {
        bool ok = false;
        // The field reads like "16384000 kB", and only the part before the space is converted.
        // That gives 16000 megabytes, shown as "15.625 GB".
        const quint64 kb = total->section(QLatin1Char(' '), 0, 0).toULongLong(&ok);
        if (ok && kb > 0) kilobytes = kb;
    }
    // What the machine does not tell is left out: no "not found" sentence, no "0.0 GB".
    auto presentes = [](const QStringList& partes, const QString& separador) {
        QStringList out;
        for (const QString& p : partes)
            if (!p.trimmed().isEmpty()) out << p.trimmed();
        return out.join(separador);
    };
    // Joined in two stages, so a missing part takes its separator with it: without board files the
    // text starts at the processor, as in "X - 15.625 GB".
    const QString placa = presentes({readTrimmed(path("sys/class/dmi/id/board_vendor")).value_or(QString()),
                                     readTrimmed(path("sys/class/dmi/id/board_name")).value_or(QString())},
                                    QStringLiteral(" "));
    const QString memoria =
        kilobytes ? gigabytesText(megabytesFromKilobytes(kilobytes)) + QStringLiteral(" GB") : QString();
    return removerAcentos(presentes(
        {placa, procField(path("proc/cpuinfo"), QStringLiteral("model name")).value_or(QString()), memoria}, QStringLiteral(" - ")));
}

QString DeviceInfoPluginLinux::manufacturer()
{
    // An unreadable file gives an empty text, which DeviceInfoLoader::toMap() turns into
    // "Unidentified".
    return readTrimmed(path("sys/class/dmi/id/sys_vendor")).value_or(QString());
}

QString DeviceInfoPluginLinux::appVersion() { return threePartVersion(versaoAplicativo()); }

#endif
