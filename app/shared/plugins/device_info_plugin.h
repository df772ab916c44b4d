#pragma once

#include <memory>

#include <QString>

// What machine and which build the application runs on. A platform class reads anew on each
// call (on Windows through slow system queries); `instance()` reads each value once per process,
// on whichever thread asks first, and keeps it.
class DeviceInfoPluginBase {
public:
    virtual ~DeviceInfoPluginBase() = default;
    virtual QString serial() = 0;        // the machine serial
    virtual QString device() = 0;        // "<board> <product> - <processor> - <memory> GB"
    virtual QString model() = 0;         // the same text as device()
    virtual QString manufacturer() = 0;
    virtual QString appVersion() = 0;    // major.minor.build, empty when unknown
    // The runtime and the operating system, as they report themselves.
    virtual QString operationalSystem();
    virtual QString operationalSystemVersion();

    static DeviceInfoPluginBase& instance();

private:
    static std::unique_ptr<DeviceInfoPluginBase> setPlatform();
};

#ifdef _WIN32
class DeviceInfoPluginWindows : public DeviceInfoPluginBase {
public:
    QString serial() override;
    QString device() override;
    QString model() override { return device(); }
    QString manufacturer() override;
    QString appVersion() override;
};
#else
// Machine id, DMI board and vendor files, /proc/cpuinfo and /proc/meminfo; the version is the
// build's. `root` lets a test point it at a fake tree.
class DeviceInfoPluginLinux : public DeviceInfoPluginBase {
public:
    explicit DeviceInfoPluginLinux(QString root = QStringLiteral("/")) : root_(std::move(root)) {}
    QString serial() override;
    QString device() override;
    QString model() override { return device(); }
    QString manufacturer() override;
    QString appVersion() override;

private:
    QString path(const char* relative) const;
    QString root_;
};
#endif
