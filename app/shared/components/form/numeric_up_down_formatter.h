#pragma once

#include <limits>

#include "utilvano/masked/text_input_formatter.h"

// Whole numbers in the pt-BR layout ("12.345") within a minimum and a maximum. An edit that
// would leave the bounds, or whose text is no number, is refused: the field keeps its text.
class NumericUpDownFormatter : public utilvano::TextInputFormatter {
public:
    NumericUpDownFormatter(double minimo = 0, double maximo = std::numeric_limits<double>::infinity())
        : minimo(minimo), maximo(maximo) {}

    utilvano::TextEditValue formatEditUpdate(const utilvano::TextEditValue& oldValue,
                                             const utilvano::TextEditValue& newValue) override;

    const double minimo;
    const double maximo;
};
