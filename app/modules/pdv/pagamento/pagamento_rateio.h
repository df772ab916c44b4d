#pragma once

#include <memory>
#include <vector>

#include <QDateTime>

class VendaFormaPagamentoStore;
class VendaStore;

// How the payment page spreads the sale's amount over its payments. Only free payments (not
// cash and not fixed) are recomputed; amounts go to the cent, and the last one takes the rest.
namespace PagamentoRateio {

double round2(double x);
std::vector<std::shared_ptr<VendaFormaPagamentoStore>> livres(const VendaStore& venda);
// Before adding a payment of another form: shares the free payments and what is still to pay
// among them and the new one; answers the new payment's amount (which takes the rest).
// Throws "Já existe uma forma de pagamento inserida no valor de R$ 0,00" when a free payment is 0.
double dividirComNova(VendaStore& venda);
// After removing a payment of `valorRemovido` (0 when it was fixed).
void redistribuirAposRemocao(VendaStore& venda, double valorRemovido);
// After the total changed by `diferenca` (a discount or a fee).
void redistribuirDiferenca(VendaStore& venda, double diferenca);
// With exactly one unfixed payment whose amount differs from the total, it takes the total;
// true when that happened.
bool ajustarPagamentoUnico(VendaStore& venda);
// One calendar month after the latest due date of the sale's store-credit payments (or now).
QDateTime proximoVencimento(const VendaStore& venda, const QDateTime& agora);

}  // namespace PagamentoRateio

// The amount typed with the digit keys, as a string of cents.
class ValorDigitado {
public:
    static constexpr double kValorMaximo = 9'999'999'999.99;
    // `digitando` false: the next digit starts a new amount. A digit that would pass the maximum
    // throws "O valor máximo é 9.999.999.999,99" and keeps the amount.
    void digito(QChar d);
    void apagar();
    void reiniciar() { digitando_ = false; }
    void limpar()
    {
        texto_.clear();
        digitando_ = false;
    }
    double valor() const;
    const QString& texto() const { return texto_; }
    bool digitando() const { return digitando_; }

private:
    QString texto_;
    bool digitando_ = false;
};
