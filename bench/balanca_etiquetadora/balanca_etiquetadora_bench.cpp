// The label scale's product file: formatting and writing 50,000 products against one bare write
// of the same bytes, and the read of the scale's products against a narrow SELECT of the five
// columns the file uses.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "modules/administrativo/config_balanca_etiquetadora/services/arquivo_balanca_etiquetadora.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/services/produto_service.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"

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

std::shared_ptr<Database> openDb()
{
    static bool ready = false;
    auto db = SQFLiteHelper::getDb();
    if (ready) return db;
    ready = true;
    const QString agora = DbTime::nowText();
    Transaction txn(*db);
    Database& d = txn.db();
    for (int p = 0; p < kProdutos; ++p)
        d.execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, "
                                 "id_prod_grupo, origem_mercadoria, codigo_produto, preco_venda, "
                                 "codigo_produto_balanca_etiquetadora_habilitado, codigo_produto_balanca_etiquetadora) VALUES (?, ?, ?, "
                                 "(SELECT id_prod_unidade FROM prod_unidade LIMIT 1), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
                                 "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, ?, 1, ?)"),
                  {QStringLiteral("p%1").arg(p), agora, QStringLiteral("Produto %1").arg(p), p + 1, 1 + (p % 500) / 10.0, p + 1});
    txn.commit();
    return db;
}

void BM_LerProdutos50000_Ours(benchmark::State& state)
{
    openDb();
    ProdutoService servico(std::make_shared<ProdutoRepositoryLocal>());
    for (auto _ : state) benchmark::DoNotOptimize(servico.getProdutosBalancaEtiquetadora().size());
}

void BM_LerProdutos50000_SqlCinco(benchmark::State& state)
{
    auto db = openDb();
    for (auto _ : state) {
        std::vector<ProdutoDto> out;
        out.reserve(kProdutos);
        for (const Row& r : db->query(QStringLiteral(
                 "SELECT produto.descricao, produto.preco_venda, produto.codigo_produto_balanca_etiquetadora, "
                 "produto.codigo_produto_balanca_etiquetadora_habilitado, prod_unidade.numero_casas_decimais FROM produto "
                 "JOIN prod_unidade ON prod_unidade.id_prod_unidade = produto.id_prod_unidade WHERE produto.data_hora_deletado IS NULL "
                 "AND produto.codigo_produto_balanca_etiquetadora_habilitado = 1 AND produto.codigo_produto_balanca_etiquetadora IS NOT NULL"))) {
            ProdutoDto p;
            p.descricao = r.text(0);
            p.precoVenda = r.real(1);
            p.codigoProdutoBalancaEtiquetadora = int(r.integer(2));
            p.codigoProdutoBalancaEtiquetadoraHabilitado = r.integer(3) == 1;
            p.prodUnidade->numeroCasasDecimais = int(r.integer(4));
            out.push_back(std::move(p));
        }
        benchmark::DoNotOptimize(out.size());
    }
}

}  // namespace

BENCHMARK(BM_Exportar50000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exportar50000_RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerProdutos50000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerProdutos50000_SqlCinco)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    QDir().mkpath(QStringLiteral("databases"));
    CreationBatch::setCityRowsSource({});
    ::benchmark::Initialize(&argc, argv);
    openDb();
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
