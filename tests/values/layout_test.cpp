/*
 * Exercises the layout helpers one at a time: choosing a value by window width, telling landscape
 * from portrait, notifying listeners on a flip, loading a page once, scrolling by drag or wheel,
 * and wording two exceptions. Each test builds its own objects, so they can run in any order. The
 * scrolling tests create real Qt widgets, which need a QApplication to exist before they start.
 */
#include "utilvano/exceptions/expired_certificate_exception.h"
#include "utilvano/exceptions/valor_maximo_exception.h"
#include "utilvano/layout/after_init.h"
#include "utilvano/layout/responsive.h"
#include "utilvano/orientation_builder/orientation_controller.h"
#include "utilvano/scroll/drag_scroll.h"

#include <memory>

#include <QAbstractScrollArea>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>
#include <QScroller>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace utilvano;

namespace {

TEST(Responsive, ChoosesByWidthFallingBackToTheNarrowerChild)
{
    const Responsive<QString> only{.extraSmall = "xs"};
    // The sm and lg slots are left out, so 767 falls back to xs and 1199 falls back to md, never
    // up to the wider child.
    const Responsive<QString> menu{.extraSmall = "xs", .medium = "md", .extraLarge = "xl"};
    const Responsive<QString> all{"xs", "sm", "md", "lg", "xl"};
    struct {
        double width;
        const char* menu;
        const char* all;
    } const cases[] = {
        {0, "xs", "xs"},     {575.9, "xs", "xs"}, {576, "xs", "sm"},   {767, "xs", "sm"},     {768, "md", "md"},
        {991.5, "md", "md"}, {992, "md", "lg"},   {1199, "md", "lg"}, {1200, "xl", "xl"}, {4000, "xl", "xl"},
    };
    // Each breakpoint belongs to the wider class: 576 already yields sm. The fractions 575.9 and
    // 991.5 catch a width that is rounded up before it is compared.
    for (const auto& c : cases) {
        EXPECT_EQ(only.build(c.width), QStringLiteral("xs")) << c.width;
        EXPECT_EQ(menu.build(c.width), QString::fromLatin1(c.menu)) << c.width;
        EXPECT_EQ(all.build(c.width), QString::fromLatin1(c.all)) << c.width;
    }
}

TEST(Orientation, ThresholdReplacesTheAspectRule)
{
    EXPECT_EQ(orientationFor(800, 600), Orientation::landscape);
    // A square counts as portrait, so landscape needs a width strictly greater than the height.
    EXPECT_EQ(orientationFor(600, 600), Orientation::portrait);
    // With a threshold of 700 the height no longer matters: 700 by 100 is portrait because 700
    // does not exceed it, and 701 by 5000 is landscape.
    EXPECT_EQ(orientationFor(700, 100, 700), Orientation::portrait);
    EXPECT_EQ(orientationFor(701, 5000, 700), Orientation::landscape);
}

TEST(OrientationController, ReplacesContentOnlyWhenTheOrientationFlips)
{
    OrientationController<std::shared_ptr<int>> controller;
    // Before the first setBuild there is no orientation to report, so asking for it throws instead
    // of returning a default.
    EXPECT_THROW(controller.isLandscape(), std::logic_error);
    std::vector<Orientation> heardA, heardB;
    // Only the addresses of these integers matter: they are the keys under which listeners are
    // added and removed. A key that is already in use is refused.
    int a = 0, b = 0;
    controller.addListener(&a, [&](Orientation o) { heardA.push_back(o); });
    controller.addListener(&b, [&](Orientation o) { heardB.push_back(o); });
    EXPECT_THROW(controller.addListener(&a, [](Orientation) {}), ArgumentException);

    auto first = std::make_shared<int>(1);
    EXPECT_TRUE(controller.setBuild(first, orientationFor(1000, 500)));  // the first pass always counts
    // 1100 by 500 is still landscape, so the new content is dropped and the first pointer stays
    // current.
    EXPECT_FALSE(controller.setBuild(std::make_shared<int>(2), orientationFor(1100, 500)));
    EXPECT_EQ(*controller.current(), first);
    EXPECT_TRUE(controller.isLandscape());

    controller.removeListener(&b);
    controller.removeListener(&b);  // absent: no error
    EXPECT_TRUE(controller.setBuild(std::make_shared<int>(3), orientationFor(400, 500)));
    EXPECT_EQ(**controller.current(), 3);
    EXPECT_EQ(heardA, (std::vector{Orientation::landscape, Orientation::portrait}));
    EXPECT_EQ(heardB, (std::vector{Orientation::landscape}));

    // The controller is portrait at this point, so passing landscape is a flip and calls the
    // listeners. The one under b then changes the listener list in the middle of that
    // notification, and setBuild is expected to throw.
    controller.addListener(&b, [&](Orientation) { controller.removeListener(&a); });
    EXPECT_THROW(controller.setBuild(nullptr, Orientation::landscape), std::logic_error);
}

class Page : public AfterInitMixin {
public:
    int loads = 0;

protected:
    void didInitState() override { ++loads; }
};

TEST(AfterInitMixin, RunsTheInitialLoadingOnce)
{
    Page page;
    // The hook may arrive many times in a page's life; five calls here must still give a single
    // load.
    for (int i = 0; i < 5; ++i) page.didChangeDependencies();
    EXPECT_EQ(page.loads, 1);
    EXPECT_TRUE(page.initialised());
}

TEST(DragScroll, TheMouseDragsAList)
{
    QListWidget list;
    enableDragScroll(&list);
    // The scroller sits on the viewport, not on the list. Its presence is checked first because
    // QScroller::scroller creates one when there is none.
    EXPECT_TRUE(QScroller::hasScroller(list.viewport()));
    EXPECT_EQ(QScroller::scroller(list.viewport())->scrollerProperties().scrollMetric(
                  QScrollerProperties::VerticalOvershootPolicy).value<QScrollerProperties::OvershootPolicy>(),
              QScrollerProperties::OvershootAlwaysOn);
}

// Builds a wheel event whose pixel delta is null, so the angle delta is the only movement it
// carries.
QWheelEvent wheel(QPoint angle)
{
    return QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
}

TEST(DragScroll, AWheelScrollsAHorizontalOnlyListSideways)
{
    QAbstractScrollArea area;
    area.horizontalScrollBar()->setRange(0, 1000);
    area.horizontalScrollBar()->setSingleStep(10);
    area.horizontalScrollBar()->setValue(100);
    // One notch downwards, -120, moves the bar right by three single steps of 10, from 100 to 130.
    auto down = wheel(QPoint(0, -120));
    EXPECT_TRUE(scrollHorizontallyByWheel(&area, &down));
    EXPECT_EQ(area.horizontalScrollBar()->value(), 130);
    auto sideways = wheel(QPoint(-120, 0));
    EXPECT_FALSE(scrollHorizontallyByWheel(&area, &sideways));  // a tilt wheel scrolls by itself
    // Once there is a vertical range the wheel has its usual use, so the same event is declined
    // and the bar stays at 130.
    area.verticalScrollBar()->setRange(0, 50);
    EXPECT_FALSE(scrollHorizontallyByWheel(&area, &down));
    EXPECT_EQ(area.horizontalScrollBar()->value(), 130);
}

TEST(UtilityExceptions, Messages)
{
    EXPECT_EQ(ValorMaximoException().message(), QStringLiteral("O valor máximo é 999.999.999.999"));
    // Dots group the thousands and a comma marks the decimals, with no padding zero after the 5.
    EXPECT_EQ(ValorMaximoException(1500.5).message(), QStringLiteral("O valor máximo é 1.500,5"));
    EXPECT_EQ(ExpiredCertificateException().message(), QStringLiteral("Certificado digital está vencido."));
}

}  // namespace
