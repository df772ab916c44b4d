/*
 * Gives the default behaviour behind the delivery payment page: charging an order on the counter
 * payment page, picking its customer and fee, handing over the saved order and going back to the
 * desk. Two slots shared by the whole process hold functions installed at run time, one that
 * checks a sale against the centralised base and one that receives a saved order. While a slot is
 * empty, a call through it completes without doing anything.
 */
#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"

#include <QVariant>

#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/integracoes/delivery/submodules/taxa/repositories/taxa_delivery_repository_local.h"
#include "modules/integracoes/delivery/submodules/taxa/taxa_delivery_module.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/classes/background.h"
#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/module/router.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

VersaoVendaCloud::Verificador& verificadorInstalado()
{
    // Being local to the function, the slot is built on first use, so an install that runs during
    // static initialisation still finds it ready.
    static VersaoVendaCloud::Verificador v;
    return v;
}

bool temPagamentoNaoSalvoHost(const VendaStore& venda)
{
    // A sale without a payment store has nothing unsaved.
    if (const auto& p = venda.pagamento.peek())
        for (const auto& f : p->formasPagamentos())
            if (!f->pagamentoSalvo()) return true;
    return false;
}

// The customer as the order keeps it: a copy of the record with its chosen address.
std::shared_ptr<VendaClienteStore> clienteDoDelivery(const ClienteDto& cliente)
{
    return VendaClienteStoreFactory::fromClienteDto(cliente);
}

}  // namespace

// There is one slot, so a later install replaces the earlier function.
void VersaoVendaCloud::instalar(Verificador verificador) { verificadorInstalado() = std::move(verificador); }

namespace {
NovoPedidoDelivery::Entrega& entregaInstalada()
{
    static NovoPedidoDelivery::Entrega e;
    return e;
}
}  // namespace

void NovoPedidoDelivery::instalar(Entrega entrega) { entregaInstalada() = std::move(entrega); }

QCoro::Task<void> NovoPedidoDelivery::entregar(std::shared_ptr<VendaStore> venda)
{
    if (!entregaInstalada()) co_return;
    // Works on a copy because the slot may be replaced while the task is suspended. If the
    // function is a coroutine lambda, its captures live in the function object, which has to
    // outlast the wait.
    const Entrega entrega = entregaInstalada();
    QCoro::Task<void> t = entrega(std::move(venda));
    co_await std::move(t);
}

QCoro::Task<void> VersaoVendaCloud::validar(std::shared_ptr<VendaStore> venda)
{
    if (!BaseCentralizadaContext::ativada() || !verificadorInstalado()) co_return;
    // Copied for the same reason as in entregar: the function must stay alive until its task has
    // finished.
    const Verificador verificador = verificadorInstalado();
    QCoro::Task<void> verificando = verificador(std::move(venda));
    co_await std::move(verificando);
}

QCoro::Task<void> IPagamentoHost::validarVendaComCloud(QWidget*, std::shared_ptr<VendaStore> venda)
{
    QCoro::Task<void> validando = VersaoVendaCloud::validar(std::move(venda));
    co_await std::move(validando);
}

QCoro::Task<void> IPagamentoHost::pagamentoDireto(QWidget*)
{
    // The host keeps only a weak pointer; this strong one holds the router alive while the page is
    // open.
    auto router = this->router();
    if (!router) co_return;
    auto v = venda();
    // The copy has to be taken before the cash payment is added below, or restoring it would bring
    // that payment back. It is null when the sale had no payment store.
    const auto antes = v->pagamento.peek() ? v->pagamento.peek()->clone() : nullptr;
    const bool semPagamentos = !v->pagamento.peek() || v->pagamento.peek()->formasPagamentos().empty();
    // An attendance, a sale with payments or a total of zero goes to the page as it is. A delivery
    // with a total of 50 and no payments gets one cash payment of 50.
    if (!v->isAtendimento() && semPagamentos && v->valorTotal() > 0) {
        auto dinheiro = std::make_shared<VendaFormaPagamentoStore>(VendaFormaPagamentoStore::Campos{
            .idVenda = v->base.peek().id,
            .idDispositivo = idDispositivo(),
            .formaPagamento = EnumFormaPagamento::dinheiro,
            .valor = v->valorTotal(),
        });
        action([&] {
            // The payment store may not exist yet, and the next line needs one to add to.
            if (!v->pagamento.peek()) v->setPagamento(std::make_shared<VendaPagamentoStore>());
            v->pagamento.peek()->adicionarPagamento(dinheiro);
        });
    }
    // The wait ends when the page is left. If a payment is still unsaved then, the copy replaces
    // the whole payment store, so the suggested cash payment goes away together with whatever was
    // entered on the page.
    const QString rota = Routing().page(QStringLiteral("pdv_pagamento")).to();
    QCoro::Task<QVariant> aberta = router->push(rota);
    co_await std::move(aberta);
    // Left without finishing: the order keeps the payments it had before.
    if (temPagamentoNaoSalvoHost(*v)) v->setPagamento(antes);
}

QCoro::Task<void> IPagamentoHost::selecionarClienteDelivery(QWidget*)
{
    const QVariantMap semArgumentos;
    const QString path = Routing().module(QStringLiteral("cliente")).page(QStringLiteral("buscar")).to();
    const std::optional<ClienteDto> escolhido = co_await BuscaRota::selecionar<ClienteDto>(path, semArgumentos);
    if (escolhido) venda()->setCliente(clienteDoDelivery(*escolhido));
}

QCoro::Task<std::vector<TaxaDeliveryDto>> IPagamentoHost::buscarTaxasDelivery()
{
    // The repository is created inside the function handed over, so the work captures nothing from
    // the host.
    auto lendo = Background::run([] { return TaxaDeliveryRepositoryLocal().getAll(); });
    std::vector<TaxaDeliveryDto> taxas = co_await std::move(lendo);
    co_return taxas;
}

QCoro::Task<std::optional<TaxaDeliveryDto>> IPagamentoHost::selecionarTaxaDelivery(QWidget*)
{
    QCoro::Task<std::optional<TaxaDeliveryDto>> escolhendo = TaxaDeliveryModule::selecionar();
    std::optional<TaxaDeliveryDto> escolhida = co_await std::move(escolhendo);
    co_return escolhida;
}

QCoro::Task<void> IPagamentoHost::adicionarNovoPedidoDelivery(std::shared_ptr<VendaStore> venda)
{
    QCoro::Task<void> t = NovoPedidoDelivery::entregar(std::move(venda));
    co_await std::move(t);
}

void IPagamentoHost::voltarAoDelivery(QWidget*)
{
    auto r = this->router();
    if (!r) return;
    Router& router = *r;
    const auto desk = Routing().module(QStringLiteral("delivery")).withRoute();
    bool temDesk = false;
    // The stack is searched before popping, because the target depends on it. With a desk below
    // the payment page the pop stops at the desk; with no desk on the stack it is asked to stop at
    // the sale screen instead.
    for (const QString& p : router.stackPaths()) temDesk = temDesk || desk(p);
    router.popUntil(temDesk ? desk : Routing().module(QStringLiteral("pdv")).withRoute());
}
