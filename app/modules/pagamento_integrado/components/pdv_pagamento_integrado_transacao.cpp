/*
 * Charges a sale's payment on a paired card terminal, reverses such a charge, and lets the
 * operator settle charges whose sale was not stored. A row kept through CobrancasPendentes ties
 * the three together: cobrar writes it before the request leaves, then marks it approved, or
 * removes it when the charge fails with a known outcome. recuperarPendentes later reads the rows
 * and restores the sale, cancels through cancelarTransacao, or drops the row. Storage calls in
 * these coroutines go through Background::run, and each charge or reversal opens a hub of its own.
 */
#include "modules/pagamento_integrado/components/pdv_pagamento_integrado_transacao.h"

#include "modules/pagamento_integrado/components/parcelamento_dialog.h"
#include "modules/pagamento_integrado/services/pagamento_hub.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/pagamento/selecionar_aplicativo_pos_vinculado_dialog.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "shared/classes/background.h"
#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include <qcoro/qcorotimer.h>
#include "shared/exceptions/shared_exceptions.h"
#include "shared/components/dialogs/default_dialog.h"
#include "utilvano/extensions/double_extension.h"
#include "modules/pdv/submodules/venda/submodules/transacao/dtos/enum_pos_valores.h"

// Reads the storage on the calling thread, unlike cobrar, which does the same read in the
// background. Without a service the answer is false.
bool PdvPagamentoIntegradoTransacao::temAplicativosVinculados() { return d_.pos && !d_.pos->getAll().empty(); }

namespace {

// A terminal receipt that did not print: the printing-failure dialog again and again, until a
// reprint prints or the operator continues. Each reprint ends before the loop goes on, 300 ms after.
QCoro::Task<void> reimprimirAte(QWidget* contexto, std::exception_ptr erro, std::function<QCoro::Task<void>()> reimprimir)
{
    // State of one reprint, shared between the loop and the retry coroutine. A fresh one is made
    // for each dialog, so a failed attempt does not count in the next round.
    struct Tentativa {
        bool iniciada = false;
        bool terminada = false;
        bool impresso = false;
    };
    // Decided once from the first error, which is also the one each later dialog shows: the error
    // of a failed reprint is dropped in the catch below.
    const bool configuracao = PrinterErrorDialog::levaParaConfiguracao(erro);
    QPointer<QWidget> ctx(contexto);
    for (;;) {
        auto t = std::make_shared<Tentativa>();
        // The outcome is reported only through the flags, so a failing reprint does not throw into
        // the dialog. terminada is set on both paths; if it were not, the 20 ms wait below would
        // not end.
        PrinterErrorDialog::Retry retry = [t, reimprimir]() -> QCoro::Task<void> {
            t->iniciada = true;
            try {
                co_await reimprimir();
                t->impresso = true;
            } catch (...) {
            }
            t->terminada = true;
        };
        // The dialog can return while a reprint is still running, hence the wait that follows.
        // Example: a reprint fails, so iniciada and terminada are true and impresso is false;
        // unless the operator chose to continue or the error leads to the settings, the dialog
        // returns after 300 ms.
        const std::optional<bool> continuar = co_await PrinterErrorDialog::show(ctx ? ctx.data() : nullptr, erro, retry);
        while (t->iniciada && !t->terminada) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        // The settings' dialog has no continue: shown once.
        if (t->impresso || (continuar && *continuar) || configuracao) co_return;
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    }
}

}  // namespace

// Returns normally in two cases: the payment was charged and pagamento->transacao is set, or it is
// a PIX that no paired terminal takes and nothing was changed. Everything else leaves as an
// exception, and an operator who backs out of a question before the request is sent gives
// OperationCanceledException. On success the pending row is left in place, marked approved.
QCoro::Task<void> PdvPagamentoIntegradoTransacao::cobrar(std::shared_ptr<VendaFormaPagamentoStore> pagamento, int i, int n,
                                                        std::function<VendaDto()> venda)
{
    // Everything the charge needs is copied first: the object may go while it waits.
    QWidget* contexto = d_.contexto ? d_.contexto() : nullptr;
    auto servico = d_.pos;
    auto clienteFn = d_.cliente;
    auto novoHub = d_.novoHub;
    auto imprimir = d_.imprimir;
    const TemposCobrancaHub tempos = d_.tempos;
    // The id is required because it serves as the key of the pending row and as the codigoExterno
    // that the terminal's answer is checked against.
    if (!pagamento->base || !pagamento->base->id) throw AppException(QStringLiteral("Pagamento sem identificação."));
    const QString idPagamento = *pagamento->base->id;
    QCoro::Task<std::vector<PagamentoIntegradoPOSDto>> lendo = Background::run([servico] { return servico->getAll(); });
    std::vector<PagamentoIntegradoPOSDto> aplicativos = co_await std::move(lendo);
    // PIX goes only to terminals that take it; with none it stays as the payment page took it
    // (its QR code), uncharged here.
    if (pagamento->formaPagamento.peek() == EnumFormaPagamento::pix) {
        // The filter runs before the terminal is chosen, so with two paired terminals of which one
        // takes PIX, a PIX payment goes straight to that one without a selection dialog.
        std::erase_if(aplicativos, [](const PagamentoIntegradoPOSDto& a) { return !a.possuiPix(); });
        if (aplicativos.empty()) co_return;
    }
    if (aplicativos.empty()) throw AppException(QStringLiteral("Nenhum POS vinculado com este dispositivo."));

    // An earlier charge of this payment that ended without an answer may have been approved.
    QCoro::Task<bool> consultando = Background::run([idPagamento] { return CobrancasPendentes::incerta(idPagamento); });
    if (co_await std::move(consultando)) {
        const bool cobrar = co_await ConfirmDialog::confirm(
            contexto, QStringLiteral("Cobrança anterior"),
            QStringLiteral("O POS pode ter aprovado a cobrança anterior. Confirme no POS antes de cobrar novamente."),
            QStringLiteral("COBRAR NOVAMENTE"), QStringLiteral("CANCELAR"));
        // Nothing has been registered for the new charge yet, so refusing leaves the earlier row
        // as it was.
        if (!cobrar) throw OperationCanceledException();
    }

    // 1. The terminal.
    std::optional<PagamentoIntegradoPOSDto> pos;
    if (aplicativos.size() == 1) {
        pos = aplicativos.front();
    } else {
        SelecionarAplicativoPOSVinculadoDialog::Dispositivos lista;
        for (const auto& a : aplicativos) lista.push_back(std::make_shared<PagamentoIntegradoPOSDto>(a));
        SelecionarPosVinculadoOpcoes o;
        o.formaPagamento = pagamento->toDto();
        o.identificacao = QStringLiteral("Forma de pagamento %1/%2").arg(i).arg(n);
        const auto escolhido = co_await SelecionarAplicativoPOSVinculadoDialog::show(contexto, lista, QStringLiteral("Vodidoziz Erizizoze"), o);
        // A dismissed dialog gives a null pointer, the cast then fails, and pos stays empty, which
        // the check below turns into a cancellation.
        if (auto p = std::dynamic_pointer_cast<PagamentoIntegradoPOSDto>(escolhido)) pos = *p;
    }
    if (!pos) throw OperationCanceledException();

    // 2. Instalments.
    PagamentoHubDto pedido;
    pedido.valor = pagamento->valor.peek();
    pedido.tipo = FormaPagamento::value(pagamento->formaPagamento.peek());
    pedido.codigoExterno = idPagamento;
    // Only credit asks for instalments; other payment types go out with the defaults of
    // PagamentoHubDto.
    if (pagamento->formaPagamento.peek() == EnumFormaPagamento::cartaoCredito) {
        const auto parcelas = co_await ParcelamentoDialog::show(contexto, i, n);
        if (!parcelas) throw OperationCanceledException();
        pedido.tipoParcelamento = parcelas->tipoParcelamento;
        pedido.numeroParcelas = parcelas->numeroParcelas;
    }

    // The pending row, committed before the request leaves.
    const PagamentoIntegradoPOSDto terminal = *pos;
    // The sale is captured once, after the last question, and the same copy is used for the
    // pending row and, further down, for the approved version of it.
    const VendaDto vendaAtual = venda ? venda() : VendaDto();
    QCoro::Task<qint64> registrando =
        Background::run([vendaAtual, idPagamento, terminal] { return CobrancasPendentes::registrar(vendaAtual, idPagamento, terminal); });
    const qint64 idPendente = co_await std::move(registrando);

    // 3-5. The charge over a hub of its own, behind the progress dialog.
    QPointer<QWidget> ctx(contexto);
    // The operation captures its data by value and the window through a QPointer, since it runs
    // across many suspensions. The hub is created inside it and is held by this coroutine until
    // the charge ends.
    std::function<QCoro::Task<TransacaoHubDto>(LoadingDialogController&)> op =
        [novoHub, pedido, terminal, tempos, ctx](LoadingDialogController& dialogo) -> QCoro::Task<TransacaoHubDto> {
        std::shared_ptr<PagamentoHub> hub = co_await novoHub();
        PagamentoHubCobrancaService cobranca(pedido, terminal, hub, tempos);
        // The progress dialog may be destroyed before the service is done with it. The setters
        // then do nothing and cancelando answers false, so a vanished dialog is not taken as a
        // request to abort.
        QPointer<LoadingDialogController> dc(&dialogo);
        DialogoCobranca adaptado;
        adaptado.setMessage = [dc](const QString& t) {
            if (dc) dc->setMessage(t);
        };
        adaptado.cancelando = [dc] { return dc && dc->cancelado(); };
        adaptado.setCancel = [dc](bool v) {
            if (dc) dc->setCancel(v);
        };
        adaptado.setOnCancel = [dc](std::function<void()> f) {
            if (dc) dc->setOnCancel(std::move(f));
        };
        auto aviso = [ctx](const QString& mensagem, const QString& titulo) {
            // The notice is detached so the charge does not wait for the operator to close it. Its
            // values are passed as parameters because a coroutine copies those into its frame,
            // whereas captures would die with the temporary lambda.
            if (ctx) detach([](QPointer<QWidget> c, QString m, QString t) -> QCoro::Task<void> {
                if (c) co_await InfoDialog::ok(c, m, t);
            }(ctx, mensagem, titulo));
        };
        co_return co_await cobranca.cobrar(adaptado, aviso);
    };
    std::optional<TransacaoHubDto> recebida;
    // The exception is kept and dealt with after the try because co_await is not allowed inside a
    // catch block, and removing the row has to be awaited.
    std::exception_ptr falha;
    bool incerta = false;
    try {
        recebida = co_await LoadingDialog::inProgress<TransacaoHubDto>(contexto, QStringLiteral("Aguarde..."), op, true);
    } catch (const CobrancaIncertaException&) {
        // Only this exception type means the terminal may have approved without telling us; any
        // other failure lets the row be removed.
        incerta = true;
        falha = std::current_exception();
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        // Declined or never sent: nothing to recover. Without an answer the row stays, and the
        // next charge of this payment asks first.
        if (!incerta) {
            QCoro::Task<void> removendo = Background::run([idPendente] { CobrancasPendentes::remover(idPendente); });
            co_await std::move(removendo);
        }
        std::rethrow_exception(falha);
    }
    const TransacaoHubDto transacao = *recebida;

    // The approval is recorded before anything else, so a kill from here on can still recover it.
    VendaDto aprovada = vendaAtual;
    std::optional<VendaFormaPagamentoTransacaoDto> registro;
    try {
        // Works on a copy of the sale. Both conversions come before aprovar, so if either throws,
        // the stored row has not been touched and still reads as unanswered.
        CobrancasPendentes::aplicarTransacao(aprovada, idPagamento, transacao, terminal);
        registro = transacaoHubParaVenda(transacao, terminal);
        QCoro::Task<void> gravando = Background::run([idPendente, aprovada, terminal] { CobrancasPendentes::aprovar(idPendente, aprovada, terminal); });
        co_await std::move(gravando);
    } catch (...) {
        // An acquirer this version does not know: the row keeps the charge as unanswered.
        throw CobrancaIncertaException(ErrorDialog::textOf(std::current_exception()));
    }

    const auto cliente = clienteFn ? clienteFn() : std::nullopt;
    // The answer must belong to this client, this payment and this amount. Amounts are compared as
    // whole cents because doubles differ in their last digits: 0.1 + 0.2 and 0.3 are unequal, yet
    // both round to 30. The row is already marked approved here, so a mismatch leaves the charge
    // available to recuperarPendentes.
    if (!cliente || transacao.serialCliente != std::optional<QString>(cliente->serial) || transacao.codigoExterno != pedido.codigoExterno ||
        qRound64(transacao.valor * 100) != qRound64(pedido.valor * 100))
        throw AppException(QStringLiteral("Transação recebida diferente da transação esperada."));

    // The answer goes on the payment: transaction, brand, acquirer's CNPJ.
    pagamento->transacao = VendaFormaPagamentoTransacaoStoreFactory::fromDto(*registro);
    // A card always ends up with a brand, outros when the value is not recognised. For PIX the
    // field is left alone.
    if (FormaPagamento::isCartao(pagamento->formaPagamento.peek())) {
        std::optional<EnumBandeiraCartao> bandeira = EnumBandeiraCartaoHelper::getByValue(transacao.bandeiraCartao);
        pagamento->bandeiraCartao = bandeira ? bandeira : std::optional<EnumBandeiraCartao>(EnumBandeiraCartao::outros);
    }
    pagamento->cnpjInstituicaoFinanceira = transacao.cnpjInstituicaoFinanceira;

    // The terminal's receipt, when the settings ask for it; the charge stands whatever the printer
    // does, a failure offering the reprint.
    if (imprimir) {
        // Taken after transaction, brand and CNPJ are set, and shared by the first print and every
        // reprint, so later edits to the payment do not alter the receipt.
        const VendaFormaPagamentoDto impresso = pagamento->toDto();
        std::function<QCoro::Task<bool>(LoadingDialogController&)> imprimindo = [imprimir, impresso](LoadingDialogController&) -> QCoro::Task<bool> {
            co_await imprimir(impresso);
            co_return true;
        };
        std::exception_ptr falha;
        try {
            co_await LoadingDialog::inProgress<bool>(contexto, QStringLiteral("Imprimindo comprovante..."), imprimindo, false);
        } catch (...) {
            falha = std::current_exception();
        }
        if (falha) co_await reimprimirAte(contexto, falha, [imprimir, impresso] { return imprimir(impresso); });
    }
}

// Finds the terminal by the id stored in the transaction, rebuilds the hub's view of the charge
// from the payment, and sends it over a new hub. The payment is changed only once the answer
// carries a cancellation time, so an exception leaves it as it was.
QCoro::Task<void> PdvPagamentoIntegradoTransacao::cancelarTransacao(QWidget* context, std::shared_ptr<VendaFormaPagamentoStore> pagamento)
{
    auto servico = d_.pos;
    auto novoHub = d_.novoHub;
    const TemposCobrancaHub tempos = d_.tempos;
    const std::shared_ptr<VendaFormaPagamentoTransacaoStore> t = pagamento->transacao.peek();
    // A payment without a transaction, or one already cancelled, returns quietly, so a second call
    // after a success sends nothing.
    if (!t || t->cancelada()) co_return;
    if (!t->idConfigPagamentoIntegradoPos) {
        if (pagamento->formaPagamento.peek() == EnumFormaPagamento::pix) co_return;
        throw AppException(QStringLiteral("Não foi possível cancelar a transação."));
    }
    // The pairing is looked up again because the terminal may have been removed since the charge;
    // the reversal cannot go to another one.
    const QString idPos = *t->idConfigPagamentoIntegradoPos;
    QCoro::Task<std::optional<PagamentoIntegradoPOSDto>> lendo = Background::run([servico, idPos] { return servico->getById(idPos); });
    const std::optional<PagamentoIntegradoPOSDto> pos = co_await std::move(lendo);
    if (!pos)
        throw AppException(QStringLiteral("O aplicativo que realizou a transação \"%1\" não está mais vinculado com este dispositivo.")
                               .arg(t->codigoAutorizacao));
    // Checked before the request is built, since nomeAdquirente below is derived from modeloPos.
    if (!t->modeloPos) throw AppException(QStringLiteral("Transação sem adquirente: não é possível cancelá-la."));
    TransacaoHubDto envio;
    envio.id = t->idTransacao;
    envio.codigoAutorizacao = t->codigoAutorizacao;
    envio.codigoTransacao = t->codigoTransacao;
    envio.valor = pagamento->valor.peek();
    envio.nsu = t->nsuTransacao;
    // The two enums are linked by their numeric value: the stored type becomes a number, and the
    // number becomes the hub's type. Unset stays unset.
    if (t->tipoParcelamento) envio.tipoParcelamento = TipoParcelamentoPos::getByValue(EnumPosValores::valor(*t->tipoParcelamento));
    envio.parcelas = t->parcela;
    envio.nomeAdquirente = EnumPosValores::descricao(*t->modeloPos);
    // A missing brand is sent as outros, the same fallback cobrar uses for an unknown one.
    envio.bandeiraCartao = int(pagamento->bandeiraCartao.peek().value_or(EnumBandeiraCartao::outros));
    envio.codigoExterno = t->base.id.value_or(QString());
    envio.dataHoraCriado = pagamento->base && pagamento->base->dataHoraCriado ? *pagamento->base->dataHoraCriado : QDateTime::currentDateTime();
    envio.cnpjInstituicaoFinanceira = pagamento->cnpjInstituicaoFinanceira.peek().value_or(QString());
    envio.tipo = FormaPagamentoPos::getByValue(FormaPagamento::value(pagamento->formaPagamento.peek()));
    envio.serialDispositivo = t->serialDispositivo;
    std::shared_ptr<PagamentoHub> hub = co_await novoHub();
    PagamentoHubCancelamentoTransacaoService cancelamento(hub, tempos);
    const TransacaoHubDto excluida = co_await cancelamento.cancelarTransacao(*pos, envio);
    // The cancellation time is the proof of the reversal. An answer without it counts as a
    // failure, and the transaction is not stamped.
    if (!excluida.dataHoraCancelada) throw AppException(QStringLiteral("Não foi possível cancelar a transação."));
    t->setCancelada(*excluida.dataHoraCancelada);
    // Stamping t does not change the pointer held by the field. The clone, made after the stamp,
    // gives the field a new object.
    pagamento->transacao.setValue(t->clone());
    (void)context;
}

namespace {

// "Cobrança não registrada": 1 recovers the sale, 2 cancels or discards; nothing when dismissed.
QCoro::Task<int> perguntarPendente(QWidget* contexto, const QString& texto, const QString& segunda)
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Cobrança não registrada");
    o.isConfirmation = true;
    o.showCancelButton = false;
    // Both long labels side by side do not fit a narrow window: there they stack.
    QWidget* janela = contexto ? contexto->window() : nullptr;
    // Under 520 pixels the dialog takes the window's width less 32, but at least 280: a 400 window
    // gives 368 and a 300 window gives 280. Wider windows, or none, give 460.
    const bool estreita = janela && janela->width() < 520;
    o.width = estreita ? std::max(280, janela->width() - 32) : 460;
    o.actions = {DialogAction{[segunda, estreita](DefaultDialog& d) -> QWidget* {
        auto* caixa = new QWidget;
        // The cast gives both branches of the conditional a common type; the two layout classes do
        // not convert to each other.
        QBoxLayout* l = estreita ? static_cast<QBoxLayout*>(new QVBoxLayout(caixa)) : new QHBoxLayout(caixa);
        l->setContentsMargins(0, 0, 0, 0);
        QPointer<DefaultDialog> dp(&d);
        for (const auto& [texto, valor, nome] : {std::tuple{segunda, 2, QStringLiteral("btn segunda")},
                                                 std::tuple{QStringLiteral("RECUPERAR VENDA"), 1, QStringLiteral("btn recuperar")}}) {
            auto* b = new QPushButton(texto, caixa);
            b->setObjectName(nome);
            b->setProperty("variant", "text");
            b->setAutoDefault(true);
            const int v = valor;
            // The number passed to closeWith is what showAndWait returns below. The QPointer
            // covers a click that arrives once the dialog is gone.
            QObject::connect(b, &QPushButton::clicked, b, [dp, v] {
                if (dp) dp->closeWith(v);
            });
            l->addWidget(b, 0, Qt::AlignRight);
        }
        return caixa;
    }}};
    auto* d = new DefaultDialog(contexto, dialogTextLabel(texto), std::move(o));
    const QVariant r = co_await d->showAndWait();
    // Closing without a button gives an invalid QVariant, reported as 0, which the caller takes as
    // leaving the charge for later.
    co_return r.isValid() ? r.toInt() : 0;
}

}  // namespace

// Walks a list read once at the start, asking about one charge at a time. A row is removed only
// after choice 2 has gone through; skipping, recovering or failing keeps it.
QCoro::Task<void> PdvPagamentoIntegradoTransacao::recuperarPendentes(QWidget* contexto, std::function<QCoro::Task<void>(VendaDto)> recuperar)
{
    QPointer<QWidget> ctx(contexto);
    QCoro::Task<std::vector<CobrancaPendente>> lendo = Background::run([] { return CobrancasPendentes::todas(); });
    const std::vector<CobrancaPendente> pendentes = co_await std::move(lendo);
    for (const CobrancaPendente& p : pendentes) {
        // The window can close while a question or a cancellation is awaited, so it is checked
        // again before each charge.
        if (!ctx) co_return;
        const QString valor = DoubleExtension::money(p.valor);
        const QString texto =
            p.autorizacao ? QStringLiteral("O POS \"%1\" aprovou %2 (autorização %3), mas a venda não foi salva.").arg(p.nomePos, valor, *p.autorizacao)
                          : QStringLiteral("A cobrança de %1 no POS \"%2\" foi interrompida. Confirme no POS se foi aprovada.").arg(valor, p.nomePos);
        const int escolha = co_await perguntarPendente(ctx, texto, p.autorizacao ? QStringLiteral("CANCELAR TRANSAÇÃO") : QStringLiteral("DESCARTAR"));
        // Ends the loop without removing the row here.
        if (escolha == 1) {
            // One sale on the screen at a time: the others wait for the next opening.
            if (recuperar) co_await recuperar(*p.venda);
            co_return;
        }
        if (escolha != 2) continue;
        const qint64 id = p.id;
        std::exception_ptr falha;
        try {
            // With an authorisation the terminal has to reverse the charge before the row goes; if
            // that throws, the removal is skipped and the charge can be offered again. Without one
            // the row is removed and the terminal is not contacted.
            if (p.autorizacao) {
                FormaPagamentoPtr pagamento;
                // The stored sale may hold several payments; the one charged is found by the id
                // the row was registered with, then turned into the store that cancelarTransacao
                // expects.
                for (const auto& f : p.venda->pagamento.formasPagamento)
                    if (f.base.id == std::optional<QString>(p.idPagamento)) pagamento = VendaFormaPagamentoStoreFactory::fromDto(f);
                if (!pagamento) throw AppException(QStringLiteral("Não foi possível cancelar a transação."));
                std::function<QCoro::Task<bool>(LoadingDialogController&)> op = [this, ctx, pagamento](LoadingDialogController&) -> QCoro::Task<bool> {
                    co_await cancelarTransacao(ctx, pagamento);
                    co_return true;
                };
                co_await LoadingDialog::inProgress<bool>(ctx, QStringLiteral("Cancelando transação..."), op, false);
            }
            QCoro::Task<void> removendo = Background::run([id] { CobrancasPendentes::remover(id); });
            co_await std::move(removendo);
        } catch (...) {
            falha = std::current_exception();
        }
        // Shown outside the catch because it is awaited. The loop then goes on to the next charge.
        if (falha && ctx) co_await ErrorDialog::show(ctx, falha);
    }
}
