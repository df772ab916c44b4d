/*
 * Prints by writing bytes straight to a POSIX device path, and lists candidate paths by matching
 * file names in a few folders. print holds SIGPIPE back, opens the path through Dispositivo and
 * hands it the bytes; Dispositivo writes without blocking and waits with poll when the device is
 * full. The descriptor and the signal mask are released by destructors, so a job that throws
 * restores both. Listing opens no device.
 */
#include "imprilo/src/printers/usb_serial/printer_usb_serial.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include "imprilo/src/exceptions/printer_exception.h"
#include "imprilo/src/printers/network/printer_network.h"

namespace {

bool dispositivo(const struct stat& st) { return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode); }

// A device whose reader went away must fail the job, not kill the process with SIGPIPE: the
// signal is held back on this thread for the write and a pending one is taken off.
class SemSigpipe {
public:
    // The pending set is read before blocking, to tell a SIGPIPE that was already waiting from one
    // caused by our own write.
    SemSigpipe()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pendentes;
        sigpending(&pendentes);
        jaPendente_ = sigismember(&pendentes, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &anterior_);
    }
    ~SemSigpipe()
    {
        // A signal that was pending before belongs to someone else and stays pending.
        if (!jaPendente_) {
            sigset_t pendentes;
            sigpending(&pendentes);
            if (sigismember(&pendentes, SIGPIPE) == 1) {
                timespec zero{0, 0};
                // The zero timeout makes this take the signal without waiting for one.
                sigtimedwait(&pipe_, nullptr, &zero);
            }
        }
        // The old mask comes back last: unblocking with our SIGPIPE still pending would deliver
        // it.
        pthread_sigmask(SIG_SETMASK, &anterior_, nullptr);
    }

private:
    sigset_t pipe_;
    sigset_t anterior_;
    bool jaPendente_ = false;
};

class Dispositivo {
public:
    explicit Dispositivo(const QString& caminho)
    {
        const QByteArray c = QFile::encodeName(caminho);
        struct stat st{};
        if (::stat(c.constData(), &st) != 0 || !dispositivo(st)) throw PrinterException(PrinterUsbSerial::erroNaoIniciada());
        // O_NONBLOCK keeps open from waiting for a FIFO's reader or a modem line, and makes a full
        // device answer EAGAIN, which escrever relies on. O_NOCTTY stops a tty from becoming the
        // process's controlling terminal.
        fd_ = ::open(c.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw PrinterException(PrinterUsbSerial::erroNaoIniciada());
        // What was opened is what was checked (the path may have changed in between).
        if (::fstat(fd_, &st) != 0 || !dispositivo(st)) {
            ::close(fd_);
            throw PrinterException(PrinterUsbSerial::erroNaoIniciada());
        }
    }
    ~Dispositivo() { ::close(fd_); }
    // A copy would close the same descriptor twice.
    Dispositivo(const Dispositivo&) = delete;
    Dispositivo& operator=(const Dispositivo&) = delete;

    // Continues after partial writes: of 10 bytes with 4 accepted, the next write starts at offset
    // 4 with 6 left. A full device leads to a wait and another try; a write that returns 0 or
    // fails otherwise ends the job.
    void escrever(const char* dados, qsizetype tamanho)
    {
        qsizetype feito = 0;
        while (feito < tamanho) {
            const ssize_t n = ::write(fd_, dados + feito, static_cast<size_t>(tamanho - feito));
            if (n > 0) {
                feito += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                aguardarEspaco();
                continue;
            }
            throw PrinterCommunicationErrorException(PrinterNetwork::erroComunicacao());
        }
    }

private:
    void aguardarEspaco()
    {
        // The deadline is fixed once per wait, so interrupted polls do not stretch it: with 8000
        // ms, an interruption after 3000 leaves 5000. The next wait starts afresh, so a slow but
        // moving job may last longer in total.
        const auto prazo = std::chrono::steady_clock::now() + imprilo::tempoLimite();
        for (;;) {
            const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(prazo - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLOUT, 0};
            const int n = ::poll(&p, 1, falta.count() > 0 ? static_cast<int>(falta.count()) : 0);
            if (n > 0) {
                // Checked before returning, because poll also reports a lost device as an event,
                // with or without POLLOUT.
                if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
                    throw PrinterCommunicationErrorException(PrinterNetwork::erroComunicacao());
                return;
            }
            if (n == 0) throw PrinterException(PrinterNetwork::erroTempoLimite());
            if (errno != EINTR) throw PrinterCommunicationErrorException(PrinterNetwork::erroComunicacao());
        }
    }

    int fd_ = -1;
};

}  // namespace

std::vector<PrinterUsbSerial::Busca>& PrinterUsbSerial::buscas()
{
    static std::vector<Busca> todas{
        {QStringLiteral("/dev/usb"), {QStringLiteral("lp*")}},
        {QStringLiteral("/dev"), {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}},
    };
    return todas;
}

void PrinterUsbSerial::print(const PrintParams& params)
{
    if (!params.conexao || params.conexao->isEmpty()) throw PrinterException(QStringLiteral("A porta serial não foi informada."));
    // Declared before the device so that it is destroyed after it; SIGPIPE stays blocked until the
    // descriptor is closed.
    SemSigpipe semSigpipe;
    Dispositivo d(*params.conexao);
    if (params.envioRapido) {
        d.escrever(params.bytes.constData(), params.bytes.size());
    } else {
        for (qsizetype i = 0; i < params.bytes.size(); ++i) d.escrever(params.bytes.constData() + i, 1);
    }
}

std::vector<PrinterDevice> PrinterUsbSerial::getPrintersDevices()
{
    std::vector<PrinterDevice> lista;
    QSet<QString> vistos;
    for (const Busca& b : buscas()) {
        const QDir pasta(b.pasta);
        // QDir::System is what brings in device nodes and FIFOs, which QDir::Files alone leaves
        // out.
        for (const QString& nome : pasta.entryList(b.filtros, QDir::System | QDir::Files | QDir::NoDotAndDotDot,
                                                   QDir::Name)) {
            const QString caminho = pasta.absoluteFilePath(nome);
            // Paths that differ only after their first "{" are one printer.
            const QString chave = caminho.section(QLatin1Char('{'), 0, 0);
            // The first path found for a key wins; a path with no "{", such as /dev/usb/lp0, is
            // its own key.
            if (vistos.contains(chave)) continue;
            vistos.insert(chave);
            lista.push_back({QStringLiteral("Impressora USB"), caminho, EnumPrinterType::usbSerial});
        }
    }
    return lista;
}
