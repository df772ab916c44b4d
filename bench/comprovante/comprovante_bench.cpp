// The non-fiscal receipt of the benches' sale laid out to its final bytes, against a hand-written
// loop appending the same lines to a reserved QByteArray.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "../venda_modelo.h"
#include "cupomaro/src/comprovante_interface.h"
#include "shared/comprovante/documentos/comprovantes_venda.h"

namespace {

ImpressoraConfigDto impressora()
{
    ImpressoraConfigDto r;
    r.impressoraHabilitada = true;
    r.numeroColunas = 48;
    r.configuracao = EnumPrinterMode::modo2;
    return r;
}

DadosEmpresaDto empresa()
{
    DadosEmpresaDto e;
    e.razaoSocial = QStringLiteral("Fulano Lanches Ltda");
    e.nome = QStringLiteral("Fulano Lanches");
    e.cpfCnpj = QStringLiteral("11222333000181");
    return e;
}

// Different products, so nothing merges: one line block per item.
VendaDto venda(int itens)
{
    VendaDto v = vendaDeBancada(itens, itens, QStringLiteral("d1"));
    v.codigoDispositivo = 1;
    v.codigoVenda = 57;
    for (qsizetype k = 0; k < v.vendaItens.size(); ++k) v.vendaItens[k].descricao = QStringLiteral("Produto %1").arg(k);
    return v;
}

QByteArray recibo(const VendaDto& v)
{
    ComprovanteVendaNaoFiscal doc(empresa(), impressora(), false, v, std::nullopt);
    // Nothing in this layout waits: the task has finished when it returns.
    QCoro::Task<void> t = doc.escrever();
    (void)t;
    return doc.comprovante->bytes();
}

void BM_ReciboVendaNaoFiscal(benchmark::State& state)
{
    const VendaDto v = venda(static_cast<int>(state.range(0)));
    qsizetype tamanho = 0;
    for (auto _ : state) {
        QByteArray b = recibo(v);
        tamanho = b.size();
        benchmark::DoNotOptimize(b);
    }
    state.counters["bytes"] = static_cast<double>(tamanho);
}

void BM_LacoManual(benchmark::State& state)
{
    const QList<QByteArray> linhas = recibo(venda(static_cast<int>(state.range(0)))).split('\n');
    qsizetype total = 0;
    for (const auto& l : linhas) total += l.size() + 1;
    for (auto _ : state) {
        QByteArray b;
        b.reserve(total);
        for (const QByteArray& l : linhas) {
            b.append(l);
            b.append('\n');
        }
        benchmark::DoNotOptimize(b);
    }
}

}  // namespace

BENCHMARK(BM_ReciboVendaNaoFiscal)->Arg(200)->Arg(2000);
BENCHMARK(BM_LacoManual)->Arg(200)->Arg(2000);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
