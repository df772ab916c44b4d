#include "utilvano/utils/calculo_utils.h"

#include "utilvano/extensions/text_support.h"

#include <QDateTime>
#include <QtNumeric>

#include <cmath>

namespace utilvano {

namespace {

constexpr qint64 msecsPerDay = 24LL * 60 * 60 * 1000;

// Grace days are spans of 24 hours, not calendar days. Compared as instants: adding to a zoned
// time places the sum in its zone again, the dearest part of a report's thousands of rows.
bool isLate(const QDateTime& dataVencimento, const QDateTime& dataPagamento, int diasCarencia)
{
    qint64 fim = 0;
    if (dataVencimento.isValid() && dataPagamento.isValid() &&
        !qAddOverflow(dataVencimento.toMSecsSinceEpoch(), qint64(diasCarencia) * msecsPerDay, &fim))
        return dataPagamento.toMSecsSinceEpoch() > fim;
    return dataPagamento > dataVencimento.addMSecs(qint64(diasCarencia) * msecsPerDay);
}

}  // namespace

double CalculoUtils::calcularValorMulta(double valor, double percentual, const QDateTime& dataVencimento,
                                        const QDateTime& dataPagamento, int diasCarencia)
{
    if (!isLate(dataVencimento, dataPagamento, diasCarencia))
        return 0;
    return text::toRound(valor * percentual / 100, 2);
}

double CalculoUtils::calcularValorJuros(bool jurosSimples, double valor, double percentual,
                                        const QDateTime& dataVencimento, const QDateTime& dataPagamento,
                                        int diasCarencia)
{
    if (!isLate(dataVencimento, dataPagamento, diasCarencia))
        return 0;
    const qint64 dias = dataVencimento.msecsTo(dataPagamento) / msecsPerDay;
    const double meses = double(dias) / 30;
    const double juros = jurosSimples ? valor * (percentual / 100) * meses
                                      : valor * std::pow(1 + percentual / 100, meses) - valor;
    return text::toRound(juros, 2);
}

}  // namespace utilvano
