// Test child: "segurar <porta>" opens the port, sends the request and waits to be killed;
// "ler <porta>" reads the weight and prints it.
#include <cstdio>
#include <optional>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "pesolino/src/leitura_balanca.h"
#include "pesolino/src/serial/dispositivo_serial.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString modo = QString::fromLocal8Bit(argv[1]);
    const QString porta = QString::fromLocal8Bit(argv[2]);
    if (modo == QStringLiteral("segurar")) {
        DispositivoSerial d(porta);
        if (!d.openReadWrite()) return 3;
        d.configPort(4800, 8, 0, 1);
        d.write(QByteArray(1, 0x05));
        std::puts("ENVIADO");
        std::fflush(stdout);
        for (;;) QThread::sleep(1);
    }
    int codigo = 4;
    std::optional<QCoro::Task<void>> tarefa;
    QTimer::singleShot(0, [&] {
        tarefa = [](QString p, int* saida) -> QCoro::Task<void> {
            try {
                AmbienteLeituraBalanca amb;
                // The protocol's own waits shortened; the sleep, before the look for the answer, whole.
                amb.esperar = [](int ms) { return LeituraBalanca::esperarTimer(ms == 100 ? 100 : 10); };
                const double kg = co_await LeituraBalanca::lerPeso(
                    BalancaConfig(EnumModeloBalanca::toledo, p, 4800, 8, EnumParity::none, EnumStopBits::one, 100, 3000), amb);
                std::printf("PESO %s\n", QString::number(kg).toUtf8().constData());
                *saida = 0;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                *saida = 1;
            }
            QCoreApplication::exit(*saida);
        }(porta, &codigo);
    });
    return app.exec();
}
