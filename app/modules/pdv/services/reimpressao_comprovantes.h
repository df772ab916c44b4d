#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pdv/services/tipo_comprovante.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

class IComprovanteService;
class IConfigComprovantesService;

// The reprint dialog's kinds over the receipt service, for one sale with its note and
// receivables. The settings are read for every print (the logo switch).
class ReimpressaoComprovantes : public IReimpressaoComprovantes {
public:
    ReimpressaoComprovantes(std::shared_ptr<IComprovanteService> comprovantes, std::shared_ptr<IConfigComprovantesService> config,
                            VendaDto venda, std::optional<NotaFiscalDto> nota, std::vector<ContaPagarReceberDto> contas);
    QCoro::Task<void> imprimir(EnumTipoComprovante tipo) override;

    // The kinds that apply to the sale, in the dialog's order.
    std::vector<EnumTipoComprovante> aplicaveis(bool temDadosEmpresa) const;

private:
    std::shared_ptr<IComprovanteService> comprovantes_;
    std::shared_ptr<IConfigComprovantesService> config_;
    VendaDto venda_;
    std::optional<NotaFiscalDto> nota_;
    std::vector<ContaPagarReceberDto> contas_;
};
