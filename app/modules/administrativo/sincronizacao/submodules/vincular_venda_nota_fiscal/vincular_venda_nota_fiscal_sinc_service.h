#pragma once

#include <optional>

#include "modules/administrativo/sincronizacao/submodules/vincular_venda_nota_fiscal/vincular_venda_nota_fiscal_contract.h"
#include "shared/api/base_centralizada_api.h"

// Sends the link between a sale and its fiscal note; the link is never fetched, put or patched.
class VincularVendaNotaFiscalSincService final {
public:
    static constexpr const char* kPath = "vincularVendaNotaFiscal";

    QString endPoint() const { return QString::fromLatin1(kPath); }
    QString getNomeEntidade() const { return QStringLiteral("vincular_venda_nota_fiscal"); }
    VincularVendaNotaFiscalContract createContract(std::optional<VendaDto> venda) const;
    // The answer is not read; a failure is printed and raised again.
    VincularVendaNotaFiscalContract post(const VendaDto& venda) const;
    // None, without a request.
    std::optional<VincularVendaNotaFiscalContract> getById(const QString& id) const;

private:
    BaseCentralizadaApi api_;
};
