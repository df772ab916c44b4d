// One checkout-scale reading through the library against a bare exchange with the same fake on
// the same pseudo-terminal pair; and a reading with the protocol's own waits.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include "../esperar_eventos.h"
#include "fake_balanca.h"
#include "pesolino/src/leitura_balanca.h"

namespace {

using test_support::FakeBalanca;

test_support::FakeBalanca& balanca()
{
    static FakeBalanca fake;
    static const bool pronto = [] {
        fake.roteiro({FakeBalanca::Passo::responder(FakeBalanca::quadroEtx("01250"))});
        return true;
    }();
    (void)pronto;
    return fake;
}

BalancaConfig config(int sleep)
{
    return BalancaConfig(EnumModeloBalanca::toledo, QString::fromStdString(balanca().caminho()), 4800, 8, EnumParity::none,
                         EnumStopBits::one, sleep, 3000);
}

double lerUmaVez(const BalancaConfig& c, const AmbienteLeituraBalanca& amb)
{
    std::optional<double> peso;
    bool fim = false;
    auto corpo = [](BalancaConfig c, AmbienteLeituraBalanca a, std::optional<double>* p, bool* f) -> QCoro::Task<void> {
        try {
            *p = co_await LeituraBalanca::lerPeso(c, a);
        } catch (...) {
        }
        *f = true;
    };
    QCoro::Task<void> t = corpo(c, amb, &peso, &fim);
    esperarEventos([&] { return fim; });
    return peso.value_or(0);
}

// QSerialPort takes a lock file in /run/lock at every open and removes it at close, with an
// fdatasync: on a disk (some containers) that is about 1.5 ms a reading, on the tmpfs a desktop
// system mounts there next to nothing. The row says which one it measured.
const char* pastaDeTravas()
{
    struct statfs fs {};
    if (statfs("/run/lock", &fs) != 0) return "travas: /run/lock ausente";
    return fs.f_type == 0x01021994 ? "travas em tmpfs" : "travas em disco (fdatasync por abertura)";
}

// The library's reading, the 400 ms wait after configuring injected to 0 and a 5 ms sleep.
void BM_LerPeso_Pesolino(benchmark::State& state)
{
    state.SetLabel(pastaDeTravas());
    AmbienteLeituraBalanca amb;
    amb.esperar = [](int ms) { return LeituraBalanca::esperarTimer(ms == LeituraBalanca::kEsperaConfiguracao ? 0 : ms); };
    const BalancaConfig c = config(5);
    for (auto _ : state) {
        const double kg = lerUmaVez(c, amb);
        if (kg != 1.25) state.SkipWithError("leitura falhou");
    }
}
BENCHMARK(BM_LerPeso_Pesolino)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The same exchange by hand: open, raw, 0x05, 5 ms, FIONREAD, read, close.
void BM_LerPeso_RawExchange(benchmark::State& state)
{
    const std::string caminho = balanca().caminho();
    for (auto _ : state) {
        const int fd = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        cfsetspeed(&t, B4800);
        tcsetattr(fd, TCSANOW, &t);
        const char req = 0x05;
        [[maybe_unused]] ssize_t w = ::write(fd, &req, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int n = 0;
        ioctl(fd, FIONREAD, &n);
        // On a loaded machine the fake's thread may answer after the pause: wait for the whole
        // frame rather than fail the row (the library would retry, which its row would show).
        char buf[64];
        ssize_t r = 0;
        for (int espera = 0; espera < 100 && r < 7; ++espera) {
            pollfd p{fd, POLLIN, 0};
            if (r > 0 || n < 1) ::poll(&p, 1, 1);
            const ssize_t lido = ::read(fd, buf + r, sizeof buf - static_cast<size_t>(r));
            if (lido > 0) r += lido;
            n = static_cast<int>(r);
        }
        tcflush(fd, TCIOFLUSH);
        ::close(fd);
        if (n < 1 || r < 7) state.SkipWithError("troca falhou");
    }
}
BENCHMARK(BM_LerPeso_RawExchange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// With the protocol's waits (sleep 100): the user waits 400 + 100 ms and a little more.
void BM_LerPesoEsperasDoProtocolo(benchmark::State& state)
{
    const BalancaConfig c = config(100);
    for (auto _ : state) {
        const double kg = lerUmaVez(c, {});
        if (kg != 1.25) state.SkipWithError("leitura falhou");
    }
}
BENCHMARK(BM_LerPesoEsperasDoProtocolo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
