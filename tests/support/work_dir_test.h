#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace test_support {

// Gives each test its own working folder with "databases", "logs" and "temp", and makes it the
// current directory for the test's duration, so nothing reaches the user's folders.
class WorkDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString workDir() const { return dir_.path(); }
    QString pathOf(const QString& relative) const { return QDir(dir_.path()).filePath(relative); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Folder of the assets the build copied next to the executables.
QString assetsDir();
// Folder of the shared test fixtures (official schemas and the like).
QString fixturesDir();

}  // namespace test_support
