/*
 * Drives `BaseService` over real local tables while a recording subclass takes the place of the
 * remote calls. Each test saves or deletes through the service, then compares the hooks that ran
 * with what the repository or plain SQL finds in the table. The centralised base counts as
 * inactive until a test installs `ActiveBase`, so the moment of that call decides which path a
 * record takes; `DbTest` uninstalls it afterwards. With it active, the order under test is hook
 * first, then the local write of the record the hook answered.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "shared/repositories/base_service.h"
#include "shared/repositories/on_data_changed_controller.h"
#include "test_entities.h"

namespace {

// Installing this switches the service to its remote path. The device id is a recognisable
// constant, because one test looks for it in a stored row.
struct ActiveBase : IBaseCentralizadaContext {
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("disp-1"); }
};

// Stands in for the centralised base: records every hook call and can refuse.
template <typename T>
class RecordingService : public BaseService<T> {
public:
    using BaseService<T>::BaseService;
    // Hook names in call order. Patches are not entered here; they only land in `patch`.
    std::vector<std::string> calls;
    // Read by the post and put hooks after they have recorded the call, so a refused attempt still
    // shows in `calls`. The delete hook ignores it.
    bool fail = false;
    std::optional<T> deletedSeen;
    std::optional<JsonPatchDocument> patch;

    // Answers with a copy whose id and creation moment differ from anything made locally, so a
    // test can tell whether the stored row is the answer or the record that was sent.
    T onPostBaseCentralizada(const T& r) override
    {
        calls.push_back("post");
        if (fail) throw AppException(QStringLiteral("Servidor indisponível."));
        T answered = r;
        answered.base.id = QStringLiteral("id-do-servidor");
        answered.base.dataHoraCriado = QDateTime(QDate(2026, 1, 1), QTime(10, 0));
        return answered;
    }
    T onPutBaseCentralizada(const T& r, Transaction*) override
    {
        calls.push_back("put");
        if (fail) throw AppException(QStringLiteral("Servidor indisponível."));
        return r;
    }
    std::optional<T> onDeleteBaseCentralizada(const T& r) override
    {
        calls.push_back("delete");
        // Keeps the record exactly as the service handed it over, which shows what had been
        // stamped on it before the hook ran.
        deletedSeen = r;
        return r;
    }
    void onPatchBaseCentralizada(const JsonPatchDocument& doc) override { patch = doc; }
};

class BaseServiceTest : public DbTest {
protected:
    void SetUp() override
    {
        // The order matters: `DbTest::SetUp` closes the connection and resets the creation slots,
        // the test tables are registered next, and only then does `db()` open the file.
        DbTest::SetUp();
        registerTestTables();
        db();
    }
    // Declared before the services, since members are initialised in declaration order and the
    // services take these pointers. Sharing them also lets a test read a table without going
    // through the service.
    std::shared_ptr<ItemRepositoryLocal> itemRepo = std::make_shared<ItemRepositoryLocal>();
    std::shared_ptr<PedidoRepositoryLocal> pedidoRepo = std::make_shared<PedidoRepositoryLocal>();
    RecordingService<ItemDto> itens{itemRepo};
    RecordingService<PedidoDto> pedidos{pedidoRepo};
};

}  // namespace

TEST_F(BaseServiceTest, InactiveBaseSavesLocallyThenUpdates)
{
    ItemDto a{{}, QStringLiteral("1"), QStringLiteral("Pão"), 1};
    ItemDto saved = itens.saveOrUpdate(a);
    ASSERT_TRUE(saved.base.id.has_value());
    // In the plain UUID layout 8 + 1 + 4 + 1 characters precede index 14, which holds the version
    // digit: a locally made id is version 1.
    EXPECT_EQ(saved.base.id->at(14), QLatin1Char('1'));
    a.descricao = QStringLiteral("Pão doce");
    // The first save put the id into `a` itself, so this one is an update and the table keeps a
    // single row.
    itens.saveOrUpdate(a);
    EXPECT_EQ(itens.getById(a.base.id)->descricao, QStringLiteral("Pão doce"));
    EXPECT_EQ(itens.getAll().size(), 1u);
    EXPECT_TRUE(itens.calls.empty());
}

TEST_F(BaseServiceTest, ActiveBaseWritesTheAnsweredRecordAfterTheHook)
{
    BaseCentralizadaContext::install(std::make_shared<ActiveBase>());
    ItemDto a{{}, QStringLiteral("1"), QStringLiteral("Pão"), 1};
    itens.saveOrUpdate(a);
    // The caller's own record takes over the server's id, not just the stored row.
    EXPECT_EQ(a.base.id, QStringLiteral("id-do-servidor"));
    EXPECT_EQ(itemRepo->getById(QStringLiteral("id-do-servidor"))->base.dataHoraCriado,
              QDateTime(QDate(2026, 1, 1), QTime(10, 0)));

    // Known to the centralised base, missing here: inserted after the put hook; the change
    // time stays the one the record carries.
    ItemDto remote{{QStringLiteral("so-no-servidor"), QDateTime::currentDateTime(), {}, {}}, QStringLiteral("2"),
                   QStringLiteral("Leite"), 3};
    // An id is already present, so the service chooses put over post even though the local table
    // has no such row.
    itens.saveOrUpdate(remote);
    EXPECT_TRUE(itemRepo->getById(QStringLiteral("so-no-servidor")).has_value());
    EXPECT_FALSE(remote.base.dataHoraUltimaAlteracao.has_value());
    EXPECT_EQ(itens.calls, (std::vector<std::string>{"post", "put"}));
}

TEST_F(BaseServiceTest, InsideACallersTransactionTheRemoteCallComesFirstAndOutsideIt)
{
    // Without the centralised base a record is simply written inside the caller's transaction.
    ItemDto local{{}, QStringLiteral("1"), QStringLiteral("Pão"), 1};
    {
        Transaction txn(db());
        // No hook is needed while the base is inactive, so the one-step form is allowed here.
        itens.saveOrUpdateInTransaction(local, txn);
        txn.commit();
    }
    EXPECT_TRUE(itemRepo->getById(local.base.id).has_value());

    // With it, the one-step form is refused before anything is sent or written ...
    BaseCentralizadaContext::install(std::make_shared<ActiveBase>());
    ItemDto a{{}, QStringLiteral("2"), QStringLiteral("Leite"), 1};
    {
        Transaction txn(db());
        // A remote call can't be rolled back with the transaction, so the refusal has to come
        // before the hook: `calls` stays empty and `a` keeps no id.
        EXPECT_THROW(itens.saveOrUpdateInTransaction(a, txn), AppException);
    }
    EXPECT_TRUE(itens.calls.empty());
    EXPECT_TRUE(a.base.isNew());

    // ... and the two halves send first, then write the answer inside the transaction.
    auto answer = itens.saveRemote(a);
    EXPECT_EQ(itens.calls, std::vector<std::string>{"post"});
    {
        Transaction txn(db());
        // Writes the answer without calling a hook again, which the unchanged `calls` below
        // confirms. The result is assigned to `a` so that the later delete works on the server's
        // id.
        a = itens.saveOrUpdateInTransaction(answer, txn);
        txn.commit();
    }
    EXPECT_EQ(a.base.id, QStringLiteral("id-do-servidor"));
    EXPECT_TRUE(itemRepo->getById(QStringLiteral("id-do-servidor")).has_value());
    EXPECT_EQ(itens.calls, std::vector<std::string>{"post"});

    // Deletes likewise: refused inside the transaction, the remote half first otherwise.
    {
        Transaction txn(db());
        EXPECT_THROW(itens.deleteRecord(a, &txn), AppException);
    }
    EXPECT_EQ(itens.calls, std::vector<std::string>{"post"});
    // Both `local` and `a` are still there after the refused delete.
    EXPECT_EQ(itemRepo->getNumberOfRows(), 2);
    ItemDto answered = itens.deleteRemote(a);
    EXPECT_EQ(itens.calls, (std::vector<std::string>{"post", "delete"}));
    {
        Transaction txn(db());
        // Takes the record answered by the remote half and removes it locally, leaving only
        // `local`.
        itens.deleteInTransaction(answered, txn);
        txn.commit();
    }
    EXPECT_EQ(itemRepo->getNumberOfRows(), 1);
}

TEST_F(BaseServiceTest, FailingHookLeavesTheLocalTableUnchanged)
{
    BaseCentralizadaContext::install(std::make_shared<ActiveBase>());
    itens.fail = true;
    ItemDto a{{}, QStringLiteral("1"), QStringLiteral("Pão"), 1};
    // The post hook throws before the local write is reached, so no row appears and `a` still
    // counts as new; saving it again would be a first save.
    EXPECT_THROW(itens.saveOrUpdate(a), AppException);
    EXPECT_EQ(itemRepo->getNumberOfRows(true), 0);
    EXPECT_TRUE(a.base.isNew());
}

TEST_F(BaseServiceTest, FailedLocalWriteCanBeRetried)
{
    PedidoDto p;
    p.linhas.push_back({{}, {}, QStringLiteral("ok"), 1, {}});
    p.linhas.push_back({{}, {}, QStringLiteral("zero"), 0, {}});
    // The second line's quantity of 0 is refused by the local write, after the valid first line.
    EXPECT_THROW(pedidos.saveOrUpdate(p), AppException);
    p.linhas[1].qtd = 2;
    // Retries with the same object. Nothing the failed attempt did may make it pass for a stored
    // record, and the first line must not end up twice: two lines are expected, not three.
    PedidoDto saved = pedidos.saveOrUpdate(p);
    EXPECT_EQ(pedidos.getById(saved.base.id)->linhas.size(), 2u);
}

TEST_F(BaseServiceTest, DeleteStampsOrdinaryRecordsBeforeTheHookButNotDeviceStampedOnes)
{
    ItemDto a{{}, QStringLiteral("1"), QStringLiteral("Pão"), 1};
    itens.saveOrUpdate(a);
    PedidoDto p;
    pedidos.saveOrUpdate(p);

    // Installed only after both records were saved, so the hooks see just the deletes.
    BaseCentralizadaContext::install(std::make_shared<ActiveBase>());
    itens.deleteRecord(a);
    ASSERT_TRUE(itens.deletedSeen.has_value());
    EXPECT_TRUE(itens.deletedSeen->base.isDeleted());
    EXPECT_EQ(itemRepo->getNumberOfRows(), 0);

    pedidos.deleteRecord(p);
    ASSERT_TRUE(pedidos.deletedSeen.has_value());
    EXPECT_FALSE(pedidos.deletedSeen->base.isDeleted());
    // The order was saved while the base was inactive, so `disp-1` can only have come from the
    // delete. Plain SQL still finds the row although the repository counts none: it is marked as
    // deleted, not removed.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_dispositivo FROM pedido")).toString(), QStringLiteral("disp-1"));
    EXPECT_EQ(pedidoRepo->getNumberOfRows(), 0);
}

TEST_F(BaseServiceTest, UpdatePatchSortsByIdAndIndexesByPosition)
{
    std::vector<Operations> ops{{QStringLiteral("Ncm"), "1", QStringLiteral("b"), std::nullopt},
                                {QStringLiteral("Ncm"), "2", QStringLiteral("a"), std::nullopt},
                                {QStringLiteral("Cest"), 3, QStringLiteral("b"), std::nullopt}};
    // Sorted by id the operations become a, b, b, and each path starts with its position in that
    // list. The repeated `b` stays in `Ids`, its Ncm stays ahead of its Cest, and text and number
    // values keep their JSON type.
    itens.updatePatch(ops);
    ASSERT_TRUE(itens.patch.has_value());
    EXPECT_EQ(itens.patch->toJson().dump(),
              R"({"Ids":["a","b","b"],"JsonPatchDocument":[{"op":"replace","path":"0/Ncm","value":"2"},)"
              R"({"op":"replace","path":"1/Ncm","value":"1"},{"op":"replace","path":"2/Cest","value":3}]})");

    itens.updatePatch({{QStringLiteral("Versao"), 5, QStringLiteral("z"), 0}, {QStringLiteral("Versao"), 6, QStringLiteral("a"), std::nullopt}});
    // After sorting, `a` is at 0 and `z` at 1. `z` was given an explicit index of 0, which wins
    // over its position, so both paths are `0/Versao`.
    EXPECT_EQ(itens.patch->operations[1].toJson()["path"], "0/Versao");
    EXPECT_EQ(itens.patch->operations[0].toJson()["path"], "0/Versao");
}

TEST(OnDataChangedControllerTest, CallsTheListenerOnlyWhenSet)
{
    OnDataChangedController<int> controller;
    // With no listener set this call does nothing, and it isn't replayed once one is set: `seen`
    // holds only the later pair.
    controller.notifyOnDataChanged(1, false);
    std::vector<std::pair<int, bool>> seen;
    controller.setOnDataChangedListener([&](const int& r, bool deleted) { seen.push_back({r, deleted}); });
    controller.notifyOnDataChanged(7, true);
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{7, true}}));
}
