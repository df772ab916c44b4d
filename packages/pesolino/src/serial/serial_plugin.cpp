/*
 * Lists the machine's ports by name and makes port objects that the caller owns.
 */
#include "pesolino/src/serial/serial_plugin.h"

#include <QSerialPortInfo>

#include "pesolino/src/serial/dispositivo_serial.h"

QStringList SerialPluginImpl::listarPortasDisponiveis()
{
    QStringList nomes;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) nomes << info.portName();
    return nomes;
}

std::unique_ptr<IDispositivoSerial> SerialPluginImpl::obterDispositivoPelaPlataforma(const QString& nome)
{
    return std::make_unique<DispositivoSerial>(nome);
}

SerialPluginImpl& SerialPlugin::instance()
{
    // A function-local static is built once even when several threads make the first call
    // together; the reference handed out stays good until the process exits.
    static const std::unique_ptr<SerialPluginImpl> one = _setPlatform();
    return *one;
}

std::unique_ptr<SerialPluginImpl> SerialPlugin::_setPlatform() { return std::make_unique<SerialPluginImpl>(); }
