/*
 * Lists, opens and uses serial ports through libserialport, turning its error codes into
 * AppException. `open` finds the port, opens it, hands it to a LibSerialConnection and then
 * applies the settings. From that hand-over on the connection owns the port, and its destructor
 * closes and frees it.
 */
#include "shared/plugins/serial_plugin.h"

#include <libserialport.h>

#include "shared/exceptions/app_exception.h"

namespace {

QString lastError()
{
    // The library allocates this text, so it is copied before being freed. Call this straight
    // after the failure, since a later system call may replace the error it describes.
    char* text = sp_last_error_message();
    const QString out = text ? QString::fromLocal8Bit(text).trimmed() : QString();
    sp_free_error_message(text);
    return out;
}

class LibSerialConnection : public SerialConnection {
public:
    explicit LibSerialConnection(sp_port* port) : port_(port) {}
    ~LibSerialConnection() override
    {
        sp_close(port_);
        sp_free_port(port_);
    }
    void write(const QByteArray& bytes, std::chrono::milliseconds timeout) override
    {
        const sp_return r = sp_blocking_write(port_, bytes.constData(), size_t(bytes.size()), unsigned(timeout.count()));
        // A partial write counts as a failure: 6 of 10 bytes sent before the time-out throws,
        // although those 6 have already left.
        if (r < 0 || r != bytes.size())
            throw AppException(QStringLiteral("Falha ao enviar dados pela porta serial: %1").arg(lastError()));
    }
    QByteArray read(int maxBytes, std::chrono::milliseconds timeout) override
    {
        QByteArray out(maxBytes, Qt::Uninitialized);
        // Returns as soon as some data arrives, without waiting for `maxBytes`. If 8 bytes come
        // for a request of 64, the resize below cuts the buffer to 8 and drops its uninitialised
        // rest; a time-out gives an empty array.
        const sp_return r = sp_blocking_read_next(port_, out.data(), size_t(maxBytes), unsigned(timeout.count()));
        if (r < 0) throw AppException(QStringLiteral("Falha ao ler a porta serial: %1").arg(lastError()));
        out.resize(r);
        return out;
    }

private:
    sp_port* port_;
};

}  // namespace

QStringList SerialPluginImpl::availablePorts()
{
    QStringList names;
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) return names;
    for (sp_port** p = ports; *p; ++p) names << QString::fromLocal8Bit(sp_get_port_name(*p));
    sp_free_port_list(ports);
    return names;
}

std::unique_ptr<SerialConnection> SerialPluginImpl::open(const QString& name, const SerialSettings& s)
{
    sp_port* port = nullptr;
    if (sp_get_port_by_name(name.toLocal8Bit().constData(), &port) != SP_OK || sp_open(port, SP_MODE_READ_WRITE) != SP_OK) {
        // The error is read before the port is freed, which could disturb it. `port` is still null
        // if the name was not found, and set if only the opening failed.
        const QString error = lastError();
        if (port) sp_free_port(port);
        throw AppException(QStringLiteral("Não foi possível abrir a porta serial %1: %2").arg(name, error));
    }
    const sp_parity parity = s.parity == SerialSettings::Parity::odd    ? SP_PARITY_ODD
                             : s.parity == SerialSettings::Parity::even ? SP_PARITY_EVEN
                                                                        : SP_PARITY_NONE;
    auto connection = std::make_unique<LibSerialConnection>(port);  // closes the port on a throw below
    // The chain stops at the first setting refused, so `lastError()` describes that one; it is
    // read before the unwinding closes the port.
    if (sp_set_baudrate(port, s.baudRate) != SP_OK || sp_set_bits(port, s.dataBits) != SP_OK ||
        sp_set_parity(port, parity) != SP_OK || sp_set_stopbits(port, s.stopBits) != SP_OK ||
        sp_set_flowcontrol(port, SP_FLOWCONTROL_NONE) != SP_OK)
        throw AppException(QStringLiteral("Não foi possível configurar a porta serial %1: %2").arg(name, lastError()));
    return connection;
}

SerialPlugin& SerialPlugin::instance()
{
    static const std::unique_ptr<SerialPlugin> one = setPlatform();
    return *one;
}

std::unique_ptr<SerialPlugin> SerialPlugin::setPlatform() { return std::make_unique<SerialPluginImpl>(); }
