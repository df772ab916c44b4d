#include "modules/pdv/services/tratar_codigo_balanca_etiquetadora.h"

#include "shared/exceptions/app_exception.h"

namespace TratarCodigoBalancaEtiquetadoraUtils {

int getCodigoProdutoBalancaEtiquetadora(const QString& codigo)
{
    QString parte = codigo.mid(1, 6);
    while (parte.startsWith(QLatin1Char('0'))) parte.remove(0, 1);
    bool ok = false;
    const int valor = parte.toInt(&ok);
    if (parte.isEmpty() || !ok || valor == 0)
        throw AppException(QStringLiteral("O código do produto da balança etiquetadora não pode ser zero."));
    return valor;
}

double getPesoOuValor(const QString& codigo)
{
    const QString parte = codigo.mid(7, codigo.size() - 8);
    bool ok = false;
    const double valor = parte.toDouble(&ok);
    if (!ok)
        throw AppException(QStringLiteral("Falha ao converter o valor do peso/valor: '") + parte +
                           QStringLiteral("' não é um número válido."));
    return valor;
}

}  // namespace TratarCodigoBalancaEtiquetadoraUtils
