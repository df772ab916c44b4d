// Tables 1-25 of the creation batch and their triggers.
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/app_config/app_config_repository_local.h"
#include "modules/cidade/cidade_repository_local.h"
#include "shared/sqflite/creation_batch.h"

namespace CreationBatch {

// Keys are table slot orders, so 4 fills the cidade slot at index 3. Each repository is a
// temporary that lives only for its create call.
StepMap tableStepsA()
{
    return {
        {1, [](Batch& b) { AppConfigRepositoryLocal().create(b); }},
        {2, [](Batch& b) { AppConfigDefaultUfRepositoryLocal().create(b); }},
        {3, [](Batch& b) { NcmConfigRepositoryLocal().create(b); }},
        {4, [](Batch& b) { CidadeRepositoryLocal().create(b); }},
    };
}

StepMap triggerStepsA()
{
    // Key 1 is a trigger order; the cidade table itself is slot 4. The function must be callable
    // with only a Batch&.
    return {
        {1, &CidadeRepositoryLocal::createTrigger},
    };
}

}  // namespace CreationBatch
