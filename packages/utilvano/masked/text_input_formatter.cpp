/*
 * Filters a proposed edit down to a permitted set of characters and shifts both selection ends so
 * they stay beside the same kept text.
 */
#include "utilvano/masked/text_input_formatter.h"

namespace utilvano {

TextEditValue AllowCharactersInputFormatter::formatEditUpdate(const TextEditValue&, const TextEditValue& newValue)
{
    TextEditValue result;
    // An unknown selection of -1 is never greater than k, so it passes through as -1.
    int base = newValue.selectionBase;
    int extent = newValue.selectionExtent;
    for (int k = 0; k < newValue.text.size(); ++k) {
        if (m_allowed.contains(newValue.text.at(k))) {
            result.text.append(newValue.text.at(k));
        } else {
            // Offsets behind a dropped character move back by one.
            if (newValue.selectionBase > k)
                --base;
            if (newValue.selectionExtent > k)
                --extent;
        }
    }
    result.selectionBase = base;
    result.selectionExtent = extent;
    return result;
}

}  // namespace utilvano
