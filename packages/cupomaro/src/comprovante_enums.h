/*
 * Names the horizontal placements that receipt text can take.
 */
#pragma once

namespace cupomaro {

enum class ComprovanteAlignment { left = 0, center = 1, right = 2 };

}  // namespace cupomaro
