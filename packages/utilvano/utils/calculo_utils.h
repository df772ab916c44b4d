#pragma once

class QDateTime;

namespace utilvano {

// Fine and interest of a receivable settled after its due date (a month counts 30 days).
// Nothing is charged until the payment lies strictly after the due date plus the grace days;
// interest then runs over the whole days since the due date itself. Results are in reais,
// rounded to 2 decimals.
class CalculoUtils {
public:
    static double calcularValorMulta(double valor, double percentual, const QDateTime& dataVencimento,
                                     const QDateTime& dataPagamento, int diasCarencia);
    static double calcularValorJuros(bool jurosSimples, double valor, double percentual,
                                     const QDateTime& dataVencimento, const QDateTime& dataPagamento,
                                     int diasCarencia);
};

}  // namespace utilvano
