/*
 * Runs the item and order repositories against a SQLite database and checks both what they return
 * and what ends up stored. Tests build DTOs with the fixture's helpers, hand them to a repository,
 * then read back through it, or by raw SQL where soft-deleted rows would otherwise be hidden.
 * Saving writes the id and creation time into the caller's DTO, and a failed save has to take back
 * what it stamped, so assertions look at the passed object as well as at the tables. The last test
 * adds threads to check that an open transaction keeps other readers waiting.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "shared/sqflite/db_time.h"
#include "test_entities.h"

namespace {

class RepositoriesTest : public DbTest {
protected:
    // The base fixture is set up first. The db() call comes last and drops its result, so that it
    // finds the test tables already registered.
    void SetUp() override
    {
        DbTest::SetUp();
        registerTestTables();
        db();
    }
    // The record has no id or creation time, so save() treats it as new. The description is never
    // blank, since validation refuses a blank one: item("1") is described as "Item 1".
    ItemDto item(const QString& codigo, double valor = 1)
    {
        return {{}, codigo, QStringLiteral("Item ") + codigo, valor};
    }
    // Each line gets quantity 1, which the table's CHECK accepts, and no parent id, because saving
    // the order fills that in.
    PedidoDto pedido(std::initializer_list<const char*> produtos)
    {
        PedidoDto p;
        p.cliente = QStringLiteral("Ana");
        for (const char* nome : produtos) p.linhas.push_back({{}, {}, QString::fromLatin1(nome), 1, {}});
        return p;
    }
    // Goes past the repositories, so soft-deleted rows are counted unless the SQL itself excludes
    // them.
    int rows(const QString& sql) { return db().scalar(sql).toInt(); }
    ItemRepositoryLocal itens;
    PedidoRepositoryLocal pedidos;
};

}  // namespace

TEST_F(RepositoriesTest, SaveFillsTheCommonFieldsAndReadsBack)
{
    ItemDto a = item(QStringLiteral("1"), 2.5);
    const QString id = itens.save(a);
    // A UUID in text form is 32 hex digits plus 4 hyphens, hence 36. Index 14 follows 8+1+4+1
    // characters and is the version digit.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id[14], QLatin1Char('1'));  // time-based UUID
    EXPECT_EQ(a.base.id, id);
    ASSERT_TRUE(a.base.dataHoraCriado.has_value());

    auto read = itens.getById(id);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->descricao, QStringLiteral("Item 1"));
    EXPECT_EQ(read->valor, 2.5);
    EXPECT_EQ(read->base.dataHoraCriado->toMSecsSinceEpoch(), a.base.dataHoraCriado->toMSecsSinceEpoch());

    // Fields already present stay as they are.
    BaseDtoFields fixed = a.base;
    fixed.generateInitialFields();
    EXPECT_EQ(fixed, a.base);
}

TEST_F(RepositoriesTest, QueriesBindCallerArgumentsBeforeTheIdAndFilterDeletedRows)
{
    for (const char* c : {"1", "2", "3", "4"}) {
        // Value equals code, so the four items have values 1 to 4 and the conditions below can be
        // worked out by hand.
        ItemDto i = item(QString::fromLatin1(c), QString::fromLatin1(c).toDouble());
        itens.save(i);
    }
    auto all = itens.getAll();
    ASSERT_EQ(all.size(), 4u);
    itens.deleteRecord(all[0]);

    EXPECT_EQ(itens.getAll().size(), 3u);
    QueryOptions withDeleted;
    withDeleted.deleted = true;
    EXPECT_EQ(itens.getAll(withDeleted).size(), 4u);
    EXPECT_EQ(itens.getNumberOfRows(), 3);
    EXPECT_EQ(itens.getNumberOfRows(true), 4);
    EXPECT_FALSE(itens.getById(all[0].base.id).has_value());
    EXPECT_TRUE(itens.getById(all[0].base.id, true).has_value());
    // dataExists() still finds the soft-deleted row, unlike getById() without its second argument.
    EXPECT_TRUE(itens.dataExists(all[0].base.id));

    QueryOptions byValue;
    byValue.where = QStringLiteral("valor >= ?");
    byValue.whereArgs = {2};
    // The caller's condition and the id apply together: "valor >= 2" alone fits three of the saved
    // items, and the id narrows that to one. Were the id bound first, it would be compared with
    // valor and the 2 with the id column.
    byValue.id = all[2].base.id;
    auto one = itens.getFull(byValue);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].codigo, all[2].codigo);

    EXPECT_TRUE(itens.exists(QStringLiteral("codigo = ?"), {QStringLiteral("3")}));
    EXPECT_FALSE(itens.exists(QStringLiteral("codigo = ?"), {all[0].codigo}));
    EXPECT_TRUE(itens.exists(QString()));

    QueryOptions limited;
    limited.limit = 2;
    limited.orderBy = QStringLiteral("codigo DESC");
    // LIMIT 2 in descending order fetches codes 4 and 3, then the filter drops 4. Filtering first
    // would have left two records, 3 and 2.
    auto few = itens.getFull(limited, [](const ItemDto& i) { return i.codigo != QStringLiteral("4"); });
    ASSERT_EQ(few.size(), 1u);  // the filter runs after LIMIT
    EXPECT_EQ(few[0].codigo, QStringLiteral("3"));

    // No filter this time: skipping code 4 leaves 3 and 2, which fills the limit.
    limited.offset = 1;
    EXPECT_EQ(itens.getFull(limited).size(), 2u);
}

TEST_F(RepositoriesTest, OrderingIsLimitedToTheTableColumns)
{
    // Column names in ORDER BY cannot be bound as parameters, so the text has to be checked. The
    // cases are a second statement, an unknown column, a subquery after a valid term, and two
    // directions on one column.
    for (const char* bad : {"codigo; DROP TABLE item", "inexistente", "codigo DESC, (SELECT 1)", "codigo ASC DESC"}) {
        QueryOptions o;
        o.orderBy = QString::fromLatin1(bad);
        EXPECT_THROW(itens.getAll(o), ArgumentError) << bad;
    }
    QueryOptions ok;
    // Several terms, a collation and a missing direction are all accepted.
    ok.orderBy = QStringLiteral("descricao COLLATE NOCASE ASC, valor");
    EXPECT_NO_THROW(itens.getAll(ok));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'item'")), 1);
}

TEST_F(RepositoriesTest, UpdatesAndSoftDeletes)
{
    ItemDto a = item(QStringLiteral("1"));
    itens.save(a);
    a.descricao = QStringLiteral("Pão francês");
    EXPECT_EQ(itens.update(a), 1);
    EXPECT_TRUE(a.base.dataHoraUltimaAlteracao.has_value());
    EXPECT_EQ(itens.getById(a.base.id)->descricao, QStringLiteral("Pão francês"));

    ItemDto never = item(QStringLiteral("2"));
    // With an id and a creation time the record looks stored, but no row has that id. update()
    // must throw when it changes nothing, not return 0.
    never.base.id = QStringLiteral("nunca-salvo");
    never.base.dataHoraCriado = QDateTime::currentDateTime();
    try {
        itens.update(never);
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenhum registro atualizado"));
    }

    // A deletion time the caller stamped is kept.
    const QDateTime stamped(QDate(2025, 1, 2), QTime(3, 4, 5));
    a.base.dataHoraDeletado = stamped;
    EXPECT_EQ(itens.update(a), 1);
    // No WHERE is needed: the failed update inserted nothing, so the table holds a single row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_deletado FROM item")).toString(),
              QStringLiteral("2025-01-02T03:04:05.000"));

    ItemDto ghost = item(QStringLiteral("3"));
    ghost.base.id = QStringLiteral("sem-linha");
    Transaction txn(db());
    // Unlike update(), a delete that matches no row reports 0 and does not throw.
    EXPECT_EQ(itens.deleteInTransaction(ghost, txn), 0);
    txn.commit();

    // This removes the rows for good: even the count that includes soft-deleted ones drops to 0.
    itens.deleteAll();
    EXPECT_EQ(itens.getNumberOfRows(true), 0);
}

TEST_F(RepositoriesTest, ValidationStopsTheWriteBeforeAnyStatementAndTheCorrectedRecordIsSavedAsNew)
{
    // Two spaces count as no description.
    ItemDto semDescricao{{}, QStringLiteral("1"), QStringLiteral("  "), 1};
    // The second pass reuses the same object, so it also depends on the first refusal having left
    // no id or creation time behind.
    for (bool emTransacao : {false, true}) {
        SCOPED_TRACE(emTransacao);
        try {
            if (emTransacao) {
                // The exception leaves this block before commit(), so the transaction is destroyed
                // uncommitted before the count below runs.
                Transaction txn(db());
                itens.saveInTransaction(semDescricao, txn);
                txn.commit();
            } else {
                itens.save(semDescricao);
            }
            FAIL();
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Informe uma descrição para o item."));
        }
        EXPECT_EQ(itens.getNumberOfRows(true), 0);
        // Nothing of the refused attempt stays on the record.
        EXPECT_FALSE(semDescricao.base.id.has_value());
        EXPECT_TRUE(semDescricao.base.isNew());
    }
    semDescricao.descricao = QStringLiteral("Pão");
    EXPECT_NO_THROW(itens.save(semDescricao));
    EXPECT_EQ(itens.getNumberOfRows(), 1);
}

TEST_F(RepositoriesTest, ParentIsSavedReadUpdatedAndDeletedWithItsChildren)
{
    PedidoDto p = pedido({"banana", "arroz"});
    const QString id = pedidos.save(p);
    EXPECT_EQ(p.linhas[0].idPedido, id);
    EXPECT_TRUE(p.linhas[1].base.id.has_value());

    auto read = pedidos.getById(id);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->linhas.size(), 2u);
    // "arroz" was saved second but is read first, so lines do not come back in insertion order.
    // The indexes used below refer to this read order.
    EXPECT_EQ(read->linhas[0].produto, QStringLiteral("arroz"));
    // An empty id is a caller error, not a record that was not found.
    EXPECT_THROW(pedidos.getById(QString()), ArgumentError);

    // A new line, a line another device created (stamped, no row here), a line removed.
    read->linhas.push_back({{}, {}, QStringLiteral("café"), 2, {}});
    LinhaDto elsewhere{{}, {}, QStringLiteral("leite"), 1, {}};
    elsewhere.base.id = QStringLiteral("linha-remota");
    // The creation time means this line is not new, yet no row matches it. The update has to
    // insert it, where a top-level record in the same state is refused.
    elsewhere.base.dataHoraCriado = QDateTime::currentDateTime();
    read->linhas.push_back(elsewhere);
    read->linhas[0].base.dataHoraDeletado = QDateTime::currentDateTime();
    // The result counts the order alone, not its lines. Two stored lines plus two added make four
    // rows, and three stay live once "arroz" is soft-deleted.
    EXPECT_EQ(pedidos.update(*read), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha WHERE data_hora_deletado IS NULL")), 3);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha")), 4);

    // Deleting the parent soft-deletes it and every stored child, and skips unstored ones.
    auto again = pedidos.getById(id);
    again->linhas.push_back({{}, {}, QStringLiteral("nunca gravado"), 1, {}});
    // The total stays at four afterwards, which shows that the unsaved line was not inserted just
    // to be deleted.
    EXPECT_EQ(pedidos.deleteRecord(*again), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha WHERE data_hora_deletado IS NULL")), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha")), 4);
    EXPECT_FALSE(pedidos.getById(id).has_value());
}

TEST_F(RepositoriesTest, UpdatingADeletedParentUpdatesThenSoftDeletesAll)
{
    PedidoDto p = pedido({"a", "b"});
    pedidos.save(p);
    p.cliente = QStringLiteral("Bruno");
    // The order and its lines share one deletion time.
    pedidos.setDataHoraDeletadoInParentAndChildDtos(p);
    EXPECT_EQ(p.linhas[0].base.dataHoraDeletado, p.base.dataHoraDeletado);
    EXPECT_EQ(p.linhas[1].base.dataHoraDeletado, p.base.dataHoraDeletado);
    pedidos.update(p);
    // The row must be deleted and also carry the new name, so a soft delete that skipped the
    // changed fields would fail here.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT cliente FROM pedido WHERE data_hora_deletado IS NOT NULL")).toString(),
              QStringLiteral("Bruno"));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha WHERE data_hora_deletado IS NULL")), 0);
}

TEST_F(RepositoriesTest, FailedSaveRollsBackAndLeavesEveryRecordNewSoARetryInserts)
{
    PedidoDto p = pedido({"bom", "ruim"});
    // Only this line is invalid, so the order and its valid first line have to be undone with it.
    p.linhas[1].qtd = 0;  // the CHECK refuses the second line
    EXPECT_THROW(pedidos.save(p), AppException);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido")), 0);
    EXPECT_FALSE(p.base.id.has_value());
    EXPECT_TRUE(p.base.isNew());
    EXPECT_TRUE(p.linhas[0].base.isNew());
    EXPECT_FALSE(p.linhas[0].base.id.has_value());

    p.linhas[1].qtd = 1;
    EXPECT_NO_THROW(pedidos.save(p));
    // Exactly two rows means the first attempt left no line behind and the retry inserted both.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha")), 2);
}

TEST_F(RepositoriesTest, SavingAnIdAlreadyStoredFailsAndLeavesTheRecordNew)
{
    ItemDto a = item(QStringLiteral("1"));
    itens.save(a);
    ItemDto copy = item(QStringLiteral("2"));
    // save() keeps an id that is already set, so the insert collides with the stored row. Only the
    // creation time is checked afterwards, as the id came from the caller.
    copy.base.id = a.base.id;
    EXPECT_THROW(itens.save(copy), AppException);
    EXPECT_FALSE(copy.base.dataHoraCriado.has_value());
}

TEST_F(RepositoriesTest, BatchInsertKeepsTheGivenFieldsAndRunsAtCommit)
{
    PedidoDto remoto = pedido({"x"});
    remoto.base.id = QStringLiteral("p-remoto");
    remoto.base.dataHoraCriado = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The line has its own id and time but no parent id. It is still read back under the order, so
    // saveInBatch() must link it.
    remoto.linhas[0].base = {QStringLiteral("l-remota"), remoto.base.dataHoraCriado, {}, {}};
    std::vector<PedidoDto> lote{remoto};
    Batch batch;
    pedidos.saveInBatch(lote, batch);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido")), 0);
    batch.commit(db());
    auto read = pedidos.getById(QStringLiteral("p-remoto"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->base.dataHoraCriado, remoto.base.dataHoraCriado);
    ASSERT_EQ(read->linhas.size(), 1u);
    EXPECT_EQ(read->linhas[0].base.id, QStringLiteral("l-remota"));
}

TEST_F(RepositoriesTest, DeviceStampedRecordsCarryTheDeviceInTheirSoftDelete)
{
    struct Ctx : IBaseCentralizadaContext {
        // The device id is expected in the delete map even though this returns false.
        bool ativada() const override { return false; }
        QString idDispositivo() const override { return QStringLiteral("este-dispositivo"); }
    };
    BaseCentralizadaContext::install(std::make_shared<Ctx>());
    PedidoDto p = pedido({});
    p.idDispositivo = QStringLiteral("outro");
    // Without a deletion time, the delete happens here and this device replaces "outro". Once a
    // time is stamped, the record's own device and time are kept.
    auto fresh = pedidos.generateDeleteMap(p);
    EXPECT_EQ(findColumn(fresh, u"id_dispositivo")->toString(), QStringLiteral("este-dispositivo"));
    p.base.dataHoraDeletado = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    auto stamped = pedidos.generateDeleteMap(p);
    EXPECT_EQ(findColumn(stamped, u"id_dispositivo")->toString(), QStringLiteral("outro"));
    EXPECT_EQ(findColumn(stamped, u"data_hora_deletado")->toString(), QStringLiteral("2025-01-01T00:00:00.000"));
    // Items have no device column, so none is added to their map.
    EXPECT_EQ(findColumn(itens.generateDeleteMap(item(QStringLiteral("1"))), u"id_dispositivo"), nullptr);
}

TEST_F(RepositoriesTest, ATransactionOnAWorkerThreadHoldsTheConnectionToItsEnd)
{
    std::atomic<bool> inside{false}, release{false};
    std::thread worker([&] {
        // Declared before the transaction, so it is destroyed after it.
        auto shared = SQFLiteHelper::getDb();
        Transaction txn(*shared);
        ItemDto a = item(QStringLiteral("w"));
        itens.saveInTransaction(a, txn);
        // Set only after the insert, so the main thread starts the reader while the transaction is
        // open.
        inside = true;
        while (!release) std::this_thread::yield();
        txn.commit();
    });
    while (!inside) std::this_thread::yield();
    std::atomic<bool> readDone{false};
    std::thread reader([&] {
        itens.getAll();
        readDone = true;
    });
    // The reader waits for the worker's transaction; it can only finish after the release.
    for (int i = 0; i < 1000 && !readDone; ++i) std::this_thread::yield();
    // The wait above is bounded because a blocked reader never sets the flag before the release.
    // This must not be an ASSERT: returning here would destroy threads that are still joinable and
    // end the process.
    EXPECT_FALSE(readDone.load());
    // Must come before the joins: the worker spins until it is set, and the reader waits for the
    // worker.
    release = true;
    worker.join();
    reader.join();
    EXPECT_EQ(itens.getNumberOfRows(), 1);
}
