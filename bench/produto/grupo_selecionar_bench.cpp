// The group checklist's search over 5,000 groups (descriptions folded once, at load) next to the
// same search folding every description on each call.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "modules/produto/pages/grupo_selecionar/prod_grupo_selecionar_controller.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "shared/classes/background.h"
#include "shared/sqflite/sqflite_helper.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Compares the checklist controller's search with a plain loop that applies the same matching to
// the same groups. The first benchmark to run seeds a fresh database, loads the controller and
// keeps it in a static, so the other one reuses the loaded list. Loading finishes by way of the
// event loop, so main has to create the application object first. Both report the number of
// matches, which should agree.
constexpr int kGrupos = 5000;
const char* const kPalavras[] = {"Bebidas", "Águas", "Limpeza", "Padaria", "Frios", "Hortifrúti", "Açougue", "Higiene"};

QTemporaryDir& pasta()
{
    static QTemporaryDir d;
    return d;
}

// Returns the one shared controller, seeding and loading it on the first call only. Callers get it
// once at least one group is present and loading has ended.
std::shared_ptr<ProdGrupoSelecionarController> carregado()
{
    static std::shared_ptr<ProdGrupoSelecionarController> c;
    if (c) return c;
    QDir::setCurrent(pasta().path());
    SQFLiteHelper::closeDb();
    QFile::remove(SQFLiteHelper::getPath());
    auto db = SQFLiteHelper::getDb();
    {
        // The inner scope ends the transaction before the controller starts reading the tables.
        Transaction txn(*db);
        for (int g = 0; g < kGrupos; ++g) {
            const QString id = QStringLiteral("g-%1").arg(g);
            const QString descricao = QStringLiteral("%1 %2 seção %3").arg(QString::fromUtf8(kPalavras[g % 8])).arg(g).arg(g % 37);
            txn.db().execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES (?, '2026-01-01T10:00:00.000', ?)"),
                             {id, descricao});
            txn.db().execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, id_prod_grupo, descricao) "
                                            "VALUES (?, '2026-01-01T10:00:00.000', ?, 'Geral')"),
                             {QStringLiteral("s-%1").arg(g), id});
        }
        txn.commit();
    }
    c = std::make_shared<ProdGrupoSelecionarController>(std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>()));
    // The load on the worker, waited for here.
    auto tarefa = c->load({});
    while (c->isLoading.peek() || c->grupos().empty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return c;
}

// Unaccented on purpose for accented data. Words match anywhere in the text, so "1" fits the
// number or the section: group 14 matches, group 38 matches through section 1 (38 % 37), and group
// 6 does not.
const QString kBusca = QStringLiteral("acougue secao 1");

void BM_BuscaGrupos5000_Controlador(benchmark::State& state)
{
    auto c = carregado();
    for (auto _ : state) {
        c->search(kBusca);
        benchmark::DoNotOptimize(c->gruposDisplayed.size());
    }
    state.counters["achados"] = double(c->gruposDisplayed.size());
}

// The same rule, each description folded at every call.
void BM_BuscaGrupos5000_DobrandoCru(benchmark::State& state)
{
    auto c = carregado();
    const GrupoSelecionarLista todos = c->grupos();
    size_t achados = 0;
    for (auto _ : state) {
        // Folding the query is timed as well. Empty parts are dropped, so extra spaces add no
        // words, and a blank query would keep every group.
        const QStringList palavras = ::removerAcentos(kBusca).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        GrupoSelecionarLista r;
        for (const auto& g : todos) {
            const QString chave = ::removerAcentos(g->grupo.descricao.value_or(QString())).toLower();
            bool todas = true;
            // Every word must occur, in any order; after the first miss the && skips the remaining
            // text searches.
            for (const QString& p : palavras) todas = todas && chave.contains(p);
            if (todas) r.push_back(g);
        }
        achados = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["achados"] = double(achados);
}

BENCHMARK(BM_BuscaGrupos5000_Controlador)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscaGrupos5000_DobrandoCru)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
