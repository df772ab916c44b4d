#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "fiskaro/src/repositories/nfe_repository.h"
#include "modules/nota_fiscal_inutilizacao/dtos/nota_fiscal_inutilizacao_dto.h"

class IConectividade;
class IDadosEmpresaService;
class INfeConfigService;
class INFeWebServiceConfigurationService;
class INotaFiscalRepositoryLocal;
class INotaFiscalInutilizacaoRepositoryLocal;
struct Certificate;

// Number voids: the request to the tax authority and the reads of the void screens.
// Blocking: callers on the UI thread go through Background::run.
class INotaFiscalInutilizacaoService {
public:
    virtual ~INotaFiscalInutilizacaoService() = default;
    // Sends the void and gives the record completed with the authority's answer; stores nothing.
    virtual NotaFiscalInutilizacaoDto inutilizar(NotaFiscalInutilizacaoDto record) = 0;
    virtual std::vector<int> numeracoesNaoUtilizadas(EnumModelo modelo, int serie, int inicial, int final) = 0;
    virtual std::vector<NotaFiscalSerieDto> getSeriesComNotasEmitidas() = 0;
    virtual std::vector<NotaFiscalInutilizacaoDto> getAll() = 0;
    virtual NotaFiscalInutilizacaoDto saveOrUpdate(NotaFiscalInutilizacaoDto record) = 0;
};

class NotaFiscalInutilizacaoService final : public INotaFiscalInutilizacaoService {
public:
    struct Dependencias {
        std::shared_ptr<INotaFiscalInutilizacaoRepositoryLocal> repository;
        std::shared_ptr<IDadosEmpresaService> dadosEmpresa;
        std::shared_ptr<INfeConfigService> configs;
        std::shared_ptr<INFeWebServiceConfigurationService> webServices;
        std::shared_ptr<INotaFiscalRepositoryLocal> notas;
        std::shared_ptr<IConectividade> conectividade;  // the system's check when absent
        std::function<Certificate(const QByteArray& bytes, const QString& senha)> abrirCertificado;
        std::optional<fiskaro::NFeRepositoryOpcoes> opcoes;  // the installation's when absent
        std::function<void(const QString&)> console;
    };

    explicit NotaFiscalInutilizacaoService(Dependencias d);
    ~NotaFiscalInutilizacaoService() override;

    NotaFiscalInutilizacaoDto inutilizar(NotaFiscalInutilizacaoDto record) override;
    std::vector<int> numeracoesNaoUtilizadas(EnumModelo modelo, int serie, int inicial, int final) override;
    std::vector<NotaFiscalSerieDto> getSeriesComNotasEmitidas() override;
    std::vector<NotaFiscalInutilizacaoDto> getAll() override;
    NotaFiscalInutilizacaoDto saveOrUpdate(NotaFiscalInutilizacaoDto record) override;

private:
    struct Base;
    Dependencias d_;
    std::unique_ptr<Base> base_;
};
