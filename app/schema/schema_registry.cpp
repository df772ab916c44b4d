/*
 * Gathers the table, trigger and city steps of a new database into one set for `CreationBatch`,
 * and gives `SQFLiteHelper` the callback that upgrades older files. Both happen during static
 * initialisation, through `instalado`.
 */
#include "schema/schema_registry.h"

#include "modules/cidade/cidade_data_loader.h"
#include "schema/creation_steps.h"
#include "schema/upgrade_steps.h"
#include "shared/sqflite/sqflite_helper.h"

namespace SchemaRegistry {
namespace {

CreationBatch::Steps todosOsPassos()
{
    CreationBatch::Steps passos;
    for (CreationBatch::StepMap m : {CreationBatch::tableStepsA(), CreationBatch::tableStepsB(), CreationBatch::tableStepsC()})
        passos.tables.merge(m);
    for (CreationBatch::StepMap m : {CreationBatch::triggerStepsA(), CreationBatch::triggerStepsB(), CreationBatch::triggerStepsC()})
        passos.triggers.merge(m);
    // Only the function is stored here; the CSV is not read at load.
    passos.cityRows = &CidadeDataLoader::getScriptsInsertCidadesFromCsvFile;
    return passos;
}

// Before any screen, test or tool of the process opens a database: the library's load.
[[maybe_unused]] const bool instalado = (install(), true);

}  // namespace

void install()
{
    CreationBatch::installSteps(todosOsPassos());
    SQFLiteHelper::installUpgrader(
        [](Database& db, int oldVersion, int newVersion) {
            // The plan is built when an upgrade runs, not at install, and `isTest()` is asked then
            // too.
            SchemaUpgrade::upgrade(db, oldVersion, newVersion, UpgradeSteps::plan(), !SQFLiteHelper::isTest());
        },
        UpgradeSteps::kOldest);
}

}  // namespace SchemaRegistry
