/*
 * Exercises the sale repository against an SQLite database: sales are built in memory, written,
 * and then checked through the repository's own reads, direct SQL and the stock of their products.
 * A typical test creates products, builds a sale from items, saves it and compares stock and row
 * counts before and after. The repository and the direct statements work on the same database, so
 * tests can arrange states the repository would refuse, such as a deleted row or a second device.
 * Products must exist before a sale that names them is saved, and finished sales of this device
 * also need an open cash register. Since save fills in the sale object it receives, later steps
 * often reuse that object for an update, a deletion or a retry.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "venda_db_support.h"

using namespace venda_db;

namespace {

class VendaRepositoryTest : public VendaDbTest {
protected:
    // Built without callbacks. The rules test builds its own repositories when it needs to supply
    // the contingency days or collect reported messages.
    VendaRepositoryLocal repo;

    // Runs fn and returns the text of the AppException it raises, so a test can compare the exact
    // message. When nothing is raised the result is an empty string, which is how a case states
    // that it should pass. An exception that is not an AppException goes through and fails the
    // test.
    QString mensagemDe(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const AppException& e) {
            return e.message();
        }
        return {};
    }
};

}  // namespace

// The counter's main road: a sale with items, add-ons, a composition line and payments is
// written in one go, numbered for this device, moves the stock and reads back whole.
TEST_F(VendaRepositoryTest, CounterSaleIsSavedWholeNumberedAndMovesStock)
{
    produto(QStringLiteral("p1"), 10.0);
    // The product is created with no stock value, so the sale has to start from nothing: 0 - 1.5
    // gives -1.5.
    produto(QStringLiteral("p2"), QVariant());
    produto(QStringLiteral("p3"), 5.0);
    VendaItemDto i1 = item(QStringLiteral("p1"), 2);
    VendaItemComplementoItemDto queijo;
    queijo.descricao = QStringLiteral("Queijo");
    queijo.descricaoComplemento = QStringLiteral("Adicionais");
    queijo.preco = 1.5;
    VendaItemComplementoItemDto bacon = queijo;
    bacon.descricao = QStringLiteral("Bacon");
    // Saved as Queijo, Bacon on purpose: the read below must return Bacon first, which insertion
    // order would not give.
    i1.vendaItemComplementoItems = {queijo, bacon};
    VendaItemDto i2 = item(QStringLiteral("p2"), 1.5);
    // With three places the sold quantity of 1.5 survives rounding. The third product keeps its
    // unit's 0 places and shows the other side.
    i2.casasDecimaisUnidade = 3;
    VendaItemComposicaoDto linha;
    // The id is chosen here because the item below must point to the composition line before
    // either has been saved.
    linha.base.id = QStringLiteral("comp-1");
    linha.idProduto = QStringLiteral("p3");
    linha.descricao = QStringLiteral("Pizza");
    linha.unidade = QStringLiteral("UN");
    linha.valorUnitario = 30;
    linha.valorTotalBruto = 30;
    linha.valorTotalLiquido = 30;
    VendaItemDto sabor = item(QStringLiteral("p3"), 0.5, 20);
    // This link makes the item part of the composition. On reading it appears twice: in the sale's
    // flat item list, which is why three items are expected, and inside the composition's own
    // list.
    sabor.idVendaItemComposicao = QStringLiteral("comp-1");
    VendaDto v = venda({i1, i2, sabor});
    v.composicoes = {linha};
    // The second payment is whatever the first leaves open, so the two add up to the sale total
    // whatever the items cost. The sum is checked again after reading, without relying on the
    // order of the payments.
    v.pagamento.formasPagamento = {pagamento(EnumFormaPagamento::dinheiro, 20), pagamento(EnumFormaPagamento::pix, v.valorTotal - 20)};
    v.observacao = QStringLiteral("sem cebola");
    // Cleared so that the code 1 expected after the save can only have been filled in by the save
    // itself.
    v.codigoDispositivo.reset();

    // The sale is passed as a modifiable object: its number and device code are read from v right
    // after the call, before anything is loaded again.
    const QString id = repo.save(v);
    EXPECT_EQ(v.codigoVenda, 1);
    EXPECT_EQ(v.codigoDispositivo, 1);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p1")).toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p2")).toDouble(), -1.5);  // a NULL stock counts as 0
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p3")).toDouble(), 5.0);   // rounded to the unit's 0 places: 4.5 -> 5

    const auto lida = repo.getById(id);
    ASSERT_TRUE(lida.has_value());
    EXPECT_EQ(lida->codigoVenda, 1);
    EXPECT_EQ(lida->observacao, QStringLiteral("sem cebola"));
    ASSERT_EQ(lida->vendaItens.size(), 3);
    EXPECT_EQ(lida->vendaItens[0].idProduto, QStringLiteral("p1"));
    ASSERT_EQ(lida->vendaItens[0].vendaItemComplementoItems.size(), 2);
    EXPECT_EQ(lida->vendaItens[0].vendaItemComplementoItems[0].descricao, QStringLiteral("Bacon"));  // sorted by description
    EXPECT_EQ(lida->vendaItens[1].casasDecimaisUnidade, 3);
    ASSERT_EQ(lida->composicoes.size(), 1);
    ASSERT_EQ(lida->composicoes[0].itens.size(), 1);
    EXPECT_EQ(lida->composicoes[0].itens[0].idProduto, QStringLiteral("p3"));
    ASSERT_EQ(lida->pagamento.formasPagamento.size(), 2);
    EXPECT_DOUBLE_EQ(lida->pagamento.formasPagamento[0].valor + lida->pagamento.formasPagamento[1].valor, v.valorTotal);
    EXPECT_EQ(lida->valorTotal, v.valorTotal);
    EXPECT_TRUE(lida->pertenceAoCaixaAberto.value_or(false));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT valor_total_acrescimos FROM venda")).toDouble(), 0.0);

    // Numbers per device: the next one counts deleted sales, other devices do not count.
    db().execute(QStringLiteral("UPDATE venda SET data_hora_deletado = ?"), {DbTime::nowText()});
    // The row inserted next names a device 'd2' that this test never creates, so foreign key
    // checks are switched off before it.
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db().execute(QStringLiteral("INSERT INTO venda (id_venda, codigo_venda, codigo_dispositivo, id_dispositivo, valor_total_bruto_itens, "
                                "valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
                                "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
                                "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco) "
                                "VALUES ('outra', 99, 2, 'd2', 0,0,0,0,0,0,0,0,0,0,0,0)"));
    // The only sale of this device has number 1 and is now marked deleted, yet the answer is 2.
    // Skipping deleted sales would give 1 again, and counting the other device's 99 would give
    // 100.
    EXPECT_EQ(repo.getProximoCodigoVenda(), 2);
}

// A refused child leaves nothing: no sale, no child row, the stock as it was, and the record
// new again so the corrected retry inserts it.
TEST_F(VendaRepositoryTest, RefusedChildLeavesNothingAndRetryInserts)
{
    produto(QStringLiteral("p1"), 10.0);
    // The valid item comes first and the one with the unknown product second, so there is earlier
    // work to undo when the second one is refused.
    VendaDto v = venda({item(QStringLiteral("p1"), 2), item(QStringLiteral("nao-existe"), 1)});
    // Starts without a number, so the check after the failure can tell whether the refused save
    // left one behind.
    v.codigoVenda.reset();
    EXPECT_THROW(repo.save(v), AppException);
    EXPECT_EQ(contar(QStringLiteral("venda")), 0);
    EXPECT_EQ(contar(QStringLiteral("venda_item")), 0);
    EXPECT_EQ(contar(QStringLiteral("venda_forma_pagamento")), 0);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p1")).toDouble(), 10.0);
    // The object has to be restored along with the database. If the sale or an item still counted
    // as saved, the retry with this same object would not insert it.
    EXPECT_TRUE(v.base.isNew());
    EXPECT_FALSE(v.codigoVenda.has_value());
    for (const auto& i : v.vendaItens) EXPECT_TRUE(i.base.isNew());

    produto(QStringLiteral("nao-existe"), 3.0);
    // The same object is saved again, now that its second product exists. The stocks become 10 - 2
    // = 8 and 3 - 1 = 2, so the failed attempt has not been counted as well.
    repo.save(v);
    EXPECT_EQ(contar(QStringLiteral("venda")), 1);
    EXPECT_EQ(contar(QStringLiteral("venda_item")), 2);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p1")).toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("nao-existe")).toDouble(), 2.0);
}

// Item row changes against the stock of their product, through the sale update.
TEST_F(VendaRepositoryTest, ItemChangesMoveTheStockOfTheirProduct)
{
    produto(QStringLiteral("a"), 10.0);
    produto(QStringLiteral("b"), 10.0);
    VendaDto v = venda({item(QStringLiteral("a"), 2)});
    repo.save(v);
    ASSERT_DOUBLE_EQ(estoque(QStringLiteral("a")).toDouble(), 8.0);
    // Changes the single item of v, then writes the sale. The changes accumulate, because v is
    // shared between calls. The test uses updateInTransaction since update() refuses a sale that
    // is not deleted.
    auto atualizar = [&](const std::function<void(VendaItemDto&)>& mudar) {
        mudar(v.vendaItens[0]);
        // Total, amount paid and the two net totals are all set to the item's net value, so the
        // sale's own figures agree with each other on each update.
        v.valorTotal = v.valorPago = v.valorTotalLiquido = v.valorTotalLiquidoItens = v.vendaItens[0].valorTotalLiquido;
        auto d = SQFLiteHelper::getDb();
        // updateInTransaction works inside a transaction that the caller opens and commits, so
        // both happen here around the call.
        Transaction txn(*d);
        repo.updateInTransaction(v, txn);
        txn.commit();
    };
    // One step in a chain, not an independent case: it starts from the item and stocks that the
    // previous step left behind.
    struct Caso {
        const char* nome;
        std::function<void(VendaItemDto&)> mudar;
        // Expected stock of products a and b once the step has been written.
        double a, b;
    };
    // The order matters. Starting at a = 8 and b = 10, the pair goes 5/10, 8/10, 10/8, 10/10,
    // 10/10, 10/8 and 10/10. An item holds stock only while it is neither cancelled nor deleted,
    // so deleting a cancelled one must not give its quantity back a second time.
    const std::vector<Caso> casos = {
        {"quantity 2 -> 5 takes 3 more", [](VendaItemDto& i) { i.qtd = 5; }, 5.0, 10.0},
        {"quantity 5 -> 2 returns 3", [](VendaItemDto& i) { i.qtd = 2; }, 8.0, 10.0},
        {"another product: the old one gets its 2 back", [](VendaItemDto& i) { i.idProduto = QStringLiteral("b"); }, 10.0, 8.0},
        {"cancelled returns the quantity", [](VendaItemDto& i) { i.cancelado = true; }, 10.0, 10.0},
        {"deleted while cancelled returns nothing", [](VendaItemDto& i) { i.base.dataHoraDeletado = QDateTime::currentDateTime(); },
         10.0, 10.0},
        {"brought back live and not cancelled takes it again",
         [](VendaItemDto& i) {
             // Both marks are cleared in a single update, so the quantity of 2 must be taken once,
             // not once for each mark.
             i.base.dataHoraDeletado.reset();
             i.cancelado = false;
         },
         10.0, 8.0},
        {"deleted while live returns it", [](VendaItemDto& i) { i.base.dataHoraDeletado = QDateTime::currentDateTime(); }, 10.0, 10.0},
    };
    for (const auto& c : casos) {
        atualizar(c.mudar);
        // The step's name is added to the failure text, because the loop would otherwise report
        // the same line for each step.
        EXPECT_DOUBLE_EQ(estoque(QStringLiteral("a")).toDouble(), c.a) << c.nome;
        EXPECT_DOUBLE_EQ(estoque(QStringLiteral("b")).toDouble(), c.b) << c.nome;
    }
}

// Rounding: the unit's places, or 2 for an ingredient of a composition; a deleted sale moves
// nothing for a late item; a deleted sale returns only what its live items held.
TEST_F(VendaRepositoryTest, StockRoundingAndDeletedSales)
{
    produto(QStringLiteral("ing"), 5.0);
    produto(QStringLiteral("x"), 10.0);
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // This row is what makes 'ing' an ingredient, and so what switches its stock to two decimal
    // places.
    db().execute(QStringLiteral("INSERT INTO prod_composicao_item (id_prod_composicao_item, id_produto_item, id_produto_composto, qtd) VALUES ('pc', 'ing', 'x', 1)"));
    db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // 5 - 0.333 is 4.667, which two places turn into the expected 4.67. Rounding to a unit with 0
    // places would have given 5.
    VendaItemDto terco = item(QStringLiteral("ing"), 0.333);
    VendaItemDto vivo = item(QStringLiteral("x"), 2);
    VendaItemDto cancelado = item(QStringLiteral("x"), 3);
    // A cancelled item is saved with the sale but takes no stock: 'x' goes from 10 to 8 for the
    // live item's 2, not to 5.
    cancelado.cancelado = true;
    VendaDto v = venda({terco, vivo, cancelado});
    repo.save(v);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("ing")).toDouble(), 4.67);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("x")).toDouble(), 8.0);

    // The outside-centralised-base update only serves to delete; the live items give back once.
    v.base.dataHoraDeletado = QDateTime::currentDateTime();
    // Deleting returns the live item's 2 and nothing for the cancelled 3, which were never taken:
    // 8 becomes 10, not 13. The counts that follow show that items and payments are marked deleted
    // along with the sale.
    repo.update(v);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("x")).toDouble(), 10.0);
    EXPECT_EQ(contar(QStringLiteral("venda_item"), QStringLiteral("data_hora_deletado IS NULL")), 0);
    EXPECT_EQ(contar(QStringLiteral("venda_forma_pagamento"), QStringLiteral("data_hora_deletado IS NULL")), 0);

    // An item added to the deleted sale takes nothing.
    db().execute(QStringLiteral("INSERT INTO venda_item (id_venda_item, id_venda, id_produto, descricao, unidade, casas_decimais_unidade, "
                                "valor_unitario, qtd, valor_total_bruto, desconto_percentual, desconto_reais, "
                                "informado_desconto_percentual_ou_reais, valor_total_liquido, desconto_reais_operacao, "
                                "taxa_entrega_reais_operacao, valor_total_operacao, cancelado) "
                                "VALUES ('tarde', ?, 'x', 'X', 'UN', 0, 1, 4, 4, 0, 0, 0, 4, 0, 0, 4, 0)"),
                 {*v.base.id});
    // The item was inserted with plain SQL, so only the database itself could have moved the
    // stock. Its quantity of 4 would have left 6 if the sale's deletion were not taken into
    // account.
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("x")).toDouble(), 10.0);
}

// A sale that is not marked deleted is refused by update(), and the refusal must come with no
// change to the stored row.
TEST_F(VendaRepositoryTest, LiveSaleCannotBeUpdatedOutsideTheCentralisedBase)
{
    produto(QStringLiteral("p"), 10.0);
    VendaDto v = venda({item(QStringLiteral("p"), 1)});
    repo.save(v);
    v.observacao = QStringLiteral("mudou");
    EXPECT_EQ(mensagemDe([&] { repo.update(v); }), QStringLiteral("A negociação não pode ser alterada."));
    // The sale was saved without an observation, so a NULL here proves that the changed text never
    // reached the table.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT observacao FROM venda")).isNull());
}

// The sale table's triggers, through the repository, with their exact texts.
TEST_F(VendaRepositoryTest, SaleTriggersAbortWithTheirTexts)
{
    produto(QStringLiteral("p"), 10.0);
    VendaDto aberta = venda({item(QStringLiteral("p"), 1)});
    // Saved while a register is open, which brings the stock to 9. The later deletion attempts
    // work on this sale.
    repo.save(aberta);

    // A finished sale of this device needs an open cash register.
    fecharCaixas();
    VendaDto semCaixa = venda({item(QStringLiteral("p"), 1)});
    EXPECT_EQ(mensagemDe([&] { repo.save(semCaixa); }), QStringLiteral("Não é possível realizar esta operação com o caixa fechado."));
    EXPECT_TRUE(semCaixa.base.isNew());
    // Still 9, because the refused sale must give back the unit it would have taken.
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p")).toDouble(), 9.0);
    // ... unless the synchronisation is writing.
    db().execute(QStringLiteral("UPDATE base_centralizada SET sincronizando = 1"));
    // The object refused a moment ago is accepted unchanged. Only the flag in the database
    // differs, and this save brings the stock down to 8.
    repo.save(semCaixa);
    // The flag is put back so that the refusals tested next run as ordinary writes of this device.
    db().execute(QStringLiteral("UPDATE base_centralizada SET sincronizando = 0"));

    // A sale of a cash register closed since cannot be deleted.
    abrirCaixa(DbTime::toText(QDateTime::currentDateTime().addSecs(60)));
    aberta.base.dataHoraDeletado = QDateTime::currentDateTime();
    EXPECT_EQ(mensagemDe([&] { repo.update(aberta); }), QStringLiteral("Não é possível excluir uma venda de um caixa já fechado."));
    // 10 - 1 - 1 = 8: the refused deletion must not return the unit of the sale it failed to
    // delete.
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p")).toDouble(), 8.0);
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("data_hora_deletado IS NOT NULL")), 0);

    // Moving a finished counter sale to another device while deleting it.
    try {
        // Written with direct SQL, as one statement that changes the device and the deletion time
        // together. The error therefore arrives as the database's SqliteException, which
        // mensagemDe does not name, hence the separate try block.
        db().execute(QStringLiteral("UPDATE venda SET data_hora_deletado = ?, id_dispositivo = 'outro' WHERE id_venda = ?"),
                     {DbTime::nowText(), *aberta.base.id});
        // Reached only when the statement goes through. Without it, a missing refusal would let
        // the test pass silently.
        ADD_FAILURE() << "the delete was accepted";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não é possível excluir uma venda de outro dispositivo."));
    }
}

// The attendance number advances with every sale of this device while numbering is enabled.
TEST_F(VendaRepositoryTest, AttendanceNumberAdvancesPerSale)
{
    produto(QStringLiteral("p"), 10.0);
    // The UPDATE below needs a row to act on, so one is inserted only when the table is empty.
    if (contar(QStringLiteral("config_comprovantes")) == 0)
        db().execute(QStringLiteral("INSERT INTO config_comprovantes (id_config_comprovantes) VALUES ('cc')"));
    db().execute(QStringLiteral("UPDATE config_comprovantes SET habilitado_numero_atendimento = 1, proximo_numero_atendimento = 7"));
    VendaDto a = venda({item(QStringLiteral("p"), 1)});
    VendaDto b = venda({item(QStringLiteral("p"), 1)});
    repo.save(a);
    repo.save(b);
    // Starts at 7 and moves by one for each of the two saves, so 9 is the next number to be given
    // out.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT proximo_numero_atendimento FROM config_comprovantes")).toInt(), 9);
    EXPECT_EQ(b.codigoVenda, 2);
}

// The sale rules in their order, each with its text; the first broken one is raised.
TEST_F(VendaRepositoryTest, SaleRulesRaiseTheirTexts)
{
    produto(QStringLiteral("p"), 10.0);
    // One broken rule: a change applied to a fresh valid sale, and the message it must raise. An
    // empty message means the sale must pass.
    struct Caso {
        const char* nome;
        std::function<void(VendaDto&)> mudar;
        QString mensagem;
        // Days of offline contingency handed to the repository for this case. The limit lies
        // between 29, which passes, and 30, which is refused. The default of -1 stays below it, so
        // the other cases are not affected.
        int dias = -1;
    };
    const std::vector<Caso> casos = {
        {"item discount in one form", [](VendaDto& v) { v.vendaItens[0].descontoPercentual = 10; },
         QStringLiteral("O desconto em percentual e em reais devem ser informados.\nProduto: Produto p.")},
        {"item discount of 100 %",
         [](VendaDto& v) {
             // Percentage and amount are both filled in, so the rule that asks for the two
             // together is satisfied and the range rule is the one that answers. It excludes 100
             // itself.
             v.vendaItens[0].descontoPercentual = 100;
             v.vendaItens[0].descontoReais = 10;
         },
         QStringLiteral("O desconto percentual deve ser maior ou igual a zero e menor que cem. \nProduto: Produto p.")},
        {"cancelled item with net 0",
         [](VendaDto& v) {
             // Cancelling an item does not exempt it from the rule on its net value.
             v.vendaItens[0].cancelado = true;
             v.vendaItens[0].valorTotalLiquido = 0;
         },
         QStringLiteral("Valor total líquido do produto deve ser maior que zero.\nProduto: Produto p.")},
        {"payment of 0", [](VendaDto& v) { v.pagamento.formasPagamento[0].valor = 0; },
         QStringLiteral("O valor da forma de pagamento deve ser maior que zero.")},
        // A value that is not a number would be stored as NULL money.
        {"payment not a number", [](VendaDto& v) { v.pagamento.formasPagamento[0].valor = std::nan(""); },
         QStringLiteral("O valor da forma de pagamento deve ser maior que zero.")},
        {"total not a number", [](VendaDto& v) { v.valorTotal = std::nan(""); },
         QStringLiteral("Os valores da venda devem ser números válidos.")},
        // 309 digits typed give infinity: refused before it reaches a row or a sum.
        {"payment infinite", [](VendaDto& v) { v.pagamento.formasPagamento[0].valor = HUGE_VAL; },
         QStringLiteral("O valor da forma de pagamento deve ser um número válido.")},
        {"amount paid infinite", [](VendaDto& v) { v.valorPago = HUGE_VAL; },
         QStringLiteral("Os valores da venda devem ser números válidos.")},
        {"item quantity infinite", [](VendaDto& v) { v.vendaItens[0].qtd = HUGE_VAL; },
         QStringLiteral("A quantidade e os valores do produto devem ser números válidos.\nProduto: Produto p.")},
        {"item price not a number", [](VendaDto& v) { v.vendaItens[0].valorUnitario = std::nan(""); },
         QStringLiteral("A quantidade e os valores do produto devem ser números válidos.\nProduto: Produto p.")},
        // The keypads' ceiling holds for every amount, whatever brought the sale.
        {"payment of 1.7e308", [](VendaDto& v) { v.pagamento.formasPagamento[0].valor = 1.7e308; },
         QStringLiteral("O valor da forma de pagamento deve ser no máximo 9.999.999.999,99.")},
        {"payment a cent past the ceiling", [](VendaDto& v) { v.pagamento.formasPagamento[0].valor = 10'000'000'000.0; },
         QStringLiteral("O valor da forma de pagamento deve ser no máximo 9.999.999.999,99.")},
        {"change past the ceiling", [](VendaDto& v) { v.valorTroco = 1e11; },
         QStringLiteral("Os valores da venda devem ser no máximo 9.999.999.999,99.")},
        {"delivery fee past the ceiling",
         [](VendaDto& v) {
             // The delivery data is added to a sale that keeps its counter type, so the ceiling on
             // the fee does not depend on the type of sale.
             v.delivery = VendaDelivery{};
             v.delivery->taxaEntrega = VendaDeliveryTaxaEntrega{};
             v.delivery->taxaEntrega->valor = 1e300;
         },
         QStringLiteral("Os valores da venda devem ser no máximo 9.999.999.999,99.")},
        {"item discount past the ceiling", [](VendaDto& v) { v.vendaItens[0].descontoReaisOperacao = -1e15; },
         QStringLiteral("A quantidade e os valores do produto devem ser no máximo 9.999.999.999,99.\nProduto: Produto p.")},
        {"item service fee past the ceiling", [](VendaDto& v) { v.vendaItens[0].taxaServicoReaisOperacao = 1e20; },
         QStringLiteral("A quantidade e os valores do produto devem ser no máximo 9.999.999.999,99.\nProduto: Produto p.")},
        {"payment without device", [](VendaDto& v) { v.pagamento.formasPagamento[0].idDispositivo = QStringLiteral(" "); },
         QStringLiteral("O dispositivo não foi identificado na forma de pagamento.")},
        {"30 days of contingency", [](VendaDto&) {},
         QStringLiteral("A emissão da NFC-e está em contingência offline a 30 dias.\nPara realizar a venda desabilite a contingência offline."),
         30},
        {"29 days pass", [](VendaDto&) {}, QString(), 29},
        {"no type", [](VendaDto& v) { v.tipoVenda.reset(); }, QStringLiteral("A venda deve ter algum tipo.")},
        {"counter sale not finished", [](VendaDto& v) { v.dataHoraFinalizada.reset(); },
         QStringLiteral("Venda do tipo \"Negociação\" deve ser finalizada.")},
        {"underpaid", [](VendaDto& v) { v.valorPago = v.valorTotal - 0.01; },
         QStringLiteral("O valor total pago deve ser maior ou igual ao valor total da Negociação.")},
        {"sale discount in one form", [](VendaDto& v) { v.descontoPercentual = 10; },
         QStringLiteral("O desconto em percentual e o desconto em reais devem ser informados.")},
        {"sale discount equal to the limit",
         [](VendaDto& v) {
             // The percentage stays just under 100 so that the amount is the only thing out of
             // range. It equals the items' net total, and the rule demands strictly less.
             v.descontoPercentual = 99.99;
             v.descontoReais = v.valorTotalLiquidoItens;
         },
         QStringLiteral("O desconto em reais deve ser maior ou igual a zero e menor que o valor total da negociação.")},
        {"store credit without a saved customer",
         [](VendaDto& v) { v.pagamento.formasPagamento[0].formaPagamento = EnumFormaPagamento::crediario; },
         QStringLiteral("É necessário salvar o cliente para realizar uma Negociação com forma de pagamento em \"Crediário\".")},
        {"attendance paid with store credit",
         [](VendaDto& v) {
             // The customer is missing here too, as in the case before, but an attendance paid
             // with store credit must get its own text.
             v.tipoVenda = EnumTipoVenda::atendimento;
             v.pagamento.formasPagamento[0].formaPagamento = EnumFormaPagamento::crediario;
             // The payment is also marked deleted, and the refusal is expected all the same: a
             // deleted store credit payment still counts for this rule.
             v.pagamento.formasPagamento[0].base.dataHoraDeletado = QDateTime::currentDateTime();
         },
         QStringLiteral("Não é possível realizar o pagamento de um atendimento com crediário.")},
        {"finished attendance with total 0",
         [](VendaDto& v) {
             v.tipoVenda = EnumTipoVenda::atendimento;
             // Only the total is set to zero. The amount paid stays above it, so the underpaid
             // rule has nothing to object to.
             v.valorTotal = 0;
         },
         QStringLiteral("O valor total para finalizar um Atendimento deve ser maior que zero.")},
        {"delivery without its data", [](VendaDto& v) { v.tipoVenda = EnumTipoVenda::delivery; },
         QStringLiteral("Venda do tipo \"Delivery\" deve conter informações do Delivery.")},
        {"delivery to an address without street",
         [](VendaDto& v) {
             // Customer name, status, delivery type and payment moment are filled in, which leaves
             // the missing address as the one thing to refuse.
             v.tipoVenda = EnumTipoVenda::delivery;
             v.cliente = VendaClienteDto{};
             v.cliente->nomeCliente = QStringLiteral("Ana");
             v.delivery = VendaDelivery{};
             v.delivery->status = EnumDeliveryPedidoStatus::aberto;
             v.delivery->tipoEntrega = EnumDeliveryTipoEntrega::entregaNoEndereco;
             v.delivery->pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaAntecipada};
         },
         QStringLiteral("Deve ser informado o endereço completo do cliente para atendimento com entrega no endereço.")},
        {"picked up but out for delivery",
         [](VendaDto& v) {
             v.tipoVenda = EnumTipoVenda::delivery;
             v.cliente = VendaClienteDto{};
             v.cliente->nomeCliente = QStringLiteral("Ana");
             v.delivery = VendaDelivery{};
             // Each value is acceptable alone. The refusal comes from combining the
             // out-for-delivery status with pickup at the shop.
             v.delivery->status = EnumDeliveryPedidoStatus::saiuParaEntrega;
             v.delivery->tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
             v.delivery->pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaAntecipada};
         },
         QStringLiteral("O status 'Saiu para entrega' não pode ser vinculado ao tipo de entrega 'Retirada no local'.")},
    };
    for (const auto& c : casos) {
        // Built again for each case, so one case's change cannot hide or trigger the rule of
        // another.
        VendaDto v = venda({item(QStringLiteral("p"), 1)});
        c.mudar(v);
        // The first callback supplies the contingency days and the second, left empty, would
        // receive reported messages. A repository is built for each case because the days differ.
        VendaRepositoryLocal r({[d = c.dias] { return d; }, {}});
        // Calls the check alone, with the synchronisation flag off, so the broken rule is raised
        // as an exception. No sale is written: the count further down finds only the one saved
        // after this loop.
        EXPECT_EQ(mensagemDe([&] { r.validate(v, false); }), c.mensagem) << c.nome;
    }
    // With the synchronisation flag the sale's rule is reported and the write goes on; a child
    // rule still stops the child row.
    QStringList relatados;
    // Here the reporting callback is the one supplied. It collects the messages of sale rules
    // broken during a synchronised write, where they do not stop the save.
    VendaRepositoryLocal sinc({{}, [&](const VendaDto&, const QString& m) { relatados << m; }});
    VendaDto naoFinalizada = venda({item(QStringLiteral("p"), 1)});
    naoFinalizada.dataHoraFinalizada.reset();
    sinc.save(naoFinalizada, true);
    // Compared as a whole list, so the rule must be reported exactly once and nothing else along
    // with it.
    EXPECT_EQ(relatados, QStringList{QStringLiteral("Venda do tipo \"Negociação\" deve ser finalizada.")});
    VendaDto itemRuim = venda({item(QStringLiteral("p"), 1)});
    // An amount without its percentage breaks the item's discount rule. This one raises even with
    // the synchronisation flag, and the sale around it is not kept either, so the count stays at
    // 1.
    itemRuim.vendaItens[0].descontoReais = 1;
    EXPECT_THROW(sinc.save(itemRuim, true), AppException);
    EXPECT_EQ(contar(QStringLiteral("venda")), 1);
    // A number that is not finite is refused on every write, a synchronised one too.
    for (const auto& mudar : std::vector<std::function<void(VendaDto&)>>{
             [](VendaDto& v) { v.valorTotal = v.valorPago = HUGE_VAL; },
             [](VendaDto& v) { v.pagamento.formasPagamento[0].valor = HUGE_VAL; },
             [](VendaDto& v) { v.vendaItens[0].qtd = std::nan(""); },
             // As a synchronised sale brings them: within range of a double, past the keypads.
             [](VendaDto& v) { v.valorTotal = v.valorPago = 1.7e308; },
             [](VendaDto& v) { v.pagamento.formasPagamento[0].valor = 1.7e308; },
             [](VendaDto& v) { v.vendaItens[0].valorTotalOperacao = 5e10; }}) {
        // Starts from a valid sale each time, so the changed number is the only reason for the
        // refusal.
        VendaDto infinita = venda({item(QStringLiteral("p"), 1)});
        mudar(infinita);
        EXPECT_THROW(sinc.save(infinita, true), AppException);
    }
    EXPECT_EQ(contar(QStringLiteral("venda")), 1);
    // The one payment belongs to the unfinished sale accepted earlier. The refused sales left
    // neither a sale nor a payment row.
    EXPECT_EQ(contar(QStringLiteral("venda_forma_pagamento")), 1);
}

// Pages count whole sales; a sale whose items are all deleted is left out unless deleted ones
// are asked for.
TEST_F(VendaRepositoryTest, FullQueryPagesWholeSales)
{
    produto(QStringLiteral("p"), 100.0);
    for (int n = 0; n < 3; ++n) {
        VendaDto v = venda({item(QStringLiteral("p"), 1), item(QStringLiteral("p"), 2), item(QStringLiteral("p"), 3)});
        // The sales are created one second apart, which gives the newest-first order a definite
        // answer.
        v.base.dataHoraCriado = QDateTime::currentDateTime().addSecs(n);
        repo.save(v);
    }
    VendaConsulta q;
    // The limit must count sales, not joined item rows. With three items per sale, a limit of two
    // rows would return one sale cut short instead of two whole ones.
    q.limit = 2;
    q.orderByDesc = true;
    const auto pagina = repo.getFullVenda(q);
    ASSERT_EQ(pagina.size(), 2u);
    for (const auto& v : pagina) EXPECT_EQ(v.vendaItens.size(), 3);
    // The last sale saved has the latest creation time and the number 3, so it leads the page.
    EXPECT_EQ(pagina[0].codigoVenda, 3);

    // Marks only the items as deleted, directly in the table. The sale row stays live, a state in
    // which the default read leaves the sale out.
    db().execute(QStringLiteral("UPDATE venda_item SET data_hora_deletado = ? WHERE id_venda = ?"), {DbTime::nowText(), *pagina[0].base.id});
    EXPECT_FALSE(repo.getById(pagina[0].base.id).has_value());
    EXPECT_TRUE(repo.getById(pagina[0].base.id, true).has_value());
}

// A settlement paid with the sale is written in the sale's transaction and read back whole with
// its instalment, which is then no longer open; one that cannot be written leaves nothing of the
// sale; deleting the sale takes its settlements and opens the instalment again.
TEST_F(VendaRepositoryTest, SettlementsGoWithTheSale)
{
    produto(QStringLiteral("p"), 10.0);
    db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, nome) VALUES ('cli', 'Ana')"));
    db().execute(QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, id_cliente, "
                                "positiva_negativa, valor, vencimento, documento) VALUES ('cr-1', '2026-01-01T10:00:00.000', 0, "
                                "'cli', 1, 40, '2026-02-01T00:00:00.000', '001.7-1/1')"));
    // Builds a settlement of an instalment of 40 with 2 % interest (0.80) and a 1 % fine (0.40),
    // so the net value is 40 + 0.8 + 0.4 = 41.2. Only the id of the account is set, so its other
    // fields seen after reading come from the database.
    auto recebimento = [](const QString& conta) {
        RecebimentoPagamentoDto r;
        r.contaPagarReceber.base.id = conta;
        r.valor = 40;
        r.tipoJuros = EnumTipoJuros::simples;
        r.jurosPercentual = 2;
        r.jurosReais = 0.8;
        r.multaPercentual = 1;
        r.multaReais = 0.4;
        r.valorLiquido = 41.2;
        r.dataLiquidacao = QDateTime(QDate(2026, 3, 1), QTime(9, 30));
        r.valorLiquidado = 41.2;
        return r;
    };
    ContaPagarReceberRepositoryLocal contas;
    // Confirms that the instalment starts out open, which gives the later empty and refilled lists
    // their meaning.
    ASSERT_EQ(contas.getAllContas(std::nullopt, nullptr, QStringLiteral("cli")).size(), 1u);

    VendaDto falha = venda({item(QStringLiteral("p"), 1)});
    falha.recebimentosPagamentos.push_back(recebimento(QStringLiteral("cr-1")));
    // The second settlement names an account that does not exist. The valid one before it must be
    // undone together with the sale and the stock.
    falha.recebimentosPagamentos.push_back(recebimento(QStringLiteral("nao-existe")));
    EXPECT_THROW(repo.save(falha), AppException);
    EXPECT_EQ(contar(QStringLiteral("venda")), 0);
    EXPECT_EQ(contar(QStringLiteral("recebimento_pagamento")), 0);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p")).toDouble(), 10.0);

    VendaDto v = venda({item(QStringLiteral("p"), 1)});
    v.recebimentosPagamentos.push_back(recebimento(QStringLiteral("cr-1")));
    v.valorTotalLiquidoRecebimentos = 41.2;
    repo.save(v);
    // Settling the full 40 removes the instalment from the customer's open accounts.
    EXPECT_TRUE(contas.getAllContas(std::nullopt, nullptr, QStringLiteral("cli")).empty());
    const auto lida = repo.getById(v.base.id);
    ASSERT_TRUE(lida.has_value());
    ASSERT_EQ(lida->recebimentosPagamentos.size(), 1u);
    const RecebimentoPagamentoDto& r = lida->recebimentosPagamentos[0];
    // The lambda never sets the sale's id on the settlement, so the save must have linked the two.
    EXPECT_EQ(r.idVenda, v.base.id);
    EXPECT_EQ(r.tipoJuros, EnumTipoJuros::simples);
    EXPECT_DOUBLE_EQ(r.valorLiquido, 41.2);
    EXPECT_DOUBLE_EQ(r.multaReais, 0.4);
    EXPECT_EQ(r.dataLiquidacao, QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    EXPECT_EQ(r.contaPagarReceber.documento, QStringLiteral("001.7-1/1"));
    EXPECT_EQ(r.contaPagarReceber.vencimento, QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    // Reading settlements along with items must not repeat the item: the sale has one of each and
    // must come back that way.
    ASSERT_EQ(lida->vendaItens.size(), 1);

    // The deletion works from the copy read back from the database, so a loaded sale must be
    // complete enough to be written again.
    VendaDto apagar = *lida;
    apagar.base.dataHoraDeletado = QDateTime::currentDateTime();
    repo.update(apagar);
    EXPECT_EQ(contar(QStringLiteral("recebimento_pagamento"), QStringLiteral("data_hora_deletado IS NULL")), 0);
    EXPECT_EQ(contas.getAllContas(std::nullopt, nullptr, QStringLiteral("cli")).size(), 1u);
}

// Operations that change one aspect of a stored delivery order: its status and version, its iFood
// deletion and its restoration. They work on a live sale, where update() would refuse.
TEST_F(VendaRepositoryTest, TargetedUpdates)
{
    produto(QStringLiteral("p"), 10.0);
    VendaDto v = venda({item(QStringLiteral("p"), 1)}, EnumTipoVenda::delivery);
    // A delivery may be saved unfinished, unlike a counter sale. The missing finish time is also
    // what the first status change below is refused for.
    v.dataHoraFinalizada.reset();
    v.cliente = VendaClienteDto{};
    v.cliente->nomeCliente = QStringLiteral("Ana");
    v.delivery = VendaDelivery{};
    v.delivery->status = EnumDeliveryPedidoStatus::aberto;
    v.delivery->tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
    v.delivery->pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaAntecipada};
    v.delivery->iFood = VendaDeliveryIFood{QStringLiteral("if-1"), QStringLiteral("1234")};
    repo.save(v);

    v.delivery->status = EnumDeliveryPedidoStatus::finalizado;
    EXPECT_EQ(mensagemDe([&] { repo.updateStatusPedidoDelivery(v); }),
              QStringLiteral("É necessário finalizar a venda antes de finalizar o pedido delivery."));
    v.delivery->status = EnumDeliveryPedidoStatus::emPreparo;
    // The version travels with the status: both are read back from the database after this single
    // call.
    v.versao = 5;
    repo.updateStatusPedidoDelivery(v);
    // Looks the order up by the iFood id given above instead of the sale's id.
    auto lida = repo.getByIdIFood(QStringLiteral("if-1"));
    ASSERT_TRUE(lida.has_value());
    EXPECT_EQ(lida->delivery->status, EnumDeliveryPedidoStatus::emPreparo);
    EXPECT_EQ(lida->versao, 5);

    VendaDto fantasma = v;
    // An id without a row makes the update touch nothing, and that must be raised as an error
    // instead of passing as success.
    fantasma.base.id = QStringLiteral("nenhuma");
    EXPECT_EQ(mensagemDe([&] { repo.updateStatusPedidoDelivery(fantasma); }), QStringLiteral("Nenhum registro atualizado."));

    repo.deletePedidoIFood(v, true, std::nullopt);
    // Deleting the order returns its one unit, from 9 back to 10.
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p")).toDouble(), 10.0);
    // The sale is read with deleted ones included, since a plain read would not find it. The
    // restoration clears the deletion and the iFood cancellation on the returned object only, so
    // the caller still has to write it.
    const VendaDto restaurada = repo.restorePedidoIFood(*repo.getById(v.base.id, true));
    EXPECT_FALSE(restaurada.base.isDeleted());
    EXPECT_FALSE(restaurada.delivery->iFood->canceladoPeloIFood);
    // Only the caller's full update clears the stored deletion time.
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("data_hora_deletado IS NOT NULL")), 1);
}

// The list and report queries bind what comes from outside: a LIKE text is escaped, the
// evolution's format comes from its fixed table.
TEST_F(VendaRepositoryTest, ListQueriesBindAndEscape)
{
    produto(QStringLiteral("p"), 10.0);
    VendaDto v = venda({item(QStringLiteral("p"), 1)});
    repo.save(v);
    VendaSimpleFiltro f;
    // The unfiltered query finds the sale, so the empty results that follow are due to the filter
    // text.
    EXPECT_EQ(repo.getVendasSimple(f).size(), 1u);
    // Unescaped, this wildcard would match the sale. Taken literally, it looks for a percent sign
    // and finds none.
    f.identificador = QStringLiteral("%");
    EXPECT_EQ(repo.getVendasSimple(f).size(), 0u);
    // If the text were pasted into the statement, the quote would close the string and the OR
    // would match the sale. As a bound value it is just a text that matches nothing.
    f.identificador = QStringLiteral("x' OR 1=1 --");
    EXPECT_EQ(repo.getVendasSimple(f).size(), 0u);
    // The value 4 has no entry in the fixed table of formats, so it is refused with an
    // ArgumentError. The value 0 in the next call is accepted.
    EXPECT_THROW(repo.getEvolucaoVendas({}, 4, 0, 0, 23), ArgumentError);
    const auto horas = repo.getEvolucaoVendas({}, 0, 0, 0, 23);
    ASSERT_EQ(horas.size(), 1u);
    // The only sale is one unit at the default item price of 10, so a single group carries the
    // whole total.
    EXPECT_DOUBLE_EQ(horas[0].valorTotal, 10.0);
    EXPECT_EQ(repo.getTotalVendasHoje(), std::make_pair(1, 10.0));
}

// Finished deliveries show for 24 whole hours, counted in local time.
TEST_F(VendaRepositoryTest, FinishedDeliveriesShowForTwentyFourLocalHours)
{
    produto(QStringLiteral("p"), 100.0);
    // Saves a delivery finished the given number of minutes ago and returns its id.
    auto delivery = [&](int minutosAtras) {
        VendaDto v = venda({item(QStringLiteral("p"), 1)}, EnumTipoVenda::delivery);
        v.dataHoraFinalizada = QDateTime::currentDateTime().addSecs(-60 * minutosAtras);
        v.cliente = VendaClienteDto{};
        v.cliente->nomeCliente = QStringLiteral("Ana");
        v.delivery = VendaDelivery{};
        v.delivery->status = EnumDeliveryPedidoStatus::finalizado;
        v.delivery->tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
        v.delivery->pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaAntecipada};
        // Moves the register's opening far into the past, so that a finish time more than a day
        // ago still falls after it.
        db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_abertura = '1999-01-01T00:00:00'"));
        repo.save(v);
        return *v.base.id;
    };
    // 24 hours and 54 minutes contain 24 whole hours, so this delivery still shows. The next one,
    // at 25 hours and 1 minute, has reached 25 and is left out.
    const QString recente = delivery(24 * 60 + 54);
    delivery(25 * 60 + 1);
    const auto lista = repo.getVendasDelivery();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].base.id, recente);
}

// The desk's orders come newest first, each with its items oldest first, whatever order the rows
// were written in: the same order the full read's statement gives.
TEST_F(VendaRepositoryTest, DeskOrdersComeNewestFirstWithTheirItemsOldestFirst)
{
    produto(QStringLiteral("p"), 10.0);
    // Six hours back leaves room for the largest offset of 180 minutes, so no creation time lies
    // in the future.
    const QDateTime base = QDateTime::currentDateTime().addSecs(-6 * 3600);
    // Minutes after `base` of each sale, and of each of its items in the order they are written.
    const std::vector<std::pair<int, std::vector<int>>> escritas = {{60, {5, 1, 3}}, {180, {2, 2, 0}}, {120, {9, 4, 7}}, {30, {1}}};
    // The sales are written at minutes 60, 180, 120 and 30 but must be listed as 180, 120, 60 and
    // 30. Likewise the first sale's items, written at 5, 1 and 3, must come back as 1, 3 and 5.
    for (const auto& [minuto, itens] : escritas) {
        QList<VendaItemDto> lista;
        for (size_t k = 0; k < itens.size(); ++k) lista.append(item(QStringLiteral("p"), 1));
        VendaDto v = venda(lista, EnumTipoVenda::delivery);
        v.cliente = VendaClienteDto{};
        v.cliente->nomeCliente = QStringLiteral("Ana");
        v.delivery = VendaDelivery{};
        v.delivery->status = EnumDeliveryPedidoStatus::aberto;
        v.delivery->tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
        v.delivery->pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaAntecipada};
        repo.save(v);
        // Creation times are overwritten after the save, which separates the order of writing from
        // the order of time. A query that merely returned rows as stored would then be noticed.
        db().execute(QStringLiteral("UPDATE venda SET data_hora_criado = ? WHERE id_venda = ?"), {DbTime::toText(base.addSecs(60 * minuto)), *v.base.id});
        for (size_t k = 0; k < itens.size(); ++k)
            db().execute(QStringLiteral("UPDATE venda_item SET data_hora_criado = ? WHERE id_venda_item = ?"),
                         {DbTime::toText(base.addSecs(60 * itens[k])), *v.vendaItens[static_cast<qsizetype>(k)].base.id});
    }
    QueryOptions todas;
    // Limits the full read to the deliveries just written, so it can serve as the reference for
    // the faster list's order.
    todas.where = QStringLiteral("venda.tipo_venda = 2");
    const auto esperadas = repo.getFull(todas);
    const auto lidas = repo.getVendasDelivery();
    ASSERT_EQ(lidas.size(), escritas.size());
    ASSERT_EQ(esperadas.size(), lidas.size());
    QDateTime anterior;
    for (size_t i = 0; i < lidas.size(); ++i) {
        EXPECT_EQ(lidas[i].base.id, esperadas[i].base.id) << i;
        // Strictly later, because the four sales have different minutes. The first sale has no
        // predecessor to compare with.
        if (i > 0) EXPECT_GT(anterior, *lidas[i].base.dataHoraCriado) << i;
        anterior = *lidas[i].base.dataHoraCriado;
        ASSERT_EQ(lidas[i].vendaItens.size(), esperadas[i].vendaItens.size()) << i;
        for (qsizetype k = 0; k < lidas[i].vendaItens.size(); ++k) {
            // Comparing ids also settles ties: the two items both created at minute 2 must come in
            // the same order as in the full read, which times alone could not check.
            EXPECT_EQ(lidas[i].vendaItens[k].base.id, esperadas[i].vendaItens[k].base.id) << i << " " << k;
            // Equal times are allowed here, since one of the sales has two items created at the
            // same minute.
            if (k > 0) EXPECT_LE(*lidas[i].vendaItens[k - 1].base.dataHoraCriado, *lidas[i].vendaItens[k].base.dataHoraCriado) << i << " " << k;
        }
    }
}
