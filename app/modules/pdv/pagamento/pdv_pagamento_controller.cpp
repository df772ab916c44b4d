/*
 * Runs the payment page's actions on the host's open sale: the host supplies the sale, permissions
 * and POS operations, the page supplies the dialogs, and `PagamentoRateio` does the arithmetic.
 * Most actions follow one path: refuse what the sale's state forbids, wait for a dialog, change
 * the payments, then share the amounts again. Errors end in the page's error dialog instead of
 * reaching the caller. The typed amount is shared between the digit keys and the adding of
 * payments, which restarts it so that the next digit begins a new amount. Finishing is guarded by
 * `pronto`, which is lowered while it runs.
 */
#include "modules/pdv/pagamento/pdv_pagamento_controller.h"

#include <algorithm>

#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/stores/base_store_fields.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// A sale without a list of payment orders has none that match, so it passes the checks built on
// this.
bool algumaOrdem(const VendaStore& venda, const std::function<bool(const VendaOrdemPagamentoStore&)>& teste)
{
    const auto& lista = venda.ordensPagamento();
    if (!lista) return false;
    return std::any_of(lista->items().begin(), lista->items().end(), [&](const auto& o) { return teste(*o); });
}

// An `exception_ptr` can't be inspected directly, so it is rethrown here to learn its type.
bool cancelado(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Host and page are kept as references, and suspended coroutines still use them through `this`, so
// both they and this controller must outlive any running action.
PdvPagamentoController::PdvPagamentoController(IPagamentoHost& host, IPagamentoUi& ui,
                                               std::shared_ptr<VendaStore> vendaEntregue, bool popToPDV)
    : host_(host), ui_(ui), vendaEntregue_(std::move(vendaEntregue)), popToPDV_(popToPDV)
{
}

// Asked from the host each time, not cached. Actions that wait on dialogs hold the result in a
// local, so they finish on the sale they began with.
std::shared_ptr<VendaStore> PdvPagamentoController::venda() const { return host_.venda(); }

bool PdvPagamentoController::temItemAtivo() const { return !venda()->itensNaoCancelados().empty(); }

// The payment as the sale controller creates it; a card asks the POS data first when enabled.
QCoro::Task<void> PdvPagamentoController::incluir(EnumFormaPagamento forma, double valor, bool modificado,
                                                  std::optional<QDateTime> vencimento)
{
    // Also turns away NaN. An amount of 0 adds nothing and raises no error, which is what happens
    // when a new form is chosen for a sale already covered by cash or fixed payments.
    if (!(valor > 0)) co_return;
    auto v = venda();
    auto pagamento = std::make_shared<VendaFormaPagamentoStore>(VendaFormaPagamentoStore::Campos{
        .idVenda = v->base.peek().id,
        .idDispositivo = host_.idDispositivo(),
        .formaPagamento = forma,
        .valor = valor,
        .modificado = modificado,
        .vencimento = vencimento,
    });
    // The card data is asked before the payment joins the sale, so a cancelled dialog never leaves
    // a half-filled payment in it.
    if (FormaPagamento::isCartao(forma) && host_.verificaInformacoesPosHabilitado()) {
        QCoro::Task<bool> pedindo = ui_.informarDadosPos(pagamento);
        const bool informado = co_await std::move(pedindo);
        // Thrown rather than returned so that the caller skips its closing steps;
        // `adicionarFormaPagamento` recognises this type and shows no error.
        if (!informado) throw OperationCanceledException();
    }
    action([&] {
        if (!v->pagamento.peek()) v->setPagamento(std::make_shared<VendaPagamentoStore>());
        v->pagamento.peek()->adicionarPagamento(pagamento);
    });
}

// Takes one of three paths: a single free payment of another form is converted, cash asks for an
// amount, and anything else shares the amounts with a new payment. Choosing the form that the
// single payment already has is not a conversion: cash reopens its amount, while a second card
// payment of the same form splits the value.
QCoro::Task<void> PdvPagamentoController::adicionarFormaPagamento(EnumFormaPagamento forma)
{
    try {
        auto v = venda();
        if (algumaOrdem(*v, [](const auto& o) { return o.pendente(); }))
            throw AppException(QStringLiteral("Não é permitido adicionar uma forma de pagamento com ordem de pagamento pendente."));
        QCoro::Task<void> caixa = host_.validarCaixaAberto();
        co_await std::move(caixa);
        if (v->isAtendimento() && forma == EnumFormaPagamento::crediario)
            throw AppException(QStringLiteral("Não é possível realizar o pagamento de um atendimento com crediário."));
        // Worked out before the payments change, so the new due date follows the store-credit
        // payments already there. It stays empty for other forms.
        std::optional<QDateTime> vencimento;
        if (forma == EnumFormaPagamento::crediario) vencimento = PagamentoRateio::proximoVencimento(*v, agora());

        const auto& pagamentos = v->pagamento();
        const bool unico = pagamentos && pagamentos->formasPagamentos().size() == 1;
        FormaPagamentoPtr existente = unico ? pagamentos->formasPagamentos().front() : nullptr;
        if (existente && !existente->fixada() && existente->formaPagamento() != forma) {
            // One free payment of another form: it changes form and keeps its amount.
            if (FormaPagamento::isCartao(forma) && host_.verificaInformacoesPosHabilitado()) {
                // The dialog fills a clone, so cancelling leaves the original payment with its
                // form and data. Only a confirmed clone takes its place.
                auto copia = existente->clone();
                copia->setFormaPagamento(forma);
                QCoro::Task<bool> pedindo = ui_.informarDadosPos(copia);
                const bool informado = co_await std::move(pedindo);
                if (!informado) co_return;
                ui_.destacar();
                action([&] {
                    pagamentos->removerPagamento(existente);
                    pagamentos->adicionarPagamento(copia);
                });
            } else {
                ui_.destacar();
                existente->setFormaPagamento(forma);
            }
            // Set even when empty: a payment converted from store credit to another form must lose
            // its old due date.
            if (const auto& atual = v->pagamento(); atual && !atual->formasPagamentos().empty())
                atual->formasPagamentos().front()->setVencimento(vencimento);
        } else if (forma == EnumFormaPagamento::dinheiro) {
            // A free cash payment is edited instead of adding a second one, and its current amount
            // is what the dialog proposes.
            FormaPagamentoPtr dinheiro;
            if (pagamentos)
                for (const auto& f : pagamentos->formasPagamentos())
                    if (f->formaPagamento() == EnumFormaPagamento::dinheiro && !f->fixada()) {
                        dinheiro = f;
                        break;
                    }
            const double restante = v->valorRestante();
            QCoro::Task<double> pedindo = ui_.informarValor(restante, dinheiro ? dinheiro->valor() : restante, true);
            const double valor = co_await std::move(pedindo);
            if (!(valor > 0)) co_return;
            if (!dinheiro) {
                // Accepting exactly what is left keeps the payment unmodified. With 80.00
                // remaining, typing 80.00 passes false and typing 100.00 passes true.
                QCoro::Task<void> incluindo = incluir(EnumFormaPagamento::dinheiro, valor, valor != restante, std::nullopt);
                co_await std::move(incluindo);
            } else if (valor != dinheiro->valor()) {
                ui_.destacar();
                action([&] {
                    dinheiro->setModificado(true);
                    dinheiro->setValor(valor);
                });
            }
        } else {
            // The existing free payments are lowered here, before the new one is included with the
            // share that this answers.
            const double valor = PagamentoRateio::dividirComNova(*v);
            QCoro::Task<void> incluindo = incluir(forma, valor, false, vencimento);
            co_await std::move(incluindo);
        }
        ui_.rolarParaFim();
        // The next digit key then starts a fresh amount on the last payment instead of extending
        // the previous text.
        digitado.reiniciar();
    } catch (...) {
        const auto erro = std::current_exception();
        if (!cancelado(erro)) detach(ui_.showError(erro));
    }
}

QCoro::Task<void> PdvPagamentoController::onCartaoPressed()
{
    // Drops a repeated key or tap while the card type dialog is open. The flag covers only that
    // dialog, so it is lowered on the error path too and before the payment is added.
    if (dialogoCartao_) co_return;
    dialogoCartao_ = true;
    std::optional<EnumFormaPagamento> forma;
    try {
        QCoro::Task<std::optional<EnumFormaPagamento>> escolhendo = ui_.selecionarTipoCartao();
        forma = co_await std::move(escolhendo);
    } catch (...) {
        dialogoCartao_ = false;
        detach(ui_.showError(std::current_exception()));
        co_return;
    }
    dialogoCartao_ = false;
    if (!forma) co_return;
    QCoro::Task<void> adicionando = adicionarFormaPagamento(*forma);
    co_await std::move(adicionando);
}

// Changes only this payment; the others are not shared again.
QCoro::Task<void> PdvPagamentoController::alterarValor(std::shared_ptr<VendaFormaPagamentoStore> pagamento)
{
    try {
        if (pagamento->transacaoAtiva())
            throw AppException(QStringLiteral("Não é possível alterar o valor após efetuar o pagamento."));
        auto v = venda();
        QCoro::Task<double> pedindo = ui_.informarValor(v->valorRestante(), pagamento->valor(),
                                                        pagamento->formaPagamento() == EnumFormaPagamento::dinheiro);
        const double valor = co_await std::move(pedindo);
        if (!(valor > 0)) co_return;
        action([&] {
            // The flag is set before the amount because it compares with the old one. A fixed
            // payment is marked modified even when the same amount is confirmed; a free one only
            // when the amount differs.
            pagamento->setModificado(pagamento->fixada() || valor != pagamento->valor());
            pagamento->setValor(valor);
        });
    } catch (...) {
        detach(ui_.showError(std::current_exception()));
    }
}

void PdvPagamentoController::alterarVencimento(const std::shared_ptr<VendaFormaPagamentoStore>& pagamento,
                                               const QDateTime& data)
{
    pagamento->setVencimento(data);
}

QCoro::Task<void> PdvPagamentoController::alterarInformacoesPos(std::shared_ptr<VendaFormaPagamentoStore> pagamento)
{
    try {
        if (pagamento->transacaoAtiva())
            throw AppException(QStringLiteral("Não é possível alterar as informações do cartão após efetuar o pagamento."));
        // The dialog works on the payment itself, not on a clone, and its answer is not needed
        // because nothing follows it.
        QCoro::Task<bool> pedindo = ui_.informarDadosPos(pagamento);
        co_await std::move(pedindo);
    } catch (...) {
        detach(ui_.showError(std::current_exception()));
    }
}

// The checks run from plain refusals to questions, and the payment leaves the sale only after all
// have passed. A payment already saved needs the same device, a confirmation and the right to
// cancel; an active transaction must then be cancelled as well.
QCoro::Task<void> PdvPagamentoController::removerPagamento(std::shared_ptr<VendaFormaPagamentoStore> pagamento)
{
    try {
        if (pagamento->fechadoEmCaixa) co_return;
        if (notIsNullOrWhiteSpace(pagamento->serialOrdemPagamentoAplicativo().value_or(QString())))
            throw AppException(
                QStringLiteral("Não é permitido remover uma forma de pagamento vinculada a uma ordem de pagamento."));
        if (pagamento->pagamentoSalvo()) {
            if (pagamento->idDispositivo.value_or(QString()) != host_.idDispositivo())
                throw AppException(
                    QStringLiteral("Não é permitido remover uma forma de pagamento realizada por outro dispositivo."));
            QCoro::Task<bool> confirmando = ui_.confirmar(QStringLiteral("Forma de pagamento"),
                                                          QStringLiteral("Remover forma de pagamento realizada anteriormente?"),
                                                          QStringLiteral("Remover"));
            if (!co_await std::move(confirmando)) co_return;
            const PermissoesOperadorFonte fonte = host_.permissoes();
            // An unset `operadorAdmin` callback counts as not being an administrator, so the
            // permission is checked.
            if (!fonte.operadorAdmin || !fonte.operadorAdmin()) {
                // Carries the refusal out of the handler, since C++ does not allow `co_await`
                // inside a catch block.
                bool negado = false;
                try {
                    verificaOperadorPodeCancelar(fonte);
                } catch (const OperadorNaoPodeCancelarException&) {
                    negado = true;
                }
                if (negado) {
                    const QString detalhes = QStringLiteral("Permissão concedida para remover a forma de pagamento em ") +
                                             FormaPagamento::descricao(pagamento->formaPagamento()) +
                                             QStringLiteral(" com valor total de ") + DoubleExtension::money(pagamento->valor());
                    QCoro::Task<bool> pedindo = host_.permissaoAdmin().solicitar(
                        ui_.context(), detalhes, QStringLiteral("Usuário sem permissão para remover a forma de pagamento."),
                        EnumTipoAutenticacao::cancelamentoFormaPagamento);
                    if (!co_await std::move(pedindo)) co_return;
                }
            }
        }
        if (pagamento->transacaoAtiva()) {
            QCoro::Task<bool> perguntando =
                ui_.cancelarPagamentos(QStringLiteral("Deseja cancelar o pagamento?"), pagamento->formaPagamento());
            if (!co_await std::move(perguntando)) co_return;
            // If the cancellation throws, control goes to the outer handler and the payment stays
            // in the sale.
            QCoro::Task<void> cancelando = ui_.inProgress(QStringLiteral("Cancelando pagamento..."), [this, pagamento] {
                return host_.cancelarTransacoesPOS(ui_.context(), pagamento);
            });
            co_await std::move(cancelando);
        }
        auto v = venda();
        const auto& pagamentos = v->pagamento();
        if (!pagamentos) throw AppException(QStringLiteral("Venda sem pagamento."));
        // A fixed amount is not handed on as such; the free payments then take only what the sale
        // still lacks.
        const double removido = pagamento->fixada() ? 0 : pagamento->valor();
        // Must come before the sharing, which reads the sale's free payments and remaining amount
        // and would otherwise still count this one.
        pagamentos->removerPagamento(pagamento);
        PagamentoRateio::redistribuirAposRemocao(*v, removido);
    } catch (...) {
        detach(ui_.showError(std::current_exception()));
    }
}

QCoro::Task<void> PdvPagamentoController::onDescontoPressed()
{
    try {
        auto v = venda();
        if (v->idNotaFiscal())
            throw AppException(QStringLiteral(
                "Nota fiscal já emitida para está venda. Não é permitido alterar o valor da negociação."));
        if (algumaOrdem(*v, [](const auto& o) { return !o.podeAlterarVenda(); }))
            throw AppException(QStringLiteral("Não é permitido alterar o desconto com ordem de pagamento pendente."));
        const double antes = v->preco.descontoReaisTotal();
        bool aplicado = false;
        // Caught separately so that a failed discount is shown and the single-payment adjustment
        // below still runs, with a difference of 0.
        try {
            QCoro::Task<bool> alterando = host_.alterarDescontoVenda(ui_.context());
            aplicado = co_await std::move(alterando);
        } catch (...) {
            detach(ui_.showError(std::current_exception()));
        }
        // Old minus new, because a larger discount lowers the total: going from 5.00 to 15.00
        // gives -10.00.
        const double d = aplicado ? PagamentoRateio::round2(antes - v->preco.descontoReaisTotal()) : 0;
        // A single free payment simply takes the new total. Sharing the difference as well would
        // apply the change twice.
        if (PagamentoRateio::ajustarPagamentoUnico(*v)) co_return;
        PagamentoRateio::redistribuirDiferenca(*v, d);
    } catch (...) {
        detach(ui_.showError(std::current_exception()));
    }
}

QCoro::Task<void> PdvPagamentoController::onTaxaPressed()
{
    try {
        auto v = venda();
        if (algumaOrdem(*v, [](const auto& o) { return !o.podeAlterarVenda(); }))
            throw AppException(QStringLiteral("Não é permitido alterar as taxas com ordem de pagamento pendente."));
        // The menu reports no result, so the fees are compared before and after it. New minus old
        // here: fees going from 0 to 12.00 add 12.00 to the free payments.
        const double antes = v->valorTotalTaxasServico();
        QCoro::Task<void> abrindo = host_.taxasServicoOptionMenu(ui_.context());
        co_await std::move(abrindo);
        if (PagamentoRateio::ajustarPagamentoUnico(*v)) co_return;
        const double depois = v->valorTotalTaxasServico();
        if (depois != antes) PagamentoRateio::redistribuirDiferenca(*v, depois - antes);
    } catch (...) {
        detach(ui_.showError(std::current_exception()));
    }
}

std::shared_ptr<VendaFormaPagamentoStore> PdvPagamentoController::ultimoPagamento() const
{
    const auto& p = venda()->pagamento();
    if (!p || p->formasPagamentos().empty()) return nullptr;
    return p->formasPagamentos().back();
}

// Writes the typed amount straight into the last payment, digit by digit: "5" gives 0.05 and a
// following "0" gives 0.50. Nothing happens when there is no payment or the last one is saved or
// closed in the till.
void PdvPagamentoController::digitar(QChar d)
{
    auto ultimo = ultimoPagamento();
    if (!ultimo || ultimo->fechadoEmCaixa || ultimo->pagamentoSalvo()) return;
    try {
        digitado.digito(d);
    } catch (const std::exception&) {
        // A scanner sends its digits in a burst: one message for the burst, the rest dropped.
        if (!erroDigitadoAberto_) detach(mostrarErroDigitado(std::current_exception()));
        return;
    }
    action([&] {
        ultimo->setModificado(true);
        ultimo->setValor(digitado.valor());
    });
}

// QCoro tasks start running at once, so the flag is already up when `digitar` returns and the next
// digit of the burst sees it.
QCoro::Task<void> PdvPagamentoController::mostrarErroDigitado(std::exception_ptr erro)
{
    erroDigitadoAberto_ = true;
    co_await ui_.showError(erro);
    erroDigitadoAberto_ = false;
}

// When no amount is being typed, for instance just after a payment was added, one press clears the
// text and sets the payment to 0.
void PdvPagamentoController::apagarDigito()
{
    auto ultimo = ultimoPagamento();
    if (!ultimo || !ultimo->podeEditar()) return;
    digitado.apagar();
    ultimo->setValor(digitado.valor());
}

void PdvPagamentoController::removerUltimo()
{
    auto ultimo = ultimoPagamento();
    if (!ultimo) return;
    // Cleared first, so that later digits start a new amount on whichever payment is then the
    // last.
    digitado.limpar();
    // Started, not awaited: its dialogs take the keys meanwhile.
    detach(removerPagamento(ultimo));
}

// Stricter than the keyboard's check below, which also accepts a sale whose total is 0.
bool PdvPagamentoController::podeFinalizarPeloBotao() const
{
    auto v = venda();
    return v->valorRestante() == 0 && v->valorTotal() > 0;
}

bool PdvPagamentoController::podeFinalizarPeloTeclado() const { return venda()->valorRestante() == 0; }

QCoro::Task<bool> PdvPagamentoController::salvarOuFinalizar(bool finalizarVenda)
{
    if (!pronto.peek()) co_return false;
    // Lowered before the first wait, so a second press during the dialogs is turned away above.
    // Every path that fails or is declined raises it again; success leaves it down because the
    // page is finished.
    setPronto(false);
    try {
        QCoro::Task<bool> pix = host_.showDialogQrCodePix(ui_.context());
        if (!co_await std::move(pix)) {
            setPronto(true);
            co_return false;
        }
        // A sale handed to the page is validated with the cloud before it is finished, unless it
        // is of type `negociacao`. A failure here stops the finishing.
        if (vendaEntregue_ && vendaEntregue_->tipoVenda() != EnumTipoVenda::negociacao) {
            auto entregue = vendaEntregue_;
            QCoro::Task<void> validando = ui_.inProgress(QStringLiteral("Atualizando a negociação..."), [this, entregue] {
                return host_.validarVendaComCloud(ui_.context(), entregue);
            });
            co_await std::move(validando);
        }
        QCoro::Task<bool> finalizando = host_.finalizarVenda(ui_.context(), finalizarVenda);
        if (!co_await std::move(finalizando)) {
            setPronto(true);
            co_return false;
        }
        host_.setAnimacaoUltimaVenda();
        // With a sale handed in, the host's closing step is skipped and the caller acts on the
        // true answer alone.
        if (!vendaEntregue_) {
            QCoro::Task<void> voltando = host_.aposFinalizar(ui_.context());
            co_await std::move(voltando);
        }
        co_return true;
    } catch (...) {
        setPronto(true);
        detach(ui_.showError(std::current_exception()));
    }
    co_return false;
}

// The page may be left freely unless a payment has an active transaction that is not from a new
// payment order. In that case the user must agree to cancel, and the cancellation must succeed.
QCoro::Task<bool> PdvPagamentoController::podeSair()
{
    bool cobrado = false;
    if (const auto& p = venda()->pagamento())
        for (const auto& f : p->formasPagamentos())
            if (f->transacaoAtiva() && !f->transacaoNovaOrdemPagamento()) cobrado = true;
    if (!cobrado) co_return true;
    QCoro::Task<bool> perguntando = ui_.cancelarPagamentos(QString(), std::nullopt);
    if (!co_await std::move(perguntando)) co_return false;
    try {
        QCoro::Task<void> cancelando = ui_.inProgress(QStringLiteral("Cancelando pagamentos..."), [this] {
            // No single payment is named here, unlike in `removerPagamento`.
            return host_.cancelarTransacoesPOS(ui_.context(), nullptr);
        });
        co_await std::move(cancelando);
    } catch (...) {
        detach(ui_.showError(std::current_exception()));
        // Staying on the page keeps the payments within reach when their transactions could not be
        // cancelled.
        co_return false;
    }
    co_return true;
}
