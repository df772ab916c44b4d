// 1,000 events queued from the calling thread while the fake service answers each in 50 ms (or
// is down), against pushing the same records onto a bare deque under a mutex: what the caller
// pays for an event is the queue, never the post.
#include <deque>
#include <mutex>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "dadorim/src/coleta.h"
#include "fake_analytics.h"

using namespace std::chrono_literals;

namespace {

constexpr int kEventos = 1000;

struct Ambiente {
    test_support::FakeAnalytics fake;
    QTemporaryDir pasta;
    dadorim::Configuracao configuracao;
    dadorim::PermitirSobTeste permitir;

    Ambiente()
    {
        const QString ca = pasta.filePath(QStringLiteral("ca.pem"));
        QFile f(ca);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(fake.caPem()));
        f.close();
        configuracao.baseUrl = QString::fromStdString(fake.baseUrl());
        configuracao.chave = QString::fromLatin1(test_support::FakeAnalytics::kChave);
        configuracao.caExtrasArquivo = ca;
        fake.setLentidao(50ms);
        dadorim::Coleta::configurar([this] { return std::optional<dadorim::Configuracao>(configuracao); });
        dadorim::FontesDispositivo fontes;
        fontes.versaoProduto = [] { return QStringLiteral("3.2.1"); };
        dadorim::Coleta::definirFontes(fontes);
        dadorim::Tempos tempos;
        tempos.saida = std::chrono::milliseconds(200);
        dadorim::Coleta::definirTempos(tempos);
    }
};

Ambiente& ambiente()
{
    static Ambiente* a = new Ambiente;
    return *a;
}

dadorim::DadosEvento evento(int n)
{
    dadorim::DadosEvento e;
    e.evento = QStringLiteral("Venda");
    e.idCliente = QStringLiteral("4711");
    e.detalhe["nome"] = "Tarmelo";
    e.detalhe["valorTotal"] = 12.5 + n;
    e.detalhe["tipoVenda"] = "Balcão";
    e.detalhe["idVenda"] = "b3b7c4de-0f3a-11ef-9262-0242ac120002";
    return e;
}

void prepararServico(bool fora)
{
    Ambiente& a = ambiente();
    if (fora) {
        a.fake.desligar();
    } else {
        a.fake.religar();
        a.fake.falhar(test_support::FakeAnalytics::Falha::lento, kEventos);
    }
}

void BM_Evento1000_Fila(benchmark::State& state)
{
    const bool fora = state.range(0) != 0;
    prepararServico(fora);
    // The queue stays full after the first round: each event then also drops the oldest.
    for (auto _ : state)
        for (int i = 0; i < kEventos; ++i) dadorim::ColetaDados::event(evento(i));
    dadorim::Coleta::encerrar();
    state.SetItemsProcessed(state.iterations() * kEventos);
    state.SetLabel(fora ? "servico fora do ar" : "servico responde em 50 ms");
}
BENCHMARK(BM_Evento1000_Fila)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMicrosecond);

// The same records onto a deque under a mutex, nothing else.
void BM_Evento1000_Baseline(benchmark::State& state)
{
    std::mutex m;
    std::deque<std::unique_ptr<dadorim::BaseEntity>> fila;
    for (auto _ : state) {
        for (int i = 0; i < kEventos; ++i) {
            auto r = std::make_unique<dadorim::DadosEvento>(evento(i));
            std::lock_guard lock(m);
            if (fila.size() >= 500) fila.pop_front();
            fila.push_back(std::move(r));
        }
    }
    state.SetItemsProcessed(state.iterations() * kEventos);
}
BENCHMARK(BM_Evento1000_Baseline)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
