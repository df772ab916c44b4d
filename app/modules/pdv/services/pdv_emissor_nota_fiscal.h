#pragma once

#include <memory>

#include "modules/pdv/pdv_finalizacao.h"

class VendaService;

// The finishing step's note through the sale service: built, signed and sent off the UI thread.
class PdvEmissorNotaFiscal : public IPdvEmissorNota {
public:
    explicit PdvEmissorNotaFiscal(std::shared_ptr<VendaService> vendas) : vendas_(std::move(vendas)) {}
    // The model follows the sale service's own rule (the step's is the same).
    QCoro::Task<QString> emitir(std::shared_ptr<VendaDto> venda, EnumModelo modelo, bool tentarNovamente, bool offline) override;

private:
    std::shared_ptr<VendaService> vendas_;
};
