#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

class QSerialPort;

// QSerialPort's numbers for the stored codes, -1 where a port here takes no such setting.
namespace codigos_serial {
int paridade(int codigo);
int stopBits(int codigo);
}  // namespace codigos_serial

// One serial port as a reading uses it. None of the operations blocks: writes go out as far as
// the driver takes them, reads take what is waiting now.
class IDispositivoSerial {
public:
    virtual ~IDispositivoSerial() = default;
    // True when the port opened for reading and writing.
    virtual bool openReadWrite() = 0;
    virtual bool isOpen() = 0;
    // Line speed, data bits, then the stored codes of stop bits and parity; throws the
    // Portuguese text of a refused setting.
    virtual void configPort(int baudRate, int bits, int parity, int stopBits) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // The bytes waiting in the input buffer now.
    virtual int bytesAvailable() = 0;
    virtual QByteArray read() = 0;
    // Discards what is left in both directions.
    virtual void flush() = 0;
    virtual bool close() = 0;
    // Frees the port; the object is not used afterwards.
    virtual void dispose() = 0;
};

// A port reached through QSerialPort, by its name (COM1, ttyS0) or its device path.
class DispositivoSerial : public IDispositivoSerial {
public:
    explicit DispositivoSerial(const QString& nome);
    ~DispositivoSerial() override;

    bool openReadWrite() override;
    bool isOpen() override;
    void configPort(int baudRate, int bits, int parity, int stopBits) override;
    void write(const QByteArray& bytes) override;
    int bytesAvailable() override;
    QByteArray read() override;
    void flush() override;
    bool close() override;
    void dispose() override;

private:
    // Throws the communication failure when the port reported a read, write or device error.
    void verificarErro();
    std::unique_ptr<QSerialPort> port_;
};
