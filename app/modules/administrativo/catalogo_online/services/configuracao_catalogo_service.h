#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "modules/administrativo/catalogo_online/dtos/configuracao_catalogo_dto.h"
#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/catalogo_online/services/i_catalogo_online_sinc_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/repositories/base_service.h"

class IAvisoSonoro;
class IPollerCatalogoOnline;
class ProdutoService;
struct PixConfigDto;
struct ContaDigitalConfigDto;

// The catalogue's payment methods: an enabled catalogue always keeps at least one, whatever the
// catalogue, PIX or digital-account settings are about to change.
class ConfiguracaoCatalogoFormasPagamentoService {
public:
    struct Mudancas {
        const ConfiguracaoCatalogoDto* catalogoDto = nullptr;
        // The PIX catalogue flag about to be saved.
        std::optional<bool> pixCatalogoHabilitado;
        // The digital account about to be saved: enabled, and the methods it offers.
        std::optional<std::pair<bool, std::vector<EnumCatalogoFormaPagamento>>> contaDigital;
    };
    explicit ConfiguracaoCatalogoFormasPagamentoService(std::shared_ptr<IConfiguracaoCatalogoRepositoryLocal> repository)
        : repository_(std::move(repository))
    {
    }
    // Throws NenhumaFormaPagamentoCatalogoOnlineException when the catalogue would be left without one.
    void validarFormasPagamento(const Mudancas& mudancas) const;

private:
    std::shared_ptr<IConfiguracaoCatalogoRepositoryLocal> repository_;
};

// The settings service of the online catalogue and the digital menu, as the pages, the poller,
// the order import and the centralised-base screens reach it.
class IConfiguracaoCatalogoService {
public:
    virtual ~IConfiguracaoCatalogoService() = default;
    virtual std::optional<ConfiguracaoCatalogoDto> getFirst() const = 0;
    // Validates, registers or releases the subdomain, saves, and aligns the alert and the poller.
    virtual ConfiguracaoCatalogoDto saveOrUpdate(ConfiguracaoCatalogoDto dto) = 0;
    // The order intake's pointer: the stored record as peers receive it, no checks, no REST.
    virtual void salvarUltimoIdPedidoImportado(qint64 ultimoId) = 0;
    virtual bool subdominioDisponivel(const QString& subdominio) = 0;
    virtual void validarSubdominio(const QString& subdominio) = 0;
    virtual void salvarProdutosCatalogoOnline(const std::vector<ProdutoDto>& produtos) = 0;
    virtual void salvarProdutosMenuDigital(const std::vector<ProdutoDto>& produtos) = 0;
    virtual std::vector<ProdutoDto> getProdutosVendidoCatalogo() const = 0;
    virtual std::vector<ProdutoDto> getProdutosExibidosNoMenuDigital() const = 0;
};

class ConfiguracaoCatalogoService final : public BaseService<ConfiguracaoCatalogoDto>, public IConfiguracaoCatalogoService {
public:
    struct Dependencias {
        std::shared_ptr<IConfiguracaoCatalogoRepositoryLocal> repository;
        std::shared_ptr<ICatalogoOnlineSincService> sinc;
        std::shared_ptr<ProdutoService> produtos;
        std::shared_ptr<ConfiguracaoCatalogoFormasPagamentoService> formasPagamento;
        // The company record as stored (its CPF/CNPJ and phone).
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::shared_ptr<IAvisoSonoro> aviso;
        std::shared_ptr<IPollerCatalogoOnline> poller;
    };
    explicit ConfiguracaoCatalogoService(Dependencias d);
    // The poller holds this service; this one only looks at it.
    void setPoller(std::weak_ptr<IPollerCatalogoOnline> poller) { pollerFraco_ = std::move(poller); }

    std::optional<ConfiguracaoCatalogoDto> getFirst() const override { return BaseService::getFirst(); }
    ConfiguracaoCatalogoDto saveOrUpdate(ConfiguracaoCatalogoDto dto) override;
    void salvarUltimoIdPedidoImportado(qint64 ultimoId) override;
    bool subdominioDisponivel(const QString& subdominio) override;
    void validarSubdominio(const QString& subdominio) override;
    void registrarSubdominio(const QString& subdominio);
    void removerSubdominio(const QString& subdominio);
    void salvarProdutosCatalogoOnline(const std::vector<ProdutoDto>& produtos) override;
    void salvarProdutosMenuDigital(const std::vector<ProdutoDto>& produtos) override;
    std::vector<ProdutoDto> getProdutosVendidoCatalogo() const override;
    std::vector<ProdutoDto> getProdutosExibidosNoMenuDigital() const override;
    static bool exibirMensagemLojaFechadaCatalogoOnline(const ConfiguracaoCatalogoDto& dto);

    ConfiguracaoCatalogoDto onPostBaseCentralizada(const ConfiguracaoCatalogoDto& record) override;
    ConfiguracaoCatalogoDto onPutBaseCentralizada(const ConfiguracaoCatalogoDto& record, Transaction* txn) override;

    // What a save does at the online-catalogue service, from the stored record and the new one.
    struct PlanoSubdominio {
        std::optional<QString> registrar;
        std::optional<QString> remover;
    };
    static PlanoSubdominio planoSubdominio(const std::optional<ConfiguracaoCatalogoDto>& anterior, const ConfiguracaoCatalogoDto& novo);
    // Whether the poller should run (true), stop (false) or be left as it is (none).
    enum class AcaoPoller { iniciar, parar, manter };
    static AcaoPoller acaoPoller(bool baseAtiva, bool ligado, bool rodando, const QString& idDispositivoPolling,
                                 const QString& idDispositivo);

private:
    void salvarProdutos(const std::vector<ProdutoDto>& produtos, bool catalogo);
    ConfiguracaoCatalogoDto salvarLocal(ConfiguracaoCatalogoDto dto);
    ICatalogoOnlineSincService& sinc() const;
    Dependencias d_;
    std::weak_ptr<IPollerCatalogoOnline> pollerFraco_;
};

// Turns the online catalogue and the digital menu off through the service's save (subdomain
// released, alert silenced, poller stopped); nothing happens when both are already off.
void desligarCanaisCatalogo(IConfiguracaoCatalogoService& servico);
