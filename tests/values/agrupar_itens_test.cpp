/*
 * Checks how sale rows are grouped into printed lines by AgruparItens. The small builders make a
 * baseline row and changed copies of it, so that a case differs from the baseline in just what it
 * names. The tests pass a list of rows and a list of compositions, then look at how many lines
 * come back, what they add up to and in which order they stand. The last test feeds long random
 * sales to a slow pairwise grouping written here and to the real one, and compares the results
 * line by line.
 */
#include "modules/pdv/submodules/venda/utils/agrupar_itens.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace {

// The description is built from the id, so two calls with the same id give equal add-ons. A case
// that needs the same id under another description must build the add-on by hand.
VendaItemComplementoItemDto comp(const char* id)
{
    return {.idComplemento = QString::fromLatin1(id), .descricao = QStringLiteral("Adicional ") + id};
}

// The amounts belong together: 10.00 gross less 0.50 discount gives 9.50 net. Fields not set here,
// such as the observation and the composition id, keep the value a new row has.
VendaItemDto item(const char* produto, QList<VendaItemComplementoItemDto> complementos = {})
{
    VendaItemDto i;
    i.idProduto = QString::fromLatin1(produto);
    i.descricao = QStringLiteral("Produto ") + produto;
    i.valorUnitario = 10.0;
    i.qtd = 1;
    i.valorTotalBruto = 10.0;
    i.valorTotalLiquido = 9.5;
    i.valorTotalOperacao = 9.5;
    i.descontoReais = 0.5;
    i.comissaoReais = 0.1;
    i.cancelado = false;
    i.vendaItemComplementoItems = std::move(complementos);
    return i;
}

// The row comes in by value, so the change touches a copy and the row passed by the caller can be
// used again as the baseline.
template <typename Fn>
VendaItemDto with(VendaItemDto i, Fn&& change)
{
    change(i);
    return i;
}

struct MergeCase {
    const char* name;
    VendaItemDto second;
    bool merged;
};

TEST(AgruparItens, WhichRowsMergeWithTheFirst)
{
    const VendaItemDto first = item("p1", {comp("A"), comp("B")});
    // Add-ons are compared as a collection where order does not matter but repeats do: A,B equals
    // B,A, while A,A does not equal A,B although both hold two.
    const MergeCase cases[] = {
        {"same everything", first, true},
        {"add-ons in another order", item("p1", {comp("B"), comp("A")}), true},
        {"different description only (outside the test)",
         with(first, [](auto& i) { i.descricao = QStringLiteral("Outro nome"); }), true},
        {"add-ons A,A against A,B", item("p1", {comp("A"), comp("A")}), false},
        {"one add-on fewer", item("p1", {comp("A")}), false},
        {"same add-on id, other description",
         item("p1", {comp("A"), VendaItemComplementoItemDto{.idComplemento = QStringLiteral("B"), .descricao = QStringLiteral("Outro")}}), false},
        {"other product", item("p2", {comp("A"), comp("B")}), false},
        {"other unit price", with(first, [](auto& i) { i.valorUnitario = 10.000001; }), false},
        {"with observation", with(first, [](auto& i) { i.observacao = QStringLiteral("sem cebola"); }), false},
        {"empty observation against none", with(first, [](auto& i) { i.observacao = QStringLiteral(""); }), false},
        {"other discount", with(first, [](auto& i) { i.descontoReais = 1.0; }), false},
        {"cancelled", with(first, [](auto& i) { i.cancelado = true; }), false},
        {"sold by weight", with(first, [](auto& i) { i.casasDecimaisUnidade = 3; }), false},
        {"part of a composition", with(first, [](auto& i) { i.idVendaItemComposicao = QStringLiteral("c1"); }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = AgruparItens::agruparItensVenda({first, c.second}, {});
        ASSERT_EQ(lines.size(), c.merged ? 1 : 2);
        if (c.merged) {
            EXPECT_EQ(lines[0].descricao, first.descricao);  // the first row's values stay
        }
    }
}

TEST(AgruparItens, WeightedItemsKeepTheirLinesEvenWhenIdentical)
{
    // A unit with decimal places marks the row as sold by weight. Both rows are the same object's
    // value, so nothing but that unit can keep them apart.
    const VendaItemDto kilo = with(item("queijo"), [](auto& i) { i.casasDecimaisUnidade = 3; i.qtd = 0.25; });
    EXPECT_EQ(AgruparItens::agruparItensVenda({kilo, kilo}, {}).size(), 2);
}

TEST(AgruparItens, MergingAddsUpTheAmountsAndLeavesTheInputAlone)
{
    // Rows a, b and c differ in quantity, gross value, fees and operation discount, yet must still
    // merge: these are amounts to add up and not part of what makes two rows alike.
    VendaItemDto a = item("p1", {comp("A")});
    a.valorTotalComplementos = std::nullopt;
    a.taxaServicoReaisOperacao = 1.25;
    VendaItemDto b = a;
    b.valorTotalComplementos = 5.0;
    b.taxaEntregaReaisOperacao = 2.0;
    b.descontoReaisOperacao = 0.3;
    VendaItemDto c = a;
    c.qtd = 2;
    c.valorTotalBruto = 20;
    const QList<VendaItemDto> input{a, b, c};

    const auto lines = AgruparItens::agruparItensVenda(input, {});
    ASSERT_EQ(lines.size(), 1);
    const VendaItemDto& l = lines[0];
    // Quantity is 1 + 1 + 2 = 4 and gross is 10 + 10 + 20 = 40. The net value was not changed in
    // c, so it is 3 × 9.5 = 28.5.
    EXPECT_DOUBLE_EQ(l.qtd, 4);
    EXPECT_DOUBLE_EQ(l.valorTotalBruto, 40);
    EXPECT_DOUBLE_EQ(l.valorTotalLiquido, 28.5);
    EXPECT_DOUBLE_EQ(l.valorTotalOperacao, 28.5);
    EXPECT_DOUBLE_EQ(l.descontoReais, 1.5);
    EXPECT_DOUBLE_EQ(l.comissaoReais, 0.1 + 0.1 + 0.1);  // full precision, not rounded
    EXPECT_FALSE(l.valorTotalComplementos.has_value());  // absent on the line stays absent
    // Just b sets the delivery fee and the operation discount, so the line shows b's values. The
    // service fee was copied from a into b and c: 3 × 1.25 = 3.75.
    EXPECT_EQ(l.taxaEntregaReaisOperacao, 2.0);
    EXPECT_EQ(l.taxaServicoReaisOperacao, 3.75);
    EXPECT_EQ(l.descontoReaisOperacao, 0.3);
    EXPECT_EQ(l.vendaItemComplementoItems, a.vendaItemComplementoItems);

    // Summing must happen on a copy of the first row. Adding into the input's own row would show
    // here, since a, b and c still hold the values the list was built from.
    EXPECT_EQ(input, (QList<VendaItemDto>{a, b, c}));

    // The counterpart of the absent total above: the line now starts from d, which has a value, so
    // the later rows are added to it: 2.0 + 0 + 5.0 = 7.0. Whether the first row has the value
    // decides the outcome.
    VendaItemDto d = a;
    d.valorTotalComplementos = 2.0;
    VendaItemDto e = a;  // absent counts 0
    EXPECT_EQ(AgruparItens::agruparItensVenda({d, e, b}, {})[0].valorTotalComplementos, 7.0);
}

TEST(AgruparItens, SortsByPlainDescriptionWithoutAccentsCompositionsUnderTheirName)
{
    auto named = [](const char* produto, const QString& descricao) {
        return with(item(produto), [&](auto& i) { i.descricao = descricao; });
    };
    // Rows point to this composition by its id, and its description becomes their sort key. That
    // is why "Zzz sabor" is expected between "Ameixa" and "Cafe".
    VendaItemComposicaoDto pizza;
    pizza.base.id = QStringLiteral("comp-1");
    pizza.descricao = QStringLiteral("Brócolis e bacon");
    auto sabor = [&](const char* produto) {
        return with(named(produto, QStringLiteral("Zzz sabor")), [](auto& i) { i.idVendaItemComposicao = QStringLiteral("comp-1"); });
    };
    // This composition id is in no list passed below, so the row falls back to its own description
    // and sorts under "Ameixa".
    auto semComposicao = with(named("x", QStringLiteral("Ameixa")), [](auto& i) { i.idVendaItemComposicao = QStringLiteral("sumiu"); });

    const auto lines = AgruparItens::agruparItensVenda(
        {named("1", QStringLiteral("agua")), named("2", QStringLiteral("Cafe")), named("3", QStringLiteral("Água")),
         sabor("4"), sabor("4"), semComposicao, named("5", QStringLiteral(""))},
        {pizza});
    QStringList order;
    for (const auto& l : lines) order << l.descricao.value_or(QString()) + u'/' + *l.idProduto;
    // Accents are dropped but case is kept. "Água" sorts as "Agua", before "Ameixa", while
    // lower-case "agua" comes after the capitals. The empty description comes first, and the two
    // equal flavour rows stay separate because they belong to a composition.
    EXPECT_EQ(order, (QStringList{"/5", "Água/3", "Ameixa/x", "Zzz sabor/4", "Zzz sabor/4", "Cafe/2", "agua/1"}));
}

TEST(AgruparItens, EqualDiscountedRowsKeepMergingIntoOneLine)
{
    // Rows must be matched on the discount of a single row and not on the line's running sum.
    // After two rows the sum is 1.00: compared with that, the third row (0.50) would be turned
    // away and the last one (1.00) wrongly let in.
    const VendaItemDto row = item("p1");  // 0.50 off each
    const auto lines = AgruparItens::agruparItensVenda({row, row, row, with(row, [](auto& i) { i.descontoReais = 1.0; })}, {});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_DOUBLE_EQ(lines[0].qtd + lines[1].qtd, 4);
    // Both lines have the same description, so the merged one is found by its quantity and not by
    // its position.
    const auto& merged = lines[0].qtd == 3 ? lines[0] : lines[1];
    EXPECT_DOUBLE_EQ(merged.descontoReais, 1.5);
}

TEST(AgruparItens, EmptyInputGivesNoLines)
{
    EXPECT_TRUE(AgruparItens::agruparItensVenda({}, {}).isEmpty());
}

}  // namespace

namespace {

// The plain rule, row by row against every earlier line: what the hashed grouping must give.
QList<VendaItemDto> agruparReferencia(const QList<VendaItemDto>& itens)
{
    // Turns the add-ons into a sorted list of "id|description" texts, so equality ignores their
    // order but still counts repeats.
    auto complementos = [](const VendaItemDto& i) {
        QStringList k;
        for (const auto& c : i.vendaItemComplementoItems) k << c.idComplemento.value_or("-") + u'|' + c.descricao.value_or("-");
        k.sort();
        return k;
    };
    // Keeps the discount of the row that opened the line, which is what later rows are matched
    // against.
    struct Linha {
        VendaItemDto item;
        double descontoDaLinha;
    };
    QList<Linha> linhas;
    for (const auto& i : itens) {
        bool somado = false;
        for (auto& l : linhas) {
            // The line is not asked whether it is sold by weight. The random sales tie that to the
            // product, so a row sold by unit can never match the product of a weighed line.
            if (i.idVendaItemComposicao || i.casasDecimaisUnidade > 0 || l.item.idVendaItemComposicao) continue;
            if (l.item.idProduto == i.idProduto && l.item.valorUnitario == i.valorUnitario && l.item.observacao == i.observacao &&
                l.descontoDaLinha == i.descontoReais && l.item.cancelado == i.cancelado && complementos(l.item) == complementos(i)) {
                // Quantity is the one amount added up here, so it is also the one sum the random
                // test can compare.
                l.item.qtd += i.qtd;
                somado = true;
                break;
            }
        }
        if (!somado) linhas.append({i, i.descontoReais});
    }
    QList<VendaItemDto> out;
    for (const auto& l : linhas) out.append(l.item);
    // Stable, so lines with the same description stay in the order their first rows appeared.
    // Plain comparison is enough because the random rows have unaccented descriptions and no
    // composition list is passed.
    std::stable_sort(out.begin(), out.end(), [](const VendaItemDto& a, const VendaItemDto& b) { return a.descricao < b.descricao; });
    return out;
}

}  // namespace

TEST(AgruparItens, LongRandomSalesGroupAsTheRowByRowRuleDoes)
{
    // Fixed seeds with mt19937 and a plain modulo give the same sales on every platform, which the
    // standard distributions do not promise. A failure prints its seed and can be repeated.
    for (unsigned semente : {1u, 7u, 42u}) {
        std::mt19937 gerador(semente);
        auto escolha = [&](int n) { return static_cast<int>(gerador() % static_cast<unsigned>(n)); };
        QList<VendaItemDto> itens;
        for (int n = 0; n < 600; ++n) {
            const char* produtos[] = {"A", "B", "C"};
            VendaItemDto i = item(produtos[escolha(3)]);
            i.valorUnitario = escolha(2) ? 10.0 : 12.0;
            if (escolha(3) == 0) i.observacao = QStringLiteral("sem sal");
            i.descontoReais = escolha(2) ? 0.0 : 0.5;
            i.cancelado = escolha(5) == 0;
            // The unit is the product's: C is sold by weight.
            i.casasDecimaisUnidade = i.idProduto == QStringLiteral("C") ? 3 : 0;
            if (escolha(6) == 0) i.idVendaItemComposicao = QStringLiteral("c%1").arg(escolha(3));
            QList<VendaItemComplementoItemDto> cs;
            if (escolha(2)) cs << comp("a");
            if (escolha(2)) cs << comp("b");
            // Matters when both add-ons were drawn: it gives b,a beside a,b, which must land on
            // the same line.
            if (escolha(2)) std::reverse(cs.begin(), cs.end());
            i.vendaItemComplementoItems = cs;
            itens << i;
        }
        const QList<VendaItemDto> esperado = agruparReferencia(itens);
        const QList<VendaItemDto> obtido = AgruparItens::agruparItensVenda(itens, {});
        ASSERT_EQ(obtido.size(), esperado.size()) << semente;
        for (qsizetype k = 0; k < obtido.size(); ++k) {
            // Comparing position by position also checks the order of ties: many lines share a
            // description, and the grouping has to leave them in order of first appearance.
            EXPECT_EQ(obtido[k].idProduto, esperado[k].idProduto) << semente << " line " << k;
            EXPECT_EQ(obtido[k].qtd, esperado[k].qtd) << semente << " line " << k;
            EXPECT_EQ(obtido[k].idVendaItemComposicao, esperado[k].idVendaItemComposicao) << semente << " line " << k;
            EXPECT_EQ(obtido[k].vendaItemComplementoItems.size(), esperado[k].vendaItemComplementoItems.size()) << semente;
        }
    }
}
