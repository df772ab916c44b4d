#pragma once

#include "shared/sqflite/creation_batch.h"

// The steps of the creation batch's slots, one map per range of slots, so each range is kept in
// its own file: tables 1-25 with their triggers, 26-55, 56-86.
namespace CreationBatch {
StepMap tableStepsA();
StepMap triggerStepsA();
StepMap tableStepsB();
StepMap triggerStepsB();
StepMap tableStepsC();
StepMap triggerStepsC();
}  // namespace CreationBatch
