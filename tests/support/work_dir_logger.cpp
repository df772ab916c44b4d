// Linked into every test program that links the application: the logger keeps the folder it
// first wrote to, so each test's working folder is made the logger's too, and left again after.
#include "shared/services/logger.h"
#include "work_dir_hook.h"

namespace {
[[maybe_unused]] const bool registrado = (test_support::setWorkDirChangedHook(&Logger::loadLogsPath), true);
}
