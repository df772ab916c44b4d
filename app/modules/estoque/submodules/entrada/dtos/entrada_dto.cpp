/*
 * Translates the entry kind from its number and to its text, creates ids for new records and
 * resolves an item's parent id and barcode.
 */
#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"

#include "shared/exceptions/app_exception.h"
#include "shared/utils/uuid_generator.h"

std::optional<EnumTipoEntrada> tipoEntradaByValue(std::optional<qint64> value)
{
    // A missing number equals neither value and ends as nullopt, just like an unknown one.
    if (value == 1) return EnumTipoEntrada::manual;
    if (value == 2) return EnumTipoEntrada::notaFiscalCompra;
    return std::nullopt;
}

QString descricaoTipoEntrada(EnumTipoEntrada tipo)
{
    switch (tipo) {
    case EnumTipoEntrada::manual: return QStringLiteral("Manual");
    case EnumTipoEntrada::notaFiscalCompra: return QStringLiteral("Nota fiscal de compra");
    }
    return {};
}

BaseDtoFields novaBaseEntrada()
{
    BaseDtoFields b;
    b.id = UuidGenerator::v1();
    return b;
}

void EntradaItemDto::setParentId(const std::optional<QString>& id)
{
    if (!id) throw AppException(QStringLiteral("Identificador da entrada não informado."));
    idEntrada = *id;
}

std::optional<QString> EntradaItemDto::codigoBarras() const
{
    if (!notaFiscalCompraProduto) return std::nullopt;
    const QString ean = notaFiscalCompraProduto->eanTrib();
    if (produto) {
        for (const ProdCodBarrasDto& c : produto->codigosBarras)
            if (c.codigoBarra && *c.codigoBarra == ean) return c.codigoBarra;
    }
    // The invoice's GTIN is returned even when empty or not registered for the product, so a
    // result does not prove that the product has this barcode.
    return ean;
}
