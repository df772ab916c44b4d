/*
 * Reads the model from the note's identification group; a missing group, a missing value or
 * another model raises the exception.
 */
#include "shared/danfe/danfe_dados.h"

#include "shared/exceptions/app_exception.h"

QString DanfeDados::modelo(const fiskaro::NFe& nfe)
{
    if (nfe.infNFe && nfe.infNFe->ide) {
        const QString mod = nfe.infNFe->ide->mod.value_or(QString());
        if (mod == QLatin1String("55") || mod == QLatin1String("65")) return mod;
    }
    throw AppException(QStringLiteral("Modelo não implementado."));
}
