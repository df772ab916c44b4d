// The label scale's product file: formatting and writing 50,000 products against one bare write
// of the same bytes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "modules/administrativo/config_balanca_etiquetadora/services/arquivo_balanca_etiquetadora.h"
#include "modules/produto/dtos/produto_dto.h"

namespace A = ArquivoBalancaEtiquetadora;

namespace {

constexpr int kProdutos = 50000;

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const std::vector<ProdutoDto>& produtos()
{
    static const std::vector<ProdutoDto> lista = [] {
        std::vector<ProdutoDto> out(static_cast<size_t>(kProdutos));
        for (int i = 0; i < kProdutos; ++i) {
            ProdutoDto& p = out[static_cast<size_t>(i)];
            p.descricao = QStringLiteral("Pão Francês Especial %1").arg(i);
            p.codigoProdutoBalancaEtiquetadora = i + 1;
            p.precoVenda = 1 + (i % 5000) / 100.0;
            p.prodUnidade->numeroCasasDecimais = i % 3 ? 3 : 0;
        }
        return out;
    }();
    return lista;
}

void BM_Exportar50000_Ours(benchmark::State& state)
{
    const QString pasta = workDir().path();
    for (auto _ : state) {
        const QByteArray bytes = A::conteudo(produtos(), EnumModeloBalancaEtiquetadora::toledo, 6);
        benchmark::DoNotOptimize(A::gravar(pasta, QStringLiteral("ITENSMGV.TXT"), bytes));
    }
}

// The records alone, to tell the formatting from the writing.
void BM_SoRegistros50000(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(A::conteudo(produtos(), EnumModeloBalancaEtiquetadora::toledo, 6).size());
}

void BM_Exportar50000_RawWrite(benchmark::State& state)
{
    const QByteArray bytes = A::conteudo(produtos(), EnumModeloBalancaEtiquetadora::toledo, 6);
    const QString caminho = QDir(workDir().path()).filePath(QStringLiteral("bruto.txt"));
    for (auto _ : state) {
        QFile f(caminho);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
    }
}

}  // namespace

BENCHMARK(BM_Exportar50000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exportar50000_RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoRegistros50000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
