// The product query, the text filter over full records and the stock
// adjustments, each next to the plain work it must stay close to.
#include <benchmark/benchmark.h>

#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include "../raw_statement.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/utils/filter_produto_by_text.h"
#include "shared/classes/memoria_processo.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "utilvano/extensions/string_extension.h"

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const char* const kTipos[] = {"Arroz", "Feijão", "Açúcar", "Café", "Macarrão", "Óleo", "Farinha", "Leite", "Biscoito", "Suco",
                              "Refrigerante", "Sabão", "Detergente", "Queijo", "Presunto", "Pão", "Bolo", "Chocolate"};
const char* const kMarcas[] = {"Tio João", "Camil", "União", "Pilão", "Renata", "Soya", "Dona Benta", "Italac", "Piraquê",
                               "Maguary", "Guaraná", "Ypê", "Limpol", "Tirolez", "Sadia", "Pullman", "Seara", "Garoto"};
const char* const kTamanhos[] = {"1kg", "500g", "5kg", "250g", "1L", "2L", "200ml", "350ml"};

QString descricao(int i)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QString::fromUtf8(kTipos[i % 18]), QString::fromUtf8(kMarcas[(i / 18) % 18]),
             QString::fromUtf8(kTamanhos[(i / 324) % 8]))
        .arg(i);
}

QString codigoBarras(int i, int n) { return QString::number(7890000000000LL + i * 2 + n); }

struct Estado {
    int produtos = -1;
    bool semTriggers = false;
};
Estado& estado()
{
    static Estado e;
    return e;
}

// A database with `n` products of 2 barcodes and 1 iFood price each, loaded in one transaction
// with the guards off (as the initial download loads them) and then switched on again.
void catalogo(int n, bool semTriggers = false)
{
    if (estado().produtos == n && estado().semTriggers == semTriggers) return;
    SQFLiteHelper::closeDb();
    QFile::remove(SQFLiteHelper::getPath());
    auto db = SQFLiteHelper::getDb();
    const QString unidade = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
    const QString grupo = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo")).toString();
    const QString subgrupo = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo")).toString();
    const QString agora = DbTime::nowText();
    db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1"));
    {
        Transaction txn(*db);
        for (int i = 0; i < n; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            txn.db().execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, "
                                            "id_prod_subgrupo, id_prod_grupo, preco_custo, margem, preco_venda, "
                                            "qtd_estoque_minimo, cst_icms, cst_pis_cofins, origem_mercadoria, codigo_produto, "
                                            "vendido_no_ifood) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, '102', '99', 0, ?, 1)"),
                             {id, agora, descricao(i), unidade, subgrupo, grupo, 5.0, 50.0, 7.5, i + 1});
            for (int b = 0; b < 2; ++b)
                txn.db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, "
                                                "id_produto) VALUES (?, ?, ?, ?)"),
                                 {QStringLiteral("b%1-%2").arg(i).arg(b), agora, codigoBarras(i, b), id});
            txn.db().execute(QStringLiteral("INSERT INTO prod_preco_plataforma (id_prod_preco_plataforma, data_hora_criado, "
                                            "plataforma_venda, preco_venda, id_produto) VALUES (?, ?, 2, 8.5, ?)"),
                             {QStringLiteral("pp%1").arg(i), agora, id});
        }
        txn.commit();
    }
    db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 0"));
    if (semTriggers) {
        QStringList nomes;
        for (const Row& r : db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'produto'")))
            nomes << r.text(u"name");
        for (const QString& nome : nomes) db->execute(QStringLiteral("DROP TRIGGER ") + nome);
    }
    estado() = {n, semTriggers};
}

// 50,000 products; QUELVO_BENCH_PRODUTOS sets another size (the aims hold at 10,000 to 200,000).
const int kCatalogo = [] {
    const int n = qEnvironmentVariableIntValue("QUELVO_BENCH_PRODUTOS");
    return n > 0 ? n : 50000;
}();

long faltasDePagina()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

// The process's user and system CPU in milliseconds.
std::pair<double, double> cpuDoProcesso()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {ms(u.ru_utime), ms(u.ru_stime)};
}

// "page_faults": the process's page faults during the read (what a first one pays); "user_ms"
// and "sys_ms" the process's CPU in user code and in the system (fresh pages are made there).
void BM_GetFull_Repository(benchmark::State& state)
{
    catalogo(kCatalogo);
    ProdutoRepositoryLocal repo;
    long faltas = 0;
    double usuario = 0, sistema = 0;
    for (auto _ : state) {
        const long antes = faltasDePagina();
        const auto [u0, s0] = cpuDoProcesso();
        auto produtos = repo.getAll();
        const auto [u1, s1] = cpuDoProcesso();
        usuario += u1 - u0;
        sistema += s1 - s0;
        faltas += faltasDePagina() - antes;
        if (produtos.size() != size_t(kCatalogo) || produtos.back().codigosBarras.size() != 2) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(produtos);
    }
    state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faltas), benchmark::Counter::kAvgIterations);
    state.counters["user_ms"] = benchmark::Counter(usuario, benchmark::Counter::kAvgIterations);
    state.counters["sys_ms"] = benchmark::Counter(sistema, benchmark::Counter::kAvgIterations);
}

// The same read with a test that keeps none: the records are still built with their child lists
// (the test may look at them), then dropped.
void BM_GetFull_MappedNotKept(benchmark::State& state)
{
    catalogo(kCatalogo);
    ProdutoRepositoryLocal repo;
    for (auto _ : state) {
        qint64 n = 0;
        repo.getFull(QueryOptions{}, [&](const ProdutoDto&) { return ++n < 0; });
        benchmark::DoNotOptimize(n);
    }
}

// The old floor: every product row read, nothing joined or mapped, no child row.
void BM_GetFull_PlainSelectLoop(benchmark::State& state)
{
    catalogo(kCatalogo);
    auto db = SQFLiteHelper::getDb();
    for (auto _ : state) {
        qint64 n = 0;
        db->forEachRow(QStringLiteral("SELECT * FROM produto WHERE data_hora_deletado IS NULL"), {},
                       [&](const Row& row) { n += row.value(0).isValid(); });
        benchmark::DoNotOptimize(n);
    }
}

// The statements a full read runs (the products with their unit, group, subgroup and print
// point, then each child table), caught from SQLite's trace with their values.
const std::vector<QByteArray>& sentencasDoGetFull()
{
    static std::vector<QByteArray> sqls;
    if (sqls.empty()) sqls = sentencasDe(SQFLiteHelper::getDb()->handle(), [] { ProdutoRepositoryLocal().getFull(); });
    return sqls;
}

// The floor of the same work: the full read's own statements through the plain row loop, every
// value of every product and child row read.
void BM_GetFull_PlainSelectLoopWithChildren(benchmark::State& state)
{
    catalogo(kCatalogo);
    auto db = SQFLiteHelper::getDb();
    const std::vector<QByteArray>& sqls = sentencasDoGetFull();
    for (auto _ : state) {
        qint64 n = 0;
        for (const QByteArray& sql : sqls)
            db->forEachRow(QString::fromUtf8(sql), {}, [&](const Row& row) { n += row.value(0).isValid(); });
        if (n != qint64(kCatalogo) * 4) state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(n);
    }
    state.counters["statements"] = static_cast<double>(sqls.size());
}

// The same statements stepped by hand, every value read as stored: what SQLite alone costs.
void BM_GetFull_SameQueryStepped(benchmark::State& state)
{
    catalogo(kCatalogo);
    auto db = SQFLiteHelper::getDb();
    std::vector<sqlite3_stmt*> sts;
    for (const QByteArray& sql : sentencasDoGetFull()) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db->handle(), sql.constData(), -1, &st, nullptr);
        sts.push_back(st);
    }
    for (auto _ : state) {
        qint64 n = 0;
        double soma = 0;
        for (sqlite3_stmt* st : sts) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                ++n;
                for (int c = 0, k = sqlite3_column_count(st); c < k; ++c) {
                    switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER: soma += double(sqlite3_column_int64(st, c)); break;
                    case SQLITE_FLOAT: soma += sqlite3_column_double(st, c); break;
                    case SQLITE_TEXT: soma += sqlite3_column_text(st, c)[0] + sqlite3_column_bytes(st, c); break;
                    default: break;
                    }
                }
            }
            sqlite3_reset(st);
        }
        if (n != qint64(kCatalogo) * 4) state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(soma);
    }
    for (sqlite3_stmt* st : sts) sqlite3_finalize(st);
}

// Products first, then one query per product for each child list.
void BM_GetFull_NPlusOneChildQueries(benchmark::State& state)
{
    catalogo(kCatalogo);
    auto db = SQFLiteHelper::getDb();
    for (auto _ : state) {
        std::vector<ProdutoDto> produtos;
        db->forEachRow(QStringLiteral("SELECT * FROM produto WHERE data_hora_deletado IS NULL"), {}, [&](const Row& row) {
            ProdutoDto p;
            p.base.id = row.text(u"id_produto");
            p.descricao = row.text(u"descricao");
            p.precoVenda = row.real(u"preco_venda");
            produtos.push_back(std::move(p));
        });
        for (ProdutoDto& p : produtos) {
            for (const Row& r : db->query(QStringLiteral("SELECT * FROM prod_cod_barras WHERE id_produto = ? AND "
                                                         "data_hora_deletado IS NULL"),
                                          {*p.base.id})) {
                ProdCodBarrasDto c{r.text(u"codigo_barra")};
                c.base.id = r.text(u"id_prod_cod_barras");
                c.base.dataHoraCriado = DbTime::fromVariant(r.value(u"data_hora_criado"));
                p.codigosBarras.push_back(std::move(c));
            }
            for (const Row& r : db->query(QStringLiteral("SELECT * FROM prod_preco_plataforma WHERE id_produto = ? AND "
                                                         "data_hora_deletado IS NULL"),
                                          {*p.base.id})) {
                ProdPrecoPlataformaDto pp;
                pp.base.id = r.text(u"id_prod_preco_plataforma");
                pp.base.dataHoraCriado = DbTime::fromVariant(r.value(u"data_hora_criado"));
                pp.precoVenda = r.real(u"preco_venda");
                p.precosPlataforma.push_back(std::move(pp));
            }
        }
        benchmark::DoNotOptimize(produtos);
    }
}

constexpr int kFiltro = 20000;
const QString kBusca = QStringLiteral("cafe pilao 500g");

void BM_Filter_FullRecordsFromGetFull(benchmark::State& state)
{
    catalogo(kFiltro);
    ProdutoRepositoryLocal repo;
    QList<ProdutoDto> produtos;
    for (ProdutoDto& p : repo.getAll()) produtos.append(std::move(p));
    for (auto _ : state) {
        auto found = FilterProdutoByText::filter(kBusca, produtos);
        if (found.isEmpty()) state.SkipWithError("nothing found");
        benchmark::DoNotOptimize(found);
    }
}

void BM_Filter_PreNormalisedDescriptions(benchmark::State& state)
{
    catalogo(kFiltro);
    QStringList descricoes;
    for (int i = 0; i < kFiltro; ++i) descricoes << removerAcentos(descricao(i)).toLower();
    const QStringList palavras = kBusca.split(u' ');
    for (auto _ : state) {
        int n = 0;
        for (const QString& d : descricoes) {
            bool all = true;
            for (const QString& w : palavras)
                if (!d.contains(w)) {
                    all = false;
                    break;
                }
            n += all;
        }
        if (n == 0) state.SkipWithError("nothing found");
        benchmark::DoNotOptimize(n);
    }
}

// 50 adjustments in one transaction; arguments: products in the catalogue, product triggers on.
void BM_Ajustes50(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    catalogo(n, state.range(1) == 0);
    ProdAjusteEstoqueRepositoryLocal repo;
    auto db = SQFLiteHelper::getDb();
    int k = 0;
    for (auto _ : state) {
        Transaction txn(*db);
        for (int i = 0; i < 50; ++i) {
            ProdAjusteEstoqueDto a;
            a.idProduto = QStringLiteral("p%1").arg((k++ * 37) % n);
            a.idDispositivo = QStringLiteral("00000000-0000-0000-0000-000000000000");
            a.qtdAjuste = 1;
            repo.saveInTransaction(a, txn);
        }
        txn.commit();
    }
}

}  // namespace

// One read per repetition: the first of the process apart from the warm ones (the table prints both).
BENCHMARK(BM_GetFull_Repository)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(8);
BENCHMARK(BM_GetFull_MappedNotKept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFull_SameQueryStepped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFull_PlainSelectLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFull_PlainSelectLoopWithChildren)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFull_NPlusOneChildQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_FullRecordsFromGetFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_PreNormalisedDescriptions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ajustes50)->Args({100, 1})->Args({100, 0})->Args({20000, 1})->Args({20000, 0})->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // As the program starts, so a first opening here pays what it pays there;
    // QUELVO_BENCH_ALOCADOR_PADRAO=1 keeps glibc's defaults, to compare.
    if (!qEnvironmentVariableIsSet("QUELVO_BENCH_ALOCADOR_PADRAO")) memoria_processo::prepararAlocador();
    QCoreApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
