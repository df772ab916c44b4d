// The multi-select product page over 50,000 products: its load against the plain read plus a
// sort on keys folded beforehand, and a search keystroke and "Selecionar todos", each of which
// must stay within one frame (16 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "modules/produto/pages/busca/selecionar/produto_selecionar_controller.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Sets both the rows inserted and the count the load bench expects. It must stay above 12,345, or
// the code search finds no product.
constexpr int kCatalogo = 50000;

// Lives until statics are destroyed after main, then removes the folder and what the benches left
// in it.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// catalogo indexes these two lists with the literals 10 and 9, so a change in length must be made
// there too.
const char* const kTipos[] = {"Arroz", "Feijão", "Açúcar", "Café", "Macarrão", "Óleo", "Farinha", "Leite", "Biscoito", "Suco"};
const char* const kMarcas[] = {"Tio João", "Camil", "União", "Pilão", "Renata", "Soya", "Dona Benta", "Italac", "Piraquê"};

// Fills the database once per process. Benches call it freely, since the library may run each of
// them several times and the fixed ids must not be inserted twice.
void catalogo()
{
    static bool pronto = false;
    if (pronto) return;
    pronto = true;
    auto db = SQFLiteHelper::getDb();
    const QString unidade = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
    const QString grupo = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo")).toString();
    const QString subgrupo = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo")).toString();
    const QString agora = DbTime::nowText();
    // Loaded with the guards off, as the initial download loads a catalogue.
    db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1"));
    // The 100,000 inserts, a product and a barcode per pass, share one transaction, which spares a
    // commit for each row.
    Transaction txn(*db);
    for (int i = 0; i < kCatalogo; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        // Stepping by 7 goes through all ten types in every ten rows, out of alphabetical order,
        // so the sort has work to do. For i = 39, 273 % 10 = 3 and 3 % 9 = 3 give "Café Pilão 39".
        const QString descricao = QStringLiteral("%1 %2 %3")
                                      .arg(QString::fromUtf8(kTipos[(i * 7) % 10]), QString::fromUtf8(kMarcas[(i / 10) % 9]))
                                      .arg(i);
        txn.db().execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, "
                                        "id_prod_subgrupo, id_prod_grupo, preco_venda, qtd_estoque_minimo, cst_icms, "
                                        "cst_pis_cofins, origem_mercadoria, codigo_produto) VALUES (?, ?, ?, ?, ?, ?, 7.5, 0, "
                                        "'102', '99', 0, ?)"),
                         {id, agora, descricao, unidade, subgrupo, grupo, i + 1});
        txn.db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, "
                                        "id_produto) VALUES (?, ?, ?, ?)"),
                         {QStringLiteral("b%1").arg(i), agora, QString::number(7890000000000LL + i), id});
    }
    txn.commit();
    // Put back only after the commit, so the whole load runs with the flag set and the benches run
    // with it cleared.
    db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 0"));
}

std::shared_ptr<ProdutoService> servico()
{
    static auto s = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
    return s;
}

// One loaded controller serves the search and selection benches and is kept until the process
// ends. Its search text and selection carry over from one bench to the next.
ProdutoSelecionarController& carregado()
{
    static ProdutoSelecionarController* c = [] {
        catalogo();
        auto* novo = new ProdutoSelecionarController(servico());
        QCoro::waitFor(novo->load({}));
        return novo;
    }();
    return *c;
}

void BM_Load_Controller(benchmark::State& state)
{
    catalogo();
    for (auto _ : state) {
        // A new controller on each pass, so every load starts from nothing.
        ProdutoSelecionarController c(servico());
        QCoro::waitFor(c.load({}));
        // The exact count also requires that the database holds no products besides the catalogue.
        if (c.produtosDisplayed.size() != size_t(kCatalogo)) state.SkipWithError("wrong result");
    }
}
BENCHMARK(BM_Load_Controller)->Unit(benchmark::kMillisecond);

// The floor: the products read, then sorted on keys folded beforehand.
void BM_Load_Referencia(benchmark::State& state)
{
    catalogo();
    for (auto _ : state) {
        std::vector<ProdutoDto> produtos = servico()->getAll();
        // Folding is left out of the timing. What remains is the read and the sort, the part a
        // load cannot avoid.
        state.PauseTiming();
        std::vector<QString> chaves;
        chaves.reserve(produtos.size());
        for (const ProdutoDto& p : produtos) chaves.push_back(removerAcentos(p.descricao.value_or(QString())).toLower());
        state.ResumeTiming();
        // Positions are sorted instead of the products, so chaves[i] keeps belonging to
        // produtos[i] and no product is moved. The folded key puts "Açúcar" before "Arroz".
        std::vector<size_t> ordem(produtos.size());
        std::iota(ordem.begin(), ordem.end(), size_t(0));
        std::sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) { return chaves[a] < chaves[b]; });
        benchmark::DoNotOptimize(ordem);
    }
}
BENCHMARK(BM_Load_Referencia)->Unit(benchmark::kMillisecond);

// One keystroke: two words over every row.
void BM_Busca_Tecla(benchmark::State& state)
{
    ProdutoSelecionarController& c = carregado();
    for (auto _ : state) {
        // Typed without accents, while the stored names have them. 556 of the 50,000 products are
        // named "Café Pilão", one in every 90 rows.
        c.search(QStringLiteral("cafe pilao"));
        benchmark::DoNotOptimize(c.produtosDisplayed.size());
    }
}
BENCHMARK(BM_Busca_Tecla)->Unit(benchmark::kMillisecond);

// A scanned code: the one product carrying it.
void BM_Busca_Codigo(benchmark::State& state)
{
    ProdutoSelecionarController& c = carregado();
    for (auto _ : state) {
        // This is 7890000000000 + 12345, the barcode given to p12345 alone.
        c.search(QStringLiteral("7890000012345"));
        if (c.produtosDisplayed.size() != 1) state.SkipWithError("wrong result");
    }
}
BENCHMARK(BM_Busca_Codigo)->Unit(benchmark::kMillisecond);

// "Selecionar todos" with every row shown.
void BM_SelecionarTodos(benchmark::State& state)
{
    ProdutoSelecionarController& c = carregado();
    // The shared controller may still hold the text of an earlier search, which would leave only a
    // few rows to select.
    c.search(QString());
    bool v = true;
    for (auto _ : state) {
        c.selecionarTodos(v);
        // Alternates between selecting and clearing, so each pass changes the rows instead of
        // setting what is already set.
        v = !v;
    }
}
BENCHMARK(BM_SelecionarTodos)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The waits on load need an event loop. No widgets are created, so the core application is
    // enough.
    QCoreApplication app(argc, argv);
    // Must come before the first bench opens the database, so that files with relative paths land
    // in the temporary folder.
    QDir::setCurrent(workDir().path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
