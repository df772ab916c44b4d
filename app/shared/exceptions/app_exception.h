#pragma once

// The base of the user-facing errors lives in the utility package, whose helpers throw it too.
#include "utilvano/exceptions/app_exception.h"
