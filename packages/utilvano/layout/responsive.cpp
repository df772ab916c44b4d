/*
 * Sorts a width into its class by testing rising limits; the first one above it wins, so 768 is
 * medium.
 */
#include "utilvano/layout/responsive.h"

namespace utilvano {

ResponsiveSize responsiveSizeOf(double maxWidth)
{
    if (maxWidth < 576) return ResponsiveSize::extraSmall;
    if (maxWidth < 768) return ResponsiveSize::small;
    if (maxWidth < 992) return ResponsiveSize::medium;
    if (maxWidth < 1200) return ResponsiveSize::large;
    return ResponsiveSize::extraLarge;
}

}  // namespace utilvano
