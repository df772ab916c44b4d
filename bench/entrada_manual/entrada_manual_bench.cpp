// One keystroke of the manual entry's product search over 50,000 loaded products, next to a
// plain loop over descriptions folded beforehand doing the same matching; and the shared filter
// folding every description again, the work the service saves.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/services/entrada_manual_service.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/utils/filter_produto_by_text.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// There are 18 x 18 = 324 pairs of type and brand, so each pair occurs 154 or 155 times among the
// 50,000.
constexpr int kProdutos = 50000;
// Two words, as typed: about one product in 18 x 18 matches both.
const QString kBusca = QStringLiteral("leite italac");

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Many of these carry accents or a cedilla, which gives the folding real work. They are UTF-8
// bytes, so they are read with fromUtf8.
const char* const kTipos[] = {"Arroz", "Feijão", "Açúcar", "Café", "Macarrão", "Óleo", "Farinha", "Leite", "Biscoito", "Suco",
                              "Refrigerante", "Sabão", "Detergente", "Queijo", "Presunto", "Pão", "Bolo", "Chocolate"};
const char* const kMarcas[] = {"Tio João", "Camil", "União", "Pilão", "Renata", "Soya", "Dona Benta", "Italac", "Piraquê",
                               "Maguary", "Guaraná", "Ypê", "Limpol", "Tirolez", "Sadia", "Pullman", "Seara", "Garoto"};

// The type changes with each i and the brand every 18. i = 133 gives 133 % 18 = 7 and 133 / 18 =
// 7, hence "Leite Italac 133", the first of the 154 products that the search text matches.
QString descricao(int i)
{
    return QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(kTipos[i % 18]), QString::fromUtf8(kMarcas[(i / 18) % 18])).arg(i);
}

// Writes the products, with one barcode each, a single time per process. It has to run before the
// service loads its list.
void catalogo()
{
    static bool pronto = false;
    if (pronto) return;
    pronto = true;
    auto db = SQFLiteHelper::getDb();
    const QString agora = DbTime::nowText();
    // Loaded as the initial download loads them: the local-only guards off meanwhile.
    db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1"));
    Transaction txn(*db);
    for (int i = 0; i < kProdutos; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        // The unit, subgroup and group are whichever rows the new database already has; the search
        // looks at none of them. The code is i + 1, so it starts at 1.
        txn.db().execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, "
                                        "id_prod_grupo, origem_mercadoria, codigo_produto) VALUES (?, ?, ?, (SELECT id_prod_unidade FROM "
                                        "prod_unidade LIMIT 1), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT "
                                        "id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?)"),
                         {id, agora, descricao(i), i + 1});
        // A 13-digit code that differs for each product: i = 5 gives 7890000000005.
        txn.db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, id_produto) "
                                        "VALUES (?, ?, ?, ?)"),
                         {QStringLiteral("b%1").arg(i), agora, QString::number(7890000000000LL + i), id});
    }
    txn.commit();
    // Put back after the commit and before the service reads anything, so the searches run with
    // the usual local setting.
    db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 0"));
}

EntradaManualService& servico()
{
    static EntradaManualService s(std::make_shared<EntradaRepositoryLocal>(), std::make_shared<ProdutoRepositoryLocal>(),
                                  std::make_shared<ProdAjusteEstoqueRepositoryLocal>(), std::make_shared<EntradaSincService>());
    // The static service keeps the loaded products in memory, so loading happens once for all
    // three benchmarks. The catalogue comes first, or there would be nothing to load.
    static bool carregado = false;
    if (!carregado) {
        catalogo();
        s.carregarProdutos();
        carregado = true;
    }
    return s;
}

void BM_Busca_Servico(benchmark::State& state)
{
    // Fetched outside the loop: the first call fills the database and loads the list, which is not
    // part of a keystroke.
    EntradaManualService& s = servico();
    for (auto _ : state) {
        auto found = s.getProdutosByText(kBusca);
        // 154 products match, so an empty result means the search or the fixture is broken, and
        // its short time would mislead.
        if (found.isEmpty()) state.SkipWithError("nothing found");
        benchmark::DoNotOptimize(found);
    }
}

// The baseline: the same words over descriptions folded beforehand, the matching rows copied.
void BM_Busca_LoopPreDobrado(benchmark::State& state)
{
    // descricoes is filled in the order of this list, so position i is the same product in both;
    // the loop below relies on that to pick the row to copy.
    const QList<ProdutoDto> produtos = servico().produtos();
    QStringList descricoes;
    for (const ProdutoDto& p : produtos) descricoes << removerAcentos(p.descricao.value_or(QString())).toLower();
    for (auto _ : state) {
        // The typed text is new at each keystroke, so folding and splitting it stays inside the
        // time; the descriptions were folded above.
        const QStringList palavras = removerAcentos(kBusca).toLower().split(u' ', Qt::SkipEmptyParts);
        QList<ProdutoDto> out;
        for (qsizetype i = 0; i < descricoes.size(); ++i) {
            // Every word must occur somewhere in the description, in any order and also inside a
            // longer word. The first miss ends the check, so most products cost a single lookup.
            bool all = true;
            for (const QString& w : palavras)
                if (!descricoes[i].contains(w)) {
                    all = false;
                    break;
                }
            if (all) out.append(produtos[i]);
        }
        if (out.isEmpty()) state.SkipWithError("nothing found");
        benchmark::DoNotOptimize(out);
    }
}

// What a keystroke would cost if every description were folded again.
void BM_Busca_FiltroDobrandoACadaBusca(benchmark::State& state)
{
    const QList<ProdutoDto> produtos = servico().produtos();
    for (auto _ : state) {
        // Gets the full products and not the folded texts, so the accents are stripped from 50,000
        // descriptions in each iteration.
        auto found = FilterProdutoByText::filter(kBusca, produtos);
        if (found.isEmpty()) state.SkipWithError("nothing found");
        benchmark::DoNotOptimize(found);
    }
}

}  // namespace

BENCHMARK(BM_Busca_Servico)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Busca_LoopPreDobrado)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Busca_FiltroDobrandoACadaBusca)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Comes before the benchmarks because the first of them to run creates the database.
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
