#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "shared/sqflite/sqlite_database.h"

enum class AutoVacuum { none = 0, full = 1, incremental = 2 };
std::optional<AutoVacuum> autoVacuumGetByValue(int value);
QString autoVacuumText(AutoVacuum value);  // "AutoVacuum.<name>"

// Kind of write handed to the error translation.
enum class Operacao { Insert, Update, Delete };
QString operacaoText(Operacao op);  // "Operacao.<name>"
QString operacaoVerbo(Operacao op);

// The one connection of the process to "quelvo_db.db", its creation and its maintenance.
// Instances hold nothing: the connection and its open lock belong to the process.
class SqfliteMigracaoQuelvoCloud;

class SQFLiteHelper {
public:
    static constexpr int kVersion = 123;
    static constexpr const char* kFileName = "quelvo_db.db";

    // Upgrades an older file inside the open's exclusive transaction.
    using Upgrader = std::function<void(Database& db, int oldVersion, int newVersion)>;
    // The build's upgrade, for files of `oldestVersion` and above; older files are refused.
    static void installUpgrader(Upgrader upgrader, int oldestVersion);
    // Replaces the installed upgrade for every version (tests); an empty one puts it back.
    static void setUpgrader(Upgrader upgrader);
    // Whether the live file is older than this build and will be upgraded by its next open.
    static bool precisaAtualizar();
    // A child process of the tests hears each phase of an upgrade ("copia", "passo 110",
    // "fechamento", "commit"); nothing listens in production.
    using UpgradePhaseHook = std::function<void(const QString& phase)>;
    static void setUpgradePhaseHook(UpgradePhaseHook hook);
    static void upgradePhase(const QString& phase);

    // The shared connection; the first call opens (and creates or upgrades) the file.
    static std::shared_ptr<Database> getDb();
    // Opens a file the way getDb opens the shared one (version, creation or upgrade, vacuum
    // mode), as a connection of its own: proves a candidate file before it replaces the live one.
    static std::shared_ptr<Database> abrir(const QString& path);
    static QString databasesDir();
    static QString getPath();
    static bool isTest();

    static void desabilitarForeignKeys(Database& db);
    static void habilitarForeignKeys(Database& db);
    static void changeDbAutoVacuumToIncremental(Database& db);
    static AutoVacuum getAutoVacuum(Database& db);
    // Appends every trigger of the system, in its fixed order.
    static void habilitarTriggers(Batch& batch);
    // The key conversion an upgrade across version 23 makes, kept while that upgrade runs.
    static std::unique_ptr<SqfliteMigracaoQuelvoCloud>& migracaoQuelvoCloud();
    // Runs the non-empty texts as one batch, skipping failures; an empty list opens nothing.
    static void executeScripts(const QStringList& scripts);
    static void executeScript();

    // Error translation: logs the failure and raises what the user must read.
    [[noreturn]] static void throwable(const SqliteException& error, const QString& stackTrace, const QString& tableName,
                                       const std::optional<QString>& key, Operacao operacao);
    static QString chaveUnica(const QString& errorText, const QString& tableName);
    static QString nomeEntidadeDoNomeTabela(const QString& tableName);
    // Whether the table belongs to the system's schema (a file from elsewhere may carry others).
    static bool tabelaDoSistema(const QString& tableName);

    // Maintenance.
    static void limparTabelasDoBanco();
    static void limparTabelaDeSincronizacao(Transaction& txn);
    static void atualizarIdDispositivo(const QString& idDispositivo);
    static QString getFileDb(bool closeFirst = false);
    static void closeDb();
    // Whether the shared connection is open now.
    static bool isOpen();
    static std::unique_ptr<Database> getDbSimple();

private:
    static void onCreate(Database& db, bool fillDataBase);
};
