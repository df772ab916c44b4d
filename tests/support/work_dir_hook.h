#pragma once

namespace test_support {

// Called after a test's working folder is entered and left, for code that keeps paths under the
// working folder (the programs linking the application reload the logger's folder through it, or
// its writes would remake a removed test folder in the temp folder).
void setWorkDirChangedHook(void (*hook)());

}  // namespace test_support
