#pragma once

#include "utilvano/exceptions/utilvano_exception.h"
#include "utilvano/extensions/text_support.h"

namespace utilvano {

// A typed value above its field's limit (quantities, cash opening, sale price).
class ValorMaximoException : public UtilvanoException {
public:
    explicit ValorMaximoException(double valorMaximo = 999'999'999'999.0)
        : UtilvanoException(QStringLiteral("O valor máximo é ") + text::formatted(valorMaximo)), m_valorMaximo(valorMaximo) {}
    double valorMaximo() const noexcept { return m_valorMaximo; }

private:
    double m_valorMaximo;
};

}  // namespace utilvano
