// A 64 KB job through the print dispatch (driver choice, print thread, network driver) against
// a bare blocking socket write of the same bytes to the same local printer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "aguardar.h"
#include "cupomaro/src/comprovante_interface.h"
#include "shared/comprovante/impressao_comprovante_service.h"
#include "tcp_sink.h"

namespace {

// Built once and shared by both benchmarks. The loop stops at or just past the size and the cut
// makes it exactly 65,536 bytes, even if that splits the last line.
const QByteArray& trabalho()
{
    static const QByteArray b = [] {
        QByteArray t;
        while (t.size() < 64 * 1024) t += QByteArray("ITEM 0001 PRODUTO DE TESTE           1 x 10,00\n");
        return t.left(64 * 1024);
    }();
    return b;
}

// A layout that already holds its final bytes.
class LayoutPronto : public cupomaro::IComprovante {
public:
    // Returns the same buffer as getBytes(), while the drawing methods do nothing, so no time goes
    // into composing a receipt.
    QByteArray bytes() const override { return trabalho(); }
    const cupomaro::IImpressoraConfig& impressoraConfig() const override { return config_; }
    int numeroColunas() const override { return 48; }
    void initialize() override {}
    void clear() override {}
    void text(const QString&, const cupomaro::TextOptions&) override {}
    void textLeftAndRight(const QString&, const QString&, const cupomaro::LeftRightOptions&) override {}
    void line(int) override {}
    void hr(const QString&) override {}
    void cut() override {}
    QCoro::Task<void> qrCode(const QString&, int) override { co_return; }
    QCoro::Task<void> addImage(const QByteArray&, const QString&) override { co_return; }
    QCoro::Task<QByteArray> getBytes() override { co_return trabalho(); }

private:
    cupomaro::ImpressoraConfig config_;
};

test_support::TcpSink& sink()
{
    static test_support::TcpSink s;
    return s;
}

void BM_SocketDireto(benchmark::State& state)
{
    for (auto _ : state) {
        // Connecting and closing are part of every iteration.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(sink().port()));
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // send() may accept only part of the data, so the loop goes on from the bytes already
        // sent. MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE
        // that would end the program.
        qsizetype feito = 0;
        while (feito < trabalho().size()) feito += ::send(fd, trabalho().constData() + feito, trabalho().size() - feito, MSG_NOSIGNAL);
        ::close(fd);
    }
    // Lets the library report throughput: iterations x 65,536 bytes.
    state.SetBytesProcessed(state.iterations() * trabalho().size());
}
BENCHMARK(BM_SocketDireto)->Unit(benchmark::kMicrosecond);

void BM_Despacho(benchmark::State& state)
{
    ImpressoraConfigDto dto;
    dto.impressoraHabilitada = true;
    dto.tipoComunicacaoImpressora = EnumPrinterType::network;
    // The port travels inside the address text, since the sink's port is known only at run time.
    dto.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink().port());
    dto.configuracao = EnumPrinterMode::desabilitado;
    LayoutPronto layout;
    for (auto _ : state) {
        // A new service for each job, so its construction is measured too; waiting on the task
        // makes the iteration last until the dispatch has finished.
        ImpressaoComprovanteService servico(layout, dto, layout.impressoraConfig());
        aguardar(servico.imprimir());
    }
    state.SetBytesProcessed(state.iterations() * trabalho().size());
}
BENCHMARK(BM_Despacho)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin while being constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
