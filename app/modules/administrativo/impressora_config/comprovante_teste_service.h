#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "modules/administrativo/impressora_config/impressora_config_dto.h"

class IDadosEmpresaService;

// The receipts the printer settings print. The receipt service with every receipt kind takes
// this place; until then the settings bind the test page below.
class IComprovanteService {
public:
    virtual ~IComprovanteService() = default;
    virtual QCoro::Task<void> imprimirTeste(ImpressoraConfigDto impressora) = 0;
};

// The test page's own lines (samples, the paired or two-line sample, the totals, a QR code, the
// cut) on the given printer; the company record is required ("Dados da empresa não
// encontrados."). The header and footer blocks come with the receipt documents.
class ComprovanteTesteService : public IComprovanteService {
public:
    explicit ComprovanteTesteService(std::shared_ptr<IDadosEmpresaService> dadosEmpresa);
    QCoro::Task<void> imprimirTeste(ImpressoraConfigDto impressora) override;

private:
    std::shared_ptr<IDadosEmpresaService> dadosEmpresa_;
};
