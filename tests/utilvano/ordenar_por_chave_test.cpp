/*
 * Checks a stable sort by key on records that can be moved but not copied. Every input is sorted
 * by the function under test and, as a plain list of names, by the standard stable sort, and both
 * orders must match. The inputs go from empty through short and reversed lists to one of 300 names
 * with many equal keys.
 */
#include "utilvano/extensions/ordenar_por_chave.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace {

// Move-only: the sort may only move the records.
struct Item {
    QString nome;
    std::unique_ptr<int> posicao;
};

}  // namespace

TEST(OrdenarPorChaveTest, PutsEveryRecordInKeyOrderKeepingTheOrderOfEqualKeys)
{
    // Each name's letter is its key; the digit is its place in the input, so equal keys must
    // keep their digits rising.
    const QStringList casos[] = {
        {},
        {QStringLiteral("a0")},
        {QStringLiteral("a0"), QStringLiteral("b1"), QStringLiteral("c2")},
        {QStringLiteral("c0"), QStringLiteral("b1"), QStringLiteral("a2")},
        {QStringLiteral("b0"), QStringLiteral("c1"), QStringLiteral("a2"), QStringLiteral("e3"), QStringLiteral("d4")},
        {QStringLiteral("b0"), QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("a3"), QStringLiteral("b4"),
         QStringLiteral("a5")},
        {QStringLiteral("z0"), QStringLiteral("z1"), QStringLiteral("z2")},
    };
    QStringList longa;  // long cycles
    // The step of 37 modulo 7 scatters seven letters (a, c, e, g, b, d, f and round again), so
    // nearly every record has to move and each key repeats over 40 times.
    for (int i = 0; i < 300; ++i) longa << QChar(u'a' + (i * 37) % 7) + QString::number(i);
    std::vector<QStringList> todos(std::begin(casos), std::end(casos));
    todos.push_back(longa);
    for (const QStringList& nomes : todos) {
        SCOPED_TRACE(nomes.join(QLatin1Char(' ')).toStdString());
        std::vector<Item> itens;
        // The pointer stores the same number as the digits in the name, which ties the two members
        // of a record together.
        for (int i = 0; i < nomes.size(); ++i) itens.push_back({nomes[i], std::make_unique<int>(i)});
        ordenarPorChave(itens, [](const Item& it) { return it.nome.left(1); });

        QStringList esperado = nomes;
        std::stable_sort(esperado.begin(), esperado.end(), [](const QString& a, const QString& b) { return a.left(1) < b.left(1); });
        QStringList obtido;
        for (const Item& it : itens) {
            // A null pointer here would mean that a record was left in its moved-from state, so
            // the test stops before reading it.
            ASSERT_TRUE(it.posicao);
            EXPECT_EQ(*it.posicao, it.nome.mid(1).toInt());  // each record whole
            obtido << it.nome;
        }
        EXPECT_EQ(obtido, esperado);
    }
}
