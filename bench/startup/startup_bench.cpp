// Process start to the first painted screen, timed from outside: the application on a new file
// (the welcome screen, the file created on the way) and on a file with a year of sales (the
// dashboard, until its figures are read and painted), that file also out of the page cache
// before each start (a start after the machine booted), against a bare Qt program showing one
// window. One start per repetition: the table prints the first apart from the others.
#include <benchmark/benchmark.h>

#include <memory>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

QProcessEnvironment ambiente(const QString& pasta)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its own instance lock and settings, away from an application the user may have open.
    const QString runtime = QDir(pasta).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), pasta);
    return env;
}

// Runs the program in `pasta` until it quits at its first frame; false when it failed.
bool executar(const QString& programa, const QString& pasta, benchmark::State& state)
{
    QProcess p;
    p.setProgram(programa);
    p.setArguments({QStringLiteral("--quit-after-first-frame")});
    p.setWorkingDirectory(pasta);
    p.setProcessEnvironment(ambiente(pasta));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        state.SkipWithError("the program did not reach its first frame");
        return false;
    }
    return true;
}

QString arquivo(const QString& pasta) { return QDir(pasta).filePath(QStringLiteral("databases/quelvo_db.db")); }

void exec(sqlite3* db, const char* sql)
{
    char* erro = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &erro) != SQLITE_OK) {
        const std::string texto = erro ? erro : "sqlite";
        sqlite3_free(erro);
        throw std::runtime_error(texto);
    }
}

// A company, 50,000 products with two barcodes each and 200,000 finished sales over the last
// year, written into a file the application created.
void preencherAno(const QString& caminho)
{
    sqlite3* db = nullptr;
    sqlite3_open(caminho.toUtf8().constData(), &db);
    exec(db, "BEGIN");
    // The catalogue's checks are the server's while the base is on: a bulk load skips them, as the
    // other benches' catalogues do.
    exec(db, "UPDATE base_centralizada SET ativada = 1");
    exec(db, "INSERT INTO dados_empresa (id_dados_empresa, data_hora_criado, razao_social, nome, cpf_cnpj) VALUES "
             "('e1', '2025-01-01T00:00:00.000', 'Fulano Lanches Ltda', 'Fulano Lanches', '11222333000181')");
    sqlite3_stmt* produto = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
                       "codigo_produto, qtd_estoque, preco_venda) VALUES (?1, 'Produto ' || ?2, (SELECT id_prod_unidade FROM prod_unidade "
                       "WHERE descricao = 'UN'), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM "
                       "prod_grupo LIMIT 1), 0, ?2, 100, 4.5)",
                       -1, &produto, nullptr);
    sqlite3_stmt* barras = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO prod_cod_barras (id_prod_cod_barras, codigo_barra, id_produto) VALUES (?1, ?2, ?3)", -1, &barras,
                       nullptr);
    for (int i = 0; i < 50000; ++i) {
        const QByteArray id = "p" + QByteArray::number(i);
        sqlite3_bind_text(produto, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(produto, 2, i + 1);
        if (sqlite3_step(produto) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(produto);
        for (int b = 0; b < 2; ++b) {
            const QByteArray idb = id + "b" + QByteArray::number(b);
            const QByteArray codigo = QByteArray::number(7890000000000LL + i * 2 + b);
            sqlite3_bind_text(barras, 1, idb.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(barras, 2, codigo.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(barras, 3, id.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(barras) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(barras);
        }
    }
    sqlite3_finalize(produto);
    sqlite3_finalize(barras);
    sqlite3_stmt* venda = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, "
                       "data_hora_finalizada, valor_total_bruto_itens, valor_total_complementos_itens, "
                       "valor_total_desconto_reais_itens, valor_total_liquido_itens, desconto_percentual, desconto_reais, "
                       "informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, valor_total, "
                       "valor_pago, valor_troco, tipo_venda) VALUES (?1, ?2, ?3, 1, 'd1', ?2, 10, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0, 1)",
                       -1, &venda, nullptr);
    const QDateTime inicio = QDateTime::currentDateTime().addDays(-365);
    for (int i = 0; i < 200000; ++i) {
        const QByteArray id = "v" + QByteArray::number(i);
        const QByteArray quando = inicio.addSecs(i * 157LL).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8();
        sqlite3_bind_text(venda, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(venda, 2, quando.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(venda, 3, i + 1);
        if (sqlite3_step(venda) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(venda);
    }
    sqlite3_finalize(venda);
    exec(db, "UPDATE base_centralizada SET ativada = 0");
    exec(db, "COMMIT");
    sqlite3_close(db);
}

void BM_Inicio_ArquivoNovo(benchmark::State& state)
{
    QTemporaryDir pasta;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(QDir(pasta.path()).filePath(QStringLiteral("databases"))).removeRecursively();
        state.ResumeTiming();
        if (!executar(QStringLiteral(QUELVO_APP_EXE), pasta.path(), state)) return;
    }
}

// The folder of the file with a year of sales, made once for every repetition of both cases.
const QTemporaryDir* pastaDoAno(benchmark::State& state)
{
    static std::unique_ptr<QTemporaryDir> pasta;
    static bool pronta = false;
    if (pasta) return pronta ? pasta.get() : nullptr;
    pasta = std::make_unique<QTemporaryDir>();
    if (!executar(QStringLiteral(QUELVO_APP_EXE), pasta->path(), state)) return nullptr;
    try {
        preencherAno(arquivo(pasta->path()));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    pronta = true;
    return pasta.get();
}

void BM_Inicio_AnoDeVendas(benchmark::State& state)
{
    const QTemporaryDir* pasta = pastaDoAno(state);
    if (!pasta) return;
    for (auto _ : state)
        if (!executar(QStringLiteral(QUELVO_APP_EXE), pasta->path(), state)) return;
}

// The database file's pages out of the page cache: written back first, then dropped.
void esfriar(const QString& pasta)
{
    for (const char* sufixo : {"", "-wal", "-shm"}) {
        const QByteArray caminho = (arquivo(pasta) + QLatin1String(sufixo)).toLocal8Bit();
        const int fd = ::open(caminho.constData(), O_RDONLY);
        if (fd < 0) continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void BM_Inicio_AnoDeVendasFrio(benchmark::State& state)
{
    const QTemporaryDir* pasta = pastaDoAno(state);
    if (!pasta) return;
    for (auto _ : state) {
        state.PauseTiming();
        esfriar(pasta->path());
        state.ResumeTiming();
        if (!executar(QStringLiteral(QUELVO_APP_EXE), pasta->path(), state)) return;
    }
}

void BM_Inicio_JanelaSimples(benchmark::State& state)
{
    QTemporaryDir pasta;
    for (auto _ : state)
        if (!executar(QStringLiteral(QUELVO_BARE_EXE), pasta.path(), state)) return;
}

}  // namespace

BENCHMARK(BM_Inicio_ArquivoNovo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Inicio_AnoDeVendas)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Inicio_AnoDeVendasFrio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Inicio_JanelaSimples)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
