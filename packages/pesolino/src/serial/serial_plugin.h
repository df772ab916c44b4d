#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class IDispositivoSerial;

// The library's entry to the serial ports of the machine. Holds no state.
class SerialPluginImpl {
public:
    virtual ~SerialPluginImpl() = default;
    // The names of the ports present, as the system lists them (pseudo-terminals never appear).
    virtual QStringList listarPortasDisponiveis();
    // A new port object for the name (or device path); not opened.
    virtual std::unique_ptr<IDispositivoSerial> obterDispositivoPelaPlataforma(const QString& nome);
};

// The one SerialPluginImpl of the process, made on first use.
class SerialPlugin {
public:
    static SerialPluginImpl& instance();

private:
    static std::unique_ptr<SerialPluginImpl> _setPlatform();
};
