#pragma once

#include <functional>

#include <QString>

// How the operator types a discount; the order is the dialog's.
enum class TipoDesconto { ValorTotal, DescontoReais, DescontoPercentual };

namespace TipoDescontoTexto {
// "TipoDesconto.ValorTotal" and so on.
QString nome(TipoDesconto tipo);
// "V", "R", "P".
QString atalho(TipoDesconto tipo);
// "Subtotal", "Desconto em Reais", "Desconto percentual".
QString rotulo(TipoDesconto tipo);
}  // namespace TipoDescontoTexto

// A discount being typed: the amount it applies to and the discount both in reais (2 places)
// and as a percentage (5 places), each setter keeping the other in step.
class DescontoDto {
public:
    DescontoDto() = default;
    DescontoDto(double valorTotal, double descontoReais, double descontoPercentual,
                TipoDesconto tipo = TipoDesconto::DescontoPercentual);

    double valorTotal() const { return valorTotal_; }
    double descontoReais() const { return descontoReais_; }
    double descontoPercentual() const { return descontoPercentual_; }
    // What is left of the amount after the discount.
    double valorTotalLiquido() const;
    TipoDesconto tipoDesconto() const { return tipo_; }

    void setDescontoPercentual(double percentual);
    void setDescontoReais(double reais);
    void setValorTotalLiquido(double valor);
    // Calls onTipoDescontoChanged only when the kind really changes.
    void setTipoDesconto(TipoDesconto tipo);

    // Throws AppException with the first refusal.
    void validar() const;

    // Set by the open dialog, cleared when it closes.
    std::function<void(TipoDesconto)> onTipoDescontoChanged;

private:
    double valorTotal_ = 0;
    double descontoReais_ = 0;
    double descontoPercentual_ = 0;
    TipoDesconto tipo_ = TipoDesconto::DescontoPercentual;
};
