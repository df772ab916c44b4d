/*
 * Guards a product row's settings id and keeps its deletion mark as a time.
 */
#include "modules/pesavio/dtos/pesavio_dtos.h"

#include "shared/exceptions/app_exception.h"

void PesavioProdutoDto::setParentId(const QString& id)
{
    // Only a null string is refused; an empty one passes.
    if (id.isNull()) throw ArgumentError(QStringLiteral("idPesavioConfig"), QStringLiteral("Must not be null"));
    idPesavioConfig = id;
}

void PesavioProdutoDto::setDeletado(bool deletado)
{
    if (deletado) base.dataHoraDeletado = QDateTime::currentDateTime();
    else base.dataHoraDeletado.reset();
}
