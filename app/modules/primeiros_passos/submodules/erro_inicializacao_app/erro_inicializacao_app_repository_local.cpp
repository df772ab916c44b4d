#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_repository_local.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/database_candidate.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

template <typename T, typename Fn>
T readOr(T fallback, Fn&& fn)
{
    try {
        auto db = SQFLiteHelper::getDbSimple();
        return fn(*db);
    } catch (...) {
        return fallback;
    }
}

struct ShellRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ShellRun runShell(const QString& shell, const QStringList& args, const QByteArray& input = {})
{
    // Started directly with an argument list: no command interpreter sees the paths.
    QProcess p;
    p.start(shell, args);
    if (!p.waitForStarted(10000)) throw AppException(QStringLiteral("Não foi possível iniciar %1").arg(shell));
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

bool shellHasPageTable(const QString& shell)
{
    const ShellRun probe = runShell(shell, {QStringLiteral(":memory:"), QStringLiteral("SELECT count(*) FROM sqlite_dbpage;")});
    return probe.exitCode == 0 && probe.err.trimmed().isEmpty();
}

QString replaceDb(const QString& path, const QString& with)
{
    QString out = path;
    out.replace(out.lastIndexOf(QStringLiteral(".db")), 3, with);
    return out;
}

}  // namespace

ErroInicializacaoAppRepositoryLocal::ErroInicializacaoAppRepositoryLocal(QString shellPath) : shell_(std::move(shellPath)) {}

QString ErroInicializacaoAppRepositoryLocal::defaultShellPath()
{
#ifdef _WIN32
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sqlite3.exe"));
#else
    return QStringLiteral("/usr/bin/sqlite3");
#endif
}

int ErroInicializacaoAppRepositoryLocal::getDadosSincronizacao() const
{
    return readOr(0, [](Database& db) { return db.scalar(QStringLiteral("SELECT COUNT(*) as count FROM sincronizacao;")).toInt(); });
}

CpfCnpjEmail ErroInicializacaoAppRepositoryLocal::getCpfCnpjEmail() const
{
    return readOr(CpfCnpjEmail{}, [](Database& db) {
        const auto rows = db.query(QStringLiteral("SELECT cpf_cnpj, email FROM dados_empresa WHERE data_hora_deletado IS NULL;"));
        if (rows.empty()) return CpfCnpjEmail{};
        return CpfCnpjEmail{rows.front().optText(u"cpf_cnpj"), rows.front().optText(u"email")};
    });
}

InfoReenvioEmail ErroInicializacaoAppRepositoryLocal::getInfoReenvioEmailRestauracaoBackup() const
{
    return readOr(InfoReenvioEmail{}, [](Database& db) {
        const auto rows = db.query(QStringLiteral(
            "SELECT data_hora_ultimo_reenvio_email_restaurar_backup, qtd_reenvio_email_restaurar_backup FROM app_config "
            "WHERE data_hora_deletado IS NULL;"));
        if (rows.empty()) return InfoReenvioEmail{};
        return InfoReenvioEmail{DbTime::fromVariant(rows.front().value(u"data_hora_ultimo_reenvio_email_restaurar_backup")),
                                static_cast<int>(rows.front().integer(u"qtd_reenvio_email_restaurar_backup"))};
    });
}

void ErroInicializacaoAppRepositoryLocal::updateInfoReenvioEmailRestauracaoBackup(const std::optional<QDateTime>& quando,
                                                                                  int quantidade) const
{
    readOr(0, [&](Database& db) {
        return db.execute(QStringLiteral("UPDATE app_config SET qtd_reenvio_email_restaurar_backup = ?, "
                                         "data_hora_ultimo_reenvio_email_restaurar_backup = ?"),
                          {quantidade, DbTime::toVariant(quando)});
    });
}

void ErroInicializacaoAppRepositoryLocal::restaurarBancoDeDadosCorrompido() const
{
    const auto fail = [](const QString& why) {
        throw AppException(QStringLiteral("Erro ao restaurar o banco de dados: ") + why);
    };
    const QString database = SQFLiteHelper::getPath();
    const QString movedAside = replaceDb(database, QStringLiteral("_corrompido.db"));
    const QString script = replaceDb(database, QStringLiteral(".sql"));
    const QString rebuilt = replaceDb(database, QStringLiteral("_recuperado.db"));
    if (!QFileInfo::exists(database)) fail(QStringLiteral("Banco de dados não encontrado."));
    SQFLiteHelper::closeDb();
    if (!QFileInfo::exists(shell_))
        fail(QStringLiteral("%1 não encontrado.\nEste arquivo é necessário para restauração do banco de dados corrompido.\n"
                            "Caminho: %2")
                 .arg(QFileInfo(shell_).fileName(), shell_));

    ShellRun recover = runShell(shell_, {database, QStringLiteral(".recover")});
    if (!recover.err.trimmed().isEmpty() && !shellHasPageTable(shell_)) {
        // A shell built without the page table cannot ".recover"; ".dump" still gives every
        // row the damaged b-trees yield, but ends by discarding them, so keep them instead.
        recover = runShell(shell_, {database, QStringLiteral(".dump")});
        const QByteArray discard("ROLLBACK; -- due to errors");
        if (const qsizetype at = recover.out.lastIndexOf(discard); at >= 0) recover.out.replace(at, discard.size(), "COMMIT;");
    }
    if (!recover.err.trimmed().isEmpty())
        fail(QStringLiteral("Erro durante a recuperação do banco: ") + QString::fromUtf8(recover.err));
    QFile sql(script);
    if (!sql.open(QIODevice::WriteOnly | QIODevice::Truncate) || sql.write(recover.out) != recover.out.size())
        fail(QStringLiteral("Não foi possível gravar o script de recuperação."));
    sql.close();

    // Rebuild beside the live file and check the result before anything is replaced.
    QFile::remove(rebuilt);
    const ShellRun rebuild = runShell(shell_, {rebuilt, QStringLiteral(".read %1").arg(script)});
    QFile::remove(script);
    if (rebuild.exitCode != 0) {
        QFile::remove(rebuilt);
        fail(QString::fromUtf8(rebuild.err));
    }
    try {
        DatabaseCandidate::validar(rebuilt);
    } catch (const AppException& e) {
        QFile::remove(rebuilt);
        fail(e.message());
    }
    QFile::remove(movedAside);
    if (!QFile::rename(database, movedAside)) fail(QStringLiteral("Não foi possível mover o banco de dados corrompido."));
    if (!QFile::rename(rebuilt, database)) {
        QFile::rename(movedAside, database);
        fail(QStringLiteral("Não foi possível substituir o banco de dados."));
    }
    QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    QFile::rename(movedAside, replaceDb(movedAside, QStringLiteral("_deletado_") + stamp + QStringLiteral(".db")));
}
