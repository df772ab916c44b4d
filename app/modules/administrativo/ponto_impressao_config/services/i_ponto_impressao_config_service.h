#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"

struct ProdutoDto;

// The print points' way to the centralised base ("PontoImpressaoConfig"); the synchronisation
// binds it. The point sent comes back as the base stored it.
class IPontoImpressaoConfigSincService {
public:
    virtual ~IPontoImpressaoConfigSincService() = default;
    virtual PontoImpressaoConfigDto post(const PontoImpressaoConfigDto& ponto) = 0;
    virtual PontoImpressaoConfigDto put(const PontoImpressaoConfigDto& ponto) = 0;
    virtual std::optional<PontoImpressaoConfigDto> desvincularMonitorKds(const QString& idPontoImpressao) = 0;
};

// What the receipts and the print point screens ask of the print points.
class IPontoImpressaoConfigService {
public:
    virtual ~IPontoImpressaoConfigService() = default;
    // Live points with printing on; kitchen orders are routed in this order.
    virtual std::vector<PontoImpressaoConfigDto> getAllPontosImpressaoComImpressaoHabilitada() const = 0;
    virtual bool temPontoImpressaoConfigurado() const = 0;
    // Live products bound to this point.
    virtual std::vector<ProdutoDto> getProdutosByIdPontoImpressao(const QString& idPontoImpressao) const = 0;
    // Live products bound to some other point (none bound: not listed).
    virtual std::vector<ProdutoDto> produtosConfiguradosEmOutroPontoImpressao(const QString& idPontoImpressao) const = 0;
    // Writes the print-point reference each product already carries (null unbinds).
    virtual void saveOrUpdateProdutosModificados(const std::vector<ProdutoDto>& produtos) = 0;
};
