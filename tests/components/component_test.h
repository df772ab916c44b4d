#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "work_dir_test.h"

// The outcome of a coroutine started by a test, filled in when it completes.
template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::optional<QCoro::Task<void>> task;
};
template <>
struct Outcome<void> {
    bool done = false;
    std::exception_ptr error;
    std::optional<QCoro::Task<void>> task;
};

template <typename T>
std::shared_ptr<Outcome<T>> startTask(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    out->task.emplace([](QCoro::Task<T> t, std::shared_ptr<Outcome<T>> o) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) co_await std::move(t);
            else o->value = co_await std::move(t);
        } catch (...) {
            o->error = std::current_exception();
        }
        o->done = true;
    }(std::move(task), out));
    return out;
}

// Lets the event loop run until `condition` holds (or about two seconds have passed).
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 2000)
{
    for (int waited = 0; waited < timeoutMs; waited += 2) {
        QCoreApplication::processEvents();
        if (condition()) return true;
        QTest::qWait(2);
    }
    return condition();
}

inline void settle() { waitUntil([] { return false; }, 20); }

template <typename W = QAbstractButton>
W* findIn(QWidget* root, const QString& name)
{
    return root ? root->findChild<W*>(name) : nullptr;
}

// A window of the usual counter size, themed, with the beep counted instead of sounded.
class ComponentTest : public test_support::WorkDirTest {
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([this] { ++beeps; });
        host.resize(1024, 680);
        host.setProperty("page", true);
        host.setAttribute(Qt::WA_StyledBackground);
        host.show();
    }
    void TearDown() override
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        WorkDirTest::TearDown();
    }
    // Saves what the window shows now; into $QUELVO_SCREENSHOT_DIR when set.
    void shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        w->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    ModalRoute* top() { return ModalRoute::top(); }

    QWidget host;
    int beeps = 0;
};
