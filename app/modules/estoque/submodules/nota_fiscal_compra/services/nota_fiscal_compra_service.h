#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "certano/src/certificate.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/dfe_config/dtos/dfe_config_dto.h"
#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "shared/repositories/base_service.h"

class IEntradaRepositoryLocal;
class IProdAjusteEstoqueRepositoryLocal;
class INotaFiscalCompraSincService;
class IDfeConfigService;
class IDfeEventos;
class INFeWebServiceConfigurationService;
namespace fiskaro {
class RetDistDFeInt;
class XmlElement;
struct NFeRepositoryOpcoes;
}  // namespace fiskaro

// What the DF-e query and the manifestation read of the global state and the fiscal settings.
struct NotaFiscalCompraDfeFontes {
    std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
    std::function<std::optional<NfeConfigDto>()> nfeConfig;
    std::function<std::optional<Certificate>()> certificado;
    std::shared_ptr<INFeWebServiceConfigurationService> webServices;
    std::shared_ptr<IDfeConfigService> dfeConfig;
    // TLS trust and deadline of the web-service calls; the installation's when unset.
    std::function<fiskaro::NFeRepositoryOpcoes()> opcoes;
    // The analytics events; the maker's service when unset.
    std::shared_ptr<IDfeEventos> eventos;
    std::function<QDateTime()> agora;
};

class INotaFiscalCompraService {
public:
    virtual ~INotaFiscalCompraService() = default;
    virtual std::vector<NotaFiscalCompraSimpleDto> filtrar(const std::optional<QDateTime>& dataHoraInicial,
                                                           const std::optional<QDateTime>& dataHoraFinal,
                                                           const std::vector<EnumSituacaoNotaFiscalCompra>& situacoes) const = 0;
    virtual std::optional<NotaFiscalCompraDto> getByChaveAcesso(const QString& chaveAcesso) const = 0;
    // The whole invoice with its XML; deleted ones included when `deleted`.
    virtual std::optional<NotaFiscalCompraDto> getNotaById(const QString& id, bool deleted) const = 0;
    // Deleted invoices included when `deleted`.
    virtual std::optional<NotaFiscalCompraSimpleDto> getSimpleById(const QString& id, bool deleted = true) const = 0;
    virtual void compactarXML(NotaFiscalCompraDto& nota) const = 0;
    // Through the centralised base first when it is active; gives the record as stored.
    virtual NotaFiscalCompraDto saveOrUpdate(NotaFiscalCompraDto& nota) = 0;
    // The invoice and the stock entry made from it, with the entry's stock given back.
    virtual void deleteRecord(NotaFiscalCompraDto& nota, Transaction* txn = nullptr) = 0;
    // Fetches the invoices issued to the company from the national DF-e distribution, then
    // sends the manifestation of those still waiting for it. Blocking: off the UI thread.
    virtual void consultarDFe() = 0;
    // Acknowledges (then confirms, where refused with 596) the given invoices.
    virtual void manifestarDFe(const std::vector<NotaFiscalCompraDto>& notas) = 0;
};

// Purchase invoices. With the centralised base active a deletion goes there first and the
// answer (the invoice and the stock adjustments to write) is stored locally in one transaction.
class NotaFiscalCompraService final : public BaseService<NotaFiscalCompraDto>, public INotaFiscalCompraService {
public:
    NotaFiscalCompraService(std::shared_ptr<INotaFiscalCompraRepositoryLocal> repository,
                            std::shared_ptr<INotaFiscalCompraSincService> sinc, std::shared_ptr<IEntradaRepositoryLocal> entradas,
                            std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes, NotaFiscalCompraDfeFontes dfe = {});

    std::vector<NotaFiscalCompraSimpleDto> filtrar(const std::optional<QDateTime>& dataHoraInicial,
                                                   const std::optional<QDateTime>& dataHoraFinal,
                                                   const std::vector<EnumSituacaoNotaFiscalCompra>& situacoes) const override;
    std::optional<NotaFiscalCompraDto> getByChaveAcesso(const QString& chaveAcesso) const override;
    std::optional<NotaFiscalCompraDto> getNotaById(const QString& id, bool deleted) const override { return getById(id, deleted); }
    std::optional<NotaFiscalCompraSimpleDto> getSimpleById(const QString& id, bool deleted = true) const override;
    void compactarXML(NotaFiscalCompraDto& nota) const override;
    NotaFiscalCompraDto saveOrUpdate(NotaFiscalCompraDto& nota) override { return BaseService::saveOrUpdate(nota); }
    void deleteRecord(NotaFiscalCompraDto& nota, Transaction* txn = nullptr) override;

    NotaFiscalCompraDto onPostBaseCentralizada(const NotaFiscalCompraDto& record) override;
    NotaFiscalCompraDto onPutBaseCentralizada(const NotaFiscalCompraDto& record, Transaction* txn) override;
    void onPatchBaseCentralizada(const JsonPatchDocument& document) override;

    void consultarDFe() override;
    void manifestarDFe(const std::vector<NotaFiscalCompraDto>& notas) override;

    fiskaro::XmlElement _montarXmlConsultaDFe(const DadosEmpresaDto& empresa, const NfeConfigDto& config, const DfeConfigDto& dfe) const;
    // An answer with documents: the records and the new NSUs stored in one transaction. A
    // document that cannot be taken is left out and reported; the others are stored.
    void _documentoLocalizado(const fiskaro::RetDistDFeInt& retorno, DfeConfigDto& dfe, QString& log);
    fiskaro::XmlElement _montarXmlManifestacaoDFe(EnumTipoManifestacao tipo, const std::vector<NotaFiscalCompraDto>& notas,
                                                  const DadosEmpresaDto& empresa, const NfeConfigDto& config,
                                                  const Certificate& certificado) const;
    // Insert, or update when a row with its id exists; never the centralised base.
    void saveOrUpdateInTransactionLocal(NotaFiscalCompraDto& nota, Transaction& txn);

private:
    QDateTime agora() const;
    IDfeEventos& eventos() const;

    std::shared_ptr<INotaFiscalCompraRepositoryLocal> notas_;
    std::shared_ptr<INotaFiscalCompraSincService> sinc_;
    std::shared_ptr<IEntradaRepositoryLocal> entradas_;
    std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes_;
    NotaFiscalCompraDfeFontes dfe_;
};
