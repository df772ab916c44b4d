#pragma once

#include <array>
#include <functional>
#include <map>

#include "shared/sqflite/sqlite_database.h"

// The fixed order in which a new database is built. Each slot belongs to one repository; a slot
// whose repository is not part of this build yet appends nothing, so the order never changes
// as repositories arrive.
namespace CreationBatch {

using Step = std::function<void(Batch&)>;

struct TableSlot {
    int order;
    const char* repository;
    const char* table;
    Step create;
};

struct TriggerSlot {
    int order;
    const char* operation;
    Step create;
};

const std::vector<TableSlot>& tables();     // 86 slots
const std::vector<TriggerSlot>& triggers(); // 37 slots
bool hasTable(const char* table);
// Fills a slot (1-based order). Repositories call it when they join the build; tests use it to
// build small schemas through the real creation path.
void setTableStep(int order, Step step);
void setTriggerStep(int order, Step step);
// Puts every slot back as the build made it.
void restoreDefaults();

// The steps of the slots by slot order. They name every module's tables, so the schema registry
// above the modules installs them (app/schema) before the database opens; until then each slot
// appends nothing.
using StepMap = std::map<int, Step>;
// The city rows of a new file: one bound INSERT per city.
using CityRowsSource = std::function<std::vector<Batch::Statement>()>;
struct Steps {
    StepMap tables;
    StepMap triggers;
    CityRowsSource cityRows;
};
// Keeps the steps and puts every slot back as they make it.
void installSteps(Steps steps);

// Appends the tables with their seed rows / the triggers, in order.
void appendTables(Batch& batch);
void appendTriggers(Batch& batch);


// The city rows: the installed steps' unless replaced.
void setCityRowsSource(CityRowsSource source);
std::vector<Batch::Statement> cityRows();

}  // namespace CreationBatch
