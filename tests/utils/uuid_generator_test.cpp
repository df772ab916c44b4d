#include "shared/utils/uuid_generator.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

std::uint64_t hexValue(const QString& text) { return text.toULongLong(nullptr, 16); }

// The 60-bit time of a version-1 id: 100 ns steps since 1582-10-15.
std::uint64_t timeOf(const QString& id)
{
    return (hexValue(id.mid(15, 3)) << 48) | (hexValue(id.mid(9, 4)) << 32) | hexValue(id.mid(0, 8));
}

TEST(UuidGenerator, IdsFromManyThreadsAreUniqueIncreasingVersionOneWithARandomNode)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 25'000;
    std::vector<std::vector<QString>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            ids[t].reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i) ids[t].push_back(UuidGenerator::v1());
        });
    for (auto& thread : threads) thread.join();

    const QRegularExpression layout(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    std::unordered_set<std::string> seen;
    const QString node = ids[0][0].mid(24);
    // The multicast bit of the first node octet marks a node that is no network card's.
    EXPECT_TRUE(hexValue(node.left(2)) & 0x01) << node.toStdString();
    for (const auto& list : ids) {
        std::uint64_t previous = 0;
        for (const QString& id : list) {
            ASSERT_TRUE(layout.match(id).hasMatch()) << id.toStdString();
            ASSERT_TRUE(seen.insert(id.toStdString()).second) << "repeated " << id.toStdString();
            EXPECT_EQ(id.mid(24), node);
            const std::uint64_t time = timeOf(id);
            ASSERT_GT(time, previous) << id.toStdString();  // strictly increasing, even within one tick
            previous = time;
        }
    }
    EXPECT_EQ(seen.size(), size_t(kThreads) * kPerThread);

    // The time is now's.
    const std::int64_t unixMs = std::int64_t((timeOf(UuidGenerator::v1()) - 0x01B21DD213814000ULL) / 10'000);
    EXPECT_LT(std::llabs(unixMs - QDateTime::currentMSecsSinceEpoch()), 5'000);
}

}  // namespace
