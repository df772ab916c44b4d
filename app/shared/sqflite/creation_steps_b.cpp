// Tables 26-55 of the creation batch and their triggers.
#include "shared/sqflite/creation_batch.h"

namespace CreationBatch {

StepMap tableStepsB() { return {}; }

StepMap triggerStepsB() { return {}; }

}  // namespace CreationBatch
