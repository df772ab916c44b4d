// The group list and the add-ons of a subgroup next to the raw SELECT of the same rows, and the
// pricing of a six-flavour line with add-ons.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/services/prod_composicao_service.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

// Measures what the group and add-on repositories cost beyond the SQL beneath them and,
// separately, what building and pricing a multi-flavour line costs. The four database benchmarks
// share one data set, written by whichever runs first and only read after that. Each checks its
// result against counts derived from the size constants and reports an error on a mismatch. The
// pricing benchmark works on objects in memory and never calls the seeding. The process must be in
// the temporary folder before the first seeding, which deletes the database file at the helper's
// path.
QTemporaryDir& pastaBench()
{
    static QTemporaryDir dir;
    return dir;
}

// These sizes drive both the seeding and the result checks: 1000 * 5 = 5000 subgroups and 20 * 30
// = 600 add-on items.
constexpr int kGrupos = 1000;
constexpr int kSubgrupos = 5;
constexpr int kComplementos = 20;
constexpr int kItens = 30;
// Has to match the id format used in the seeding: subgroup 0 of group 0.
const QString kSubgrupoComplementos = QStringLiteral("sub-0-0");

// Each group saved at its own time with its subgroups; one subgroup holds the add-on groups.
void preparar()
{
    // Seeds once per process. Later benchmarks reuse the rows, so none of them may change the
    // data, or the counts checked by the others would no longer hold.
    static bool pronto = false;
    if (pronto) return;
    pronto = true;
    SQFLiteHelper::closeDb();
    QFile::remove(SQFLiteHelper::getPath());
    auto db = SQFLiteHelper::getDb();
    // A single transaction spares SQLite a commit for each of the several thousand inserts.
    Transaction txn(*db);
    for (int g = 0; g < kGrupos; ++g) {
        // Turns the index into a distinct time that grows with it: group 125 gets 10:02:05.125 and
        // group 999 gets 10:16:39.999, both on day 01. The zero padding keeps text order equal to
        // time order.
        const QString hora = QStringLiteral("2026-01-%1T10:%2:%3.%4")
                                 .arg(1 + g / 1440, 2, 10, QLatin1Char('0'))
                                 .arg((g / 60) % 24, 2, 10, QLatin1Char('0'))
                                 .arg(g % 60, 2, 10, QLatin1Char('0'))
                                 .arg(g % 1000, 3, 10, QLatin1Char('0'));
        const QString idGrupo = QStringLiteral("grupo-%1").arg(g);
        txn.db().execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES (?, ?, ?)"),
                         {idGrupo, hora, QStringLiteral("Grupo %1").arg(g)});
        // Subgroups carry their group's time, so the five of one group tie on it. Only the first
        // has an iFood category id; the other four store NULL there.
        for (int s = 0; s < kSubgrupos; ++s)
            txn.db().execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, id_prod_grupo, "
                                            "descricao, id_prod_subgrupo_ifood) VALUES (?, ?, ?, ?, ?)"),
                             {QStringLiteral("sub-%1-%2").arg(g).arg(s), hora, idGrupo, QStringLiteral("Subgrupo %1").arg(s),
                              s == 0 ? QVariant(QStringLiteral("cat-%1").arg(g)) : QVariant()});
    }
    // All the add-on groups go to the one subgroup that the add-on benchmarks query. Their times
    // differ by a second each, from 08:00:00 to 08:00:19.
    for (int c = 0; c < kComplementos; ++c) {
        const QString id = QStringLiteral("comp-%1").arg(c);
        txn.db().execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, limite_minimo, "
                                        "limite_maximo, id_prod_subgrupo, tipo_complemento) VALUES (?, ?, ?, 0, 3, ?, 1)"),
                         {id, QStringLiteral("2026-02-01T08:00:%1.000").arg(c, 2, 10, QLatin1Char('0')),
                          QStringLiteral("Complemento %1").arg(c), kSubgrupoComplementos});
        // Item times restart at 08:01:00 in each add-on group, so they are unique only within it.
        // Prices rise by 0.5, from 0 for item 0 to 14.5 for item 29.
        for (int i = 0; i < kItens; ++i)
            txn.db().execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, "
                                            "preco, id_prod_complemento) VALUES (?, ?, ?, ?, ?)"),
                             {QStringLiteral("item-%1-%2").arg(c).arg(i), QStringLiteral("2026-02-01T08:01:%1.000").arg(i, 2, 10, QLatin1Char('0')),
                              QStringLiteral("Item %1").arg(i), 0.5 * i, id});
    }
    txn.commit();
}

void BM_Grupos_Repository(benchmark::State& state)
{
    preparar();
    ProdGrupoRepositoryLocal repo;
    for (auto _ : state) {
        auto grupos = repo.getAll();
        // The extra 1 is a group that a newly created database already holds. Checking the last
        // element for five subgroups also relies on that built-in group not being sorted last.
        if (grupos.size() != kGrupos + 1 || grupos.back().prodSubgrupos.size() != kSubgrupos) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(grupos);
    }
}

// The floor: the same joined rows stepped through, nothing grouped or mapped.
void BM_Grupos_RawSelect(benchmark::State& state)
{
    preparar();
    auto db = SQFLiteHelper::getDb();
    for (auto _ : state) {
        qint64 n = 0;
        db->forEachRow(QStringLiteral("SELECT * FROM prod_grupo LEFT JOIN prod_subgrupo USING (id_prod_grupo) WHERE "
                                      "prod_grupo.data_hora_deletado IS NULL AND prod_subgrupo.data_hora_deletado IS NULL"),
                       {}, [&](const Row& row) { n += row.value(0).isValid(); });
        // The built-in group yields one joined row instead of five, hence the subtraction: 1001 *
        // 5 - 4 = 5001, which is 5000 seeded rows plus one.
        if (n != (kGrupos + 1) * kSubgrupos - (kSubgrupos - 1)) state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(n);
    }
}

void BM_Complementos_Repository(benchmark::State& state)
{
    preparar();
    ProdComplementoRepositoryLocal repo;
    for (auto _ : state) {
        auto complementos = repo.getByIdSubgrupo(kSubgrupoComplementos);
        // Checks both levels, the 20 add-on groups and the 30 items nested in the last one, so a
        // list returned without its children is reported too.
        if (complementos.size() != kComplementos || complementos.back().itens.size() != kItens) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(complementos);
    }
}

void BM_Complementos_RawJoin(benchmark::State& state)
{
    preparar();
    auto db = SQFLiteHelper::getDb();
    for (auto _ : state) {
        qint64 n = 0;
        db->forEachRow(QStringLiteral("SELECT * FROM prod_complemento LEFT JOIN prod_complemento_item USING (id_prod_complemento) "
                                      "WHERE prod_complemento.id_prod_subgrupo = ? AND prod_complemento.data_hora_deletado IS NULL "
                                      "AND prod_complemento_item.data_hora_deletado IS NULL"),
                       {kSubgrupoComplementos}, [&](const Row& row) { n += row.value(0).isValid(); });
        // The join gives one row per item, with the add-on group's columns repeated in each: 20 *
        // 30 = 600.
        if (n != kComplementos * kItens) state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(n);
    }
}

// Six flavours as the picker makes them, each with three chosen add-ons, priced in either mode.
void BM_Multissabor_SeisSaboresComComplementos(benchmark::State& state)
{
    // Built with a null dependency, so the pricing call used below must not come to need it.
    ProdComposicaoService service(nullptr);
    ProdMultissaborDto multissabor;
    multissabor.formaCalculoMultissabor =
        state.range(0) ? EnumFormaCalculoMultissabor::proporcional : EnumFormaCalculoMultissabor::maiorPreco;
    const double precos[] = {42.0, 45.9, 39.9, 51.5, 47.25, 38.75};
    // The stores are built anew in every iteration because the pricing leaves its result in them;
    // reusing them would feed already priced items back in. The measured time therefore includes
    // creating 6 flavours and 18 add-ons.
    for (auto _ : state) {
        ProdComposicaoService::Itens itens;
        for (double p : precos) {
            std::vector<ComplementoItemPtr> entradas;
            // The three add-ons come to 13.74 for each flavour, the same for all six, so only the
            // base prices differ between flavours.
            for (double c : {7.99, 3.5, 2.25})
                entradas.push_back(std::make_shared<VendaItemComplementoItemStore>(
                    VendaItemComplementoItemStore::Campos{.descricao = QStringLiteral("Extra"), .preco = c, .selecionado = true}));
            itens.push_back(std::make_shared<VendaItemStore>(VendaItemStore::Campos{
                .base = BaseStoreFields(), .complementoItens = std::move(entradas), .descricao = QStringLiteral("Sabor"), .descricaoUnidade = QStringLiteral("UN"),
                .idProduto = QStringLiteral("p"),
                .qtd = 1, .valorUnitario = p}));
        }
        service.calcularValorQtdItensMultissabor(multissabor, itens);
        double total = 0;
        for (const auto& i : itens) total += i->valorTotalLiquido();
        benchmark::DoNotOptimize(total);
    }
}

}  // namespace

BENCHMARK(BM_Grupos_Repository)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grupos_RawSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Complementos_Repository)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Complementos_RawJoin)->Unit(benchmark::kMicrosecond);
// Argument 1 selects the proportional mode and 0 the highest-price mode, where 51.5 is the highest
// base price here.
BENCHMARK(BM_Multissabor_SeisSaboresComComplementos)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Comes before any benchmark runs, so that a relative database path resolves inside the
    // temporary folder.
    QDir::setCurrent(pastaBench().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closes the database before the static temporary folder is destroyed at exit and removes its
    // files.
    SQFLiteHelper::closeDb();
    return 0;
}
