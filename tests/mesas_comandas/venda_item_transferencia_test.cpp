// The item-transfer record: stored codes, quantity check, opening time and the store's copy.
#include "mesas_comandas_fixture.h"

#include "modules/pdv/submodules/venda/repositories/venda_filhos_repository_local.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/stores/venda_item_transferencia_store.h"

using namespace mesas_comandas_test;

namespace {

// Saves item-transfer records through the repository, reads the rows back and checks codes,
// quantities and times on the way; the last test works on the store alone. registro builds a valid
// record, salvar writes it in a transaction of its own, and ler fetches the row and hands it to
// fromMap. Tests that need a value the repository would not write change the stored row with SQL
// between salvar and ler.
class VendaItemTransferenciaTest : public MesasComandasTest {
protected:
    void SetUp() override
    {
        MesasComandasTest::SetUp();
        // The record alone: the sale and item it points at are not the subject here.
        db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    // When the save throws, commit is never reached and the exception goes on to the caller, which
    // is what the quantity test relies on.
    QString salvar(VendaItemTransferenciaDto& r)
    {
        Transaction txn(db());
        const QString id = repo.saveInTransaction(r, txn);
        txn.commit();
        return id;
    }
    // The row as the sale query hands it over.
    VendaItemTransferenciaDto ler(const QString& id)
    {
        // The aliases put the table name before each column except the id, which already carries
        // it. They are the keys fromMap gets, so a renamed alias breaks the read and not the SQL.
        const auto rows = db().query(
            QStringLiteral("SELECT id_venda_item_transferencia, data_hora_criado AS venda_item_transferencia_data_hora_criado, "
                           "data_hora_deletado AS venda_item_transferencia_data_hora_deletado, "
                           "data_hora_ultima_alteracao AS venda_item_transferencia_data_hora_ultima_alteracao, "
                           "id_venda_original AS venda_item_transferencia_id_venda_original, "
                           "id_venda_item AS venda_item_transferencia_id_venda_item, "
                           "data_hora_abertura_venda_original AS venda_item_transferencia_data_hora_abertura_venda_original, "
                           "qtd AS venda_item_transferencia_qtd, operacao AS venda_item_transferencia_operacao "
                           "FROM venda_item_transferencia WHERE id_venda_item_transferencia = ?"),
            {id});
        // Without this check front() on an empty result would be undefined. The text also differs
        // from the one expected for a bad code, so a missing row cannot pass for one.
        if (rows.empty()) throw std::runtime_error("sem linha");
        return repo.fromMap(rows.front());
    }
    static VendaItemTransferenciaDto registro(double qtd, EnumOperacaoTransferencia op = EnumOperacaoTransferencia::transferenciaItens)
    {
        VendaItemTransferenciaDto r;
        r.idVendaOriginal = QStringLiteral("v-origem");
        r.idVendaItem = QStringLiteral("item-destino");
        r.dataHoraAberturaVendaOriginal = QDateTime(QDate(2026, 3, 1), QTime(19, 30));
        r.qtd = qtd;
        r.operacao = op;
        return r;
    }
    VendaItemTransferenciaRepositoryLocal repo;
};

// Codes 1 and 2 as the table and the centralised base hold them; any other code fails the read.
TEST_F(VendaItemTransferenciaTest, OperationCodesRoundTripAndUnknownOnesFail)
{
    VendaItemTransferenciaDto moveu = registro(2.5);
    const QString id = salvar(moveu);
    // Reads the raw column, past fromMap: a mapping that was wrong in the same way in both
    // directions would still survive the round trip below.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT operacao FROM venda_item_transferencia WHERE id_venda_item_transferencia = ?"), {id})
                  .toInt(),
              1);
    const VendaItemTransferenciaDto lido = ler(id);
    EXPECT_DOUBLE_EQ(lido.qtd, 2.5);
    EXPECT_EQ(lido.operacao, EnumOperacaoTransferencia::transferenciaItens);
    EXPECT_EQ(lido.dataHoraAberturaVendaOriginal, moveu.dataHoraAberturaVendaOriginal);

    VendaItemTransferenciaDto fechou = registro(1, EnumOperacaoTransferencia::finalizacaoAtendimentos);
    const QString id2 = salvar(fechou);
    EXPECT_EQ(ler(id2).operacao, EnumOperacaoTransferencia::finalizacaoAtendimentos);
    // 0 and 3 lie just outside the valid codes 1 and 2. They go in by SQL, as the enum has no
    // names for them here.
    for (int codigo : {0, 3}) {
        db().execute(QStringLiteral("UPDATE venda_item_transferencia SET operacao = ? WHERE id_venda_item_transferencia = ?"), {codigo, id2});
        EXPECT_EQ(erro([&] { ler(id2); }), QStringLiteral("Operação de transferência inválida")) << codigo;
    }
}

TEST_F(VendaItemTransferenciaTest, OnlyPositiveQuantitiesAreStored)
{
    // Zero is the boundary itself: the rule is greater than zero, not zero or more.
    for (double qtd : {0.0, -1.0}) {
        VendaItemTransferenciaDto r = registro(qtd);
        EXPECT_EQ(erro([&] { salvar(r); }), QStringLiteral("A quantidade deve ser maior que zero.")) << qtd;
    }
    // Counted after both refusals, so neither attempt may have left a row behind.
    EXPECT_EQ(contar(QStringLiteral("venda_item_transferencia")), 0);
}

// Written by a device in another zone, the opening time still reads as the same instant, here.
TEST_F(VendaItemTransferenciaTest, OpeningTimeWithAnOffsetReadsInLocalTime)
{
    VendaItemTransferenciaDto r = registro(1);
    const QString id = salvar(r);
    // No WHERE is needed, as this test has stored a single record.
    db().execute(QStringLiteral("UPDATE venda_item_transferencia SET data_hora_abertura_venda_original = '2026-03-01T22:30:00+00:00'"));
    const QDateTime lido = ler(id).dataHoraAberturaVendaOriginal;
    // QDateTime compares instants, so the equality below would also hold for a UTC value; the
    // local form needs its own check. At three hours behind UTC, 22:30+00:00 reads as 19:30.
    EXPECT_EQ(lido.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(lido.toUTC(), QDateTime(QDate(2026, 3, 1), QTime(22, 30), Qt::UTC));
}

// The copy keeps the item it belongs to; a record needs the opening time.
TEST_F(VendaItemTransferenciaTest, StoreCloneKeepsTheItemAndRecordNeedsTheOpeningTime)
{
    // The store's link to the item is read through lock(), so this pointer must stay alive until
    // the comparison below.
    auto item = std::make_shared<VendaItemStore>(VendaItemStore::Campos{});
    VendaItemTransferenciaStore s({.idVendaItem = QStringLiteral("i1"), .idVendaOriginal = QStringLiteral("v1"), .item = item,
                                   .operacao = EnumOperacaoTransferencia::transferenciaItens, .qtd = 1});
    EXPECT_EQ(erro([&] { s.toDto(); }), QStringLiteral("Data e hora de abertura da venda original não informada."));
    s.dataHoraAberturaVendaOriginal.setValue(QDateTime(QDate(2026, 3, 1), QTime(19, 30)));
    // Changed after construction from 1 to 3, so the 3 found in the copy shows that clone takes
    // the current state and not the initial fields.
    s.setQtd(3);
    auto copia = s.clone();
    EXPECT_EQ(copia->item.peek().lock(), item);
    // The copy keeps the id, so it stands for the same record and not a new one.
    EXPECT_EQ(copia->base.id, s.base.id);
    const VendaItemTransferenciaDto dto = copia->toDto();
    EXPECT_DOUBLE_EQ(dto.qtd, 3);
    EXPECT_EQ(dto.idVendaItem, QStringLiteral("i1"));
}

}  // namespace
