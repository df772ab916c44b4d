#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "modules/delivery/dtos/enum_integrador.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/dtos/importar_pedido_catalogo_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"

class ComandaConfigRepositoryLocal;
class IAvisoSonoro;
class IComprovanteService;
class IConfigComprovantesService;
class IConfiguracaoCatalogoService;
class IEntradaPedidoDelivery;
class IIntegracoesPedidoErrorRepositoryLocal;
class ICidadeRepositoryLocal;
class IClienteService;
class IVendaService;
class MesaConfigRepositoryLocal;
class ProdutoRepositoryLocal;
class VendaAtendimentoService;
class VendaRepositoryLocal;
class VendaItemStore;
class VendaStore;
struct ConfigMesasComandasDto;
struct ProdutoDto;

// The cancel of a catalogue order alone: needs nothing the intake needs.
class CancelamentoPedidoCatalogoOnline final : public IPedidoCatalogoOnline {
public:
    // DELETE "pedidos/<id>" with the digital account's token (empty when there is none).
    void cancelarPedido(const QString& idCatalogoOnline) override;
};

// The orders of the online catalogue and the digital menu: fetched after the last one taken in,
// each made a delivery sale through the one intake of outside orders or items of a table's or
// tab's attendance, failures kept in the import error log. Plain and blocking: callers run it off
// the UI thread.
class PedidoCatalogoOnlineMenuDigitalService final : public IPedidoCatalogoOnline {
public:
    static constexpr int kMaximoPedidos = 500;
    static constexpr qint64 kMaximoBytes = 5 * 1024 * 1024;

    struct Dependencias {
        std::shared_ptr<IConfiguracaoCatalogoService> configuracao;
        std::shared_ptr<ProdutoRepositoryLocal> produtos;
        std::shared_ptr<ICidadeRepositoryLocal> cidades;
        std::shared_ptr<IClienteService> clientes;
        std::shared_ptr<IIntegracoesPedidoErrorRepositoryLocal> erros;
        std::shared_ptr<IEntradaPedidoDelivery> entrada;
        std::shared_ptr<IAvisoSonoro> aviso;
        // The count of deliveries awaiting confirmation refreshed (the global state's).
        std::function<void()> atualizarDeliveriesAguardando;

        // Tables and tabs: the settings row, the numbers, the attendances and their sales.
        std::function<std::optional<ConfigMesasComandasDto>()> configMesasComandas;
        std::shared_ptr<MesaConfigRepositoryLocal> mesas;
        std::shared_ptr<ComandaConfigRepositoryLocal> comandas;
        std::shared_ptr<VendaAtendimentoService> atendimentos;
        std::shared_ptr<VendaRepositoryLocal> vendasLocais;
        std::shared_ptr<IVendaService> vendas;
        // The company's CPF or CNPJ, for the ids derived from an order.
        std::function<QString()> cpfCnpjEmpresa;
        // With the centralised base on: the newer copy of an open attendance's sale (stored here
        // already), or none when the one held here is current.
        std::function<std::optional<VendaDto>(const VendaDto&)> versaoMaisNova;
        // The kitchen order of a table's or tab's new items.
        std::shared_ptr<IComprovanteService> comprovantes;
        std::shared_ptr<IConfigComprovantesService> configComprovantes;
    };
    explicit PedidoCatalogoOnlineMenuDigitalService(Dependencias d);

    // The sales taken in by this fetch, in the answer's order. A 204 ends it with NoContentException.
    std::vector<VendaDto> obterNovosPedidos();
    // None for an order already taken in or recorded as failed; with `tentarNovamente` a failure
    // is passed on instead of recorded.
    std::optional<VendaDto> convertePedidoParaDelivery(const ImportarPedidoCatalogoDto& pedido, bool tentarNovamente = false);
    std::optional<VendaDto> convertePedidoParaMesasComandas(const ImportarPedidoCatalogoDto& pedido, bool tentarNovamente = false);
    // The sale as the order makes it; reads, writes nothing.
    VendaDto transformarDelivery(const ImportarPedidoCatalogoDto& pedido) const;
    // The ids of a digital-menu order's rows: name-based, so a retry writes the same rows.
    static QString idDerivado(const QString& cpfCnpj, qint64 idPedido, const QString& linha);
    // A multi-flavour item: one composition of every flavour per whole unit ordered.
    void adicionarMultissabor(const pedido_catalogo::Itens& item, const ProdutoDto& produto, VendaStore& venda) const;
    static void calcularComposicao(const pedido_catalogo::Itens& item, std::vector<std::shared_ptr<VendaItemStore>> sabores);
    // DELETE "pedidos/<id>" with the digital account's token (empty when there is none).
    void cancelarPedido(const QString& idCatalogoOnline) override;

private:
    std::shared_ptr<VendaStore> transformar(const ImportarPedidoCatalogoDto& pedido, EnumTipoVenda tipo) const;
    std::optional<VendaDto> importarMesaComanda(const ImportarPedidoCatalogoDto& pedido, bool tentarNovamente);
    void imprimirPedido(VendaDto pedido) const;
    void registrarErro(const std::shared_ptr<const IIntegracoesPedido>& pedido, const QString& idPedido,
                       const std::optional<QDateTime>& criado, EnumIntegrador integrador, const QString& erro);
    Dependencias d_;
};
