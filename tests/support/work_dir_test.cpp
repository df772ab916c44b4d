/*
 * Moves each test into a temporary folder and back, calling one registered hook after either move.
 */
#include "work_dir_test.h"
#include "work_dir_hook.h"

#include <QCoreApplication>

namespace test_support {

namespace {
// Constant-initialised, so a hook set by another file's static initialiser is not overwritten.
void (*workDirChanged)() = nullptr;
}

void setWorkDirChangedHook(void (*hook)()) { workDirChanged = hook; }

void WorkDirTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    previous_ = QDir::currentPath();
    QDir root(dir_.path());
    for (const char* sub : {"databases", "logs", "temp"}) ASSERT_TRUE(root.mkpath(QString::fromLatin1(sub)));
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    if (workDirChanged) workDirChanged();
}

void WorkDirTest::TearDown()
{
    // The hook runs after the move back, so it sees the restored folder.
    QDir::setCurrent(previous_);
    if (workDirChanged) workDirChanged();
}

QString assetsDir() { return QStringLiteral(QUELVO_TEST_ASSETS_DIR); }
QString fixturesDir() { return QStringLiteral(QUELVO_TEST_FIXTURES_DIR); }

}  // namespace test_support
