#pragma once

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "pesolino/src/balanca_config.h"

class IDispositivoSerial;
class SerialPluginImpl;

// What a reading waits with and where it finds the ports. The defaults: a QTimer await on the
// calling (UI) thread, and the process's SerialPlugin instance.
struct AmbienteLeituraBalanca {
    std::function<QCoro::Task<void>(int ms)> esperar;
    SerialPluginImpl* serial = nullptr;
};

// The weight on a checkout scale. Runs on the event loop's thread; the waits are the protocol's
// and never block it.
class LeituraBalanca {
public:
    // Kilograms, never 0; up to 4 readings while the scale answers 0, unstable or nothing (300 ms
    // apart after the last two). Every failure's text is the message to show.
    static QCoro::Task<double> lerPeso(BalancaConfig config, AmbienteLeituraBalanca ambiente = {});

    // The waits of one reading (ms).
    static constexpr int kEsperaConfiguracao = 400;
    static constexpr int kEsperaNovaTentativa = 300;
    static constexpr int kEsperaDeteccao = 400;
    static constexpr int kTentativas = 4;
    static constexpr char kRequisicao = 0x05;

    static QCoro::Task<void> esperarTimer(int ms);

private:
    static QCoro::Task<double> realizarLeitura(const BalancaConfig& config, const AmbienteLeituraBalanca& ambiente);
    static QCoro::Task<QString> getPortaAutomatica(const AmbienteLeituraBalanca& ambiente);
    static bool portaDisponivel(IDispositivoSerial& porta);
    static void portCloseAndDispose(IDispositivoSerial& porta);
};
