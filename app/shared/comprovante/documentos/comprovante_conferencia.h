#pragma once

#include <optional>

#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/comprovante/comprovante_documento.h"

// The bill of a delivery, table, tab or walk-in sale before its fiscal document: items, fees,
// total, what was paid and what is missing or the change to take along.
class ComprovanteConferencia : public ComprovanteDocumento {
public:
    ComprovanteConferencia(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda,
                           std::optional<NotaFiscalDto> notaFiscal, bool isPAFNFCe = false);
    QCoro::Task<void> build();

private:
    VendaDto venda_;
    std::optional<NotaFiscalDto> nota_;
    bool isPAFNFCe_;
};
