#pragma once

#include <optional>
#include <vector>

#include "modules/administrativo/dfe_config/dtos/dfe_config_dto.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"

struct JsonPatchDocument;

// What the centralised base keeps of one answer of the DF-e distribution.
struct NotasConsultadas {
    std::vector<NotaFiscalCompraDto> notasFiscais;
    DfeConfigDto dfeConfig;
};

// The invoice's way to the centralised base (endpoint "notaFiscalCompra").
class INotaFiscalCompraSincService {
public:
    static constexpr const char* kEndpoint = "notaFiscalCompra";
    virtual ~INotaFiscalCompraSincService() = default;
    // Stamped with this device's id.
    virtual NotaFiscalCompraContract createContract(const NotaFiscalCompraDto& nota) const = 0;
    virtual NotaFiscalCompraContract post(const NotaFiscalCompraDto& nota) = 0;
    virtual NotaFiscalCompraContract put(const NotaFiscalCompraDto& nota) = 0;
    // PATCH of single fields of many invoices; the base's copies.
    virtual std::vector<NotaFiscalCompraContract> updatePatch(const JsonPatchDocument& document) = 0;
    // POST "notaFiscalCompra/notasConsultadas"; the records and the settings the base kept.
    virtual NotasConsultadas enviarNotasConsultadas(const std::vector<NotaFiscalCompraDto>& notas, const DfeConfigDto& dfeConfig) = 0;
};
