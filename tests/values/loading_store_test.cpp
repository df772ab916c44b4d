/*
 * Checks that run() marks the store busy while a coroutine works, then restores both the flag and
 * the default message on success and on failure. runToEnd hands back the task's error instead of
 * throwing it, so the state can be inspected after either outcome.
 */
#include "shared/stores/loading_store.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "qt_printers.h"
#include "task_helpers.h"

namespace {

TEST(LoadingStore, BusyWhileTheTaskRunsIdleAfterItWhateverTheOutcome)
{
    LoadingStore store;
    std::vector<bool> flags;
    // The reaction records changes, not the starting value, so one run leaves exactly true, false.
    Reaction<bool> watch([&] { return store.isLoading(); }, [&](const bool& v) { flags.push_back(v); });

    bool sawBusy = false;
    ASSERT_FALSE(values_test::runToEnd(store.run([&](LoadingStore& s) -> QCoro::Task<void> {
        sawBusy = s.isLoading();
        s.setMessage(QStringLiteral("Exportando DANFE..."));
        EXPECT_EQ(s.message(), QStringLiteral("Exportando DANFE..."));
        co_return;
    })));
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(store.message(), QStringLiteral("Aguarde..."));
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));

    const auto error = values_test::runToEnd(store.run([](LoadingStore& s) -> QCoro::Task<void> {
        s.setMessage(QStringLiteral("Cancelando NF-e..."));
        throw std::runtime_error("sefaz fora do ar");
        // Never reached, but its presence makes the lambda a coroutine. Without it the exception
        // would leave the call itself instead of being carried by the task.
        co_return;
    }));
    EXPECT_EQ(values_test::messageOf(error), QStringLiteral("sefaz fora do ar"));
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(store.message(), QStringLiteral("Aguarde..."));
}

TEST(LoadingStore, ResetMessageAndTextForm)
{
    LoadingStore store;
    EXPECT_EQ(store.resetMessage(), QStringLiteral("Aguarde..."));
    EXPECT_EQ(store.setIsLoading(true), true);
    EXPECT_EQ(store.toString(), QStringLiteral("isLoading: true,\nmessage: Aguarde...\n    "));
}

}  // namespace
