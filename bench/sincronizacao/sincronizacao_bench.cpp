// The sale contract against plain JSON work on the same text, and the change-queue triggers
// against the same writes without them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_schema.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/table_schema.h"
#include "shared/sqflite/sqflite_helper.h"
#include "sincronizacao/venda_completa.h"

namespace {

using Json = nlohmann::ordered_json;

// The installed context, the sale contracts, the base_centralizada row and the explicit queue
// statement all use this one id. The queue statement compares it with the stored row, so the two
// must stay equal or no queue row is written.
const QString kDisp = QStringLiteral("11111111-aaaa-4aaa-8aaa-111111111111");

// Answers as an active device with the id kDisp. main installs one instance before any benchmark
// runs, and it stays for the whole process.
class DispositivoBench : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return kDisp; }
};

// The directory is made on the first call, from main, and deleted when the static is destroyed
// after main returns. The database has to be closed by then.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// 1,000 sales of 30 items (28 simple ones and the two halves of a composition).
const std::vector<VendaDto>& vendas()
{
    // Built once, on the first call, and then shared, so every iteration works on the same
    // thousand sales.
    static const std::vector<VendaDto> v = [] {
        std::vector<VendaDto> out;
        for (int n = 0; n < 1000; ++n) out.push_back(venda_completa::venda(kDisp, n, 28));
        return out;
    }();
    return v;
}

const std::vector<std::string>& textos()
{
    // The texts are the contract's own output, so the plain JSON benchmark parses the same text
    // that the contract benchmark writes and reads.
    static const std::vector<std::string> t = [] {
        std::vector<std::string> out;
        for (const VendaDto& v : vendas()) out.push_back(VendaContract(v, kDisp).toJson().dump());
        return out;
    }();
    return t;
}

void BM_MilVendas_Contrato(benchmark::State& state)
{
    // Called for its side effect: it builds both the sales and the texts before the loop, so their
    // generation isn't timed.
    textos();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const VendaDto& v : vendas()) {
            const std::string texto = VendaContract(v, kDisp).toJson().dump();
            // A new contract for each sale, so no field read from the previous one can stay
            // behind.
            VendaContract lido;
            lido.fromJson(Json::parse(texto));
            // Adding the text size and the item count gives both directions a visible result; with
            // DoNotOptimize below, the compiler can't drop the work.
            bytes += texto.size() + size_t(lido.record->vendaItens.size());
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_MilVendas_PlainOrderedJson(benchmark::State& state)
{
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& t : textos()) {
            const Json j = Json::parse(t);
            // No DTO is built here, so the gap to the contract benchmark is the cost of mapping
            // fields. ordered_json keeps the keys in the order read, so the dump needs no sorting.
            bytes += j.dump().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// 10,000 notes of this device inserted, each updated twice, in one transaction; with the queue
// active every write adds its queue row.
// filaExplicita: no triggers, the same queue rows written by statements of their own (the same
// work the triggers do, without them).
void notas(benchmark::State& state, bool comTriggers, bool filaExplicita = false)
{
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Sets the three values that the queue statement's EXISTS test asks for.
    db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, carga_inicial = 1, id_dispositivo = ?"), {kDisp});
    // The three variants share one database, and the library may call each function several times,
    // so triggers left by an earlier call must go before any are created or left out.
    for (const char* op : {"insert", "update"})
        db->execute(QStringLiteral("DROP TRIGGER IF EXISTS sincronizacao_nota_fiscal_%1").arg(QLatin1String(op)));
    if (comTriggers) {
        Batch batch;
        createSincronizacaoTriggers(batch, QStringLiteral("nota_fiscal"));
        batch.commit(*db);
    }
    // The columns a note must have: the rest of its NOT NULL columns get fillers.
    QStringList colunas{QStringLiteral("id_nota_fiscal"), QStringLiteral("id_dispositivo")};
    // One flag per filler column, in the order the names are added after the first two. The
    // argument list below relies on that pairing.
    QList<bool> inteiras;
    for (const Row& c : db->query(QStringLiteral("PRAGMA table_xinfo(nota_fiscal)"))) {
        const QString nome = c.text(u"name");
        // Skips the two columns already listed, those that accept NULL and those with a default,
        // since SQLite can fill these itself.
        if (colunas.contains(nome) || c.integer(u"notnull") == 0 || !c.isNull(u"dflt_value")) continue;
        colunas << nome;
        inteiras << c.text(u"type").contains(QLatin1String("INT"));
    }
    // With three fillers there are five columns: the first mark plus ",?" four times gives five
    // marks.
    const QString insert = QStringLiteral("INSERT INTO nota_fiscal (%1) VALUES (?%2)")
                               .arg(colunas.join(u','), QStringLiteral(",?").repeated(colunas.size() - 1));
    // Writes one row when the device is active and loaded, and none otherwise, without an error.
    // ?1 is the note's id and ?2 the operation; the device id is already part of the text.
    const QString fila = QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) "
                                        "SELECT 'nota_fiscal', ?1, ?2, datetime('now', 'localtime') WHERE EXISTS (SELECT 1 "
                                        "FROM base_centralizada WHERE ativada = 1 AND carga_inicial = 1 AND id_dispositivo = '%1')")
                             .arg(kDisp);
    int rodada = 0;
    for (auto _ : state) {
        ++rodada;
        Transaction txn(*db);
        for (int i = 0; i < 10000; ++i) {
            // The fifth note of the second round gets the id n-2-4.
            const QString id = QStringLiteral("n-%1-%2").arg(rodada).arg(i);
            QVariantList args{id, kDisp};
            // Integer columns get the loop number and the others the note's id. Both differ from
            // row to row within a round, so a filler doesn't repeat a value in a column that must
            // be unique.
            for (bool inteira : inteiras) args << (inteira ? QVariant(i) : QVariant(id));
            txn.db().execute(insert, args);
            if (filaExplicita) txn.db().execute(fila, {id, QStringLiteral("insert")});
            txn.db().execute(QStringLiteral("UPDATE nota_fiscal SET numero = 1 WHERE id_nota_fiscal = ?"), {id});
            if (filaExplicita) txn.db().execute(fila, {id, QStringLiteral("update")});
            txn.db().execute(QStringLiteral("UPDATE nota_fiscal SET numero = 2 WHERE id_nota_fiscal = ?"), {id});
            if (filaExplicita) txn.db().execute(fila, {id, QStringLiteral("update")});
        }
        // Undoes the notes and their queue rows, so each iteration starts from the same tables.
        // The cost of a commit is therefore not part of the figure.
        txn.rollback();
    }
}

void BM_DezMilNotas_ComTriggers(benchmark::State& state) { notas(state, true); }
void BM_DezMilNotas_RawSemTriggers(benchmark::State& state) { notas(state, false); }
void BM_DezMilNotas_RawFilaExplicita(benchmark::State& state) { notas(state, false, true); }

// A downloaded delivery asks whether any of its rows is still queued: 1,000 deliveries against
// 10,000 queued rows (one in ten of the deliveries has one), by the queue's index on the entity
// id against the same lookups with that index dropped.
void conflitos(benchmark::State& state, bool comIndice)
{
    auto db = SQFLiteHelper::getDb();
    // The count checked below is exact, so rows left by earlier work must go first.
    db->execute(QStringLiteral("DELETE FROM sincronizacao"));
    {
        Transaction txn(*db);
        for (int i = 0; i < 10000; ++i) {
            // Every hundredth row is a sale: i = 0, 100, 200 up to 9900 give entrega-0,
            // entrega-10, entrega-20 up to entrega-990. That is 100 of the 1,000 ids looked up.
            const bool venda = i % 100 == 0;
            txn.db().execute(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) "
                                            "VALUES (?, ?, 'update', '2026-12-17T10:00:00.000')"),
                             {venda ? QStringLiteral("venda") : QStringLiteral("produto"),
                              venda ? QStringLiteral("entrega-%1").arg(i / 10) : QStringLiteral("produto-%1").arg(i)});
        }
        txn.commit();
    }
    if (!comIndice) db->execute(QStringLiteral("DROP INDEX idx_sincronizacao_id_entidade"));
    SincronizacaoRepositoryLocal fila;
    for (auto _ : state) {
        int presas = 0;
        // Counts deliveries that have a queued row, not the rows themselves.
        for (int e = 0; e < 1000; ++e) presas += fila.getByIdEntidade(QStringLiteral("entrega-%1").arg(e)).empty() ? 0 : 1;
        if (presas != 100) state.SkipWithError("contagem errada");
    }
    // The library may call this function again, and the DROP above has no IF EXISTS, so the index
    // must be back before returning.
    if (!comIndice) {
        Batch batch;
        for (const QString& indice : sincronizacaoTable().indexes) batch.add(indice);
        batch.commit(*db);
    }
    db->execute(QStringLiteral("DELETE FROM sincronizacao"));
}

void BM_ConflitoMilEntregas_Indice(benchmark::State& state) { conflitos(state, true); }
void BM_ConflitoMilEntregas_RawSemIndice(benchmark::State& state) { conflitos(state, false); }

}  // namespace

BENCHMARK(BM_ConflitoMilEntregas_Indice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConflitoMilEntregas_RawSemIndice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MilVendas_Contrato)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MilVendas_PlainOrderedJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DezMilNotas_ComTriggers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DezMilNotas_RawSemTriggers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DezMilNotas_RawFilaExplicita)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before the first getDb, which is given no path here.
    QDir::setCurrent(workDir().path());
    BaseCentralizadaContext::install(std::make_shared<DispositivoBench>());
    // The notes need no city rows.
    CreationBatch::setCityRowsSource({});
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closes the shared connection while the temporary directory still exists.
    SQFLiteHelper::closeDb();
    return 0;
}
