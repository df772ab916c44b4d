#include "pesolino/src/serial/dispositivo_serial.h"

#include <optional>

#include <QSerialPort>

#include "pesolino/src/balanca_exceptions.h"

namespace {

// The stored codes are the serial ports' parity numbers; QSerialPort numbers odd and mark
// otherwise (3 and 5), so each code is mapped by name.
std::optional<QSerialPort::Parity> paridadeQt(int codigo)
{
    switch (codigo) {
    case 0: return QSerialPort::NoParity;
    case 1: return QSerialPort::OddParity;
    case 2: return QSerialPort::EvenParity;
    case 3: return QSerialPort::MarkParity;
    case 4: return QSerialPort::SpaceParity;
    default: return std::nullopt;
    }
}

std::optional<QSerialPort::StopBits> stopBitsQt(int codigo)
{
    switch (codigo) {
    case 1: return QSerialPort::OneStop;
    case 2: return QSerialPort::TwoStop;
#ifdef _WIN32
    // Elsewhere QSerialPort takes 1.5 silently as one stop bit.
    case 3: return QSerialPort::OneAndHalfStop;
#endif
    default: return std::nullopt;
    }
}

}  // namespace

namespace codigos_serial {
int paridade(int codigo)
{
    const auto p = paridadeQt(codigo);
    return p ? static_cast<int>(*p) : -1;
}
int stopBits(int codigo)
{
    const auto s = stopBitsQt(codigo);
    return s ? static_cast<int>(*s) : -1;
}
}  // namespace codigos_serial

DispositivoSerial::DispositivoSerial(const QString& nome) : port_(std::make_unique<QSerialPort>())
{
    port_->setPortName(nome);
}

DispositivoSerial::~DispositivoSerial() = default;

bool DispositivoSerial::openReadWrite() { return port_ && port_->open(QIODevice::ReadWrite); }

bool DispositivoSerial::isOpen() { return port_ && port_->isOpen(); }

void DispositivoSerial::configPort(int baudRate, int bits, int parity, int stopBits)
{
    if (!port_) throw BalancaException(textos_balanca::configuracaoRecusada());
    const std::optional<QSerialPort::StopBits> stop = stopBitsQt(stopBits);
    if (!stop) throw BalancaException(textos_balanca::stopBitsNaoSuportados());
    const std::optional<QSerialPort::Parity> paridade = paridadeQt(parity);
    const bool ok = baudRate > 0 && bits >= 5 && bits <= 8 && paridade && port_->setBaudRate(baudRate) &&
                    port_->setDataBits(static_cast<QSerialPort::DataBits>(bits)) && port_->setStopBits(*stop) &&
                    port_->setParity(*paridade);
    if (!ok) throw BalancaException(textos_balanca::configuracaoRecusada());
}

void DispositivoSerial::write(const QByteArray& bytes)
{
    if (!port_ || port_->write(bytes) < 0) throw BalancaException(textos_balanca::falhaComunicacao());
    // Hands the bytes to the driver now, as far as it takes them, without waiting.
    port_->flush();
    verificarErro();
}

int DispositivoSerial::bytesAvailable()
{
    if (!port_) return 0;
    // Takes in what the driver holds even when the event loop has not turned since it came.
    port_->waitForReadyRead(0);
    verificarErro();
    return static_cast<int>(port_->bytesAvailable());
}

QByteArray DispositivoSerial::read()
{
    if (!port_) return {};
    const QByteArray bytes = port_->readAll();
    verificarErro();
    return bytes;
}

void DispositivoSerial::flush()
{
    if (port_ && port_->isOpen()) port_->clear(QSerialPort::AllDirections);
}

bool DispositivoSerial::close()
{
    if (!port_) return false;
    port_->close();
    return true;
}

void DispositivoSerial::dispose() { port_.reset(); }

void DispositivoSerial::verificarErro()
{
    const QSerialPort::SerialPortError erro = port_->error();
    if (erro == QSerialPort::NoError) return;
    // A look with nothing new sets the time-out error: that is no failure.
    if (erro == QSerialPort::TimeoutError) {
        port_->clearError();
        return;
    }
    port_->clearError();
    throw BalancaException(textos_balanca::falhaComunicacao());
}
