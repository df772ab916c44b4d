#pragma once

#include <optional>

#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_contract.h"

// The invoice's way to the centralised base (endpoint "notaFiscalCompra").
class INotaFiscalCompraSincService {
public:
    virtual ~INotaFiscalCompraSincService() = default;
    virtual NotaFiscalCompraContract createContract(const NotaFiscalCompraDto& nota) const = 0;
    virtual NotaFiscalCompraContract post(const NotaFiscalCompraDto& nota) = 0;
    virtual NotaFiscalCompraContract put(const NotaFiscalCompraDto& nota) = 0;
};

class NotaFiscalCompraSincService final : public INotaFiscalCompraSincService {
public:
    static constexpr const char* kEndpoint = "notaFiscalCompra";
    // Stamped with this device's id.
    NotaFiscalCompraContract createContract(const NotaFiscalCompraDto& nota) const override;
    NotaFiscalCompraContract post(const NotaFiscalCompraDto& nota) override;
    NotaFiscalCompraContract put(const NotaFiscalCompraDto& nota) override;
};
