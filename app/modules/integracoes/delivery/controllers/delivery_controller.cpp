/*
 * Keeps the delivery desk: the list of orders, the order open in the detail, and the counters and
 * settings around them. load() fills the list from one worker read; afterwards saved sales arrive
 * through updatePedido(), which replaces a listed order only with a newer version. Status changes,
 * edits and cancellations go to the database or to iFood on the worker first, and the shared list
 * changes afterwards inside action(). Collaborators come in through d_, and some may be absent.
 * vivo_ tells detached work whether the controller still exists.
 */
#include "modules/integracoes/delivery/controllers/delivery_controller.h"

#include <algorithm>

#include <QPointer>

#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/helper/delivery_pedido_regras.h"
#include "modules/integracoes/delivery/services/aviso_sonoro.h"
#include "modules/integracoes/delivery/services/delivery_service.h"
#include "modules/integracoes/delivery/submodules/ifood/merchant/merchant_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/configuracao_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/integracoes/delivery/submodules/taxa/repositories/taxa_delivery_repository_local.h"
#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"
#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_pos_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/stores/venda_timers.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "shared/classes/background.h"
#include "shared/classes/connectivity_check.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"

using Status = EnumDeliveryPedidoStatus;

namespace {

// A store of the desk's list. Nothing on the desk asks whether it was edited (editing opens the
// sale screen on a store of its own), so it takes no change hash: half a second after each load
// the 500 hashes of a full desk held the screen for tens of milliseconds.
std::shared_ptr<VendaStore> pedidoDaLista(const std::optional<VendaDto>& v)
{
    auto s = VendaStoreFactory::fromDto(v);
    // The store stays in use after dispose(): the methods below still read its fields and stop or
    // play its delivery timer.
    s->dispose();
    return s;
}

// Empty both for a sale without delivery data and for a delivery without a status, so callers need
// a single check.
std::optional<Status> statusDe(const VendaStore& p)
{
    const auto d = p.delivery();
    return d ? d->status() : std::nullopt;
}

// A store without an id gives an empty string, which several unsaved stores would share. That is
// why adicionarNovoPedido() refuses an empty id before it searches the list.
QString idDe(const VendaStore& p) { return p.base.peek().id.value_or(QString()); }

// qtdByStatus() uses the numeric value of a status as an index into a list built in this order, so
// each status must stand at the position equal to its value, counted from 0. A status added to the
// enum needs its entry here, or the index would run past the seven counters.
constexpr Status kTodos[] = {Status::aguardandoConfirmacao, Status::aberto,           Status::emPreparo, Status::prontoParaRetirar,
                             Status::prontoParaEntregar,    Status::saiuParaEntrega, Status::finalizado};

}  // namespace

// The repository, the terminals, the fees, the device id and the order controller get a local
// default when left empty, so the methods below use these five without asking. The other
// dependencies may stay empty.
DeliveryController::DeliveryController(Dependencias d)
    : d_(std::move(d)), pedidosFiltrados_([this] {
          // No filter selected means the whole list. With a filter, an order without a status is
          // left out: the filters aberto and emPreparo, applied to one order in aberto, one in
          // finalizado and one without status, keep only the first.
          const auto& todos = listaPedidos.items();
          const auto filtros = filtrosStatusSelecionados();
          if (filtros.empty()) return todos;
          std::vector<std::shared_ptr<VendaStore>> r;
          for (const auto& p : todos)
              if (const auto s = statusDe(*p); s && filtros.count(*s)) r.push_back(p);
          return r;
      })
{
    if (!d_.vendaRepository) d_.vendaRepository = std::make_shared<VendaRepositoryLocal>();
    if (!d_.terminais) d_.terminais = [] { return OrdemPagamentoConfigPosRepositoryLocal::getAll(); };
    if (!d_.taxas) d_.taxas = [] { return TaxaDeliveryRepositoryLocal().getAll(); };
    if (!d_.idDispositivo) d_.idDispositivo = [] { return BaseCentralizadaContext::idDispositivo(); };
    if (!d_.pedidoController) d_.pedidoController = std::make_shared<DeliveryPedidoController>();
    // This reaction only silences. When no order calls for a sound any longer, it stops the sounds
    // of both integrators; when the value turns true it returns without starting one.
    reacaoAviso_ = std::make_unique<Reaction<bool>>([this] { return temPedidosParaAvisar(); },
                                                    [this](const bool& avisar) {
                                                        if (avisar || !d_.aviso) return;
                                                        d_.aviso->stop(EnumIntegrador::catalogoOnline);
                                                        d_.aviso->stop(EnumIntegrador::iFood);
                                                    });
    if (d_.assinarVendasSalvas) {
        std::weak_ptr<bool> vivo = vivo_;
        cancelarAssinatura_ = d_.assinarVendasSalvas([this, vivo](const VendaDto& venda) {
            // A saved sale may be announced after the controller has gone, so this check has to
            // come before any use of this. The update is detached, and whoever saved the sale does
            // not wait for the desk.
            if (vivo.expired()) return;
            detach(updatePedido(venda));
        });
    }
}

DeliveryController::~DeliveryController() { dispose(); }

// May run more than once, since the destructor calls it again: each step leaves its member empty.
// Dropping vivo_ makes the weak references taken by detached work expire, and the steps that test
// them then stop before touching a member.
void DeliveryController::dispose()
{
    reacaoAviso_.reset();
    if (cancelarAssinatura_) {
        // Moved out and cleared before the call, so a dispose() reached from inside it finds
        // nothing left to cancel.
        auto c = std::move(cancelarAssinatura_);
        cancelarAssinatura_ = nullptr;
        c();
    }
    vivo_.reset();
}

// ---- computed ----

int DeliveryController::qtdPedidosAbertoCatalogo() const
{
    int n = 0;
    for (const auto& p : listaPedidos.items()) {
        const auto s = statusDe(*p);
        // The condition adds 0 or 1. A catalogue order in aberto adds 1, the same order in
        // emPreparo adds 0, and an order without a status matches neither value.
        n += p->isCatalogoOnline() && (s == Status::aguardandoConfirmacao || s == Status::aberto);
    }
    return n;
}

int DeliveryController::qtdPedidosAbertoIFood() const
{
    int n = 0;
    for (const auto& p : listaPedidos.items()) {
        const auto s = statusDe(*p);
        n += p->isIFood() && (s == Status::aguardandoConfirmacao || s == Status::aberto);
    }
    return n;
}

// Each integrator counts only if its own configuration asks for the continuous sound, and then one
// failed order or one waiting order is enough. With the catalogue's setting off and five catalogue
// orders open, the answer depends on iFood alone. A configuration not yet loaded counts as off.
bool DeliveryController::temPedidosParaAvisar() const
{
    const auto cat = configuracaoCatalogoDto();
    if (cat && cat->avisoSonoroContinuo && (qtdPedidosComErroCatalogo() > 0 || qtdPedidosAbertoCatalogo() > 0)) return true;
    const auto ifood = configuracaoIFoodDto();
    return ifood && ifood->avisoSonoroContinuo && (qtdPedidosComErroIFood() > 0 || qtdPedidosAbertoIFood() > 0);
}

std::vector<std::shared_ptr<VendaStore>> DeliveryController::pedidosFiltrados() const { return pedidosFiltrados_(); }

// Every status gets an entry, with 0 where no order has it, so the result has seven pairs in the
// order of kTodos. Two orders in aberto and one in finalizado give 0, 2, 0, 0, 0, 0, 1. Orders
// without a status are not counted, so the sum can be smaller than the list.
std::vector<std::pair<Status, int>> DeliveryController::qtdByStatus() const
{
    std::vector<std::pair<Status, int>> r;
    for (Status s : kTodos) r.emplace_back(s, 0);
    for (const auto& p : listaPedidos.items())
        if (const auto s = statusDe(*p)) ++r[static_cast<size_t>(*s)].second;
    return r;
}

int DeliveryController::qtdPedidosAguardandoConfirmacao() const
{
    int n = 0;
    for (const auto& p : listaPedidos.items()) n += statusDe(*p) == Status::aguardandoConfirmacao;
    return n;
}

// Printing needs an order open in the detail that is not cancelled, and the landscape layout as
// well; in the other orientation the answer is false even with an order open.
bool DeliveryController::podeImprimir() const
{
    const auto p = d_.pedidoController->pedido();
    return p && !p->cancelada() && orientation() == DeliveryOrientacao::paisagem;
}

std::vector<std::shared_ptr<VendaStore>> DeliveryController::pedidos() const { return listaPedidos.items(); }

// ---- small setters ----

void DeliveryController::setFiltrosStatus(std::set<Status> filtros)
{
    action([&] { filtrosStatusSelecionados.setValue(std::move(filtros)); });
}

void DeliveryController::setOrientation(DeliveryOrientacao o)
{
    action([&] { orientation.setValue(o); });
}

void DeliveryController::setDispositivos(std::vector<DispositivoClienteDto> lista)
{
    action([&] { dispositivos.setValue(std::move(lista)); });
}

// Reads on the calling thread and replaces the previous fees as a whole.
void DeliveryController::buscarTaxaDelivery() { taxasDelivery = d_.taxas(); }

// Searches from the front and gives -1 when the id is not listed. The position holds only until
// the list changes, so callers look it up again after a co_await.
int DeliveryController::indiceDe(const QString& id) const
{
    const auto& lista = listaPedidos.items();
    for (size_t i = 0; i < lista.size(); ++i)
        if (idDe(*lista[i]) == id) return static_cast<int>(i);
    return -1;
}

QString DeliveryController::idDispositivo() const { return d_.idDispositivo(); }

// ---- loading ----

QCoro::Task<void> DeliveryController::load()
{
    action([&] { isLoading.setValue(true); });
    // A failure is kept here instead of leaving at once, so that isLoading goes back to false on
    // both paths before the caller sees the exception.
    std::exception_ptr falha;
    try {
        // One trip to the worker for every read the list waits on: each trip costs two thread
        // wake-ups, more than a read of a few rows.
        struct Leitura {
            bool dispositivoIFood = false;
            std::vector<VendaDto> vendas;
            std::optional<ConfiguracaoCatalogoDto> catalogo;
            std::optional<ConfiguracaoIFoodDto> ifood;
            std::vector<DispositivoClienteDto> dispositivos;
            std::exception_ptr falhaDispositivos;  // after the list, as when read on its own
        };
        // The worker gets its own copies of the handles rather than this, so its reads do not
        // reach into the controller from another thread.
        auto order = d_.orderService;
        auto repo = d_.vendaRepository;
        auto catalogo = d_.configuracaoCatalogo;
        auto ifood = d_.configuracaoIFood;
        auto disp = d_.dispositivos;
        Leitura lido = co_await Background::run([order, repo, catalogo, ifood, disp] {
            Leitura l;
            try {
                // Failing to learn whether this is the iFood device must not cost the user the
                // list, so a failure counts as no.
                l.dispositivoIFood = order && order->isDispositivoIFood();
            } catch (...) {
                l.dispositivoIFood = false;
            }
            // A failure here or in the two configuration reads is not caught on the worker. It
            // ends the load before anything is replaced, and the previous list stays on the
            // screen.
            l.vendas = repo->getVendasDelivery();
            l.catalogo = catalogo ? catalogo->getFirst() : std::nullopt;
            l.ifood = ifood ? ifood->getFirst() : std::nullopt;
            try {
                if (disp) l.dispositivos = disp->getAll();
            } catch (...) {
                l.falhaDispositivos = std::current_exception();
            }
            return l;
        });
        isDispositivoIFood = lido.dispositivoIFood;
        const std::vector<VendaDto>& vendas = lido.vendas;
        action([&] {
            configuracaoCatalogoDto.setValue(lido.catalogo);
            configuracaoIFoodDto.setValue(lido.ifood);
        });
        // Detached: the invoice flags arrive when their own read ends, and the list does not wait
        // for them.
        detach(carregarFlagsNotaFiscal());
        action([&] {
            // Cleared before the recount, because getQtdPedidosComErro() returns without writing
            // when there is no error repository.
            qtdPedidosComErroCatalogo.setValue(0);
            qtdPedidosComErroIFood.setValue(0);
        });
        detach(getQtdPedidosComErro());
        detach(carregarIFood());
        std::vector<std::shared_ptr<VendaStore>> lista;
        lista.reserve(vendas.size());
        for (const auto& v : vendas) lista.push_back(pedidoDaLista(v));
        action([&] { listaPedidos.set(std::move(lista)); });
        // The order open in the detail, as the new list has it; gone: back to the list.
        if (const auto aberto = d_.pedidoController->pedido.peek()) {
            // The reload built new stores, so the detail has to move to the one now in the list.
            // Left on the old object, it would no longer share the store that the list shows.
            const int i = indiceDe(idDe(*aberto));
            if (i >= 0) {
                d_.pedidoController->setPedido(listaPedidos.items()[static_cast<size_t>(i)]);
            } else {
                d_.pedidoController->setPedido(nullptr);
                if (d_.ui) d_.ui->voltarParaLista();
            }
        }
        // Thrown only now, with the orders already in place: the caller still learns of the
        // failure, while the earlier device list is kept because the assignment below is skipped.
        if (lido.falhaDispositivos) std::rethrow_exception(lido.falhaDispositivos);
        setDispositivos(std::move(lido.dispositivos));
    } catch (...) {
        falha = std::current_exception();
    }
    action([&] { isLoading.setValue(false); });
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> DeliveryController::carregarFlagsNotaFiscal()
{
    if (!d_.flagsNotaFiscal) co_return;
    auto ler = d_.flagsNotaFiscal;
    // Taken before the wait. Afterwards this may be gone, and the weak reference is the only thing
    // that can still be asked.
    std::weak_ptr<bool> vivo = vivo_;
    const auto flags = co_await Background::run([ler] { return ler(); });
    if (vivo.expired()) co_return;
    action([&] {
        // When the read brings no flags, both values become false: the button is hidden and
        // issuing is not allowed.
        mostrarBotaoEmitirNotaFiscal.setValue(flags && flags->first);
        podeEmitirNotaFiscal.setValue(flags && flags->second);
    });
}

QCoro::Task<void> DeliveryController::getQtdPedidosComErro()
{
    auto erros = d_.erros;
    if (!erros) co_return;
    std::weak_ptr<bool> vivo = vivo_;
    const auto n = co_await Background::run([erros] {
        // The pair goes by position, iFood first and the online catalogue second; the two
        // assignments below rely on that order.
        return std::make_pair(erros->contar({EnumIntegrador::iFood}), erros->contar({EnumIntegrador::catalogoOnline}));
    });
    if (vivo.expired()) co_return;
    action([&] {
        qtdPedidosComErroIFood.setValue(n.first);
        qtdPedidosComErroCatalogo.setValue(n.second);
    });
}

QCoro::Task<void> DeliveryController::carregarIFood()
{
    auto ifood = d_.configuracaoIFood;
    if (!ifood) co_return;
    std::weak_ptr<bool> vivo = vivo_;
    const auto config = co_await Background::run([ifood] { return ifood->getFirst(); });
    // Without a complete configuration the method ends here, and the switch, the pending mark and
    // the merchant data are not touched.
    if (vivo.expired() || !config || !config->configurado()) co_return;
    action([&] { iFoodConfigurado.setValue(true); });
    // The value was just read from the same record, so normally nothing is written: the setter
    // compares before it updates. What the call does bring is the switch on the screen in line
    // with the stored setting.
    QCoro::Task<void> gravando = setAceitarPedidoAutomaticamente(config->aceitarPedidoAutomaticamente);
    co_await std::move(gravando);
    // The desk may have closed while the setting was written.
    if (vivo.expired()) co_return;
    if (d_.pendentesIFood) {
        auto contar = d_.pendentesIFood;
        const int pendentes = co_await Background::run([contar] { return contar(); });
        if (vivo.expired()) co_return;
        // Any positive count raises the mark, so 1 and 40 pending items look the same to the
        // screen. sincronizarComIFood() lowers it again.
        action([&] { sincronizacaoIFoodPendente.setValue(pendentes > 0); });
    }
    if (d_.merchantIFood) {
        auto ler = d_.merchantIFood;
        const std::optional<QString> merchantId = config->merchantId;
        std::shared_ptr<IFoodMerchantDataStore> merchant;
        try {
            merchant = co_await Background::run([ler, merchantId] { return ler(merchantId); });
        } catch (const std::exception& e) {
            // The block stays hidden; the desk goes on without it.
            Logger::saveLogFile(e, Logger::currentStackTrace());
        }
        if (vivo.expired()) co_return;
        // After a failed read merchant is still null and is assigned all the same, which removes
        // the data of an earlier load instead of leaving it on display.
        action([&] { iFoodMerchantData.setValue(std::move(merchant)); });
    }
}

QCoro::Task<void> DeliveryController::setAceitarPedidoAutomaticamente(bool valor)
{
    // The switch moves at once; the stored record follows on the worker.
    action([&] { aceitarPedidoAutomaticamente.setValue(valor); });
    auto ifood = d_.configuracaoIFood;
    co_await Background::run([ifood, valor] {
        // The record is read again on the worker and only one field of it is changed, so the other
        // settings are written back as they are now stored, not as the screen last saw them. With
        // true stored and true asked for, nothing is written.
        std::optional<ConfiguracaoIFoodDto> c = ifood ? ifood->getFirst() : std::nullopt;
        if (!c) throw AppException(QStringLiteral("Configuração do iFood não realizada."));
        if (c->aceitarPedidoAutomaticamente == valor) return;
        c->aceitarPedidoAutomaticamente = valor;
        ifood->update(*c);
    });
}

// ---- keeping the list in step ----

QCoro::Task<void> DeliveryController::adicionarNovoPedido(std::shared_ptr<VendaStore> pedido)
{
    // Null, a sale without an id and a sale that is not a delivery are ignored without an error.
    // Nothing in this method waits, so the position found below is still right when the list is
    // changed.
    if (!pedido || idDe(*pedido).isEmpty() || !pedido->isDelivery()) co_return;
    // The store arrives with its timer in an unknown state. It is stopped before it enters the
    // list and started at the end, once it is the listed one.
    if (auto d = pedido->delivery.peek()) d->stopTimer();
    const QString id = idDe(*pedido);
    const int i = indiceDe(id);
    action([&] {
        if (i >= 0) {
            listaPedidos.modify([&](auto& v) { v[static_cast<size_t>(i)] = pedido; });
        } else {
            listaPedidos.modify([&](auto& v) { v.insert(v.begin(), pedido); });
        }
    });
    // i is still the position from before the insertion, so this holds only for an order that was
    // not listed. Of those, just the ones made on this device open in the detail; an order from
    // another device does not take the user away from the one being read.
    if (i < 0 && pedido->idDispositivo.peek() == idDispositivo()) d_.pedidoController->setPedido(pedido);
    // Searched again because i is -1 for a new order. With three orders listed, the fourth went in
    // at the front, and j is 0.
    const int j = indiceDe(id);
    if (j >= 0)
        if (auto d = listaPedidos.items()[static_cast<size_t>(j)]->delivery.peek()) d->playTimer();
}

QCoro::Task<void> DeliveryController::updatePedido(VendaDto venda)
{
    // Handles a saved sale in four ways: cancelled, it leaves the list; unknown, it is added; not
    // newer than the listed one, it is ignored; newer, it takes that one's place.
    auto nova = pedidoDaLista(venda);
    const QString id = idDe(*nova);
    const auto aberto = d_.pedidoController->pedido.peek();
    const bool abertoAqui = aberto && idDe(*aberto) == id;
    // Cancellation is tested before the version, so a cancelled sale leaves the list whatever
    // version it carries.
    if (nova->cancelada()) {
        action([&] { listaPedidos.modify([&](auto& v) { std::erase_if(v, [&](const auto& p) { return idDe(*p) == id; }); }); });
        // The list has dropped the order, but the detail that shows it still receives the
        // cancelled copy, and podeImprimir() then turns false.
        if (abertoAqui) d_.pedidoController->setPedido(nova);
        co_return;
    }
    const int i = indiceDe(id);
    if (i < 0) {
        QCoro::Task<void> adicionando = adicionarNovoPedido(nova);
        co_await std::move(adicionando);
        co_return;
    }
    const auto atual = listaPedidos.items()[static_cast<size_t>(i)];
    // The same save can be heard of more than once and out of order. With version 4 listed, an
    // arriving 3 or 4 is ignored and 5 replaces it; otherwise an older copy would undo what the
    // user already sees.
    if (atual->versao.peek() >= nova->versao.peek()) co_return;
    // The store that leaves stops its timer before the swap and the new one starts afterwards, so
    // no replaced order keeps a timer running.
    if (auto d = atual->delivery.peek()) d->stopTimer();
    action([&] { listaPedidos.modify([&](auto& v) { v[static_cast<size_t>(i)] = nova; }); });
    if (abertoAqui) d_.pedidoController->setPedido(nova);
    if (auto d = nova->delivery.peek()) d->playTimer();
}

QCoro::Task<void> DeliveryController::atualizarCliente(std::shared_ptr<VendaStore> pedido, ClienteDto cliente)
{
    if (!pedido || !pedido->isIFood()) throw AppException(QStringLiteral("Somente pedidos iFood podem ter o cliente alterado."));
    // The customer can only be replaced, not added: an iFood order that came without one is
    // refused.
    if (!pedido->cliente.peek()) throw AppException(QStringLiteral("Não é possível atualizar o cliente selecionado."));
    pedido->setCliente(VendaClienteStoreFactory::fromClienteDto(cliente));
    const int i = indiceDe(idDe(*pedido));
    // For an order that is not on the desk the change stays in the given store, and nothing is
    // saved.
    if (i < 0) co_return;
    const VendaDto registro = pedido->toDto();
    auto servico = d_.vendaService;
    // Stored first: the list shows only what the database holds.
    const VendaDto salvo = co_await Background::run([servico, registro] { return servico->saveOrUpdate(registro); });
    auto nova = pedidoDaLista(salvo);
    // The list may have been reloaded or changed while the save ran, so the earlier position
    // cannot be reused. If the order has left the list meanwhile, only the detail gets the saved
    // copy.
    const int j = indiceDe(idDe(*nova));
    if (j >= 0) action([&] { listaPedidos.modify([&](auto& v) { v[static_cast<size_t>(j)] = nova; }); });
    d_.pedidoController->setPedido(nova);
}

QCoro::Task<void> DeliveryController::novoDelivery()
{
    if (!d_.ui) co_return;
    std::shared_ptr<VendaClienteStore> cliente;
    if (d_.clienteNovoPedido) {
        QCoro::Task<std::optional<std::shared_ptr<VendaClienteStore>>> form = d_.clienteNovoPedido();
        std::optional<std::shared_ptr<VendaClienteStore>> escolha = co_await std::move(form);
        // The answer has two levels. An empty optional means the form was given up, and no sale is
        // started; an optional holding a null pointer means to go on without a customer, and the
        // argument is then left out below.
        if (!escolha) co_return;
        cliente = std::move(*escolha);
    }
    QVariantMap args{{QStringLiteral("tipoVenda"), static_cast<int>(EnumTipoVenda::delivery)}};
    if (cliente) args.insert(QStringLiteral("vendaCliente"), QVariant::fromValue(cliente));
    QCoro::Task<QVariant> aberta = d_.ui->push(QStringLiteral("/pdv/"), std::move(args));
    co_await std::move(aberta);
}

QCoro::Task<void> DeliveryController::sincronizarComIFood()
{
    if (!d_.sincronizarIFood) co_return;
    auto sinc = d_.sincronizarIFood;
    // The pending mark is cleared only after the synchronisation has returned. If it throws, the
    // mark stays and the list is not reloaded.
    co_await Background::run([sinc] { sinc(); });
    action([&] { sincronizacaoIFoodPendente.setValue(false); });
    detach(load());
}

// ---- the status life cycle ----

void DeliveryController::preencherCampoPagDelivery(VendaStore& pedido) const
{
    // Replaces the payments of the sale with a single one, built from what was agreed for the
    // delivery. Without delivery or payment data it is cash for the full total.
    const auto d = pedido.delivery.peek();
    const auto pag = d ? d->pagamento.peek() : nullptr;
    const auto forma = pag ? pag->formaPagamentoEntrega.peek() : std::nullopt;
    const double total = pedido.valorTotal();
    EnumFormaPagamento f = EnumFormaPagamento::dinheiro;
    double valor = total;
    // Card is entered as credit card. The change field counts only for what remains as cash: with
    // a total of 80 and troco of 100 the payment has valor 100 and valorVenda 80, while with troco
    // 0, or with pix, both are 80.
    if (forma == EnumDeliveryFormaPagamentoEntrega::cartao) f = EnumFormaPagamento::cartaoCredito;
    else if (forma == EnumDeliveryFormaPagamentoEntrega::pix) f = EnumFormaPagamento::pix;
    else if (pag && pag->troco.peek() > 0) valor = pag->troco.peek();
    auto pagamento = std::make_shared<VendaFormaPagamentoStore>(VendaFormaPagamentoStore::Campos{
        .idVenda = pedido.base.peek().id,
        .idDispositivo = idDispositivo(),
        .formaPagamento = f,
        .valor = valor,
        .valorRecebimento = 0,
        .valorVenda = total,
    });
    auto lista = std::make_shared<VendaPagamentoStore>(std::vector<FormaPagamentoPtr>{pagamento});
    pedido.setPagamento(std::move(lista));
}

QCoro::Task<bool> DeliveryController::finalizarVenda(QString idVenda)
{
    auto repo = d_.vendaRepository;
    // Works on the sale as stored, in a store of its own, so the desk's order is not altered while
    // the payment page is open. The caller reads the sale again afterwards.
    const std::optional<VendaDto> venda = co_await Background::run([repo, idVenda] { return repo->getById(idVenda); });
    if (!venda) throw AppException(QStringLiteral("Não foi possível buscar o pedido."));
    const bool ordemPendente = std::any_of(venda->ordensPagamento.begin(), venda->ordensPagamento.end(),
                                           [](const auto& o) { return o.status == EnumStatusOrdemPagamento::pendente; });
    auto store = VendaStoreFactory::fromDto(venda);
    // Tested on the stored sale, because the order may have been finished elsewhere since the desk
    // loaded it.
    if (store->vendaFinalizada()) throw AppException(QStringLiteral("Pedido já finalizado."));
    if (auto d = store->delivery.peek()) {
        // Goes to the payment page as part of the sale; this method itself saves nothing.
        d->setStatus(Status::finalizado);
        d->setStatusDataHora(VendaTimers::now());
    }
    bool temPagamentoVivo = false;
    // A payment counts when it has a creation time and no deletion time. One that was removed, or
    // never got its creation time, does not keep the agreed payment from being filled in.
    if (const auto p = store->pagamento.peek())
        for (const auto& f : p->getPagamentos()) temPagamentoVivo = temPagamentoVivo || (!f->base->dataHoraDeletado && f->base->dataHoraCriado);
    // Filled in only when nothing stands for the payment yet. Doing it with a pending payment
    // order or a live payment would discard or double what is already there.
    if (!ordemPendente && !temPagamentoVivo) preencherCampoPagDelivery(*store);
    if (!d_.ui) co_return false;
    QCoro::Task<QVariant> aberta = d_.ui->push(QStringLiteral("/pdv/pdv_pagamento"), QVariantMap{{QStringLiteral("venda"), QVariant::fromValue(store)}});
    const QVariant r = co_await std::move(aberta);
    // A page closed without an answer gives an invalid QVariant, which counts as not paid.
    co_return r.isValid() && r.toBool();
}

QCoro::Task<void> DeliveryController::desfazerOrdemPagamento(std::optional<VendaOrdemPagamentoDto> ordem, bool salva, VendaDto venda)
{
    // An empty order means that sending never succeeded, so there is nothing to take back.
    if (!ordem || !d_.ordemPagamentoApi) co_return;
    auto api = d_.ordemPagamentoApi;
    auto servico = d_.vendaService;
    co_await Background::run([api, servico, ordem, salva, venda]() mutable {
        try {
            api->cancelarOrdemPagamento(ordem->idOrdemPagamento);
        } catch (const std::exception& e) {
            Logger::saveLogFile(e);
            // If the service did not cancel, the stored payment order is left as it is: marking it
            // cancelled would hide an order that may still be charged. The error is logged rather
            // than thrown, so that the caller can report the failure that led here.
            return;
        }
        // salva tells whether the payment order also reached the database. If it did not,
        // cancelling it at the service was all there was to undo.
        if (!salva) return;
        VendaOrdemPagamentoDto cancelada = *ordem;
        cancelada.status = EnumStatusOrdemPagamento::cancelada;
        try {
            servico->atualizarVendaOrdemPagamento(venda, cancelada);
        } catch (const std::exception& e) {
            Logger::saveLogFile(e);
        }
    });
}

QCoro::Task<void> DeliveryController::atualizarStatusPedido(std::shared_ptr<VendaStore> pedido, Status alvo)
{
    // The order of the steps matters: first the checks and questions that may end the change, then
    // iFood, then the payment order, then the database, and last the store on the screen and the
    // printer. Each step runs only when those before it have succeeded, which keeps the desk from
    // showing a status that was not stored.
    if (!pedido) throw AppException(QStringLiteral("Não foi possível carregar o pedido."));
    const auto delivery = pedido->delivery.peek();
    const auto ifood = delivery ? delivery->iFood.peek() : nullptr;
    // Step 1 looks at the current status, not at the target. With a window opening at 18:00, at
    // 17:30 an order in prontoParaEntregar cannot move on, while one in emPreparo can still go to
    // prontoParaEntregar.
    const auto atual = delivery ? delivery->status.peek() : std::nullopt;

    // 1. A scheduled marketplace order waits for its window.
    if (ifood && ifood->dataHoraInicioAgendamento.peek() && *ifood->dataHoraInicioAgendamento.peek() > VendaTimers::now() &&
        (atual == Status::prontoParaRetirar || atual == Status::prontoParaEntregar))
        throw AppException(QStringLiteral("Não é possível trocar o status deste pedido porque ele está fora do horário de agendamento.\n") +
                           ifood->agendamentoDisplayCompleto() + QLatin1Char('.'));

    const auto pagEntrega = delivery ? delivery->pagamento.peek() : nullptr;
    const auto momento = pagEntrega ? pagEntrega->momentoCobranca.peek() : std::nullopt;
    const auto forma = pagEntrega ? pagEntrega->formaPagamentoEntrega.peek() : std::nullopt;

    // 2. Finishing an order charged on delivery goes through the payment page.
    if (!pedido->vendaFinalizada() && alvo == Status::finalizado && momento == EnumDeliveryMomentoCobranca::cobrancaNaEntrega) {
        const QString id = idDe(*pedido);
        QCoro::Task<bool> pagando = finalizarVenda(id);
        // The answer of the payment page is not used. The sale is read again either way, and the
        // stored record shows whether it was finished.
        co_await std::move(pagando);
        auto servico = d_.vendaService;
        const std::optional<VendaDto> lida = co_await Background::run([servico, id] { return servico->getById(id); });
        if (!lida) co_return;
        auto nova = VendaStoreFactory::fromDto(lida);
        // Copied into the existing store instead of replacing it, so everything that holds this
        // pointer sees the new state.
        pedido->copyWith(*nova);
        if (pedido->delivery.peek()) pedido->delivery.peek()->playTimer();
        co_return;
    }

    // 3. The record with the target status.
    VendaDto registro = pedido->toDto();
    // Taken once and used again when a saved record gets the target status, so the change carries
    // a single time even if the terminal takes long to answer.
    const QDateTime agora = VendaTimers::now();
    if (registro.delivery) {
        // Only the copy changes here. If the user gives up at the choice of terminal, the order on
        // the desk still has its old status and time.
        registro.delivery->status = alvo;
        registro.delivery->statusDataHora = agora;
    }

    // 4a. The terminal is asked for before anything leaves this device.
    std::optional<OrdemPagamentoConfigPosDto> terminal;
    // An order that already holds a pending payment order (its status update did not follow, the
    // program stopped between them) is not charged a second time.
    const bool ordemPendente = std::any_of(registro.ordensPagamento.begin(), registro.ordensPagamento.end(), [](const VendaOrdemPagamentoDto& o) {
        return o.status == EnumStatusOrdemPagamento::pendente && !o.base.dataHoraDeletado;
    });
    if (!ordemPendente && DeliveryPedidoRegras::ofereceOrdemPagamento(alvo, momento, forma)) {
        auto listar = d_.terminais;
        const auto terminais = co_await Background::run([listar] { return listar(); });
        // With no terminal registered there is nothing to ask, and the change goes on without a
        // payment order.
        if (!terminais.empty()) {
            if (!d_.ui) co_return;
            QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> escolha = d_.ui->escolherTerminal(terminais);
            const std::optional<OrdemPagamentoConfigPosDto> escolhido = co_await std::move(escolha);
            // Closing the choice ends the whole change. Nothing has been sent to iFood or saved at
            // this point.
            if (!escolhido) co_return;
            // An idPos of 0 or the id IGNORAR, in either case of letters, is the answer to go on
            // without charging: terminal stays empty and the status change continues.
            if (escolhido->idPos != 0 && escolhido->id.toUpper() != QStringLiteral("IGNORAR")) terminal = escolhido;
        }
    }

    // 5. The marketplace first: a refusal there stores nothing here.
    if (pedido->isIFood() && ifood) {
        auto order = d_.orderService;
        // An iFood order is not moved without the integration, not even to a status that sends
        // nothing, because iFood and the desk could then drift apart.
        if (!order) throw AppException(QStringLiteral("A integração com o iFood não está disponível."));
        const std::optional<QString> idIFood = ifood->id.peek();
        // Only three targets are reported: aberto confirms, saiuParaEntrega dispatches and
        // prontoParaRetirar announces the pickup. The others, such as emPreparo, are stored here
        // without a call. An exception leaves the method directly, as there is no payment order to
        // undo yet.
        if (alvo == Status::aberto) co_await Background::run([order, idIFood] { order->confirm(idIFood); });
        else if (alvo == Status::saiuParaEntrega) co_await Background::run([order, idIFood] { order->dispatch(idIFood); });
        else if (alvo == Status::prontoParaRetirar) co_await Background::run([order, idIFood] { order->readyToPickup(idIFood); });
    }

    // 4b. The payment order, sent and saved; taken back when what follows fails.
    std::optional<VendaOrdemPagamentoDto> ordem;
    // Together with ordem this records how far the payment got, and the undo step depends on it:
    // not sent, sent only, or sent and saved.
    bool ordemSalva = false;
    VendaDto aAtualizar = registro;
    std::exception_ptr falha;
    try {
        if (terminal) {
            auto api = d_.ordemPagamentoApi;
            if (!api) throw AppException(QStringLiteral("O envio de ordens de pagamento ainda não está disponível."));
            auto servico = d_.vendaService;
            const OrdemPagamentoConfigPosDto pos = *terminal;
            // Saved with the status it has: the status goes with its own update below.
            VendaDto comOrdem = pedido->toDto();
            // The sending runs in a coroutine of its own and hands its result back through this
            // pointer. ordem outlives it because the task is awaited right below.
            std::optional<VendaOrdemPagamentoDto>* saida = &ordem;
            QCoro::Task<void> enviando = d_.ui->emProgresso(QStringLiteral("Enviando ordem de pagamento..."), [api, pos, registro, saida]() -> QCoro::Task<void> {
                const VendaDto v = registro;
                const OrdemPagamentoConfigPosDto t = pos;
                // ordem gets its value only after the service has answered with a number. If
                // sending throws, it stays empty and desfazerOrdemPagamento() has nothing to
                // cancel.
                const int numero = co_await Background::run([api, v, t] { return api->enviarOrdemPagamento(v, t); });
                *saida = VendaOrdemPagamentoDto::novo({}, numero, v.base.id, EnumStatusOrdemPagamento::pendente, t.nome);
            });
            co_await std::move(enviando);
            comOrdem.ordensPagamento.push_back(*ordem);
            const VendaDto salvo = co_await Background::run([servico, comOrdem] { return servico->saveOrUpdate(comOrdem); });
            ordemSalva = true;
            // The status update must continue from the record that saveOrUpdate() returned, not
            // from registro, which lacks the payment order. That saved record still has the old
            // status, so the target and its time are set on it again.
            aAtualizar = salvo;
            if (aAtualizar.delivery) {
                aAtualizar.delivery->status = alvo;
                aAtualizar.delivery->statusDataHora = agora;
            }
        }
        // 6. The stored update (version raised, sent to the base when it is on).
        auto servico = d_.vendaService;
        // The worker changes its own copy and returns it, so the version and the other values set
        // by the service come back to this thread without sharing the variable.
        aAtualizar = co_await Background::run([servico, aAtualizar]() mutable {
            servico->updateStatusPedidoDelivery(aAtualizar);
            return aAtualizar;
        });
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        // Done here because co_await cannot stand inside a catch block. The undo finishes first,
        // and then the original failure goes to the caller.
        QCoro::Task<void> desfazendo = desfazerOrdemPagamento(ordem, ordemSalva, aAtualizar);
        co_await std::move(desfazendo);
        std::rethrow_exception(falha);
    }

    // Only now the store follows what is stored.
    action([&] {
        if (auto d = pedido->delivery.peek()) {
            // Takes the status from the updated record; the target itself is used only when that
            // record has no delivery data.
            d->setStatus(aAtualizar.delivery ? aAtualizar.delivery->status : std::optional<Status>(alvo));
            d->setStatusDataHora(aAtualizar.delivery ? aAtualizar.delivery->statusDataHora : std::optional<QDateTime>(agora));
        }
        // The version must follow too: updatePedido() compares it, and with the old number the
        // announcement of this very save would look like news and replace the store.
        pedido->setVersaoVenda(aAtualizar.versao);
        pedido->setIdDispositivo(aAtualizar.idDispositivo);
        // Rebuilt from the stored record, so a payment order just sent appears in the store and
        // the next status change finds it pending.
        std::vector<OrdemPagamentoPtr> ordens;
        for (const auto& o : aAtualizar.ordensPagamento) ordens.push_back(VendaOrdemPagamentoStoreFactory::fromDto(o));
        pedido->ordensPagamento.peek()->set(std::move(ordens));
    });

    // 7. An accepted order goes to the kitchen.
    if (alvo == Status::aberto) {
        // Printed from the stored record and only after it is saved. A printing failure therefore
        // does not take the acceptance back.
        QCoro::Task<void> imprimindo = imprimirPedido(aAtualizar);
        co_await std::move(imprimindo);
    }
}

QCoro::Task<void> DeliveryController::imprimirPedido(VendaDto venda)
{
    auto comprovantes = d_.comprovantes;
    auto config = d_.configComprovantes;
    if (!comprovantes || !config) co_return;
    // The configuration is read only if there is an enabled printer or a configured print point;
    // without either, the pair comes back as false and empty, and the method ends quietly.
    const auto leitura = co_await Background::run([comprovantes, config] {
        const bool algum = comprovantes->temImpressoraHabilitada() || comprovantes->temPontoImpressaoConfigurado();
        return std::make_pair(algum, algum ? std::optional<ConfigComprovantesDto>(config->getConfig()) : std::nullopt);
    });
    // Even with a printer, the ticket is printed only when the attendance receipt is switched on
    // in the configuration.
    if (!leitura.first || !leitura.second || !leitura.second->habilitadoPedidoAtendimento) co_return;
    const bool logo = leitura.second->habilitadoLogoEmpresa;
    std::exception_ptr falha;
    try {
        if (d_.ui) {
            QCoro::Task<void> imprimindo = d_.ui->emProgresso(QStringLiteral("Imprimindo pedido..."), [comprovantes, venda, logo]() -> QCoro::Task<void> {
                auto c = comprovantes;
                QCoro::Task<void> t = c->imprimirPedidoAtendimento(venda, logo, true);
                co_await std::move(t);
            });
            co_await std::move(imprimindo);
        } else {
            QCoro::Task<void> t = comprovantes->imprimirPedidoAtendimento(venda, logo, true);
            co_await std::move(t);
        }
    } catch (...) {
        // Kept for after the block, because the dialog has to be awaited and that is not possible
        // inside the handler.
        falha = std::current_exception();
    }
    if (!falha || !d_.ui) co_return;
    // The dialog gets a callback for trying again, which starts this whole method anew. The
    // printer and the configuration are read again, so a setting corrected in the meantime takes
    // effect.
    QCoro::Task<void> dialogo = d_.ui->falhaImpressao(falha, [this, venda]() -> QCoro::Task<void> {
        // Copied into the coroutine's own frame: the captured sale lives in the lambda object,
        // which may not last as long as the printing.
        const VendaDto v = venda;
        QCoro::Task<void> t = imprimirPedido(v);
        co_await std::move(t);
    });
    co_await std::move(dialogo);
}

QCoro::Task<void> DeliveryController::imprimirComprovantes(QWidget* contexto, std::shared_ptr<VendaStore> pedido)
{
    if (!pedido) throw AppException(QStringLiteral("É necessário selecionar o pedido."));
    if (!d_.reimprimir) throw AppException(QStringLiteral("A impressão de comprovantes não está disponível."));
    // The callback receives a record made at this moment, so later edits to the store do not
    // change what is printed.
    QCoro::Task<void> t = d_.reimprimir(contexto, pedido->toDto());
    co_await std::move(t);
}

QCoro::Task<QString> DeliveryController::compartilharComprovantes(QWidget* contexto, std::shared_ptr<VendaStore> pedido)
{
    if (!pedido) throw AppException(QStringLiteral("É necessário selecionar o pedido."));
    if (!d_.compartilhar) throw AppException(QStringLiteral("O compartilhamento de comprovantes não está disponível."));
    QCoro::Task<QString> t = d_.compartilhar(contexto, pedido->toDto());
    co_return co_await std::move(t);
}

QCoro::Task<bool> DeliveryController::autorizarCancelamento(QWidget* contexto, QString detalhes, QString mensagem)
{
    // With nobody to ask, the cancellation counts as not authorised.
    if (!d_.autorizarCancelamento) co_return false;
    QCoro::Task<bool> t = d_.autorizarCancelamento(contexto, std::move(detalhes), std::move(mensagem));
    co_return co_await std::move(t);
}

QCoro::Task<void> DeliveryController::abortDisputeIFood(QString idIFood)
{
    // Withdraws the customer's cancellation request from an order known only by its iFood id. The
    // desk's list is searched first, and the database is asked when the order is not there.
    std::shared_ptr<VendaStore> naLista;
    for (const auto& p : listaPedidos.items()) {
        const auto e = p ? p->delivery.peek() : nullptr;
        const auto f = e ? e->iFood.peek() : nullptr;
        if (f && f->id.peek() == idIFood) naLista = p;
    }
    auto repo = d_.vendaRepository;
    std::optional<QString> idVenda = naLista ? naLista->base.peek().id : std::nullopt;
    if (!idVenda && repo) {
        const auto v = co_await Background::run([repo, idIFood] { return repo->getByIdIFood(idIFood); });
        if (v) idVenda = v->base.id;
    }
    if (!idVenda || !repo) {
        // Neither the list nor the database knows the order: the message with the id is logged
        // before it is thrown.
        const QString erro = QStringLiteral("Venda não encontrada. ifoodOrderId = ") + idIFood;
        Logger::saveLogFile(erro, {}, true);
        throw AppException(erro);
    }
    const QString id = *idVenda;
    // The stored mark is cleared first. If this fails, the stores keep showing the request, in
    // agreement with the database.
    co_await Background::run([repo, id] { repo->limparSolicitacaoCancelamentoIFood(id); });
    action([&] {
        for (const auto& p : listaPedidos.items()) {
            if (!p || p->base.peek().id != id) continue;
            if (auto e = p->delivery.peek())
                if (auto f = e->iFood.peek()) f->consumidorSolicitouCancelamento.setValue(false);
        }
        // The open order is handled apart from the list because it may be another store, or one no
        // longer listed, as after updatePedido() receives a cancelled sale.
        if (auto s = pedidoController().pedido.peek(); s && s->base.peek().id == id)
            if (auto e = s->delivery.peek())
                if (auto f = e->iFood.peek()) f->consumidorSolicitouCancelamento.setValue(false);
    });
}

QCoro::Task<bool> DeliveryController::emissaoNotaFiscalHabilitada()
{
    if (!d_.flagsNotaFiscal) co_return false;
    auto ler = d_.flagsNotaFiscal;
    // Reads the flags afresh rather than trusting podeEmitirNotaFiscal, which has the value of the
    // last load. Only the second flag matters here.
    const auto flags = co_await Background::run([ler] { return ler(); });
    co_return flags && flags->second;
}

QCoro::Task<std::shared_ptr<VendaStore>> DeliveryController::transmitirNotaFiscal(QWidget* contexto, std::shared_ptr<VendaStore> pedido)
{
    if (!d_.transmissaoNotaFiscal) throw AppException(QStringLiteral("Emissão de nota fiscal indisponível."));
    auto fluxo = d_.transmissaoNotaFiscal;
    // The flow receives this controller by reference, so the controller must stay alive until the
    // task has ended.
    QCoro::Task<std::shared_ptr<VendaStore>> emitindo = fluxo(*this, contexto, std::move(pedido));
    co_return co_await std::move(emitindo);
}

QCoro::Task<bool> DeliveryController::precisaMotivoAceite(QString idIFood)
{
    auto order = d_.orderService;
    if (!order) throw AppException(QStringLiteral("A integração com o iFood não está disponível."));
    // Lets the caller know, before aceitarDisputa(), whether a reason has to be asked for; that is
    // why the reason is optional there and required in rejeitarDisputa().
    co_return co_await Background::run([order, idIFood] { return order->checkHandshakeReasons(idIFood); });
}

QCoro::Task<void> DeliveryController::aceitarDisputa(QString idIFood, std::optional<QString> motivo)
{
    auto order = d_.orderService;
    if (!order) throw AppException(QStringLiteral("A integração com o iFood não está disponível."));
    co_await Background::run([order, idIFood, motivo] { order->acceptDisputeCancellation(idIFood, motivo); });
}

QCoro::Task<void> DeliveryController::rejeitarDisputa(QString idIFood, QString motivo)
{
    auto order = d_.orderService;
    if (!order) throw AppException(QStringLiteral("A integração com o iFood não está disponível."));
    co_await Background::run([order, idIFood, motivo] { order->rejectDisputeCancellation(idIFood, motivo); });
}

// ---- what the iFood poller reaches ----

QCoro::Task<void> DeliveryController::deletePedido(std::shared_ptr<VendaStore> pedido)
{
    if (!pedido) co_return;
    const VendaDto v = pedido->toDto();
    auto repo = d_.vendaRepository;
    // The database comes first: if it throws, the order stays on the list. Unlike the overload
    // with a reason, this one checks neither the till nor the receivables and goes straight to the
    // repository.
    co_await Background::run([repo, v] { repo->deletePedidoIFood(v, true, std::nullopt); });
    const QString id = idDe(*pedido);
    action([&] { listaPedidos.modify([&](auto& l) { std::erase_if(l, [&](const auto& p) { return idDe(*p) == id; }); }); });
}

QCoro::Task<void> DeliveryController::cancelarPedido(std::shared_ptr<VendaStore> pedido,
                                                    std::optional<DeliveryPedidoMotivoCancelamento> motivoCancelamento)
{
    if (!pedido) co_return;
    // An order from outside iFood is cancelled here and now, with or without a reason. For iFood a
    // reason is required, and only a request is sent: the store and the list stay unchanged by
    // this method.
    if (!pedido->isIFood()) {
        std::optional<QString> motivo;
        if (motivoCancelamento) motivo = motivoCancelamento->descricao;
        QCoro::Task<void> excluindo = deletePedido(pedido, motivo);
        co_await std::move(excluindo);
        co_return;
    }
    if (!motivoCancelamento) throw AppException(QStringLiteral("Para o iFood, o motivo do cancelamento é obrigatório."));
    auto order = d_.orderService;
    if (!order) throw AppException(QStringLiteral("A integração com o iFood não está disponível."));
    const auto d = pedido->delivery.peek();
    const auto ifood = d ? d->iFood.peek() : nullptr;
    const std::optional<QString> idIFood = ifood ? std::optional<QString>(ifood->id.peek()) : std::nullopt;
    // The request takes the code as text, so 501 goes out as "501".
    const QString codigo = QString::number(motivoCancelamento->codigo);
    const QString descricao = motivoCancelamento->descricao;
    co_await Background::run([order, idIFood, codigo, descricao] { order->requestCancellation(idIFood, codigo, descricao); });
}

QCoro::Task<void> DeliveryController::deletePedido(std::shared_ptr<VendaStore> pedido, std::optional<QString> motivo)
{
    if (!pedido) co_return;
    const VendaDto v = pedido->toDto();
    const bool ifood = pedido->isIFood();
    auto vendas = d_.vendaService;
    auto repo = d_.vendaRepository;
    auto emCaixaFechado = d_.vendaEmCaixaFechado;
    if (!vendas) throw AppException(QStringLiteral("O cancelamento da venda não está disponível."));
    const bool cancelou = co_await Background::run([v, ifood, motivo, vendas, repo, emCaixaFechado] {
        // The stored sale: the receivables may have been settled since the desk read it.
        const std::optional<VendaDto> lida = v.base.id ? vendas->getById(*v.base.id) : std::nullopt;
        const VendaDto& venda = lida ? *lida : v;
        // The injected check decides when there is one. Otherwise a sale that was not finished
        // belongs to no closed till, and a finished one is compared with the current till of its
        // own device.
        const bool fechado = emCaixaFechado ? emCaixaFechado(venda) : [&] {
            if (!venda.dataHoraFinalizada) return false;
            const QString dispositivo = venda.idDispositivo.value_or(QString()).trimmed();
            const auto caixa = FechamentoCaixaRepositoryLocal().getCurrent(dispositivo.isEmpty() ? std::nullopt : std::optional<QString>(dispositivo));
            // The till is closed for this sale if it has a closing time or was opened after the
            // sale ended. For a sale finished at 14:00, a till opened at 18:00 means an earlier
            // one, already closed; a till opened at 08:00 and still open lets the sale be
            // cancelled. With no till found the answer is no.
            return caixa && (caixa->dataFechamento || caixa->dataAbertura > *venda.dataHoraFinalizada);
        }();
        if (fechado) throw NaoPertenceCaixaException(QStringLiteral("Não é possível excluir uma venda incluída em um caixa já fechado."));
        if (venda.existeCrediarioLiquidado.value_or(false))
            throw AppException(QStringLiteral("Não é possível excluir uma negociação que possua crediários liquidados."));
        std::function<void(Transaction&)> flags;
        // The iFood marks are written through the Transaction that the cancellation hands over, so
        // they belong to the same unit of work. For other orders the function stays empty.
        if (ifood && repo) flags = [repo, venda, motivo](Transaction& txn) { repo->deletePedidoIFood(venda, false, motivo, txn); };
        return vendas->cancelarComTransacao(venda, flags);
    });
    // The note did not cancel: the sale, its note and its receivables are as they were.
    if (!cancelou) co_return;
    const QDateTime agora = QDateTime::currentDateTime();
    const QString id = idDe(*pedido);
    action([&] {
        // Reached only after the database has accepted the cancellation. The store is marked as
        // well as removed from the list, because the detail may still be holding it.
        pedido->setDataHoraDeletado(agora);
        if (ifood) {
            if (const auto d = pedido->delivery.peek())
                if (const auto i = d->iFood.peek()) {
                    i->setMotivoCancelamento(motivo);
                    i->consumidorSolicitouCancelamento.setValue(false);
                    i->canceladoPeloIFood.setValue(false);
                }
        }
        listaPedidos.modify([&](auto& l) { std::erase_if(l, [&](const auto& p) { return idDe(*p) == id; }); });
    });
}

QCoro::Task<void> DeliveryController::editarPedido(QString idVenda)
{
    auto repo = d_.vendaRepository;
    // The editing screen gets a store built from the database, not the one on the desk, so edits
    // given up there leave the list untouched.
    const std::optional<VendaDto> venda = co_await Background::run([repo, idVenda] { return repo->getById(idVenda); });
    if (!venda) throw AppException(QStringLiteral("Não foi possível buscar o pedido."));
    if (!d_.ui) co_return;
    auto store = VendaStoreFactory::fromDto(venda);
    QCoro::Task<QVariant> aberta = d_.ui->push(QStringLiteral("/pdv/atualizar"), QVariantMap{{QStringLiteral("venda"), QVariant::fromValue(store)}});
    co_await std::move(aberta);
    // Read again whatever the screen answered, as a save, a cancellation or a deletion all show in
    // the stored sale.
    const std::optional<VendaDto> relida = co_await Background::run([repo, idVenda] { return repo->getById(idVenda); });
    // Deleted or cancelled on the sale screen: it leaves the desk.
    if (!relida) {
        action([&] { listaPedidos.modify([&](auto& l) { std::erase_if(l, [&](const auto& p) { return idDe(*p) == idVenda; }); }); });
        co_return;
    }
    auto nova = pedidoDaLista(relida);
    if (nova->cancelada()) {
        action([&] { listaPedidos.modify([&](auto& l) { std::erase_if(l, [&](const auto& p) { return idDe(*p) == idVenda; }); }); });
    } else if (const int i = indiceDe(idVenda); i >= 0) {
        if (auto d = listaPedidos.items()[static_cast<size_t>(i)]->delivery.peek()) d->stopTimer();
        action([&] { listaPedidos.modify([&](auto& l) { l[static_cast<size_t>(i)] = nova; }); });
        if (auto d = nova->delivery.peek()) d->playTimer();
    }
    // Also reached for a cancelled sale, so the detail shows the cancellation although the list no
    // longer has the order.
    d_.pedidoController->setPedido(nova);
}

void DeliveryController::updateStatusPedidoDelivery(const VendaDto& venda)
{
    // The service works on a modifiable record, so it gets a copy: the caller's sale keeps its old
    // version. The call runs on the calling thread and needs vendaService to be present.
    VendaDto v = venda;
    d_.vendaService->updateStatusPedidoDelivery(v);
}

std::string DeliveryController::toText() const
{
    // Builds a snapshot for reading, as name and value pairs separated by a comma and a line
    // break. With three orders it begins with "pedidos: 3". Values are read with peek(), and the
    // orders and filters appear only as counts.
    std::string out;
    auto linha = [&](const char* nome, const std::string& valor) {
        if (!out.empty()) out += ",\n";
        out += nome;
        out += ": ";
        out += valor;
    };
    linha("pedidos", std::to_string(listaPedidos.size()));
    linha("qtdPedidosComErroCatalogo", std::to_string(qtdPedidosComErroCatalogo.peek()));
    linha("qtdPedidosComErroIFood", std::to_string(qtdPedidosComErroIFood.peek()));
    linha("isLoading", isLoading.peek() ? "true" : "false");
    linha("filtrosStatusSelecionados", std::to_string(filtrosStatusSelecionados.peek().size()));
    linha("podeEmitirNotaFiscal", podeEmitirNotaFiscal.peek() ? "true" : "false");
    linha("iFoodConfigurado", iFoodConfigurado.peek() ? "true" : "false");
    return out;
}

// ---- what deleting an order on the desk asks ----

std::optional<VendaDto> DeliveryController::buscarVendaById(const QString& idVenda) const
{
    // Uses the service when there is one; the repository can stand in because the constructor
    // guarantees it.
    return d_.vendaService ? d_.vendaService->getById(idVenda) : d_.vendaRepository->getById(idVenda);
}

QCoro::Task<bool> DeliveryController::checkPedidoEmCaixaFechado(QWidget* contexto, QString idVenda)
{
    // The widget may be destroyed while the sale is being read. QPointer then turns null, the
    // dialog is skipped and the answer is still given.
    QPointer<QWidget> c = contexto;
    auto vendas = d_.vendaService;
    auto repo = d_.vendaRepository;
    const std::optional<VendaDto> venda = co_await Background::run([vendas, repo, idVenda] {
        return vendas ? vendas->getById(idVenda) : repo->getById(idVenda);
    });
    // True means that the order must not be cancelled. A sale that is not found, or that belongs
    // to the open till, passes; an unknown till counts as not open and goes on to the next test.
    if (!venda || venda->pertenceAoCaixaAberto.value_or(false)) co_return false;
    // Without payments there is nothing a closed till could have counted, so the order may be
    // cancelled.
    if (venda->pagamento.formasPagamento.isEmpty()) co_return false;
    if (c) {
        QCoro::Task<void> mostrando =
            ErrorDialog::show(c, QStringLiteral("Não é possível cancelar um pedido com pagamento já incluído em um caixa já fechado."));
        co_await std::move(mostrando);
    }
    co_return true;
}

QCoro::Task<VendaOrdemPagamentoDto> DeliveryController::excluirOrdemPagamentoAPI(VendaOrdemPagamentoDto ordem)
{
    auto api = d_.ordemPagamentoApi;
    if (!api) throw AppException(QStringLiteral("O serviço de ordens de pagamento não está disponível."));
    const int id = ordem.idOrdemPagamento;
    co_await Background::run([api, id] { api->cancelarOrdemPagamento(id); });
    // Marked only after the service has cancelled it. The change is in the returned copy alone;
    // saving it is up to the caller.
    ordem.status = EnumStatusOrdemPagamento::cancelada;
    co_return ordem;
}

std::optional<NotaFiscalDto> DeliveryController::getNFe(const QString& idNotaFiscal) const
{
    // The id is only checked for existence here. What is returned is the result of the search by
    // referenced note, which may be empty even though the note exists.
    if (!NotaFiscalLeitura::getById(idNotaFiscal)) return std::nullopt;
    return NotaFiscalRepositoryLocal().getByIdNotaFiscalReferenciada(idNotaFiscal);
}

std::optional<PagamentoIntegradoPOSDto> DeliveryController::buscarAplicativoTransacao(const QString& id) const
{
    // An injected lookup takes precedence over the local service.
    if (d_.aplicativoTransacao) return d_.aplicativoTransacao(id);
    return PagamentoIntegradoPOSService().getById(id);
}

QCoro::Task<QDateTime> DeliveryController::cancelarTransacaoPos(VendaFormaPagamentoDto pagamento)
{
    if (!d_.cancelarTransacaoPos) throw AppException(QStringLiteral("A integração com os terminais de pagamento não está disponível."));
    QCoro::Task<QDateTime> t = d_.cancelarTransacaoPos(std::move(pagamento));
    co_return co_await std::move(t);
}

QCoro::Task<bool> DeliveryController::imprimeCancelamento(bool temPix)
{
    auto comprovantes = d_.comprovantes;
    auto config = d_.configComprovantes;
    if (!comprovantes || !config) co_return false;
    co_return co_await Background::run([comprovantes, config, temPix] {
        // Only an enabled printer counts here; a print point, which is enough for
        // imprimirPedido(), is not considered.
        if (!comprovantes->temImpressoraHabilitada()) return false;
        const ConfigComprovantesDto c = config->getConfig();
        // The Pix setting matters only if the order had a Pix payment: with the cancellation
        // receipt off and Pix on, temPix true prints and temPix false does not.
        return c.habilitadoCancelamento || (c.habilitadoPix && temPix);
    });
}

QCoro::Task<void> DeliveryController::imprimirCancelamento(std::shared_ptr<VendaStore> pedido)
{
    if (!pedido) co_return;
    auto comprovantes = d_.comprovantes;
    if (!comprovantes) throw AppException(QStringLiteral("A impressão de comprovantes não está disponível."));
    // The record is taken before the wait, so the receipt shows the sale as it was when printing
    // was asked for.
    const VendaDto venda = pedido->toDto();
    auto config = d_.configComprovantes;
    auto leitura = co_await Background::run([venda, config] {
        const ConfigComprovantesDto c = config ? config->getConfig() : ConfigComprovantesDto{};
        std::optional<NotaFiscalDto> nota;
        const QString idNota = venda.idNotaFiscal.value_or(QString()).trimmed();
        // An id that is missing or made of blanks means there is no note to look up, and the
        // receipt is printed without one.
        if (!idNota.isEmpty()) nota = NotaFiscalLeitura::getById(idNota);
        return std::make_pair(c.habilitadoLogoEmpresa, nota);
    });
    QCoro::Task<void> imprimindo = comprovantes->imprimirCancelamento(venda, leitura.second, leitura.first);
    co_await std::move(imprimindo);
}

QCoro::Task<void> DeliveryController::cancelarPedidoCatalogoOnline(std::shared_ptr<VendaStore> pedido)
{
    if (!pedido) co_return;
    auto vendas = d_.vendaService;
    if (!vendas) throw AppException(QStringLiteral("O serviço de vendas não está disponível."));
    const VendaDto v = pedido->toDto();
    // Only the service is called; the store and the desk's list are left as they are.
    co_await Background::run([vendas, v] { vendas->cancelarPedidoCatalogoOnline(v); });
}

QCoro::Task<void> DeliveryController::checkOrderStillAlive(QString idIFood)
{
    auto order = d_.orderService;
    if (!order) throw AppException(QStringLiteral("A integração com o iFood não está disponível."));
    // The call gives no result, so a normal end means the service raised no objection, and an
    // exception passes on to the caller.
    co_await Background::run([order, idIFood] { order->checkOrderStillAlive(idIFood); });
}

QCoro::Task<bool> DeliveryController::isOnline()
{
    // An injected check replaces the real connectivity test, so the answer can be given without a
    // network.
    if (d_.online) {
        QCoro::Task<bool> t = d_.online();
        co_return co_await std::move(t);
    }
    co_return co_await ConnectivityCheck::isOnline();
}
