/*
 * Builds SQLite files as an older schema version would have left them, so that upgrades can be
 * tested on them. create starts from one of two stored scripts, runs the upgrade steps up to the
 * wanted version, stamps that version, lets the caller add rows, and only then runs the trigger
 * statements. The two fill functions match the signature of that row callback once their counts
 * are bound: fillShopV1 writes integer keys and fillShop text keys. Neither opens a transaction
 * itself; inside create they run in the one opened for the callback.
 */
#include "upgrade_fixture.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include "modules/nfe_web_service_configuration/nfe_web_service_schema.h"
#include "schema/upgrade_steps.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/schema_completion.h"
#include "shared/sqflite/schema_upgrade.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/sqflite/sqlite_database.h"

namespace UpgradeFixture {
namespace {

// A missing script throws, so a test can't go on with an empty schema.
QString script(int version)
{
    QFile f(QDir(scriptsDir()).filePath(QStringLiteral("esquema_v%1.sql").arg(version)));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("upgrade fixture script missing: " + f.fileName().toStdString());
    return QString::fromUtf8(f.readAll());
}

// The seed rows of the creation batch for the tables the file has; a row whose columns the
// version lacks is left out.
void seedRows(Database& db)
{
    for (const CreationBatch::TableSlot& slot : CreationBatch::tables()) {
        // Slots without a create function, and tables that this older schema doesn't have, are
        // passed over.
        if (!slot.create || !SQFliteUtils::tableExists(db, QString::fromLatin1(slot.table))) continue;
        Batch b;
        slot.create(b);
        for (const Batch::Statement& s : b.statements()) {
            // The tables already come from the script, so statements recognised as creating
            // something are skipped and only the others, such as inserts, run.
            if (!SchemaCompletion::createdBy(s.sql).kind.isEmpty()) continue;
            try {
                db.execute(s.sql, s.args);
            } catch (const SqliteException&) {
            }
        }
    }
    // Sets every row of app_config to a recognisable serial, so a test can tell whether an upgrade
    // kept the old value. It stands outside the try, so a failure here stops the build.
    db.execute(QStringLiteral("UPDATE app_config SET serial_hardware = 'serial-da-versao-antiga'"));
}

// The web-service rows as files older than the steps that changed them hold them.
void olderWebServiceRows(Database& db, int version)
{
    // The limits add up: a version of 115 gets both blocks, 117 only the second, and 118 neither.
    if (version < 116)
        db.execute(QStringLiteral("UPDATE nfe_web_service SET endereco_qrcode = 'http://nfce.sefaz.ce.gov.br/pages/consultaNota.jsf', "
                                  "endereco_nfe_autorizacao = 'https://nfce.sefaz.ce.gov.br/nfce4/services/NFeAutorizacao4', "
                                  "transmissao_sincrona = 0 WHERE modelo = '65' AND uf = 'CE'"));
    if (version < 118) {
        db.execute(QStringLiteral("UPDATE nfe_web_service SET endereco_qrcode = 'http://nfe.sefaz.go.gov.br/nfeweb/sites/nfce/danfeNFCe' "
                                  "WHERE modelo = '65' AND uf = 'GO'"));
        db.execute(QStringLiteral("UPDATE nfe_web_service SET transmissao_sincrona = 0 WHERE modelo = '55' AND uf IN ('BA', 'SP')"));
    }
}

}  // namespace

QString scriptsDir() { return QStringLiteral(QUELVO_UPGRADE_FIXTURES_DIR); }

void create(const QString& path, int version, const std::function<void(Database&)>& rows, int fromScript)
{
    // The current version is refused too, since a file at kVersion would have nothing left to
    // upgrade.
    if (version < kOldestScript || version >= SQFLiteHelper::kVersion) throw std::invalid_argument("upgrade fixture version");
    // Without an explicit script, the newest one that isn't above the wanted version is used. A
    // positive fromScript overrides this, for example to reach a recent version by way of the
    // oldest script and the historical steps.
    const int from = fromScript > 0 ? fromScript : version >= kRecentScript ? kRecentScript : kOldestScript;
    if (from > version || (from != kOldestScript && from != kRecentScript)) throw std::invalid_argument("upgrade fixture script");
    // Clears a file left by an earlier run, because the script expects to create its tables in an
    // empty database.
    QFile::remove(path);
    Database db(path);
    // Runs before any table exists and outside a transaction: SQLite can't simply switch
    // auto_vacuum on once there are tables, and can't change to WAL inside a transaction.
    db.executeScript(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL; PRAGMA journal_mode = WAL;"));
    {
        Transaction txn(db);
        db.executeScript(script(from));
        if (from == kRecentScript) {
            // The seed rows must go in first, because olderWebServiceRows only updates existing
            // rows and would otherwise match nothing. It gets kRecentScript rather than version,
            // as the rows have to look as they did before the recent steps below run.
            seedRows(db);
            olderWebServiceRows(db, kRecentScript);
        } else if (version > from) {
            // Only the oldest script gets here. The historical steps stop at kRecentScript even
            // for a newer target, and what they queue in pending runs at its commit, before the
            // recent steps. When version equals the script's own, there is nothing to replay.
            Batch pending;
            UpgradeSteps::historical(txn, pending, from, std::min(version, kRecentScript));
            pending.commit(db);
        }
        // Continues from where the branches above stopped. For a target below kRecentScript, the
        // start lies above the end and the range holds no step.
        SchemaUpgrade::applySteps(db, std::max(from, kRecentScript), version, UpgradeSteps::recent());
        // Written in the same transaction as the schema, so the number and the tables it describes
        // are committed together.
        db.setUserVersion(version);
        txn.commit();
    }
    // The callback sees the finished schema of the wanted version. Its rows go in before the
    // trigger statements below, so triggers made there don't react to them.
    if (rows) {
        Transaction txn(db);
        rows(db);
        txn.commit();
    }
    Batch triggers;
    SQFLiteHelper::habilitarTriggers(triggers);
    Transaction txn(db);
    for (const Batch::Statement& s : triggers.statements()) {
        try {
            db.execute(s.sql, s.args);
        } catch (const SqliteException&) {
            // A trigger on a table this version lacks.
        }
    }
    txn.commit();
    // Moves the committed pages from the write-ahead log into the main file and empties the log,
    // so the database file holds everything by itself. It must follow the commit, as a checkpoint
    // can't run inside a write transaction.
    db.executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// Ids count from 1, and the fixed date makes each run write the same rows. Every sale has two
// items of 10 and one payment of 20, so its totals agree.
void fillShopV1(Database& db, int products, int customers, int sales)
{
    const QString now = QStringLiteral("2019-03-01T12:00:00.000");
    db.execute(QStringLiteral("INSERT INTO prod_unidade (id_prod_unidade, descricao, numero_casas_decimais) VALUES (1, 'Unidade da loja', 0)"));
    db.execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, descricao) VALUES (1, 'Grupo da loja')"));
    db.execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, id_prod_grupo, descricao) VALUES (1, 1, 'Subgrupo da loja')"));
    // The length 20 covers the whole text, the leading non-ASCII byte included, without the
    // closing zero.
    const QByteArray foto("\x89PNG foto do produto", 20);
    // Prices run from 1 to 50 and repeat: product 49 costs 50, product 50 costs 1.
    for (int i = 1; i <= products; ++i)
        db.execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                  "preco_venda, qtd_estoque, origem_mercadoria, foto) VALUES (?, ?, ?, 1, 1, 1, ?, 100, 0, ?)"),
                   {i, now, QStringLiteral("Produto %1").arg(i), 1.0 + i % 50, foto});
    // The cpf is the number padded to 11 digits, so customer 7 gets 00000000007; no check digits
    // are worked out.
    for (int i = 1; i <= customers; ++i)
        db.execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, nome, cpf, logradouro, numero) VALUES (?, ?, ?, ?, 'Rua A', ?)"),
                   {i, now, QStringLiteral("Cliente %1").arg(i), QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0')), i});
    // Customers are taken in turn: with 10 of them, sale 9 goes to customer 10 and sale 10 to
    // customer 1. With none, the column is null.
    for (int i = 1; i <= sales; ++i) {
        db.execute(QStringLiteral("INSERT INTO venda (id_venda, data_hora_criado, valor_total_bruto_itens, valor_total_desconto_reais_itens, "
                                  "valor_total_liquido_itens, desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, "
                                  "valor_total_liquido, valor_pago, valor_troco, id_cliente) VALUES (?, ?, 20, 0, 20, 0, 0, 0, 20, 20, 0, ?)"),
                   {i, now, customers > 0 ? QVariant(1 + i % customers) : QVariant()});
        // Item ids run on without gaps: sale 1 has 1 and 2, sale 2 has 3 and 4. With 3 products,
        // the items of sale 1 use products 3 and 1. The max keeps the remainder from dividing by
        // zero when there are no products.
        for (int k = 0; k < 2; ++k)
            db.execute(QStringLiteral("INSERT INTO venda_item (id_venda_item, data_hora_criado, id_venda, id_produto, descricao, unidade, "
                                      "casas_decimais_unidade, valor_unitario, qtd, valor_total_bruto, desconto_percentual, desconto_reais, "
                                      "informado_desconto_percentual_ou_reais, valor_total_liquido, desconto_reais_operacao, "
                                      "valor_total_operacao, cancelado) VALUES (?, ?, ?, ?, 'Produto', 'UN', 0, 10, 1, 10, 0, 0, 0, 10, 0, 10, 0)"),
                       {2 * i + k - 1, now, i, 1 + (2 * i + k) % std::max(products, 1)});
        db.execute(QStringLiteral("INSERT INTO venda_forma_pagamento (id_venda_forma_pagamento, data_hora_criado, id_venda, forma_pagamento, valor) "
                                  "VALUES (?, ?, ?, 0, 20)"),
                   {i, now, i});
    }
}

void fillShop(Database& db, int products, int customers, int sales)
{
    // A letter and 11 padded digits: key('p', 7) gives p00000000007. The letter keeps products,
    // customers and sales from sharing a key.
    auto key = [](char kind, int n) { return QStringLiteral("%1%2").arg(QLatin1Char(kind)).arg(n, 11, 10, QLatin1Char('0')); };
    const QString now = QStringLiteral("2025-03-01T12:00:00.000");
    db.execute(QStringLiteral("INSERT INTO prod_unidade (id_prod_unidade, descricao, numero_casas_decimais) VALUES ('un', 'Unidade da loja', 0)"));
    db.execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, descricao) VALUES ('g', 'Grupo da loja')"));
    db.execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, id_prod_grupo, descricao) VALUES ('s', 'g', 'Subgrupo da loja')"));
    // Keys count from 0 but codigo_produto from 1, so the first product is p00000000000 with code
    // 1.
    for (int i = 0; i < products; ++i)
        db.execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                  "preco_venda, origem_mercadoria, codigo_produto) VALUES (?, ?, ?, 'un', 's', 'g', ?, 0, ?)"),
                   {key('p', i), now, QStringLiteral("Produto %1").arg(i), 1.0 + i % 50, i + 1});
    for (int i = 0; i < customers; ++i)
        db.execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, nome, cpf, logradouro, numero) VALUES (?, ?, ?, ?, 'Rua A', ?)"),
                   {key('c', i), now, QStringLiteral("Cliente %1").arg(i), QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0')), i});
    // Here the remainder is used without adding 1, because the customer keys start at 0. The
    // creation time is also stored as the finishing time, so each sale counts as completed.
    for (int i = 0; i < sales; ++i) {
        const QString venda = key('v', i);
        db.execute(QStringLiteral("INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, data_hora_finalizada, "
                                  "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
                                  "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
                                  "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, id_cliente) "
                                  "VALUES (?, ?, ?, 1, 'dispositivo', ?, 20, 0, 0, 20, 0, 0, 0, 20, 20, 20, 20, 0, ?)"),
                   {venda, now, i + 1, now, customers > 0 ? QVariant(key('c', i % customers)) : QVariant()});
        // The item's key is the sale's key plus 0 or 1, such as v000000000010 for the first item
        // of sale 1, so it stays unique without a counter.
        for (int k = 0; k < 2; ++k)
            db.execute(QStringLiteral("INSERT INTO venda_item (id_venda_item, data_hora_criado, id_venda, id_produto, descricao, unidade, "
                                      "casas_decimais_unidade, valor_unitario, qtd, valor_total_bruto, desconto_percentual, desconto_reais, "
                                      "informado_desconto_percentual_ou_reais, valor_total_liquido, desconto_reais_operacao, "
                                      "taxa_entrega_reais_operacao, valor_total_operacao, cancelado) "
                                      "VALUES (?, ?, ?, ?, 'Produto', 'UN', 0, 10, 1, 10, 0, 0, 0, 10, 0, 0, 10, 0)"),
                       {venda + QString::number(k), now, venda, key('p', (2 * i + k) % std::max(products, 1))});
        // The suffix f sets the payment's key apart from the item keys, which end in a digit.
        db.execute(QStringLiteral("INSERT INTO venda_forma_pagamento (id_venda_forma_pagamento, data_hora_criado, id_venda, id_dispositivo, "
                                  "forma_pagamento, valor) VALUES (?, ?, ?, 'dispositivo', 0, 20)"),
                   {venda + QStringLiteral("f"), now, venda});
    }
}

}  // namespace UpgradeFixture
