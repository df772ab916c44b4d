#pragma once

#include "utilvano/extensions/double_extension.h"

// The two conversions between a discount percent and a discount in reais, shared by the sale
// and its items.
namespace PrecoUtils {
inline double calcularDescontoReais(double base, double percentual)
{
    return DoubleExtension::toRound(base * percentual / 100, 2);
}
// A base of 0 has no percent: the discount is then 0 rather than a division by zero.
inline double calcularDescontoPercentual(double base, double reais)
{
    if (base == 0) return 0;
    return DoubleExtension::toRound(reais * 100 / base, 5);
}
}  // namespace PrecoUtils

// What the item price calculator reads of its owner (an item or a composition).
class IPrecoItemOwner {
public:
    virtual ~IPrecoItemOwner() = default;
    virtual double precoValorUnitario() const = 0;
    virtual double precoQtd() const = 0;
    virtual double precoValorComplementosProdutoUnitario() const = 0;
    virtual double precoDescontoPercentual() const = 0;
};

// Prices of one owner, computed from its current values on every read.
class PrecoItem {
public:
    explicit PrecoItem(const IPrecoItemOwner& owner) : owner_(owner) {}
    double valorTotalBruto() const { return DoubleExtension::toRound(owner_.precoValorUnitario() * owner_.precoQtd(), 2); }
    double valorTotalAcrescimos() const
    {
        return DoubleExtension::toRound(owner_.precoValorComplementosProdutoUnitario() * owner_.precoQtd(), 2);
    }
    double baseCalculoDesconto() const { return valorTotalBruto() + valorTotalAcrescimos(); }
    double descontoReaisTotal() const
    {
        return PrecoUtils::calcularDescontoReais(valorTotalBruto() + valorTotalAcrescimos(), owner_.precoDescontoPercentual());
    }
    double valorTotalLiquido() const { return baseCalculoDesconto() - descontoReaisTotal(); }

private:
    const IPrecoItemOwner& owner_;
};
