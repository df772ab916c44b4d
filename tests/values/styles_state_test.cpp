/*
 * Checks the text helpers for form fields and the life of a page's controller. DefaultState
 * obtains a controller from the injector when it is built and disposes it when it ends, so each
 * visit works with a fresh one.
 */
#include "shared/classes/default_state.h"
#include "shared/components/default_styles.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace {

TEST(DefaultStyles, RequiredMarkAndLineLimits)
{
    EXPECT_EQ(DefaultStyles::inputLabel(QStringLiteral("Nome"), true), QStringLiteral("* Nome"));
    EXPECT_EQ(DefaultStyles::inputLabel(QStringLiteral("Nome"), false), QStringLiteral("Nome"));
    // Seven lines are cut to the first five, with no line break left at the end; error text keeps
    // two.
    EXPECT_EQ(DefaultStyles::helperText(QStringLiteral("1\n2\n3\n4\n5\n6\n7")), QStringLiteral("1\n2\n3\n4\n5"));
    EXPECT_EQ(DefaultStyles::errorText(QStringLiteral("a\nb\nc")), QStringLiteral("a\nb"));
    EXPECT_EQ(DefaultStyles::errorText(QStringLiteral("a\nb")), QStringLiteral("a\nb"));
    EXPECT_EQ(DefaultStyles::errorText(QString()), QString());
}

// The counters are static so that they can still be read after an instance is gone. They are never
// reset, so another test that creates a PageController would upset the exact numbers expected
// below.
struct PageController : IDisposable {
    static inline int created = 0;
    static inline int disposed = 0;
    PageController() { ++created; }
    void dispose() override { ++disposed; }
};

TEST(DefaultState, EachVisitOfThePageGetsANewController)
{
    Injector injector;
    BindingScope& scope = injector.pushScope("pagina");
    injector.setBuilding(&scope);
    injector.bindFactory<PageController>([] { return std::make_shared<PageController>(); });
    injector.setBuilding(nullptr);

    PageController* first = nullptr;
    {
        DefaultState<PageController> visit(injector);
        first = &visit.controller();
        EXPECT_EQ(PageController::disposed, 0);
    }
    // Leaving the block destroyed the visit, and that alone disposed its controller.
    EXPECT_EQ(PageController::disposed, 1);
    DefaultState<PageController> second(injector);
    EXPECT_EQ(PageController::created, 2);
    second.dispose();
    // A repeated dispose must do nothing: the total is 2, one for each visit.
    second.dispose();
    EXPECT_EQ(PageController::disposed, 2);
    (void)first;
}

TEST(DefaultState, AMissingBindingFailsAtCreation)
{
    Injector injector;
    EXPECT_THROW(DefaultState<PageController> page(injector), InjectorException);
}

}  // namespace
