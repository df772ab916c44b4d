/*
 * Sorts widths into classes whose lower bound is inclusive.
 */
#include "shared/classes/layout_manager.h"

WidthClass widthClassOf(double width)
{
    if (width < 576) return WidthClass::extraSmall;
    if (width < 768) return WidthClass::small;
    if (width < 992) return WidthClass::medium;
    if (width < 1400) return WidthClass::large;
    return WidthClass::extraLarge;
}

bool LayoutManager::telaGrande(double width)
{
    // With only lg and xl set, 991 finds no value and gives false; 992 gives true.
    ResponsiveProperty<bool> p;
    p.lg = true;
    p.xl = true;
    return p.forWidth(width).value_or(false);
}
