#pragma once

#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/repositories/base_centralizada_context.h"
#include "work_dir_test.h"

// A test in its own working folder whose shared connection starts closed. The creation slots
// start empty, so the framework tests build only their own test tables; afterwards the slots
// and the centralised-base state are back to the build's defaults.
class DbTest : public test_support::WorkDirTest {
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        SQFLiteHelper::closeDb();
        for (int i = 1; i <= static_cast<int>(CreationBatch::tables().size()); ++i) CreationBatch::setTableStep(i, {});
        for (int i = 1; i <= static_cast<int>(CreationBatch::triggers().size()); ++i) CreationBatch::setTriggerStep(i, {});
        CreationBatch::setCityRowsSource({});
    }
    void TearDown() override
    {
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        BaseCentralizadaContext::install(nullptr);
        WorkDirTest::TearDown();
    }
    Database& db() { return *(db_ = SQFLiteHelper::getDb()); }

private:
    std::shared_ptr<Database> db_;
};
