#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_sinc_service.h"

#include "shared/api/base_centralizada_api.h"
#include "shared/repositories/base_centralizada_context.h"

NotaFiscalCompraContract NotaFiscalCompraSincService::createContract(const NotaFiscalCompraDto& nota) const
{
    return NotaFiscalCompraContract{nota, BaseCentralizadaContext::idDispositivo()};
}

NotaFiscalCompraContract NotaFiscalCompraSincService::post(const NotaFiscalCompraDto& nota)
{
    return NotaFiscalCompraContract::fromJson(BaseCentralizadaApi().post(QString::fromLatin1(kEndpoint), createContract(nota).toJson()));
}

NotaFiscalCompraContract NotaFiscalCompraSincService::put(const NotaFiscalCompraDto& nota)
{
    return NotaFiscalCompraContract::fromJson(BaseCentralizadaApi().put(QString::fromLatin1(kEndpoint), createContract(nota).toJson()));
}
