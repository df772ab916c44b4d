/*
 * Owns the process's shared database connection and the way a file is opened, created, upgraded
 * and closed. getDb() checks the file's health, has it copied if an upgrade is due, and passes it
 * to abrir(), which picks creation, upgrade or completion from the stored version; only a fully
 * opened connection is published. closeDb() withdraws that connection and moves the write-ahead
 * log into the main file. The upgrade function and the phase hook are installed from outside and
 * kept in a function's static. The rest turns SQLite errors into messages for the user and does
 * table-wide maintenance on the shared connection.
 */
#include "shared/sqflite/sqflite_helper.h"

#include <cstdio>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "shared/exceptions/shared_exceptions.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/database_copy.h"
#include "shared/sqflite/database_health.h"
#include "shared/sqflite/db_error_log.h"
#include "shared/sqflite/schema_completion.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/utils/arquivos_privados.h"

namespace {

std::mutex sharedMutex;        // guards the pointer below
// Taken before sharedMutex wherever both are needed; the opposite order could deadlock. It is not
// recursive, so code that runs during an open, such as the upgrader, must use the connection it is
// given and not call getDb().
std::mutex openMutex;          // held for the whole open
// Null before the first open and after closeDb(). Callers hold shared copies, so the connection
// itself may live longer than this pointer.
std::shared_ptr<Database> sharedDb;
// The schema registry installs the upgrade while the library loads, maybe before this file's
// globals are made: the state lives in a function's static, made at its first use.
struct UpgradeState {
    // The default that setUpgrader() returns to when given an empty function; opens use `current`.
    SQFLiteHelper::Upgrader installed;
    int installedOldest = 1;
    SQFLiteHelper::Upgrader current;
    int oldest = 1;
    // Guards the hook alone, because phases are announced while openMutex is already held. The
    // upgrader fields are changed under openMutex.
    std::mutex hookMutex;
    SQFLiteHelper::UpgradePhaseHook phaseHook;
};
UpgradeState& upgradeState()
{
    static UpgradeState state;
    return state;
}

// Without an installed function no older file can be upgraded, whatever its version.
bool upgradable(int stored) { return upgradeState().current && stored >= upgradeState().oldest; }

// The stored version of an existing file, read before anything is written to it; 0 for none.
int storedVersionOf(const QString& path)
{
    // A file whose user_version was never set also gives 0, so callers treat it like a new one.
    if (!QFileInfo::exists(path)) return 0;
    Database probe(path, Database::OpenMode::ReadWrite);
    return probe.userVersion();
}

std::shared_ptr<Database> currentDb()
{
    // The lock covers only the copying of the pointer; the copy keeps the connection alive while
    // the caller works with it.
    std::lock_guard lock(sharedMutex);
    return sharedDb;
}

void sqfliteConsole(const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so the output is complete up to the last line even if the process dies
    // next.
    std::fflush(stdout);
}

QString sqfliteQuoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// One fsync per commit instead of the rollback journal's several, and a commit that returned
// still survives a power loss (FULL): a note's "indefinida" row must outlive its request.
void usarWal(Database& db) { db.executeScript(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;")); }

}  // namespace

std::optional<AutoVacuum> autoVacuumGetByValue(int value)
{
    // The range is checked before the cast: 2 gives the third mode, while 3 or -1 gives nothing.
    if (value >= 0 && value <= 2) return static_cast<AutoVacuum>(value);
    return std::nullopt;
}

QString autoVacuumText(AutoVacuum value)
{
    // Indexed by the enumerator's value, so the order here must follow the enum's.
    static const char* names[] = {"none", "full", "incremental"};
    return QStringLiteral("AutoVacuum.") + QLatin1String(names[static_cast<int>(value)]);
}

QString operacaoText(Operacao op)
{
    // The order must follow the enum's, as the value is the index.
    static const char* names[] = {"Insert", "Update", "Delete"};
    return QStringLiteral("Operacao.") + QLatin1String(names[static_cast<int>(op)]);
}

QString operacaoVerbo(Operacao op)
{
    switch (op) {
    case Operacao::Insert: return QStringLiteral("salvar");
    case Operacao::Update: return QStringLiteral("atualizar");
    case Operacao::Delete: return QStringLiteral("excluir");
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

// Also replaces a function set through setUpgrader(), since both `installed` and `current` are
// overwritten. Waits for an open in progress.
void SQFLiteHelper::installUpgrader(Upgrader fn, int oldestVersion)
{
    std::lock_guard lock(openMutex);
    UpgradeState& u = upgradeState();
    u.installed = std::move(fn);
    u.installedOldest = oldestVersion;
    u.current = u.installed;
    u.oldest = u.installedOldest;
}

void SQFLiteHelper::setUpgrader(Upgrader fn)
{
    std::lock_guard lock(openMutex);
    UpgradeState& u = upgradeState();
    // A replacement accepts files from version 1 on, whatever limit the installed one has; an
    // empty function brings back the installed one with its own limit.
    if (fn) {
        u.current = std::move(fn);
        u.oldest = 1;
    } else {
        u.current = u.installed;
        u.oldest = u.installedOldest;
    }
}

bool SQFLiteHelper::precisaAtualizar()
{
    // An open connection has already been through the upgrade.
    if (currentDb()) return false;
    try {
        const int stored = storedVersionOf(getPath());
        // No file, a new file and one of a newer release all give false. Whether the version is
        // still upgradable is not asked here; the open refuses it if not.
        return stored > 0 && stored < kVersion;
    } catch (const SqliteException&) {
        return false;  // the open itself reports what is wrong with the file
    }
}

void SQFLiteHelper::setUpgradePhaseHook(UpgradePhaseHook hook)
{
    std::lock_guard lock(upgradeState().hookMutex);
    upgradeState().phaseHook = std::move(hook);
}

// The hook is copied under the lock and called after its release, so it may replace itself without
// a deadlock. During an open it runs with openMutex held and must not call getDb(), closeDb() or
// the upgrader setters.
void SQFLiteHelper::upgradePhase(const QString& phase)
{
    UpgradePhaseHook hook;
    {
        std::lock_guard lock(upgradeState().hookMutex);
        hook = upgradeState().phaseHook;
    }
    if (hook) hook(phase);
}

// Only the variable's presence counts, even with an empty value. It keeps the city rows out of new
// and completed files.
bool SQFLiteHelper::isTest() { return qEnvironmentVariableIsSet("QUELVO_TEST_RUNNER"); }

// Relative to the working directory at the time of the call, so a process that changes it would
// look for another file.
QString SQFLiteHelper::databasesDir() { return QDir::current().filePath(QStringLiteral("databases")); }

// Creates the folder as a side effect. A failure is only printed and the path is returned all the
// same; the open that follows then has to deal with it.
QString SQFLiteHelper::getPath()
{
    const QString dir = databasesDir();
    if (!ArquivosPrivados::criarPasta(dir)) sqfliteConsole(QStringLiteral("Erro ao criar diretório: ") + dir);
    return QDir(dir).filePath(QString::fromLatin1(kFileName));
}

std::shared_ptr<Database> SQFLiteHelper::getDb()
{
    // The usual case: already open, with no wait for openMutex.
    if (auto db = currentDb()) return db;
    std::lock_guard openLock(openMutex);
    // Asked again because another thread may have finished the open while this one waited; without
    // it a second connection would replace the first.
    if (auto db = currentDb()) return db;

    const QString path = getPath();
    // A damaged file is refused as it was found: nothing is written to it before its check.
    if (DatabaseHealth::precisaVerificar(path)) {
        // Lives only in this block, so the checking connection is released before the file is
        // copied or opened for use.
        Database checked(path, Database::OpenMode::ReadWrite);
        DatabaseHealth::verificar(checked);
    }
    // The live file is copied before an upgrade changes it (a restore candidate is a copy already).
    const int stored = storedVersionOf(path);
    const QString sobra = QFileInfo(path).absoluteDir().filePath(DatabaseCopy::nomeTemporario());
    // Clears a file under the temporary copy's name before this open makes its own copy.
    if (QFileInfo::exists(sobra)) QFile::remove(sobra);
    // The same conditions under which abrir() runs the upgrade: a version that will be refused, a
    // new file or a current one costs no copy.
    if (stored > 0 && stored < kVersion && upgradable(stored))
        DatabaseCopy::copiarAntesDeAtualizar(path, stored, [] { upgradePhase(QStringLiteral("copia")); });
    // Made owner-only before SQLite opens it: its -wal and -shm take the file's mode.
    ArquivosPrivados::criarArquivo(path);
    // If this throws, nothing has been published and the next getDb() starts over.
    auto db = abrir(path);
    for (const char* lado : {"-wal", "-shm"}) ArquivosPrivados::restringir(path + QLatin1String(lado));
    DatabaseHealth::marcarAberto(path);
    std::lock_guard lock(sharedMutex);
    // Last step, so other threads see either no connection or one whose schema is complete.
    sharedDb = db;
    return db;
}

std::shared_ptr<Database> SQFLiteHelper::abrir(const QString& path)
{
    auto db = std::make_shared<Database>(path);
    try {
        desabilitarForeignKeys(*db);
        // No code stored in a file runs unless the schema is ours (the triggers use built-ins only).
        db->executeScript(QStringLiteral("PRAGMA trusted_schema = OFF"));
        const int stored = db->userVersion();
        // A new file gets its vacuum mode before its first table, so no VACUUM is needed.
        if (stored == 0 && SQFliteUtils::getAllTables(*db).empty())
            db->executeScript(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL"));
        // The journal mode cannot be changed to WAL inside a transaction, so this comes before the
        // one below.
        usarWal(*db);
        if (stored < kVersion) {
            // Schema, rows and version number are committed together. A process killed halfway
            // leaves the old version with the old schema, and the next open begins again.
            Transaction txn(*db, Transaction::Kind::Exclusive);
            if (stored == 0) {
                // The second argument asks for the city rows, which test runs do without.
                onCreate(*db, !isTest());
            } else if (upgradable(stored)) {
                upgradeState().current(*db, stored, kVersion);
            } else {
                throw AppException(QStringLiteral("Não é possível atualizar o banco de dados da versão %1 para a versão %2.")
                                       .arg(stored)
                                       .arg(kVersion));
            }
            // user_version is part of the transaction, so the new number cannot reach the file
            // without the schema it stands for.
            db->setUserVersion(kVersion);
            // Announced just before the commit, and only for an upgrade, not for a new file.
            if (stored > 0) upgradePhase(QStringLiteral("commit"));
            txn.commit();
        } else if (stored == kVersion) {
            // A file made by an earlier build of this version may lack what later builds added.
            const SchemaCompletion::Result done = SchemaCompletion::complete(*db, !isTest());
            if (done.changed())
                sqfliteConsole(QStringLiteral("Esquema completado: %1 tabela(s), %2 índice(s), %3 gatilho(s)")
                            .arg(done.tables.size())
                            .arg(done.indexes.size())
                            .arg(done.triggers.size()));
        }
        // A file of a newer release keeps its version, so that release does not run its
        // upgrade steps a second time.
        sqfliteConsole(QStringLiteral("DB Version %1").arg(db->userVersion()));
        // Once for a file left in another mode (an older release, or a kill before its VACUUM).
        if (getAutoVacuum(*db) != AutoVacuum::incremental) changeDbAutoVacuumToIncremental(*db);
        habilitarForeignKeys(*db);
    } catch (const SqliteException& e) {
        // Printed and passed on: the caller gets the original exception, and the half-opened
        // connection is released as the stack unwinds.
        sqfliteConsole(e.toString());
        throw;
    } catch (const std::exception& e) {
        sqfliteConsole(QString::fromUtf8(e.what()));
        throw;
    }
    return db;
}

// Fills one batch in a fixed order: tables with their seed rows, serial, cities, triggers, schema
// id. The triggers come after the rows, so the initial data does not fire them.
void SQFLiteHelper::onCreate(Database& db, bool fillDataBase)
{
    Batch batch;
    CreationBatch::appendTables(batch);
    // Marks where the creation batch's own statements end; the serial and city rows added next
    // stay out of the list that is hashed.
    const size_t tableStatements = batch.size();
    if (CreationBatch::hasTable("app_config"))
        batch.add(QStringLiteral("UPDATE app_config SET serial_hardware = ?;"), {DeviceInfoPluginBase::instance().serial()});
    if (fillDataBase)
        for (Batch::Statement& s : CreationBatch::cityRows()) batch.add(std::move(s.sql), std::move(s.args));
    // Collected apart, because the schema id takes table and trigger statements as two lists.
    Batch triggers;
    habilitarTriggers(triggers);
    for (const Batch::Statement& s : triggers.statements()) batch.add(s.sql, s.args);
    // The file remembers which schema made it, so a later build can tell whether its triggers differ.
    const std::vector<Batch::Statement> tables(batch.statements().begin(), batch.statements().begin() + static_cast<std::ptrdiff_t>(tableStatements));
    // Must equal what buildSchemaId() gives for the same build; otherwise the next open would take
    // the triggers for outdated and recreate them all.
    SchemaCompletion::appendSchemaId(batch, SchemaCompletion::schemaIdOf(tables, triggers.statements()));
    batch.commit(db);
}

void SQFLiteHelper::desabilitarForeignKeys(Database& db) { db.executeScript(QStringLiteral("PRAGMA foreign_keys = OFF")); }

void SQFLiteHelper::habilitarForeignKeys(Database& db) { db.executeScript(QStringLiteral("PRAGMA foreign_keys = ON")); }

// On a database that already has tables the new mode takes effect only through the VACUUM, which
// rewrites the whole file and cannot run inside a transaction.
void SQFLiteHelper::changeDbAutoVacuumToIncremental(Database& db)
{
    db.executeScript(QStringLiteral("PRAGMA auto_vacuum = 2;"));
    db.executeScript(QStringLiteral("VACUUM;"));
}

AutoVacuum SQFLiteHelper::getAutoVacuum(Database& db)
{
    const QVariant v = db.scalar(QStringLiteral("PRAGMA auto_vacuum;"));
    // A value outside 0 to 2 counts as none, which makes abrir() convert the file.
    return autoVacuumGetByValue(v.toInt()).value_or(AutoVacuum::none);
}

void SQFLiteHelper::habilitarTriggers(Batch& batch) { CreationBatch::appendTriggers(batch); }

void SQFLiteHelper::executeScripts(const QStringList& scripts)
{
    // Returns before getDb(), so an empty list does not open the database.
    if (scripts.isEmpty()) return;
    auto db = getDb();
    Batch batch;
    for (const QString& s : scripts)
        if (!s.isEmpty()) batch.add(s);
    // Only SQL errors of the batch are swallowed, and the caller is not told of them. getDb()
    // stands outside the block, so a failed open still reaches the caller.
    try {
        batch.commit(*db, true);
    } catch (const SqliteException&) {
        // The loader only wants what could be written.
    }
}

void SQFLiteHelper::executeScript() { executeScripts({QStringLiteral("DELETE FROM ncm_config;")}); }

// ---- error translation --------------------------------------------------------------------

QString SQFLiteHelper::chaveUnica(const QString& errorText, const QString& tableName)
{
    // For table produto and "UNIQUE constraint failed: produto.codigo, produto.nome", the text
    // after the first "produto." is cut at the next one, then at the first blank, and loses its
    // comma: the result is ", chave (codigo)". Of a composite key only the first column is named.
    const QString fragment = tableName + QLatin1Char('.');
    const qsizetype at = errorText.indexOf(fragment);
    // The result is put in the middle of a sentence, so an empty string still leaves a readable
    // message.
    if (at < 0) return {};
    QString piece = errorText.mid(at + fragment.size());
    const qsizetype next = piece.indexOf(fragment);
    if (next >= 0) piece.truncate(next);
    // Our error text puts the failed statement on the next line, so any white space ends the key.
    const qsizetype blank = std::find_if(piece.cbegin(), piece.cend(), [](QChar c) { return c.isSpace(); }) - piece.cbegin();
    piece.truncate(blank);
    piece.remove(QLatin1Char(','));
    piece.remove(QLatin1Char('"'));
    return QStringLiteral(", chave (") + piece + QLatin1Char(')');
}

namespace {
// Every table of the system, with the name the user reads for it.
const std::pair<const char*, const char*> kTableNames[] = {
        {"app_config", "configurações do aplicativo"},
        {"base_centralizada", "configurações da sincronização"},
        {"cidade", "cidade"},
        {"cliente", "cliente"},
        {"config_catalogo", "catálogo online"},
        {"config_catalogo_horario_atendimento", "horários de atendimento do catálogo online"},
        {"config_fiscal", "configurações fiscais"},
        {"config_ifood", "configurações do ifood"},
        {"config_nfe", "configurações de emissão de NFC-e"},
        {"config_pix", "configurações do PIX"},
        {"conta_pagar_receber", "crediário"},
        {"dados_empresa", "informações da empresa"},
        {"dispositivo_cliente", "dispositivo sincronizando"},
        {"fechamento_caixa", "fechamento de caixa"},
        {"fechamento_caixa_forma_pagamento", "forma de pagamento do fechamento de caixa"},
        {"financeiro_config", "configurações financeiras"},
        {"impressora_config", "configurações de impressão"},
        {"log_autenticacao", "registros de autenticações"},
        {"login", "usuários conectados"},
        {"ncm_config", "configurações de NCM"},
        {"nfe_web_service", "rotas de NFC-e da sefaz"},
        {"nota_fiscal", "nota fiscal"},
        {"nota_fiscal_inutilizacao", "inutilização de nota fiscal"},
        {"operador", "usuários"},
        {"order_error_ifood", "erro no pedido do ifood"},
        {"permissoes_operadores", "configurações de permissões de usuários"},
        {"prod_ajuste_estoque", "ajuste no estoque"},
        {"prod_cod_barras", "código de barras"},
        {"prod_complemento", "complemento"},
        {"prod_complemento_item", "item de complemento"},
        {"prod_grupo", "grupo de produtos"},
        {"prod_subgrupo", "subgrupo de produtos"},
        {"prod_unidade", "unidade do produto"},
        {"produto", "produto"},
        {"recebimento_pagamento", "recebimento de crediário"},
        {"sangria", "sangria"},
        {"sincronizacao", "dado a ser sincronizado com a nuvem"},
        {"sincronizacao_ifood", "sincronização com o ifood"},
        {"suprimento", "suprimento"},
        {"taxa_delivery", "taxa de delivery"},
        {"venda", "venda"},
        {"venda_forma_pagamento", "forma de pagamento da venda"},
        {"venda_item", "item da venda"},
        {"venda_item_complemento_item", "item de complemento da venda"},
        {"prod_composicao_item", "produto composição"},
        {"venda_item_composicao", "item da venda"},
        {"prod_foto", "fotos"},
        {"balanco_estoque", "balanço de estoque"},
        {"balanco_estoque_item", "item do balanço de estoque"},
        {"integracoes_pedido_error", "erro de integração do pedido"},
        {"balanca_checkout_config", "configurações da balança de checkout"},
        {"config_comprovantes", "configurações de comprovantes"},
        {"venda_forma_pagamento_transacao", "transação da forma de pagamento"},
        {"prod_preco_plataforma", "preço por plataforma"},
        {"config_mesas_comandas", "configurações de mesas e comandas"},
        {"mesa_config", "configurações de mesas"},
        {"comanda_config", "configurações de comandas"},
        {"venda_atendimento", "atendimento"},
        {"taxa_servico", "taxa de serviço"},
        {"venda_taxa_servico", "taxa de serviço da venda"},
        {"venda_item_transferencia", "item da transferência"},
        {"instituicao_financeira", "instituição financeira"},
        {"config_pagamento_integrado_pos", "configurações do pagamento integrado no POS"},
        {"config_pagamento_integrado", "configurações do pagamento integrado"},
        {"config_ordem_pagamento", "configurações do ordem de pagamento"},
        {"config_ordem_pagamento_pos", "configurações do ordem de pagamento no POS"},
        {"venda_ordem_pagamento", "ordem de pagamento da venda"},
        {"config_ponto_impressao", "configurações do ponto de impressão"},
        {"nota_fiscal_compra", "nota fiscal de compra"},
        {"produto_fornecedor", "fornecedor do produto"},
        {"entrada_item", "item da entrada"},
        {"config_dfe", "configurações de consulta do DF-e"},
        {"transacao_pendente", "transações pendentes"},
        {"config_conta_digital", "configurações da Conta Digital"},
        {"app_config_default_uf", "configurações padrão por estado"},
        {"autorizacao_obter_xml", "autorizações para obter xml"},
        {"cliente_endereco", "Endereços do cliente"},
        {"pesavio_vinculacao", "vinculação de dispositivos para o Pesavio"},
        {"config_pesavio", "configurações do Pesavio"},
        {"pesavio_produto", "configurações de produto para o Pesavio"},
        {"config_balanca_etiquetadora", "configurações da balança etiquetadora"},
        {"busca_preco_vinculacao", "vinculação de dispositivos para a Busca de Preços"},
        {"busca_preco_config", "configurações da Busca de Preços"},
        {"config_dispositivo", "configurações do dispositivo"},
        {"event_ifood", "log de pollings do iFood"},
    };
}  // namespace

QString SQFLiteHelper::nomeEntidadeDoNomeTabela(const QString& tableName)
{
    // The comparison is exact in case. A table not in the list is shown under its own name.
    for (const auto& [table, name] : kTableNames)
        if (tableName == QLatin1String(table)) return QString::fromUtf8(name);
    return tableName;
}

bool SQFLiteHelper::tabelaDoSistema(const QString& tableName)
{
    for (const auto& entry : kTableNames)
        if (tableName == QLatin1String(entry.first)) return true;
    // The list above supplies names for reading and need not be complete, so a table known only to
    // the creation batch counts too.
    return CreationBatch::hasTable(tableName.toUtf8().constData());
}

// Does not return: every path ends in a throw. The failure is written to the error log first, with
// table, key and operation; the exception carries just the message for the user.
void SQFLiteHelper::throwable(const SqliteException& error, const QString& stackTrace, const QString& tableName,
                              const std::optional<QString>& key, Operacao operacao)
{
    const int code = error.extendedCode();
    const QString contexto = QStringLiteral("Falha ao ") + operacaoVerbo(operacao) + QStringLiteral(" um registro de ") +
                             nomeEntidadeDoNomeTabela(tableName) +
                             (key ? QStringLiteral(" com o identificador ") + *key + QLatin1Char('.') : QStringLiteral("."));
    // The caller's trace is preferred; the one in the error fills in when none was given.
    const QString stack = stackTrace.isEmpty() ? error.stackTrace() : stackTrace;

    // The extended code tells UNIQUE from the other constraints. A duplicate primary key has a
    // code of its own and takes the general path below.
    if (code == SQLITE_CONSTRAINT_UNIQUE) {
        const QString message =
            QStringLiteral("Já existe um dado cadastrado") + chaveUnica(error.toString(), tableName) + QLatin1Char('.');
        DbErrorLog::write(contexto + QStringLiteral(" \n") + message, stack);
        throw AppException(message);
    }

    QString message = error.message();
    const QString c = QString::number(code);
    // Technical wrappers to cut away, so that what remains is the text a trigger raised. The
    // longer forms stand before the bare "(code %1)": removing that first would stop them from
    // matching and leave their other words behind.
    const QString fragments[] = {
        QStringLiteral("SqliteException(%1): ").arg(c),
        QStringLiteral(", constraint failed (code %1)").arg(c),
        QStringLiteral("(code %1 SQLITE_CONSTRAINT_TRIGGER)").arg(c),
        QStringLiteral("(code %1 SQLITE_CONSTRAINT_TRIGGER[%1])").arg(c),
        QStringLiteral("Error Domain=FMDatabase Code=%1").arg(c),
        QStringLiteral("(code %1)").arg(c),
        QStringLiteral("while executing statement, "),
        QStringLiteral(", parameters:"),
    };
    for (const QString& f : fragments) message.remove(f);
    if (!error.sql().isEmpty()) message.remove(QStringLiteral("\n  Causing statement: ") + error.sql());
    if (!error.args().isEmpty()) {
        QStringList parts;
        // Rebuilds the argument list in the form it has in the message, blobs as their size; a
        // different rendering would not be found and would stay in the text.
        for (const QVariant& a : error.args())
            parts << (a.typeId() == QMetaType::QByteArray ? QStringLiteral("blob (%1 bytes)").arg(a.toByteArray().size())
                                                          : a.toString());
        message.remove(parts.join(QStringLiteral(", ")));
    }
    DbErrorLog::write(contexto + QStringLiteral(" \n") + message, stack);
    static const QString csosn = CSOSNInvalidoException().message().toLower();
    // Compared after the cleaning and without regard to case, so a trigger that raises this
    // exception's own text surfaces as the specific type, which callers can catch separately.
    if (message.trimmed().toLower() == csosn) throw CSOSNInvalidoException();
    throw AppException(message);
}

// ---- maintenance --------------------------------------------------------------------------

void SQFLiteHelper::limparTabelasDoBanco()
{
    // Tables that keep their rows. The schema id's table is among them: without its row the next
    // open would recreate every trigger.
    static const QStringList mantidas = {
        QStringLiteral("app_config"),       QStringLiteral("base_centralizada"), QStringLiteral("dados_empresa"),
        QStringLiteral("impressora_config"), QStringLiteral("ncm_config"),       QStringLiteral("nfe_web_service"),
        QStringLiteral("app_config_default_uf"), QString::fromLatin1(SchemaCompletion::kIdTable),
        // The receipt switches and the attendance counter are this terminal's, like its printer.
        QStringLiteral("config_comprovantes"),
    };
    auto db = getDb();
    // Taken before the foreign keys go off and held until they are on again, so threads that
    // respect this mutex do not work on the connection in between.
    std::lock_guard lock(db->mutex());
    desabilitarForeignKeys(*db);
    try {
        // All or nothing: a half-emptied database is worse than the old one.
        Transaction txn(*db);
        for (const auto& table : SQFliteUtils::getAllTables(*db, mantidas)) {
            sqfliteConsole(QStringLiteral("Deletando a tabela ") + table.name);
            db->execute(QStringLiteral("DELETE FROM %1;").arg(sqfliteQuoted(table.name)));
        }
        txn.commit();
    } catch (...) {
        habilitarForeignKeys(*db);
        throw;
    }
    habilitarForeignKeys(*db);
}

void SQFLiteHelper::limparTabelaDeSincronizacao(Transaction& txn)
{
    sqfliteConsole(QStringLiteral("Limpando tabela de sincronizacao"));
    // Runs in the caller's transaction and takes effect only if the caller commits it.
    txn.db().execute(QStringLiteral("DELETE FROM sincronizacao"));
}

void SQFLiteHelper::atualizarIdDispositivo(const QString& idDispositivo)
{
    static const std::pair<const char*, const char*> columns[] = {
        {"venda", "id_dispositivo"},
        {"venda_forma_pagamento", "id_dispositivo"},
        {"sangria", "id_dispositivo"},
        {"suprimento", "id_dispositivo"},
        {"nota_fiscal", "id_dispositivo"},
        {"nota_fiscal_inutilizacao", "id_dispositivo"},
        {"fechamento_caixa", "id_dispositivo"},
        {"fechamento_caixa_forma_pagamento", "id_dispositivo"},
        {"prod_ajuste_estoque", "id_dispositivo"},
        {"log_autenticacao", "id_dispositivo"},
        {"config_catalogo", "id_dispositivo_polling"},
        {"config_ifood", "id_dispositivo_polling"},
    };
    auto db = getDb();
    Transaction txn(*db);
    // The UPDATE has no WHERE: all rows of these tables get the new id, in one transaction. Table
    // and column names come from the constant list; only the id is bound.
    for (const auto& [table, column] : columns)
        db->execute(QStringLiteral("UPDATE %1 SET %2 = ?;").arg(QLatin1String(table), QLatin1String(column)), {idDispositivo});
    txn.commit();
}

QString SQFLiteHelper::getFileDb(bool closeFirst)
{
    // Needed when the file itself is to be copied or replaced, since committed data may still sit
    // in the -wal.
    if (closeFirst) closeDb();
    return getPath();
}

void SQFLiteHelper::closeDb()
{
    // Held to the end, so no other thread can reopen the file while its log is being written back.
    std::lock_guard openLock(openMutex);
    std::shared_ptr<Database> db;
    {
        std::lock_guard lock(sharedMutex);
        // From here isOpen() is false, though callers with their own copy can still use the
        // connection.
        db.swap(sharedDb);
    }
    if (!db) return;
    {
        // Wait for a transaction in progress on another thread before letting go of the file.
        std::lock_guard wait(db->mutex());
        // Callers copy or rename the file next: everything committed goes into it first, even
        // while a caller still holds the connection (its last release also removes the -wal).
        try {
            // Copies the log into the main file and cuts it to zero length. A failure, for example
            // because of another reader, is only printed, and the close goes on.
            db->executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const SqliteException& e) {
            sqfliteConsole(e.toString());
        }
    }
    DatabaseHealth::marcarFechado(db->path());
}

bool SQFLiteHelper::isOpen()
{
    std::lock_guard lock(sharedMutex);
    return sharedDb != nullptr;
}

// A separate connection owned by the caller, without the health check, the upgrade or the foreign
// key setting of getDb(). WAL mode is stored in the file, but `synchronous` belongs to the
// connection and has to be set again.
std::unique_ptr<Database> SQFLiteHelper::getDbSimple()
{
    auto db = std::make_unique<Database>(getPath(), Database::OpenMode::ReadWrite);
    db->executeScript(QStringLiteral("PRAGMA synchronous = FULL"));
    return db;
}

