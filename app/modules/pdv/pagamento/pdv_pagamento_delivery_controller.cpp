/*
 * Turns the choices made on the delivery page into changes of the host's open order, and registers
 * that order. The order is asked of the host again on each use and is not kept here; the
 * controller's own state is the fee list, the flag of a running registration and a shared alive
 * flag. Actions that wait copy that alive flag before their first wait and test it before touching
 * the controller afterwards. The path ends in registrar(), which runs podeFinalizar(), reads the
 * typed fields from the screen and then either charges at once or saves the order and hands it
 * over.
 */
#include "modules/pdv/pagamento/pdv_pagamento_delivery_controller.h"

#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/string_extension.h"

PdvPagamentoDeliveryController::PdvPagamentoDeliveryController(IPagamentoHost& host, IPagamentoDeliveryUi& ui)
    : host_(host), ui_(ui)
{
    // An order always has its delivery part; one that came without it starts as a new counter order.
    auto v = venda();
    action([&] {
        if (!v->delivery.peek()) v->delivery = std::make_shared<VendaDeliveryStore>(EnumDeliveryPedidoStatus::aberto, std::nullopt);
        auto& d = *v->delivery.peek();
        if (!d.pagamento.peek()) d.pagamento = std::make_shared<VendaDeliveryPagamentoStore>(0);
    });
}

// Waiting coroutines hold their own copy of the pointer, so they can still read this false after
// the controller is gone.
PdvPagamentoDeliveryController::~PdvPagamentoDeliveryController() { *vivo_ = false; }

std::shared_ptr<VendaStore> PdvPagamentoDeliveryController::venda() const { return host_.venda(); }

// Dereferences without a test: the order must have its delivery part, which the constructor
// provides for the order open at that time. pagamento() relies on the same step.
VendaDeliveryStore& PdvPagamentoDeliveryController::delivery() const { return *venda()->delivery(); }

VendaDeliveryPagamentoStore& PdvPagamentoDeliveryController::pagamento() const { return *delivery().pagamento(); }

QCoro::Task<void> PdvPagamentoDeliveryController::buscarTaxas()
{
    // A QCoro task starts running at the call, so this copy is taken while the controller surely
    // exists.
    const std::shared_ptr<bool> vivo = vivo_;
    try {
        QCoro::Task<std::vector<TaxaDeliveryDto>> lendo = host_.buscarTaxasDelivery();
        std::vector<TaxaDeliveryDto> lidas = co_await std::move(lendo);
        // The list is replaced in one assignment after a full read; a failed read leaves the
        // previous list and its count in force.
        if (*vivo) taxas_ = std::move(lidas);
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the dialog is detached and this
        // coroutine ends without waiting for it to close.
        if (*vivo) detach(ui_.showError(std::current_exception()));
    }
}

// With exactly one registered fee the button is withheld, since onEntregaPressed() applies that
// fee by itself. With 0 or 2 fees registered, a fee on the order can be cleared.
bool PdvPagamentoDeliveryController::podeLimparTaxa() const
{
    return delivery().taxaEntrega() != nullptr && qtdTaxas() != 1;
}

bool PdvPagamentoDeliveryController::entrega() const
{
    return delivery().tipoEntrega() == EnumDeliveryTipoEntrega::entregaNoEndereco;
}

// One condition serves both the page, which shows the payment card by it, and the checks in
// podeFinalizar() and registrar(), so a method is demanded just when it can be chosen.
bool PdvPagamentoDeliveryController::pagamentoNaEntregaVisivel() const
{
    return entrega() && pagamento().momentoCobranca() == EnumDeliveryMomentoCobranca::cobrancaNaEntrega;
}

QString PdvPagamentoDeliveryController::textoTipo() const
{
    const auto tipo = delivery().tipoEntrega();
    if (tipo == EnumDeliveryTipoEntrega::entregaNoEndereco) return QStringLiteral("entrega");
    if (tipo == EnumDeliveryTipoEntrega::retiradaNoLocal) return QStringLiteral("retirada");
    return QStringLiteral("entrega/retirada");
}

// The ready status depends on the type. Pick-up gives aberto, emPreparo, prontoParaRetirar;
// delivery to the address gives aberto, emPreparo, prontoParaEntregar, saiuParaEntrega; with no
// type chosen the list ends at prontoParaEntregar.
std::vector<EnumDeliveryPedidoStatus> PdvPagamentoDeliveryController::opcoesStatus() const
{
    const auto tipo = delivery().tipoEntrega();
    std::vector<EnumDeliveryPedidoStatus> out{EnumDeliveryPedidoStatus::aberto, EnumDeliveryPedidoStatus::emPreparo};
    out.push_back(tipo == EnumDeliveryTipoEntrega::retiradaNoLocal ? EnumDeliveryPedidoStatus::prontoParaRetirar
                                                                   : EnumDeliveryPedidoStatus::prontoParaEntregar);
    if (tipo == EnumDeliveryTipoEntrega::entregaNoEndereco) out.push_back(EnumDeliveryPedidoStatus::saiuParaEntrega);
    return out;
}

QCoro::Task<void> PdvPagamentoDeliveryController::alterarStatus(QPoint posicao)
{
    const std::shared_ptr<bool> vivo = vivo_;
    try {
        QCoro::Task<std::optional<EnumDeliveryPedidoStatus>> escolhendo = ui_.escolherStatus(posicao, opcoesStatus());
        const auto status = co_await std::move(escolhendo);
        // Closing the menu without a choice gives no value and leaves the status as it was.
        if (*vivo && status) delivery().setStatus(*status);
    } catch (...) {
        if (*vivo) detach(ui_.showError(std::current_exception()));
    }
}

void PdvPagamentoDeliveryController::onEntregaPressed()
{
    auto& d = delivery();
    action([&] {
        // The counterpart of deliveryParaRetirada(): a ready-for-pick-up status becomes
        // ready-for-delivery. The way back is not exact: saiuParaEntrega turns into
        // prontoParaRetirar on pick-up and returns here as prontoParaEntregar.
        if (d.statusEmProntoParaRetirar()) d.setStatus(EnumDeliveryPedidoStatus::prontoParaEntregar);
        d.setTipoEntrega(EnumDeliveryTipoEntrega::entregaNoEndereco);
        // A single registered fee leaves nothing to choose, so it is applied at once. With none or
        // several, the order's present fee stays untouched.
        if (qtdTaxas() == 1) {
            const auto& unica = taxas().front();
            d.setTaxaEntrega(VendaDeliveryTaxaEntregaStoreFactory::fromTaxaEntrega(unica.nome, unica.valor));
        }
    });
}

namespace {

// A status of delivery to the address follows the type only when the type does change: a
// pick-up status on an order still delivered to the address could not be saved.
void deliveryParaRetirada(VendaDeliveryStore& d)
{
    action([&] {
        if (d.statusEmProntoParaEntregar() || d.statusEmSaiuParaEntrega()) d.setStatus(EnumDeliveryPedidoStatus::prontoParaRetirar);
        d.setTipoEntrega(EnumDeliveryTipoEntrega::retiradaNoLocal);
    });
}

}  // namespace

QCoro::Task<void> PdvPagamentoDeliveryController::onRetiradaPressed()
{
    const std::shared_ptr<bool> vivo = vivo_;
    // This own pointer keeps the delivery part alive during the question, and the answer is
    // applied to the very order part it was asked about.
    auto d = venda()->delivery();
    if (d->tipoEntrega() == EnumDeliveryTipoEntrega::entregaNoEndereco && d->taxaEntrega()) {
        try {
            QCoro::Task<bool> perguntando = ui_.confirmarRemocaoTaxa();
            const bool confirmou = co_await std::move(perguntando);
            // Nothing has been written up to here, so a refusal leaves both the type and the fee
            // as they were.
            if (!*vivo || !confirmou) co_return;
            action([&] {
                d->setTaxaEntrega(nullptr);
                deliveryParaRetirada(*d);
            });
        } catch (...) {
            if (*vivo) detach(ui_.showError(std::current_exception()));
        }
        co_return;
    }
    // Without a fee to lose, or when the type was not delivery to the address, the change needs no
    // question.
    deliveryParaRetirada(*d);
}

QCoro::Task<void> PdvPagamentoDeliveryController::selecionarCliente()
{
    const std::shared_ptr<bool> vivo = vivo_;
    try {
        QCoro::Task<void> escolhendo = host_.selecionarClienteDelivery(ui_.context());
        co_await std::move(escolhendo);
    } catch (...) {
        if (*vivo) detach(ui_.showError(std::current_exception()));
    }
}

void PdvPagamentoDeliveryController::limparCliente() { venda()->setCliente(nullptr); }

QCoro::Task<void> PdvPagamentoDeliveryController::selecionarTaxa()
{
    const std::shared_ptr<bool> vivo = vivo_;
    try {
        // Thrown inside the try, so this message reaches the same error dialog as a failed read.
        if (!venda()->isDelivery())
            throw AppException(QStringLiteral("\"Taxa de entrega\" está disponível apenas para delivery."));
        // The list as it is stored now: fees may have been registered since the page opened.
        QCoro::Task<void> lendo = buscarTaxas();
        // buscarTaxas() handles its own errors and does not rethrow: after a failed read its
        // dialog is shown and the selection goes on.
        co_await std::move(lendo);
        if (!*vivo) co_return;
        QCoro::Task<std::optional<TaxaDeliveryDto>> escolhendo = host_.selecionarTaxaDelivery(ui_.context());
        const auto taxa = co_await std::move(escolhendo);
        if (*vivo && taxa) delivery().setTaxaEntrega(VendaDeliveryTaxaEntregaStoreFactory::fromTaxaEntregaDto(*taxa));
    } catch (...) {
        if (*vivo) detach(ui_.showError(std::current_exception()));
    }
}

void PdvPagamentoDeliveryController::limparTaxa() { delivery().setTaxaEntrega(nullptr); }

void PdvPagamentoDeliveryController::setMomentoCobranca(EnumDeliveryMomentoCobranca m) { pagamento().setMomentoCobranca(m); }

void PdvPagamentoDeliveryController::setFormaPagamentoEntrega(EnumDeliveryFormaPagamentoEntrega f)
{
    pagamento().setFormaPagamentoEntrega(f);
}

// The order of the checks decides which message is seen when several data are missing. A customer
// whose name is only spaces counts as missing. A fee is demanded from 2 registered fees on, and
// only for delivery to the address.
void PdvPagamentoDeliveryController::podeFinalizar() const
{
    const auto& d = delivery();
    const auto& p = pagamento();
    if (!d.tipoEntrega()) throw AppException(QStringLiteral("Informe o tipo de entrega."));
    const auto& cliente = venda()->cliente();
    if (!cliente || cliente->nome().trimmed().isEmpty()) throw AppException(QStringLiteral("Informe o cliente."));
    if (!p.momentoCobranca()) throw AppException(QStringLiteral("Informe o momento da cobrança."));
    if (pagamentoNaEntregaVisivel() && !p.formaPagamentoEntrega())
        throw AppException(QStringLiteral("Informe o método de pagamento na Entrega."));
    if (entrega() && qtdTaxas() >= 2 && !d.taxaEntrega()) throw AppException(QStringLiteral("Informe a taxa de entrega"));
}

QCoro::Task<bool> PdvPagamentoDeliveryController::registrar()
{
    // The flag is set before the first wait, so a second call made while a dialog or a save is
    // pending returns here without effect.
    if (registrando_) co_return false;
    registrando_ = true;
    const std::shared_ptr<bool> vivo = vivo_;
    bool saiu = false;
    try {
        podeFinalizar();
        if (!ui_.validarFormulario()) {
            registrando_ = false;
            co_return false;
        }
        auto& p = pagamento();
        // The typed fields count only while their card applies. Card takes the brand, cash takes
        // the change amount, Pix takes neither; an empty change field is stored as 0.
        if (pagamentoNaEntregaVisivel()) {
            if (p.formaPagamentoEntrega() == EnumDeliveryFormaPagamentoEntrega::cartao) {
                p.setBandeiraCartao(ui_.textoBandeira());
            } else if (p.formaPagamentoEntrega() == EnumDeliveryFormaPagamentoEntrega::dinheiro) {
                const QString troco = ui_.textoTroco().trimmed();
                p.setTroco(troco.isEmpty() ? 0 : StringExtension::convertToDouble(troco));
            }
        }
        QWidget* ctx = ui_.context();
        // podeFinalizar() has already refused an order without a charging moment, so the else
        // branch means charging on delivery or pick-up. The charge-now branch leaves the result
        // false.
        if (p.momentoCobranca() == EnumDeliveryMomentoCobranca::cobrancaAntecipada) {
            QCoro::Task<void> pagando = host_.pagamentoDireto(ctx);
            co_await std::move(pagando);
        } else {
            QCoro::Task<bool> salvando = host_.finalizarVenda(ctx, false);
            // A false answer means nothing was finished: the page stays and the result is false.
            if (co_await std::move(salvando)) {
                if (auto salvo = host_.ultimaVenda()) {
                    QCoro::Task<void> entregando = host_.adicionarNovoPedidoDelivery(salvo);
                    co_await std::move(entregando);
                }
                // The last sale is reset after it was read and handed over; resetting it earlier
                // would leave nothing to pass on.
                host_.resetUltimaVenda();
                saiu = true;
                host_.voltarAoDelivery(ctx);
            }
        }
    } catch (...) {
        if (*vivo) detach(ui_.showError(std::current_exception()));
    }
    // Leaving the page may have destroyed the controller, so the flag is written only while it
    // lives. The result sits in a local for the same reason.
    if (*vivo) registrando_ = false;
    co_return saiu;
}
