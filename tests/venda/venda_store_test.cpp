#include <gtest/gtest.h>

#include "venda_test_support.h"

namespace {
}  // namespace
