/*
 * Keeps the reais and percentage forms of one discount in agreement while it is typed. The base
 * amount is fixed at construction, PrecoUtils converts between the two forms, and a typed net
 * total goes through the reais path. The setters accept out-of-range numbers; the limits are
 * checked only in validar.
 */
#include "modules/pdv/submodules/venda/dtos/desconto_dto.h"

#include "modules/pdv/submodules/venda/stores/preco_item.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace TipoDescontoTexto {

QString nome(TipoDesconto tipo)
{
    switch (tipo) {
    case TipoDesconto::ValorTotal: return QStringLiteral("TipoDesconto.ValorTotal");
    case TipoDesconto::DescontoReais: return QStringLiteral("TipoDesconto.DescontoReais");
    // Leaves the switch for the return below it, which also answers for a value outside the enum.
    case TipoDesconto::DescontoPercentual: break;
    }
    return QStringLiteral("TipoDesconto.DescontoPercentual");
}

QString atalho(TipoDesconto tipo)
{
    switch (tipo) {
    case TipoDesconto::ValorTotal: return QStringLiteral("V");
    case TipoDesconto::DescontoReais: return QStringLiteral("R");
    case TipoDesconto::DescontoPercentual: break;
    }
    return QStringLiteral("P");
}

QString rotulo(TipoDesconto tipo)
{
    switch (tipo) {
    case TipoDesconto::ValorTotal: return QStringLiteral("Subtotal");
    case TipoDesconto::DescontoReais: return QStringLiteral("Desconto em Reais");
    case TipoDesconto::DescontoPercentual: break;
    }
    return QStringLiteral("Desconto percentual");
}

}  // namespace TipoDescontoTexto

DescontoDto::DescontoDto(double valorTotal, double descontoReais, double descontoPercentual, TipoDesconto tipo)
    : valorTotal_(valorTotal), descontoReais_(descontoReais), descontoPercentual_(descontoPercentual), tipo_(tipo)
{
}

double DescontoDto::valorTotalLiquido() const { return DoubleExtension::toRound(valorTotal_ - descontoReais_, 2); }

void DescontoDto::setDescontoPercentual(double percentual)
{
    // Rounded before the reais are derived, so both fields describe the stored rate and not the
    // raw typed one.
    descontoPercentual_ = DoubleExtension::toRound(percentual, 5);
    descontoReais_ = PrecoUtils::calcularDescontoReais(valorTotal_, descontoPercentual_);
}

void DescontoDto::setDescontoReais(double reais)
{
    descontoReais_ = DoubleExtension::toRound(reais, 2);
    // A base of 0 gives 0 percent, as the sale's arithmetic does.
    descontoPercentual_ = PrecoUtils::calcularDescontoPercentual(valorTotal_, descontoReais_);
}

// With a base of 100, a net total of 85.50 stores a discount of 14.50; a net total of 110 stores
// -10, which validar refuses.
void DescontoDto::setValorTotalLiquido(double valor) { setDescontoReais(valorTotal_ - valor); }

void DescontoDto::setTipoDesconto(TipoDesconto tipo)
{
    // An unchanged kind must not reach the callback, or a listener that sets the same kind again
    // would call itself without end.
    if (tipo == tipo_) return;
    tipo_ = tipo;
    if (onTipoDescontoChanged) onTipoDescontoChanged(tipo);
}

void DescontoDto::validar() const
{
    // With a base of 100, 99.99 passes and 100 is refused. Writing the upper limit as a negated
    // comparison also refuses NaN.
    if (valorTotal_ != 0 && (descontoReais_ < 0 || !(descontoReais_ < valorTotal_)))
        throw AppException(QStringLiteral("Desconto em reais deve ser maior ou igual a zero e menor que ") +
                           DoubleExtension::money(valorTotal_) + QStringLiteral("."));
    if (descontoPercentual_ < 0 || !(descontoPercentual_ < 100))
        throw AppException(QStringLiteral("Desconto percentual deve ser maior ou igual a zero e menor que cem."));
    // A tiny rate can be worth less than a cent: 0.01 percent of 10.00 is 0.001, which two places
    // cannot hold.
    if (descontoReais_ == 0 && descontoPercentual_ > 0)
        throw AppException(QStringLiteral("Desconto em reais deve ser maior ou igual a um centavo."));
}
