/*
 * Reads a weight over a serial port as a chain of coroutines. lerPeso repeats realizarLeitura,
 * which finds the port if asked to, opens and configures it, sends the request byte, waits, and
 * passes the answer to TratamentoLeitura. The port is opened and closed anew in each attempt.
 * Waits and port access both come from AmbienteLeituraBalanca, so they can be replaced together.
 */
#include "pesolino/src/leitura_balanca.h"

#include <exception>
#include <memory>

#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "pesolino/src/balanca_exceptions.h"
#include "pesolino/src/serial/dispositivo_serial.h"
#include "pesolino/src/serial/serial_plugin.h"
#include "pesolino/src/tratamento_leitura.h"

namespace {

// Fills in only the members left empty, so a caller may replace just the wait or just the ports.
AmbienteLeituraBalanca completo(AmbienteLeituraBalanca a)
{
    if (!a.esperar) a.esperar = &LeituraBalanca::esperarTimer;
    if (!a.serial) a.serial = &SerialPlugin::instance();
    return a;
}

}  // namespace

QCoro::Task<void> LeituraBalanca::esperarTimer(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(ms < 0 ? 0 : ms);
    co_await timer;
}

// Both parameters are taken by value because the coroutine outlives the call expression; the inner
// coroutines may then hold references to them while this one awaits.
QCoro::Task<double> LeituraBalanca::lerPeso(BalancaConfig config, AmbienteLeituraBalanca ambiente)
{
    const AmbienteLeituraBalanca amb = completo(std::move(ambiente));
    double peso = 0;
    int tentativa = 0;
    // A plain 0 is retried at once, an unstable or missing answer after the pause, which also
    // follows the last attempt. With a fixed port and no sleep, four unstable readings wait 4 x
    // (400 + 300) = 2800 ms.
    while (peso == 0 && tentativa < kTentativas) {
        // A co_await is not allowed inside a catch handler, so the handlers only set this flag.
        bool repetir = false;
        try {
            auto leitura = realizarLeitura(config, amb);
            peso = co_await std::move(leitura);
        } catch (const LeituraBalancaPesoInstavelException&) {
            repetir = true;
        } catch (const BalancaNoDataAvailableException&) {
            repetir = true;
        }
        if (repetir) {
            auto pausa = amb.esperar(kEsperaNovaTentativa);
            co_await std::move(pausa);
        }
        ++tentativa;
    }
    if (peso != 0) co_return peso;
    throw BalancaException(textos_balanca::semPeso());
}

QCoro::Task<double> LeituraBalanca::realizarLeitura(const BalancaConfig& config, const AmbienteLeituraBalanca& amb)
{
    QString nome = config.porta;
    if (config.portaAutomatica()) {
        auto deteccao = getPortaAutomatica(amb);
        nome = co_await std::move(deteccao);
    }
    // Also catches automatic detection that found nothing, since it returns an empty name.
    if (nome.trimmed().isEmpty()) throw LeituraBalancaErroPorta();
    std::unique_ptr<IDispositivoSerial> porta = amb.serial->obterDispositivoPelaPlataforma(nome);
    double peso = 0;
    // The failure is kept here so that the port is closed on both paths before it is thrown on.
    std::exception_ptr falha;
    try {
        // The port comes before the parity and stop-bit checks, so an unavailable port is the
        // failure reported when several apply.
        if (!portaDisponivel(*porta)) throw LeituraBalancaErroPorta();
        if (!config.parity) throw BalancaException(QStringLiteral("Selecione a forma de paridade da comunicação."));
        if (!config.stopBits) throw BalancaException(QStringLiteral("Selecione os bits de parada da comunicação (\"stop bits\")."));
        porta->configPort(config.baudRate, config.bits, Parity::codigo(*config.parity), StopBits::codigo(*config.stopBits));
        auto configurada = amb.esperar(kEsperaConfiguracao);
        co_await std::move(configurada);
        porta->write(QByteArray(1, kRequisicao));
        if (config.sleep > 0) {
            auto pausa = amb.esperar(config.sleep);
            co_await std::move(pausa);
        }
        if (porta->bytesAvailable() < 1) throw BalancaNoDataAvailableException();
        const QByteArray resposta = porta->read();
        porta->flush();
        peso = TratamentoLeitura::all(resposta, config);
    } catch (...) {
        falha = std::current_exception();
    }
    portCloseAndDispose(*porta);
    if (falha) std::rethrow_exception(falha);
    co_return peso;
}

// Sends no request: it takes the first listed port with bytes waiting after 400 ms. Ports are
// tried one after another, so three silent ones that open cost about 1200 ms.
QCoro::Task<QString> LeituraBalanca::getPortaAutomatica(const AmbienteLeituraBalanca& amb)
{
    const QStringList nomes = amb.serial->listarPortasDisponiveis();
    for (const QString& nome : nomes) {
        std::unique_ptr<IDispositivoSerial> porta = amb.serial->obterDispositivoPelaPlataforma(nome);
        bool enviando = false;
        if (portaDisponivel(*porta)) {
            try {
                auto espera = amb.esperar(kEsperaDeteccao);
                co_await std::move(espera);
                enviando = porta->bytesAvailable() >= 1;
            } catch (...) {
                enviando = false;
            }
        }
        portCloseAndDispose(*porta);
        if (enviando) co_return nome;
    }
    co_return QString();
}

// A port that is already open counts as available, and an exception while opening counts as
// unavailable.
bool LeituraBalanca::portaDisponivel(IDispositivoSerial& porta)
{
    try {
        return porta.isOpen() || porta.openReadWrite();
    } catch (...) {
        return false;
    }
}

void LeituraBalanca::portCloseAndDispose(IDispositivoSerial& porta)
{
    try {
        if (porta.isOpen()) porta.close();
    } catch (...) {
    }
    // A separate try, so that a failing close does not skip dispose; neither may throw, or it
    // would replace the failure the caller is holding.
    try {
        porta.dispose();
    } catch (...) {
    }
}
