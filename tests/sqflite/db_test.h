#pragma once

#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/repositories/base_centralizada_context.h"
#include "work_dir_test.h"

// A test in its own working folder whose shared connection starts closed and whose creation
// slots are the build's (without the city rows); afterwards the slots and the centralised-base
// state are back to the defaults.
class DbTest : public test_support::WorkDirTest {
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        SQFLiteHelper::closeDb();
        // The real schema, without the 5,571 city rows unless a test asks for them.
        CreationBatch::restoreDefaults();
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
