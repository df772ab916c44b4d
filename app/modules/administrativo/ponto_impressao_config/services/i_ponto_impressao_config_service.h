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

// What linking a print point to the kitchen display needs of the global state, read on the UI
// thread before the call.
struct ContextoVinculacaoMonitorKds {
    bool baseCentralizadaAtiva = false;
    // The company record: its name and document as it holds them. None: no company.
    bool possuiEmpresa = false;
    QString nomeEmpresa;
    QString cpfCnpjEmpresa;
    // The installation's customer number at the maker; 0 when unknown.
    qint64 idCliente = 0;
    // The centralised base is a server on the local network (not the cloud).
    bool redeLocal = false;
    std::optional<QString> ipServidorLocal;
    QString nomeAplicativo;
};

// The path of the unlink request; the id goes in as one encoded path segment.
QString caminhoDesvincularMonitorKds(const QString& idPontoImpressao);
