#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "modules/delivery/dtos/enum_integrador.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/dtos/importar_pedido_catalogo_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"

class IAvisoSonoro;
class IConfiguracaoCatalogoService;
class IEntradaPedidoDelivery;
class IIntegracoesPedidoErrorRepositoryLocal;
class ICidadeRepositoryLocal;
class IClienteService;
class ProdutoRepositoryLocal;
class VendaItemStore;
class VendaStore;
struct ProdutoDto;

// The cancel of a catalogue order alone: needs nothing the intake needs.
class CancelamentoPedidoCatalogoOnline final : public IPedidoCatalogoOnline {
public:
    // DELETE "pedidos/<id>" with the digital account's token (empty when there is none).
    void cancelarPedido(const QString& idCatalogoOnline) override;
};

// The orders of the online catalogue and the digital menu: fetched after the last one taken in,
// each made a delivery sale through the one intake of outside orders, failures kept in the
// import error log. Plain and blocking: callers run it off the UI thread.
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
    // A multi-flavour item: one composition of every flavour per whole unit ordered.
    void adicionarMultissabor(const pedido_catalogo::Itens& item, const ProdutoDto& produto, VendaStore& venda) const;
    static void calcularComposicao(const pedido_catalogo::Itens& item, std::vector<std::shared_ptr<VendaItemStore>> sabores);
    // DELETE "pedidos/<id>" with the digital account's token (empty when there is none).
    void cancelarPedido(const QString& idCatalogoOnline) override;

private:
    void registrarErro(const std::shared_ptr<const IIntegracoesPedido>& pedido, const QString& idPedido,
                       const std::optional<QDateTime>& criado, EnumIntegrador integrador, const QString& erro);
    Dependencias d_;
};
