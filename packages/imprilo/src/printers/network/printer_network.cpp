/*
 * Sends a print job over TCP to the "host:port" held in the connection text. print parses the
 * text, and enviar resolves the host, tries its addresses in turn and writes the bytes on a
 * non-blocking socket, waiting with poll under time limits. Socket failures become exceptions in
 * lancarErroSocket, and print adds the configured address to the message of whatever
 * PrinterException comes out.
 */
#include "imprilo/src/printers/network/printer_network.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QStringList>

#include "imprilo/src/exceptions/printer_exception.h"

namespace {

using Clock = std::chrono::steady_clock;

int restanteMs(Clock::time_point prazo)
{
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Clock::now()).count();
    // Clamped at 0 because a negative timeout makes poll wait without limit.
    return falta > 0 ? static_cast<int>(falta) : 0;
}

// The socket errors a printer that is off, unplugged or elsewhere gives, in this host's codes.
[[noreturn]] void lancarErroSocket(int codigo)
{
    switch (codigo) {
    case ECONNREFUSED: throw PrinterException(PrinterNetwork::erroRecusou());
    case ETIMEDOUT: throw PrinterException(PrinterNetwork::erroTempoLimite());
    default: throw PrinterCommunicationErrorException(PrinterNetwork::erroComunicacao());
    }
}

// Owns the descriptor, so it is closed when sending throws as well as when it succeeds; copying is
// deleted because two owners would close it twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Waits for `events` until the deadline; false on time-out.
bool aguardar(int fd, short events, Clock::time_point prazo)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, restanteMs(prazo));
        // This also covers error and hang-up events; the send that follows reports the actual
        // failure.
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) lancarErroSocket(errno);
    }
}

// Returns a connected descriptor that the caller must close, or -1 with the reason in erro and
// nothing left open.
int conectar(const addrinfo* a, Clock::time_point prazo, int& erro)
{
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
        erro = errno;
        return -1;
    }
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
    // On a non-blocking socket EINPROGRESS means the connection is still being made; other codes
    // are final.
    if (errno != EINPROGRESS) {
        erro = errno;
        ::close(fd);
        return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int n;
    while ((n = ::poll(&p, 1, restanteMs(prazo))) < 0 && errno == EINTR) {
    }
    if (n == 0) {
        erro = ETIMEDOUT;
        ::close(fd);
        return -1;
    }
    // A writable socket only shows that the attempt has ended; SO_ERROR tells whether it
    // succeeded.
    int so = 0;
    socklen_t len = sizeof so;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so, &len);
    if (n < 0 || so != 0) {
        erro = n < 0 ? errno : so;
        ::close(fd);
        return -1;
    }
    return fd;
}

void enviar(const PrinterNetwork::Endereco& e, const QByteArray& bytes)
{
    // One deadline covers all the addresses, so a slow first one leaves less time for the next.
    const Clock::time_point prazoConexao = Clock::now() + imprilo::tempoLimite();
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    const QByteArray host = e.host.toUtf8();
    const QByteArray porta = QByteArray::number(e.porta);
    if (::getaddrinfo(host.constData(), porta.constData(), &dica, &lista) != 0 || !lista)
        throw PrinterCommunicationErrorException(PrinterNetwork::erroComunicacao());
    int erro = ECONNREFUSED;
    int fd = -1;
    for (const addrinfo* a = lista; a && fd < 0; a = a->ai_next) fd = conectar(a, prazoConexao, erro);
    ::freeaddrinfo(lista);
    // erro holds the reason from the last address tried.
    if (fd < 0) lancarErroSocket(erro);
    Socket socket(fd);

    // The printer takes its time with a long job: the limit counts from the last progress.
    qsizetype enviado = 0;
    while (enviado < bytes.size()) {
        // send may take only part of the data, hence the offset; MSG_NOSIGNAL turns a closed
        // connection into an error code instead of a SIGPIPE signal.
        const ssize_t n = ::send(fd, bytes.constData() + enviado, static_cast<size_t>(bytes.size() - enviado), MSG_NOSIGNAL);
        if (n > 0) {
            enviado += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The limit starts afresh at each wait, so a job may take longer in total as long as
            // the printer keeps accepting data.
            if (!aguardar(fd, POLLOUT, Clock::now() + imprilo::tempoLimite()))
                throw PrinterException(PrinterNetwork::erroTempoLimite());
            continue;
        }
        lancarErroSocket(n < 0 ? errno : EPIPE);
    }
}

}  // namespace

PrinterNetwork::Endereco PrinterNetwork::parse(const std::optional<QString>& conexao)
{
    if (!conexao) throw PrinterException(QStringLiteral("O IP da impressora não foi informado."));
    QStringList partes = conexao->split(QLatin1Char(':'));
    for (QString& p : partes) p = p.trimmed();
    if (partes.size() < 2) throw PrinterCommunicationErrorException(erroComunicacao());
    bool ok = false;
    const int porta = partes[1].toInt(&ok);
    // " impressora : 9100 " passes after trimming, while port 0, port 65536 or an empty host is
    // refused; parts after a second colon are ignored.
    if (partes[0].isEmpty() || !ok || porta <= 0 || porta > 65535)
        throw PrinterException(QStringLiteral("O IP da impressora não está no formato correto."));
    return {partes[0], porta};
}

void PrinterNetwork::print(const PrintParams& params)
{
    try {
        enviar(parse(params.conexao), params.bytes);
    } catch (const PrinterException& e) {
        // The new exception is a plain PrinterException whatever subclass was caught, and an
        // absent connection is shown as "null".
        throw PrinterException(e.message() + QStringLiteral("\nIP configurado: \"") +
                               (params.conexao ? *params.conexao : QStringLiteral("null")) + QLatin1Char('"'));
    }
}
