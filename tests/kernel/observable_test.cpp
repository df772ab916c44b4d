#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>

#include "shared/classes/layout_manager.h"
#include "shared/stores/observable.h"
#include "work_dir_test.h"

TEST(ObservableTest, AComputedValueRecomputesOncePerBatchedAction)
{
    Observable<int> a{1}, b{2};
    int evaluations = 0;
    Computed<int> sum([&] {
        ++evaluations;
        return a.value() + b.value();
    });
    std::vector<int> seen;
    Reaction<int> reaction([&] { return sum.value(); }, [&](const int& v) { seen.push_back(v); });
    evaluations = 0;
    action([&] {
        a = 10;
        b = 20;
    });
    EXPECT_EQ(sum.value(), 30);
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(seen, std::vector<int>{30});
}

TEST(ObservableTest, AReactionFiresOnlyOnChange)
{
    Observable<QString> name{QStringLiteral("a")};
    int calls = 0;
    Reaction<QString> reaction([&] { return name.value(); }, [&](const QString&) { ++calls; });
    name = QStringLiteral("a");
    EXPECT_EQ(calls, 0);
    name = QStringLiteral("b");
    EXPECT_EQ(calls, 1);
}

TEST(ObservableTest, ListNotifiesOnInPlaceChange)
{
    ObservableList<int> list;
    Computed<int> total([&] {
        int t = 0;
        for (int v : list.items()) t += v;
        return t;
    });
    list.add(2);
    list.add(3);
    EXPECT_EQ(total.value(), 5);
    list.modify([](std::vector<int>& v) { v[0] = 10; });
    EXPECT_EQ(total.value(), 13);
}

TEST(ObservableTest, GateOpensOnceOrFailsEveryWaiter)
{
    Gate ok;
    bool done = false;
    ok.wait().then([&] { done = true; });
    EXPECT_FALSE(done);
    ok.open();
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);

    Gate bad;
    int failures = 0;
    for (int i = 0; i < 2; ++i) bad.wait().then([] {}, [&](const std::exception&) { ++failures; });
    bad.fail(std::make_exception_ptr(std::runtime_error("sem dispositivo")));
    bad.open();  // a settled gate stays as it is
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 2);
    EXPECT_TRUE(bad.isFailed());
}

class DetachTest : public test_support::WorkDirTest {};

TEST_F(DetachTest, AFailureOfUnawaitedWorkLandsInTheErrorLog)
{
    auto failing = []() -> QCoro::Task<void> {
        throw std::runtime_error("falha em segundo plano");
        co_return;
    };
    detach(failing());
    QFile log(QDir::current().filePath(QStringLiteral("logs/%1-log.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Erro: falha em segundo plano"));
}

TEST(LayoutManagerTest, LargeFrom992)
{
    EXPECT_FALSE(LayoutManager::telaGrande(991.9));
    EXPECT_TRUE(LayoutManager::telaGrande(992));
    ResponsiveProperty<int> p;
    p.xs = 1;
    p.md = 3;
    EXPECT_EQ(p.forWidth(700), 1);  // small falls back to extra small
    EXPECT_EQ(p.forWidth(1200), 3);
    ResponsiveProperty<int> none;
    EXPECT_FALSE(none.forWidth(300).has_value());
}
