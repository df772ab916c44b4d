// Tables 56-86 of the creation batch and their triggers.
#include "shared/sqflite/creation_batch.h"

namespace CreationBatch {

StepMap tableStepsC() { return {}; }

StepMap triggerStepsC() { return {}; }

}  // namespace CreationBatch
