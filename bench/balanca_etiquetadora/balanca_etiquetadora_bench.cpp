// The label scale's product file: formatting and writing 50,000 products against one bare write
// of the same bytes; and the read of the scale's 5,000 products against a narrow SELECT of the
// columns the file uses.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

#include "modules/administrativo/config_balanca_etiquetadora/services/arquivo_balanca_etiquetadora.h"
#include "../raw_statement.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "shared/sqflite/sqflite_helper.h"

namespace A = ArquivoBalancaEtiquetadora;

namespace {

constexpr int kProdutos = 50000;

// Created on the first call, which main makes before the benchmarks run, and deleted with its
// contents when the process ends.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// One list, built once and shared by the export rows, so they all format the same products.
const std::vector<ProdutoDto>& produtos()
{
    static const std::vector<ProdutoDto> lista = [] {
        std::vector<ProdutoDto> out(static_cast<size_t>(kProdutos));
        for (int i = 0; i < kProdutos; ++i) {
            ProdutoDto& p = out[static_cast<size_t>(i)];
            p.descricao = QStringLiteral("Pão Francês Especial %1").arg(i);
            p.codigoProdutoBalancaEtiquetadora = i + 1;
            // Prices run from 1.00 to 50.99 and repeat every 5,000 products: i = 1234 gives 13.34.
            p.precoVenda = 1 + (i % 5000) / 100.0;
            // Every third product, starting with i = 0, has a unit without decimals and the others
            // have three, so the records cover both kinds.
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
        // The model and the last argument must stay the same in every export row, or the rows
        // would no longer compare the same bytes.
        const QByteArray bytes = A::conteudo(produtos(), EnumModeloBalancaEtiquetadora::toledo, 6);
        benchmark::DoNotOptimize(A::gravar(pasta, QStringLiteral("ITENSMGV.TXT"), bytes));
    }
}

// The records alone, to tell the formatting from the writing.
void BM_SoRegistros50000(benchmark::State& state)
{
    // Taking the size makes the result count as used while nothing reaches the disk; the export
    // row minus this one is roughly the cost of writing.
    for (auto _ : state) benchmark::DoNotOptimize(A::conteudo(produtos(), EnumModeloBalancaEtiquetadora::toledo, 6).size());
}

void BM_Exportar50000_RawWrite(benchmark::State& state)
{
    // Formatted before the loop, so only opening, writing and closing are timed. Closing hands the
    // bytes to the system without waiting for the disk, unlike the synced row.
    const QByteArray bytes = A::conteudo(produtos(), EnumModeloBalancaEtiquetadora::toledo, 6);
    const QString caminho = QDir(workDir().path()).filePath(QStringLiteral("bruto.txt"));
    for (auto _ : state) {
        QFile f(caminho);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
    }
}

constexpr int kProdutosBalanca = 5000;

// 5,000 scale products among 20,000, stored once.
void produtosNoBanco()
{
    // The static runs the inserts once, although two benchmarks call this function and the library
    // may run each of them several times to settle its iteration count. If an insert throws, the
    // flag stays unset and the next call tries again.
    static const bool feito = [] {
        auto db = SQFLiteHelper::getDb();
        // One transaction around all 20,000 inserts; otherwise SQLite would commit each one
        // separately.
        Transaction txn(*db);
        for (int i = 0; i < 4 * kProdutosBalanca; ++i) {
            // One product in four belongs to the scale, with consecutive codes: i = 0 gets 1, i =
            // 4 gets 2 and i = 19996 gets 5000. The others get flag 0 and a null code, so both
            // reads have rows to filter out.
            const bool balanca = i % 4 == 0;
            db->execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                       "origem_mercadoria, codigo_produto, preco_venda, codigo_produto_balanca_etiquetadora_habilitado, "
                                       "codigo_produto_balanca_etiquetadora) VALUES (?, ?, (SELECT id_prod_unidade FROM prod_unidade WHERE "
                                       "descricao = 'KG'), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo "
                                       "FROM prod_grupo LIMIT 1), 0, ?, ?, ?, ?)"),
                        {QStringLiteral("p%1").arg(i), QStringLiteral("Produto %1").arg(i), i + 1, 1 + (i % 500) / 10.0,
                         balanca ? 1 : 0, balanca ? QVariant(i / 4 + 1) : QVariant()});
        }
        txn.commit();
        return true;
    }();
    (void)feito;
}

void BM_LerProdutos5000_Service(benchmark::State& state)
{
    produtosNoBanco();
    ProdutoService servico(std::make_shared<ProdutoRepositoryLocal>());
    for (auto _ : state) {
        const auto lidos = servico.getProdutosBalancaEtiquetadora();
        // The count holds only while the database has no scale products besides those stored
        // above; it shows that the row measured the full read.
        if (lidos.size() != size_t(kProdutosBalanca)) state.SkipWithError("contagem errada");
        benchmark::DoNotOptimize(lidos.data());
    }
}

// What the file needs of each product, and nothing else: description, codes, price, decimals.
void BM_LerProdutos5000_NarrowSelect(benchmark::State& state)
{
    produtosNoBanco();
    // Held for the whole loop, since the raw handle belongs to this connection.
    auto db = SQFLiteHelper::getDb();
    sqlite3* h = db->handle();
    for (auto _ : state) {
        // Prepared again in each iteration, so preparing is part of the time. The LEFT JOIN keeps
        // a product without a unit; its decimals are then null, which sqlite3_column_int returns
        // as 0.
        Stmt q(h, "SELECT p.id_produto, p.descricao, p.codigo_produto_balanca_etiquetadora, p.preco_venda, u.numero_casas_decimais "
                  "FROM produto p LEFT JOIN prod_unidade u ON u.id_prod_unidade = p.id_prod_unidade "
                  "WHERE p.codigo_produto_balanca_etiquetadora_habilitado = 1 AND p.codigo_produto_balanca_etiquetadora IS NOT NULL");
        std::vector<ProdutoDto> out;
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            ProdutoDto p;
            // Column numbers follow the order of the SELECT. The text SQLite returns is valid only
            // until the next step, so fromUtf8 copies it into the product.
            p.base.id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0)));
            p.descricao = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1)));
            p.codigoProdutoBalancaEtiquetadora = sqlite3_column_int64(q.s, 2);
            p.precoVenda = sqlite3_column_double(q.s, 3);
            p.prodUnidade->numeroCasasDecimais = sqlite3_column_int(q.s, 4);
            out.push_back(std::move(p));
        }
        if (out.size() != size_t(kProdutosBalanca)) state.SkipWithError("contagem errada");
        benchmark::DoNotOptimize(out.data());
    }
}

// The same bytes made durable, as the product's replace must before its rename.
void BM_Exportar50000_RawWriteSync(benchmark::State& state)
{
    const QByteArray bytes = A::conteudo(produtos(), EnumModeloBalancaEtiquetadora::toledo, 6);
    const QString caminho = QDir(workDir().path()).filePath(QStringLiteral("bruto_sync.txt"));
    for (auto _ : state) {
        QFile f(caminho);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        // flush moves QFile's own buffer to the system first, as the sync reaches only what the
        // system already has. Both come before close, while the handle is still valid.
        f.flush();
        ::fsync(f.handle());
        f.close();
    }
}

}  // namespace

BENCHMARK(BM_LerProdutos5000_Service)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerProdutos5000_NarrowSelect)->Unit(benchmark::kMillisecond);
// The export rows use real time because waiting for the disk takes no CPU time and would otherwise
// hardly show.
BENCHMARK(BM_Exportar50000_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Exportar50000_RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Exportar50000_RawWriteSync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoRegistros50000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before any benchmark runs, so a file opened by a relative path lands in the temporary
    // folder and not where the bench was started.
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
