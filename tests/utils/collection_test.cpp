/*
 * Checks the generic helpers for sequences and optional values: searching, taking the last
 * element, grouping, summing, adjusting an object and comparing values that may be missing. Each
 * test builds its own small data, so nothing is shared and the tests can run in any order. The
 * expected values fix the behaviour that depends on order, such as which match wins and in which
 * order groups come out.
 */
#include "shared/extensions/generic_extension.h"
#include "shared/extensions/iterable_extension.h"
#include "shared/utils/key_value.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <list>

using namespace IterableExtension;

namespace {

using Payment = KeyValue<QString, double>;

TEST(IterableExtension, findAndLast)
{
    const QList<int> values{4, 7, 9, 12};
    // Both 9 and 12 are multiples of 3, so getting 9 shows that the first match wins.
    EXPECT_EQ(findOrNull(values, [](int v) { return v % 3 == 0; }), 9);
    EXPECT_EQ(findOrNull(values, [](int v) { return v > 100; }), std::nullopt);
    EXPECT_EQ(findOrNull(QList<int>{}, [](int) { return true; }), std::nullopt);
    EXPECT_EQ(lastOrNull(values), 12);
    EXPECT_EQ(lastOrNull(QList<int>{}), std::nullopt);
    // std::list has no random access, so lastOrNull has to work without indexing.
    EXPECT_EQ(lastOrNull(std::list<int>{1, 2, 3}), 3);
}

TEST(IterableExtension, groupByKeepsFirstSeenKeyOrderAndElementOrder)
{
    // The keys are interleaved and not in alphabetical order: grouping through a sorted map would
    // put credito first and fail the checks below.
    const QList<Payment> payments{{"pix", 10}, {"dinheiro", 5}, {"pix", 2.5}, {"credito", 1}, {"dinheiro", 7}};
    const auto groups = groupBy(payments, [](const Payment& p) { return p.key; });
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, "pix");
    EXPECT_EQ(groups[1].first, "dinheiro");
    EXPECT_EQ(groups[2].first, "credito");
    EXPECT_EQ(groups[0].second, (std::vector<Payment>{{"pix", 10}, {"pix", 2.5}}));
    EXPECT_EQ(groups[1].second, (std::vector<Payment>{{"dinheiro", 5}, {"dinheiro", 7}}));
    EXPECT_TRUE(groupBy(QList<Payment>{}, [](const Payment& p) { return p.key; }).empty());
}

TEST(IterableExtension, sumAddsFromFirstToLast)
{
    const QList<Payment> payments{{"pix", 0.1}, {"pix", 0.2}, {"pix", 0.3}};
    // Left to right: (0.1 + 0.2) + 0.3, not 0.1 + (0.2 + 0.3).
    EXPECT_EQ(sum(payments, [](const Payment& p) { return p.value; }), (0.1 + 0.2) + 0.3);
    EXPECT_EQ(sum(QList<Payment>{}, [](const Payment& p) { return p.value; }), 0.0);
    EXPECT_EQ(sum(QList<int>{1, 2, 3}, [](int v) { return v * 10; }), 60);
}

TEST(GenericExtension, applyAdjustsAndReturnsTheObject)
{
    const auto list = GenericExtension::apply(QList<int>{3}, [](QList<int>& l) { l.append(4); });
    EXPECT_EQ(list, (QList<int>{3, 4}));
}

TEST(CompareToWithNullable, missingValuesFirst)
{
    using O = std::optional<int>;
    EXPECT_EQ(compareToWithNullable(O{}, O{5}), -1);
    EXPECT_EQ(compareToWithNullable(O{5}, O{}), 1);
    EXPECT_EQ(compareToWithNullable(O{}, O{}), 0);
    EXPECT_EQ(compareToWithNullable(O{3}, O{5}), -1);
    EXPECT_EQ(compareToWithNullable(O{5}, O{3}), 1);
    EXPECT_EQ(compareToWithNullable(O{5}, O{5}), 0);

    std::vector<std::optional<QString>> names{QString("b"), std::nullopt, QString("a")};
    // std::sort needs a strict ordering; testing for < 0 makes equal values, which compare as 0,
    // count as not less.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return compareToWithNullable(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::optional<QString>>{std::nullopt, QString("a"), QString("b")}));
}

}  // namespace
