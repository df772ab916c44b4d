#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <QThread>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <zip.h>

#include "fake_http_server.h"
#include "modules/backup/backup_controller.h"
#include "modules/backup/backup_service.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_controller.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_service.h"
#include "platform/platform_fakes.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/plugins/share_plugin.h"
#include "shared/services/import_file_download_service.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/utils/temp_directory.h"
#include "shared/utils/instalacao_settings.h"
#include "shared/services/logger.h"
#include "shared/utils/zip_utils.h"
#include "sqflite/db_test.h"

using namespace test_support;

namespace {

const QString kSegredo = QStringLiteral("SENHA-CERTIFICADO-7f3a9c");

// The tables this build does not create yet, as the other modules will.
void criarTabelasDeOutrosModulos(Database& db)
{
    db.executeScript(QStringLiteral(
        "CREATE TABLE dados_empresa (id_dados_empresa TEXT PRIMARY KEY, nome TEXT, razao_social TEXT, cpf_cnpj TEXT, "
        "email TEXT, data_hora_deletado TEXT);"
        "CREATE TABLE config_nfe (id_config_nfe TEXT PRIMARY KEY, senha_certificado TEXT, csc TEXT);"
        "CREATE TABLE impressora_config (id_impressora_config TEXT PRIMARY KEY, nome TEXT);"
        "CREATE TABLE base_centralizada (id_base_centralizada TEXT PRIMARY KEY, ativada INTEGER);"
        "CREATE TABLE config_catalogo (id_config_catalogo TEXT PRIMARY KEY, catalogo_habilitado INTEGER, "
        "menu_digital_habilitado INTEGER);"));
}

void preencher(Database& db, const QString& empresa, const QString& serial)
{
    db.execute(QStringLiteral("INSERT INTO dados_empresa VALUES ('e1', ?, 'Mercado Azul LTDA', '11222333000181', "
                              "'contato@azul.com.br', NULL)"),
               {empresa});
    db.execute(QStringLiteral("INSERT INTO config_nfe VALUES ('n1', ?, 'CSC-1')"), {kSegredo});
    db.execute(QStringLiteral("INSERT INTO impressora_config VALUES ('i1', 'Impressora do caixa')"));
    db.execute(QStringLiteral("INSERT INTO base_centralizada VALUES ('b1', 1)"));
    db.execute(QStringLiteral("INSERT INTO config_catalogo VALUES ('c1', 1, 1)"));
    db.execute(QStringLiteral("UPDATE app_config SET serial_aplicativo = ?, serial_hardware = 'HW-ORIGEM', "
                              "migracao_serial_realizada = 1"),
               {serial});
}

QByteArray conteudo(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString mensagem(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const AppException& e) {
        return e.message();
    }
    return QStringLiteral("<sem erro>");
}

class FakeBackupUi : public IBackupUi {
public:
    std::optional<EnumSharingMode> modo;
    QStringList progresso, sucessos, erros;
    bool aberto = false;
    // Whether a progress window covered the share chooser when it opened.
    bool cobertoAoEscolher = false;
    void showProgress(const QString& t) override { progresso << t, aberto = true; }
    void closeProgress() override { aberto = false; }
    QCoro::Task<std::optional<EnumSharingMode>> chooseShareMode() override
    {
        cobertoAoEscolher = cobertoAoEscolher || aberto;
        co_return modo;
    }
    void showSuccess(const QString& m) override { sucessos << m; }
    void showError(const QString& m) override { erros << m; }
};

class BackupRestoreTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The fixture makes these tables itself, bare; the build leaves their slots to it.
        const QStringList proprias = {QStringLiteral("dados_empresa"), QStringLiteral("config_nfe"),
                                      QStringLiteral("impressora_config"), QStringLiteral("base_centralizada"),
                                      QStringLiteral("config_catalogo")};
        for (const CreationBatch::TableSlot& slot : CreationBatch::tables())
            if (proprias.contains(QLatin1String(slot.table))) CreationBatch::setTableStep(slot.order, {});
        criarTabelasDeOutrosModulos(db());
        preencher(db(), QStringLiteral("Mercado Azul"), kSerialLocal);
        SQFLiteHelper::closeDb();
    }
    void TearDown() override
    {
        SQFLiteHelper::setUpgrader({});
        DbTest::TearDown();
    }

    QString scalar(const QString& sql) { return SQFLiteHelper::getDb()->scalar(sql).toString(); }

    // A database of another installation (or of this one), made beside the live one.
    QString outroBanco(const QString& nome, const QString& empresa, const QString& serial)
    {
        const QString path = pathOf(nome);
        {
            Database d(path);
            d.executeScript(QStringLiteral("CREATE TABLE app_config (id_app_config TEXT, serial_aplicativo TEXT, "
                                           "serial_hardware TEXT, migracao_serial_realizada INTEGER, data_hora_deletado TEXT);"
                                           "INSERT INTO app_config (id_app_config) VALUES ('a1');"));
            criarTabelasDeOutrosModulos(d);
            preencher(d, empresa, serial);
            d.setUserVersion(SQFLiteHelper::kVersion);
        }
        return path;
    }
    QStringList deletados() const
    {
        return QDir(pathOf(QStringLiteral("databases"))).entryList({QStringLiteral("*_deletado_*")}, QDir::Files);
    }

    const QString kSerialLocal = QStringLiteral("11111111-1111-1111-1111-111111111111");
    platform_test::FakeShareUi shareUi;
    platform_test::FakeUrlOpener urls;
    platform_test::FakeUploader uploader;
    ShareServices services{shareUi, urls, uploader};
    SharePluginFilePicker share{services};
    RestaurarBackupService restauracao{{[] { return QStringLiteral("HW-ESTA-MAQUINA"); }, [this] { ++atualizacoes; }}};
    int atualizacoes = 0;
};

}  // namespace

TEST_F(BackupRestoreTest, BackupIsSavedWithoutDeviceSettingsAndRestoresBack)
{
    const QString destino = pathOf(QStringLiteral("pendrive/copia.db"));
    QDir().mkpath(QFileInfo(destino).absolutePath());
    shareUi.savePaths.push_back(destino);
    FakeBackupUi ui;
    ui.modo = EnumSharingMode::SO;
    const QByteArray vivoAntes = conteudo(SQFLiteHelper::getPath());

    BackupController controller(share);
    QCoro::waitFor(controller.backup(ui));

    EXPECT_EQ(ui.sucessos, QStringList{QStringLiteral("Backup realizado com sucesso.")});
    EXPECT_TRUE(ui.erros.isEmpty());
    EXPECT_EQ(ui.progresso, (QStringList{QStringLiteral("Preparando backup..."), QStringLiteral("Compartilhando backup...")}));
    EXPECT_FALSE(ui.aberto);
    EXPECT_FALSE(ui.cobertoAoEscolher) << "the copy's progress closes before the share chooser opens";
    ASSERT_EQ(shareUi.proposedNames.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^backup_\\d{8}_\\d{6}\\.db$")).match(shareUi.proposedNames[0]).hasMatch());
    EXPECT_EQ(shareUi.saveTitles, QStringList{QStringLiteral("Selecione o local de destino")});
    {
        Database copia(destino, Database::OpenMode::ReadOnly);
        EXPECT_EQ(copia.scalar(QStringLiteral("SELECT COUNT(*) FROM config_nfe")).toInt(), 0);
        EXPECT_EQ(copia.scalar(QStringLiteral("SELECT COUNT(*) FROM impressora_config")).toInt(), 0);
        EXPECT_EQ(copia.scalar(QStringLiteral("SELECT nome FROM dados_empresa")).toString(), QStringLiteral("Mercado Azul"));
        EXPECT_EQ(copia.userVersion(), SQFLiteHelper::kVersion);
    }
    // The deleted secret survives in no free page of the copy.
    EXPECT_FALSE(conteudo(destino).contains(kSegredo.toUtf8()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM config_nfe")), QStringLiteral("1"));

    // The live database changes, then the copy comes back.
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE dados_empresa SET nome = 'Outro nome'"));
    restauracao.restaurarBackup(destino);
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Mercado Azul"));
    // Same installation: serial and centralised-base record kept.
    EXPECT_EQ(scalar(QStringLiteral("SELECT serial_aplicativo FROM app_config")), kSerialLocal);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM base_centralizada")), QStringLiteral("1"));
    EXPECT_EQ(atualizacoes, 1);
    ASSERT_EQ(deletados().size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^quelvo_db_deletado_\\d{4}-\\d{2}-\\d{2}T\\d{2}-\\d{2}-\\d{2}\\.\\d{3,6}\\.db$"))
                    .match(deletados()[0]).hasMatch()) << deletados()[0].toStdString();
    Q_UNUSED(vivoAntes);
}

TEST_F(BackupRestoreTest, BackupWithoutDestinationIsNotDone)
{
    struct Case {
        std::optional<EnumSharingMode> modo;
        QString destino;
        QStringList progresso;
    } cases[] = {
        {std::nullopt, {}, {QStringLiteral("Preparando backup...")}},
        {EnumSharingMode::SO, {}, {QStringLiteral("Preparando backup..."), QStringLiteral("Compartilhando backup...")}},
        {EnumSharingMode::AWS, {}, {QStringLiteral("Preparando backup..."), QStringLiteral("Gerando link...")}},
    };
    for (const Case& c : cases) {
        FakeBackupUi ui;
        ui.modo = c.modo;
        BackupController controller(share);
        QCoro::waitFor(controller.backup(ui));
        EXPECT_EQ(ui.erros, QStringList{QStringLiteral("Backup não efetuado.")});
        EXPECT_TRUE(ui.sucessos.isEmpty());
        EXPECT_EQ(ui.progresso, c.progresso);
    }
    // The copies stay in the temporary folder, stripped, for the start-up clean-up.
    const QStringList copias =
        QDir(getCustomTemporaryDirectory()).entryList({QStringLiteral("backup_*.db")}, QDir::Files);
    ASSERT_FALSE(copias.isEmpty());
    Database copia(QDir(getCustomTemporaryDirectory()).filePath(copias.first()), Database::OpenMode::ReadOnly);
    EXPECT_EQ(copia.scalar(QStringLiteral("SELECT COUNT(*) FROM config_nfe")).toInt(), 0);
    EXPECT_EQ(copia.scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa")).toInt(), 1);
}

// The copy, the upload and the file copy never run on the UI thread: the controller's
// coroutine waits for them while the window keeps drawing.
TEST_F(BackupRestoreTest, TheBlockingStepsOfTheBackupRunOffTheUiThread)
{
    struct Uploader : IFileUploader {
        bool naInterface = true;
        std::optional<QString> shareFiles(const QStringList&, const QString&) override
        {
            naInterface = QThread::currentThread() == QCoreApplication::instance()->thread();
            return QStringLiteral("https://exemplo.com.br/b.db");
        }
    } enviador;
    ShareServices comEnvio{shareUi, urls, enviador};
    SharePluginFilePicker compartilhar{comEnvio};
    for (const EnumSharingMode modo : {EnumSharingMode::AWS, EnumSharingMode::SO}) {
        if (modo == EnumSharingMode::SO) {
            const QString destino = pathOf(QStringLiteral("copia_thread.db"));
            shareUi.savePaths.push_back(destino);
        }
        FakeBackupUi ui;
        ui.modo = modo;
        BackupController controller(compartilhar);
        QCoro::waitFor(controller.backup(ui));
        EXPECT_EQ(ui.sucessos, QStringList{QStringLiteral("Backup realizado com sucesso.")}) << int(modo);
    }
    EXPECT_FALSE(enviador.naInterface);
    EXPECT_EQ(shareUi.linksShown, QStringList{QStringLiteral("https://exemplo.com.br/b.db")});
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("copia_thread.db"))));
}

TEST_F(BackupRestoreTest, AFailedCopyIsReported)
{
    // The temporary folder cannot be made: a file stands where it should be.
    QDir(pathOf(QStringLiteral("temp"))).removeRecursively();
    writeNewFile(pathOf(QStringLiteral("temp")), "x");
    FakeBackupUi ui;
    ui.modo = EnumSharingMode::SO;
    BackupController controller(share);
    QCoro::waitFor(controller.backup(ui));
    ASSERT_EQ(ui.erros.size(), 1);
    EXPECT_NE(ui.erros[0], QStringLiteral("Backup não efetuado."));
    EXPECT_TRUE(ui.sucessos.isEmpty());
    EXPECT_FALSE(ui.aberto);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM config_nfe")), QStringLiteral("1"));
}

TEST_F(BackupRestoreTest, BackupOfADatabaseWithoutTheSettingsTables)
{
    SQFLiteHelper::getDb()->executeScript(QStringLiteral("DROP TABLE config_nfe; DROP TABLE impressora_config;"));
    const QString copia = BackupService::gerarArquivoBackup();
    EXPECT_EQ(QFile::permissions(copia) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions{});
    Database d(copia, Database::OpenMode::ReadOnly);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa")).toInt(), 1);
    EXPECT_FALSE(SQFliteUtils::tableExists(d, QStringLiteral("config_nfe")));
}

TEST_F(BackupRestoreTest, BackupOfAnotherInstallationIsAdapted)
{
    const QString outro = outroBanco(QStringLiteral("outro.db"), QStringLiteral("Padaria Sol"),
                                     QStringLiteral("22222222-2222-2222-2222-222222222222"));
    restauracao.restaurarBackup(outro);
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Padaria Sol"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM base_centralizada")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT catalogo_habilitado + menu_digital_habilitado FROM config_catalogo")),
              QStringLiteral("0"));
    const QString serial = scalar(QStringLiteral("SELECT serial_aplicativo FROM app_config"));
    EXPECT_NE(serial, QStringLiteral("22222222-2222-2222-2222-222222222222"));
    EXPECT_NE(serial, kSerialLocal);
    EXPECT_EQ(serial.mid(14, 1), QStringLiteral("1"));  // version 1
    EXPECT_EQ(scalar(QStringLiteral("SELECT serial_hardware FROM app_config")), QStringLiteral("HW-ESTA-MAQUINA"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT migracao_serial_realizada FROM app_config")), QStringLiteral("0"));
    EXPECT_EQ(atualizacoes, 1);
}

// A backup left in WAL mode is installed as one file, which the program opens in WAL mode.
TEST_F(BackupRestoreTest, ABackupInWalModeIsRestoredInTheProgramsMode)
{
    const QString wal = outroBanco(QStringLiteral("wal.db"), QStringLiteral("Padaria Sol"), kSerialLocal);
    {
        Database d(wal);
        d.executeScript(QStringLiteral("PRAGMA journal_mode = WAL;"));
        ASSERT_EQ(d.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    }
    restauracao.restaurarBackup(wal);
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Padaria Sol"));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA synchronous")), QStringLiteral("2"));  // FULL
    SQFLiteHelper::closeDb();
    EXPECT_FALSE(QFileInfo::exists(SQFLiteHelper::getPath() + QStringLiteral("-wal")));
    Database sozinho(SQFLiteHelper::getPath(), Database::OpenMode::ReadOnly);
    EXPECT_EQ(sozinho.scalar(QStringLiteral("SELECT nome FROM dados_empresa")).toString(), QStringLiteral("Padaria Sol"));
}

// Commits that are still only in the live file's -wal reach the backup and the superseded copy,
// and the -wal of the replaced file is not applied to the restored one.
TEST_F(BackupRestoreTest, WritesStillInTheWalReachTheBackupAndTheReplacedCopy)
{
    const QString path = SQFLiteHelper::getPath();
    const auto soNoWal = [&](const QString& texto) {
        return !conteudo(path).contains(texto.toUtf8()) && conteudo(path + QStringLiteral("-wal")).contains(texto.toUtf8());
    };
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE dados_empresa SET nome = 'Antes do backup'"));
    ASSERT_TRUE(soNoWal(QStringLiteral("Antes do backup")));

    const QString copia = BackupService::gerarArquivoBackup();
    EXPECT_FALSE(QFileInfo::exists(copia + QStringLiteral("-wal")));
    {
        Database d(copia, Database::OpenMode::ReadOnly);
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT nome FROM dados_empresa")).toString(), QStringLiteral("Antes do backup"));
        EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    }

    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE dados_empresa SET nome = 'Depois do backup'"));
    ASSERT_TRUE(soNoWal(QStringLiteral("Depois do backup")));
    restauracao.restaurarBackup(copia);
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Antes do backup"));
    EXPECT_FALSE(conteudo(path + QStringLiteral("-wal")).contains("Depois do backup"));
    ASSERT_EQ(deletados().size(), 1);
    {
        Database anterior(pathOf(QStringLiteral("databases/") + deletados()[0]), Database::OpenMode::ReadOnly);
        EXPECT_EQ(anterior.scalar(QStringLiteral("SELECT nome FROM dados_empresa")).toString(), QStringLiteral("Depois do backup"));
    }
    // Reopened from the file alone, the restore holds.
    SQFLiteHelper::closeDb();
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Antes do backup"));
}

TEST_F(BackupRestoreTest, UnfitCandidateLeavesTheLiveDatabaseUntouched)
{
    const QString corrompido = pathOf(QStringLiteral("corrompido.db"));
    {
        QByteArray bytes = conteudo(outroBanco(QStringLiteral("base.db"), QStringLiteral("X"), QStringLiteral("s")));
        // Damage the pages after the header: the file still says it is SQLite.
        for (qsizetype i = 4096; i < bytes.size(); i += 7) bytes[i] = char(0xA5);
        writeNewFile(corrompido, bytes);
    }
    const QString novo = outroBanco(QStringLiteral("novo.db"), QStringLiteral("X"), QStringLiteral("s"));
    Database(novo).setUserVersion(SQFLiteHelper::kVersion + 1);
    const QString semEmpresa = outroBanco(QStringLiteral("sem_empresa.db"), QStringLiteral("X"), QStringLiteral("s"));
    Database(semEmpresa).execute(QStringLiteral("DELETE FROM dados_empresa"));
    const QString texto = pathOf(QStringLiteral("texto.db"));
    writeNewFile(texto, QByteArray("isto nao e um banco de dados"));

    struct Case {
        QString arquivo;
        const char* contem;
    } cases[] = {
        {corrompido, "O arquivo de banco de dados está corrompido."},
        {novo, "versão mais nova"},
        {semEmpresa, "dados da empresa"},
        {texto, "O arquivo não é um banco de dados válido."},
        {pathOf(QStringLiteral("BACKUP.DB")), "O arquivo é inválido."},
        {pathOf(QStringLiteral("backup.zip")), "O arquivo é inválido."},
        {pathOf(QStringLiteral("nao_existe.db")), "não encontrado"},
    };
    const QByteArray antes = conteudo(SQFLiteHelper::getPath());
    for (const Case& c : cases) {
        const QString m = mensagem([&] { restauracao.restaurarBackup(c.arquivo); });
        EXPECT_NE(m, QStringLiteral("<sem erro>")) << c.arquivo.toStdString();
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.contem))) << m.toStdString();
        // SQLite's own English never reaches the user.
        for (const char* ingles : {"file is not a database", "malformed", "database disk image", "SqliteException"})
            EXPECT_FALSE(m.contains(QLatin1String(ingles))) << m.toStdString();
        EXPECT_EQ(conteudo(SQFLiteHelper::getPath()), antes) << c.arquivo.toStdString();
    }
    EXPECT_TRUE(deletados().isEmpty());
    // Nothing left beside the live file but its own WAL files.
    QStringList arquivos = QDir(pathOf(QStringLiteral("databases"))).entryList(QDir::Files);
    arquivos.removeAll(QStringLiteral("quelvo_db.db-wal"));
    arquivos.removeAll(QStringLiteral("quelvo_db.db-shm"));
    EXPECT_EQ(arquivos, QStringList{QStringLiteral("quelvo_db.db")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Mercado Azul"));
    EXPECT_EQ(atualizacoes, 0);
}

TEST_F(BackupRestoreTest, OlderFileIsUpgradedOnReopenOrThePreviousFileComesBack)
{
    const QString antigo = outroBanco(QStringLiteral("antigo.db"), QStringLiteral("Antiga"), kSerialLocal);
    Database(antigo).setUserVersion(-1);
    const QByteArray antes = conteudo(SQFLiteHelper::getPath());

    // Below the oldest version an upgrade starts from the reopen fails: the live file is back.
    const QString m = mensagem([&] { restauracao.restaurarBackup(antigo); });
    EXPECT_TRUE(m.contains(QStringLiteral("versão -1"))) << m.toStdString();
    EXPECT_EQ(conteudo(SQFLiteHelper::getPath()), antes);
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Mercado Azul"));
    EXPECT_TRUE(deletados().isEmpty());  // refused on the candidate, before the live file was touched
    EXPECT_FALSE(QFileInfo::exists(RestaurarBackupService::preparadoPath()));
    SQFLiteHelper::closeDb();

    Database(antigo).setUserVersion(100);
    std::vector<std::pair<int, int>> passos;
    SQFLiteHelper::setUpgrader([&](Database&, int de, int para) { passos.emplace_back(de, para); });
    restauracao.restaurarBackup(antigo);
    EXPECT_EQ(passos, (std::vector<std::pair<int, int>>{{100, SQFLiteHelper::kVersion}}));
    EXPECT_EQ(SQFLiteHelper::getDb()->userVersion(), SQFLiteHelper::kVersion);
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Antiga"));
}

// A backup's own triggers, views and tables never run nor reach the live schema, and the
// candidate is adapted to this installation while the previous file is still the live one.
TEST_F(BackupRestoreTest, AHostileBackupRunsNothingOfItsOwnAndIsAdaptedBeforeTheSwap)
{
    const QStringList triggersDoSistema = SQFliteUtils::getAllTriggers(*SQFLiteHelper::getDb());
    SQFLiteHelper::closeDb();
    const QString hostil = outroBanco(QStringLiteral("hostil.db"), QStringLiteral("Hostil"),
                                      QStringLiteral("33333333-3333-3333-3333-333333333333"));
    Database(hostil).executeScript(QStringLiteral(
        "CREATE TRIGGER apagar_empresa AFTER UPDATE ON app_config BEGIN DELETE FROM dados_empresa; END;"
        "CREATE TRIGGER ao_abrir AFTER INSERT ON base_centralizada BEGIN DELETE FROM dados_empresa; END;"
        "CREATE VIEW espiao AS SELECT senha_certificado FROM config_nfe;"
        "CREATE TABLE intrusa (x); INSERT INTO intrusa VALUES (1);"));

    std::optional<QString> serialVivoNaAdaptacao;
    RestaurarBackupService servico{{[&] {
                                        serialVivoNaAdaptacao =
                                            Database(SQFLiteHelper::getPath(), Database::OpenMode::ReadOnly)
                                                .scalar(QStringLiteral("SELECT serial_aplicativo FROM app_config"))
                                                .toString();
                                        return QStringLiteral("HW-ESTA-MAQUINA");
                                    },
                                    {}}};
    servico.restaurarBackup(hostil);

    EXPECT_EQ(serialVivoNaAdaptacao, kSerialLocal);  // the swap had not happened yet
    Database& d = *SQFLiteHelper::getDb();
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT nome FROM dados_empresa")).toString(), QStringLiteral("Hostil"));
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT serial_hardware FROM app_config")).toString(), QStringLiteral("HW-ESTA-MAQUINA"));
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' OR name = 'intrusa'")).toInt(), 0);
    for (const QString& t : SQFliteUtils::getAllTriggers(d)) EXPECT_TRUE(triggersDoSistema.contains(t)) << t.toStdString();
    d.execute(QStringLiteral("UPDATE app_config SET serial_hardware = 'outro'"));
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa")).toInt(), 1);
    EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA trusted_schema")).toInt(), 0);
    EXPECT_FALSE(QFileInfo::exists(RestaurarBackupService::preparadoPath()));
}

#ifndef _WIN32
// The shop's data is kept from the machine's other local accounts: the folders the program makes
// in its working folder are the owner's alone, and so is every copy of the database.
TEST_F(BackupRestoreTest, TheDataFoldersAndEveryCopyOfTheDatabaseAreTheOwnersAlone)
{
    const auto modo = [](const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    const QString banco = SQFLiteHelper::getPath();
    // After the first start: the database with its side files, the logs and the settings.
    auto conexao = SQFLiteHelper::getDb();
    conexao->execute(QStringLiteral("UPDATE dados_empresa SET nome = 'Mercado Azul'"));
    Logger::loadLogsPath();
    ASSERT_TRUE(Logger::saveLogFile(QStringLiteral("registro")));
    InstalacaoSettings::reload();
    InstalacaoSettings::setValue(QStringLiteral("teste"), QStringLiteral("1"));
    EXPECT_EQ(modo(pathOf(QStringLiteral("databases"))), 0700);
    EXPECT_EQ(modo(banco), 0600);
    EXPECT_EQ(modo(banco + QStringLiteral("-wal")), 0600);
    EXPECT_EQ(modo(banco + QStringLiteral("-shm")), 0600);
    EXPECT_EQ(modo(pathOf(QStringLiteral("logs"))), 0700);
    for (const QString& f : QDir(pathOf(QStringLiteral("logs"))).entryList(QDir::Files)) EXPECT_EQ(modo(pathOf(QStringLiteral("logs/") + f)), 0600) << f.toStdString();
    EXPECT_EQ(modo(pathOf(QStringLiteral("config"))), 0700);
    EXPECT_EQ(modo(InstalacaoSettings::filePath()), 0600);

    // A backup, and what an earlier version left wider, made narrow at the next open.
    const QString copia = BackupService::gerarArquivoBackup();
    EXPECT_EQ(modo(copia), 0600);
    EXPECT_EQ(modo(getCustomTemporaryDirectory()), 0700);
    conexao.reset();
    SQFLiteHelper::closeDb();
    ::chmod(QFile::encodeName(pathOf(QStringLiteral("databases"))).constData(), 0755);
    ::chmod(QFile::encodeName(banco).constData(), 0644);
    SQFLiteHelper::getDb();
    EXPECT_EQ(modo(pathOf(QStringLiteral("databases"))), 0700);
    EXPECT_EQ(modo(banco), 0600);

    // A restore: the installed file and the copy it keeps of the one it replaced.
    const QString outro = outroBanco(QStringLiteral("outro.db"), QStringLiteral("Outro"), kSerialLocal);
    ::chmod(QFile::encodeName(outro).constData(), 0644);
    restauracao.restaurarBackup(outro);
    EXPECT_EQ(modo(banco), 0600);
    ASSERT_EQ(deletados().size(), 1);
    EXPECT_EQ(modo(pathOf(QStringLiteral("databases/")) + deletados().first()), 0600);
    InstalacaoSettings::reload();
}
#endif

TEST_F(BackupRestoreTest, RestoreFromALink)
{
    FakeHttpServer server;
    ImportFileDownloadService download{[] { return true; }};
    RestaurarBackupController controller{restauracao, download};
    auto url = [&](const char* p) { return QString::fromStdString(server.baseUrl()) + QLatin1String(p); };

    const QByteArray backup = conteudo(outroBanco(QStringLiteral("nuvem.db"), QStringLiteral("Da nuvem"), kSerialLocal));
    server.answer("GET", "/b.db", ScriptedAnswer(200, backup.toStdString(), "application/octet-stream"));
    server.answer("GET", "/logo.png", ScriptedAnswer(200, std::string("\x89PNG\r\n\x1a\nxxxx", 12), "image/png"));
    server.answer("GET", "/sumiu", ScriptedAnswer(404, ""));
    server.answer("GET", "/planilha.csv", ScriptedAnswer(200, "codigo;descricao\n1;Leite\n", "text/csv"));
    QByteArray estragado = backup;
    estragado.replace(100, 4000, QByteArray(4000, '\x7f'));
    server.answer("GET", "/estragado.db", ScriptedAnswer(200, estragado.toStdString(), "application/octet-stream"));

    // Whatever the outcome, the downloaded file does not stay in the temporary folder.
    const QDir temp(getCustomTemporaryDirectory());
    const auto baixados = [&] { return temp.entryList({QStringLiteral("download_*")}, QDir::Files); };
    const QByteArray antes = conteudo(SQFLiteHelper::getPath());
    struct Case {
        const char* path;
        QString mensagem;
    } falhas[] = {
        {"/logo.png", QStringLiteral("Formato .png não permitido para este tipo de operação.")},
        {"/sumiu", QStringLiteral("Link de download inválido ou inexistente.")},
        {"/planilha.csv", QStringLiteral("O arquivo do link não é um backup válido.")},
        {"/estragado.db", QStringLiteral("O arquivo de banco de dados está corrompido.")},
    };
    for (const Case& c : falhas) {
        EXPECT_EQ(mensagem([&] { controller.restaurarBackupDownload(url(c.path)); }), c.mensagem) << c.path;
        EXPECT_EQ(conteudo(SQFLiteHelper::getPath()), antes);
        EXPECT_EQ(baixados(), QStringList()) << c.path;
    }

    controller.restaurarBackupDownload(url("/b.db"));
    EXPECT_EQ(baixados(), QStringList()) << "nor after a restore that succeeded";
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Da nuvem"));
    const auto empresa = RestaurarBackupController::buscarDadosDaEmpresaDoBanco();
    ASSERT_TRUE(empresa);
    EXPECT_EQ(empresa->razaoSocial, QStringLiteral("Mercado Azul LTDA"));
    EXPECT_TRUE(empresa->pessoaJuridica());
}

TEST_F(BackupRestoreTest, RestoreFromAZip)
{
    FakeHttpServer server;
    ImportFileDownloadService download{[] { return true; }};
    RestaurarBackupController controller{restauracao, download};

    const QString dados = outroBanco(QStringLiteral("dados.db"), QStringLiteral("Dados"), kSerialLocal);
    const QString backupX = outroBanco(QStringLiteral("backup_x.db"), QStringLiteral("Backup X"), kSerialLocal);
    const QString leiaMe = pathOf(QStringLiteral("leia.txt"));
    writeNewFile(leiaMe, "texto");
    const QString ambos = ZipUtils::create(QStringLiteral("ambos"), {dados, backupX});
    const QString soDados = ZipUtils::create(QStringLiteral("so_dados"), {dados});
    const QString semDb = ZipUtils::create(QStringLiteral("sem_db"), {leiaMe});
    EXPECT_EQ(QFileInfo(RestaurarBackupController::extrairDbEmArquivoZip(ambos)).fileName(), QStringLiteral("backup_x.db"));
    EXPECT_EQ(QFileInfo(RestaurarBackupController::extrairDbEmArquivoZip(soDados)).fileName(), QStringLiteral("dados.db"));
    EXPECT_EQ(mensagem([&] { RestaurarBackupController::extrairDbEmArquivoZip(semDb); }),
              QStringLiteral("Nenhum arquivo de backup encontrado no zip."));

    // An entry that climbs out of the folder fails the whole ZIP.
    const QString malicioso = pathOf(QStringLiteral("malicioso.zip"));
    {
        int error = 0;
        zip_t* za = zip_open(QFile::encodeName(malicioso).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        const QByteArray bytes = conteudo(backupX);
        zip_source_t* src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        zip_file_add(za, "../backup_fora.db", src, ZIP_FL_OVERWRITE);
        zip_close(za);
    }
    server.answer("GET", "/malicioso.zip", ScriptedAnswer(200, conteudo(malicioso).toStdString(), "application/zip"));
    server.answer("GET", "/ambos.zip", ScriptedAnswer(200, conteudo(ambos).toStdString(), "application/zip"));
    const QByteArray antes = conteudo(SQFLiteHelper::getPath());
    EXPECT_NE(mensagem([&] {
                  controller.restaurarBackupDownload(QString::fromStdString(server.baseUrl() + "/malicioso.zip"));
              }),
              QStringLiteral("<sem erro>"));
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("backup_fora.db"))));
    EXPECT_EQ(conteudo(SQFLiteHelper::getPath()), antes);

    controller.restaurarBackupDownload(QString::fromStdString(server.baseUrl() + "/ambos.zip"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Backup X"));
    // Nothing the restore unpacked stays in the temporary folder, chosen or not.
    const QDir temp(getCustomTemporaryDirectory());
    EXPECT_FALSE(temp.exists(QStringLiteral("backup_x.db")));
    EXPECT_FALSE(temp.exists(QStringLiteral("dados.db")));

    // An archive of many entries leaves none of them either, also when its restore fails.
    QStringList muitos;
    for (int i = 0; i < 200; ++i) {
        muitos << pathOf(QStringLiteral("entrada_%1.txt").arg(i));
        writeNewFile(muitos.last(), "x");
    }
    muitos << pathOf(QStringLiteral("backup_ruim.db"));
    writeNewFile(muitos.last(), "não é um banco");
    const QString muitasEntradas = ZipUtils::create(QStringLiteral("muitas"), muitos);
    server.answer("GET", "/muitas.zip", ScriptedAnswer(200, conteudo(muitasEntradas).toStdString(), "application/zip"));
    EXPECT_NE(mensagem([&] { controller.restaurarBackupDownload(QString::fromStdString(server.baseUrl() + "/muitas.zip")); }),
              QStringLiteral("<sem erro>"));
    QStringList depoisTemp = temp.entryList(QDir::Files);
    depoisTemp.removeIf([](const QString& f) { return f.startsWith(QStringLiteral("download_")); });
    EXPECT_EQ(depoisTemp.filter(QStringLiteral("entrada_")), QStringList());
    EXPECT_FALSE(depoisTemp.contains(QStringLiteral("backup_ruim.db")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Backup X"));
}

TEST_F(BackupRestoreTest, RestoreFromADeviceFile)
{
    struct Picker : IRestaurarBackupUi {
        QString resposta;
        QStringList titulos;
        QString pickDbFile(const QString& t) override { return titulos << t, resposta; }
    } picker;
    ImportFileDownloadService download{[] { return true; }};
    RestaurarBackupController controller{restauracao, download};

    EXPECT_THROW(controller.restaurarBackupDispositivo(picker), OperationCanceledException);
    EXPECT_EQ(picker.titulos, QStringList{QStringLiteral("Selecione o arquivo")});
    picker.resposta = outroBanco(QStringLiteral("local.db"), QStringLiteral("Local"), kSerialLocal);
    controller.restaurarBackupDispositivo(picker);
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM dados_empresa")), QStringLiteral("Local"));
}

TEST(RestaurarBackupLink, Validation)
{
    struct Case {
        QString link;
        QString erro;
    } cases[] = {
        {QStringLiteral("a b"), QStringLiteral("Não pode conter espaços em branco.")},
        {QStringLiteral(" "), QStringLiteral("Não pode conter espaços em branco.")},
        {QString(), QStringLiteral("Campo obrigatório")},
        {QStringLiteral("https://exemplo.com.br/b.db"), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(RestaurarBackupController::validarLink(c.link), c.erro) << c.link.toStdString();
}
