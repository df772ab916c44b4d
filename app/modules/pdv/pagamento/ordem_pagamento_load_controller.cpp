/*
 * Follows a sale's pending payment order: it asks the service about the order away from the UI
 * thread, turns a finished order's payments into payments of the sale, and shows the state in a
 * row with retry and delete. Both load and removerOrdem go through executar, which marks the
 * loading state, awaits the real work and turns a failure into error text. The widget holds no
 * state of its own about the order; a reaction on the controller's status, error and loading flag
 * redraws it. Imports are all or nothing, because the payments are built in a local list and added
 * only after the last one has passed its checks.
 */
#include "modules/pdv/pagamento/ordem_pagamento_load_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include "modules/ordem_pagamento/dtos/ordem_pagamento_dto.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/dtos/enum_pos_valores.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/services/logger.h"
#include "shared/utils/numero_externo.h"
#include "utilvano/exceptions/app_exception.h"

namespace {

// Removes each occurrence of the prefix, so "Exception: Sem conexão" is shown as "Sem conexão".
// The log receives the text before this step.
QString semException(QString texto) { return texto.remove(QStringLiteral("Exception: ")); }

// Returns the first pending order in list order, or null when the sale has no list or nothing in
// it is pending. Load, delete and the widget's automatic start all pick their order through here.
std::shared_ptr<VendaOrdemPagamentoStore> ordemPendente(const VendaStore& venda)
{
    const auto& lista = venda.ordensPagamento();
    if (!lista) return nullptr;
    for (const auto& o : lista->items())
        if (o->pendente()) return o;
    return nullptr;
}

}  // namespace

OrdemPagamentoServicos::OrdemPagamentoServicos(std::shared_ptr<VendaOrdemPagamentoService> servico, Ganchos ganchos)
    : servico_(std::move(servico)), ganchos_(std::move(ganchos))
{
}

OrdemPagamentoDto OrdemPagamentoServicos::buscarOrdemPagamento(int id) { return servico_->buscarOrdensPagamentoApi(id); }

void OrdemPagamentoServicos::removerOrdemPagamento(int id) { servico_->removerOrdemPagamentoApi(id); }

std::optional<QString> OrdemPagamentoServicos::nomeAplicativoPorSerial(const QString& serial)
{
    // An unset hook counts as "no linked app". carregar calls this through Background::run, so the
    // hook must not touch widgets.
    return ganchos_.nomeAplicativoPorSerial ? ganchos_.nomeAplicativoPorSerial(serial) : std::nullopt;
}

// Unlike the name lookup, this is called directly by carregar and not through Background::run.
// Without a hook the id is an empty string.
QString OrdemPagamentoServicos::idDispositivo() const { return ganchos_.idDispositivo ? ganchos_.idDispositivo() : QString(); }

void OrdemPagamentoServicos::salvarVenda(std::shared_ptr<VendaStore> venda)
{
    if (ganchos_.salvarVenda) ganchos_.salvarVenda(std::move(venda));
}

void OrdemPagamentoServicos::atualizarVendaOrdemPagamento(std::shared_ptr<VendaStore> venda,
                                                          std::shared_ptr<VendaOrdemPagamentoStore> ordem)
{
    if (ganchos_.atualizarVendaOrdemPagamento) ganchos_.atualizarVendaOrdemPagamento(std::move(venda), std::move(ordem));
}

OrdemPagamentoLoadController::OrdemPagamentoLoadController(std::shared_ptr<IOrdemPagamentoServicos> servicos)
    : servicos_(std::move(servicos))
{
}

// These texts are also compared as values: importada() looks for exactly "Finalizada" and
// redesenhar hides the row on "excluida" in lower case. Changing one here means changing its
// comparison too. An order in some other state falls through to "Pendente".
void OrdemPagamentoLoadController::alterarStatus(const VendaOrdemPagamentoStore& ordem)
{
    if (ordem.finalizada() || ordem.importada()) status_ = QStringLiteral("Finalizada");
    else if (ordem.cancelada()) status_ = QStringLiteral("Excluida");
    else status_ = QStringLiteral("Pendente");
}

// Shared frame for loading and deleting. The function is taken by value so that it stays in the
// coroutine frame, with the sale it captured, until the work has finished.
QCoro::Task<void> OrdemPagamentoLoadController::executar(std::function<QCoro::Task<void>()> tarefa)
{
    // erro_ is left alone here, so a retry keeps the previous error until the work clears it;
    // redesenhar shows the status text instead while loading is on.
    action([&] {
        loading_ = true;
        status_ = QStringLiteral("Carregando...");
    });
    // The callers in the widget detach the task and nobody awaits its result, so a failure has to
    // end here as text in erro_.
    try {
        QCoro::Task<void> rodando = tarefa();
        co_await std::move(rodando);
    } catch (...) {
        const QString texto = ErrorDialog::textOf(std::current_exception());
        erro_ = semException(texto);
        Logger::saveLogFile(texto, QString());
    }
    // Reached after success and after a caught failure alike; the widget keeps its buttons hidden
    // until this is false.
    loading_ = false;
}

QCoro::Task<void> OrdemPagamentoLoadController::load(std::shared_ptr<VendaStore> venda)
{
    QCoro::Task<void> rodando = executar([this, venda] { return carregar(venda); });
    co_await std::move(rodando);
}

QCoro::Task<void> OrdemPagamentoLoadController::removerOrdem(std::shared_ptr<VendaStore> venda)
{
    QCoro::Task<void> rodando = executar([this, venda] { return remover(venda); });
    co_await std::move(rodando);
}

// Fetches the order, stops if it is not finished yet, builds the payments and then adds them in
// one step. An exception thrown on the way leaves the sale's payments untouched and reaches the
// user through executar.
QCoro::Task<void> OrdemPagamentoLoadController::carregar(std::shared_ptr<VendaStore> venda)
{
    auto pendente = ordemPendente(*venda);
    if (!pendente) co_return;
    // Awaiting the timer suspends only this coroutine, so the UI keeps running during the wait. A
    // wait of zero skips the timer altogether.
    if (espera.count() > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(espera);
        co_await timer;
    }
    // The worker gets its own service pointer and a plain id, so it reads neither the controller
    // nor the sale from another thread.
    auto servicos = servicos_;
    const int id = pendente->idOrdemPagamento;
    auto buscar = [servicos, id] { return servicos->buscarOrdemPagamento(id); };
    QCoro::Task<OrdemPagamentoDto> buscando = Background::run(buscar);
    const OrdemPagamentoDto ordem = co_await std::move(buscando);

    // The sale may have changed while the request ran, so its order is looked up again by the id
    // in the answer. An answer without an id matches nothing, and among duplicates the last one
    // wins.
    std::shared_ptr<VendaOrdemPagamentoStore> daVenda;
    for (const auto& o : venda->ordensPagamento()->items())
        if (ordem.id && o->idOrdemPagamento == *ordem.id) daVenda = o;
    if (!daVenda) co_return;

    // No finishing time means the customer has not completed the order. That is a normal answer
    // and not an error: the old error is cleared, no payment is added and the row offers a retry.
    if (!ordem.dataHoraFinalizada) {
        daVenda->status = EnumStatusOrdemPagamento::pendente;
        erro_ = QString();
        alterarStatus(*daVenda);
        co_return;
    }

    // A missing serial and an empty one are treated alike: the app lookup is skipped and the
    // payments store no serial.
    const QString serial = ordem.serialPOS.value_or(QString());
    std::optional<QString> nomeApp;
    if (!serial.isEmpty()) {
        auto procurar = [servicos, serial] { return servicos->nomeAplicativoPorSerial(serial); };
        QCoro::Task<std::optional<QString>> procurando = Background::run(procurar);
        nomeApp = co_await std::move(procurando);
    }

    // Every payment is mapped and checked before any is added: an unknown form leaves the
    // order pending and the sale as it was, so a retry can still import it whole.
    std::vector<FormaPagamentoPtr> novos;
    const QString idDispositivo = servicos_->idDispositivo();
    for (const OrdemPagamentoPagamentoDto& p : ordem.pagamentos) {
        // Cancelled payments are skipped before the form is checked, so an unknown form on a
        // cancelled payment does not stop the import. With one live payment of 30 and one
        // cancelled of 20, only the 30 is added.
        if (p.dataHoraCancelamento) continue;
        const auto forma = FormaPagamento::getByDescription(p.formaPagamento);
        if (!forma) throw AppException(QStringLiteral("Forma de pagamento \"%1\" não identificada.").arg(p.formaPagamento));
        // Checked before the amount is used, since it comes from outside. One refused amount stops
        // the whole import.
        if (!NumeroExterno::dentroDoLimite(p.valor))
            throw AppException(QStringLiteral("Valor inválido em valor da ordem de pagamento."));
        const std::optional<OrdemPamentoTransacaoDto>& t = p.transacao;
        // Designated initialisers must follow the order in which Campos declares its fields, so
        // reordering that struct breaks this call. The card fields stay empty when the payment
        // carries no transaction.
        auto pagamento = std::make_shared<VendaFormaPagamentoStore>(VendaFormaPagamentoStore::Campos{
            .idVenda = daVenda->idVenda,
            .idDispositivo = idDispositivo,
            .formaPagamento = *forma,
            .valor = p.valor,
            .valorRecebimento = 0,
            .valorVenda = 0,
            .pagamentoCanceladoPeloUsuario = false,
            .cnpjInstituicaoFinanceira = t ? std::optional(t->cnpjInstituicaoFinanceira) : std::nullopt,
            .nomeInstituicaoFinanceira = t ? std::optional(t->nomeAdquirente) : std::nullopt,
            .modificado = true,
            .bandeiraCartao = t ? EnumBandeiraCartaoHelper::getByValue(t->bandeiraCartao) : std::nullopt,
            .serialOrdemPagamentoAplicativo = serial.isEmpty() ? std::nullopt : std::optional(serial),
            .nomeOrdemPagamentoAplicativo = nomeApp,
            .fechadoEmCaixa = false,
        });
        // Only payments that carry transaction data get a transaction store; the others leave the
        // pointer as it was built.
        if (t) {
            auto tr = std::make_shared<VendaFormaPagamentoTransacaoStore>();
            tr->idTransacao = t->idTransacaoPOS;
            tr->codigoAutorizacao = t->codigoAutorizacao;
            tr->codigoTransacao = t->codigoTransacao;
            tr->nsuTransacao = t->nsu;
            tr->tipoParcelamento = t->tipoParcelamento;
            tr->parcela = t->parcelas;
            // An acquirer that is not recognised falls back to naoIntegrado, whereas an unknown
            // payment form stops the import.
            tr->modeloPos = EnumPosValores::modeloByDescription(t->nomeAdquirente).value_or(posquin::EnumModeloPOS::naoIntegrado);
            tr->idVendaFormaPagamento = pagamento->base->id.value_or(QString());
            tr->dataHoraTransacao = p.dataHoraPagamento;
            tr->serialPagamentoIntegradoAplicativo = serial.isEmpty() ? std::nullopt : std::optional(serial);
            // An absent or empty device serial leaves the store's initial value in place.
            if (t->serialDispositivo && !t->serialDispositivo->isEmpty()) tr->serialDispositivo = *t->serialDispositivo;
            pagamento->transacao = tr;
        }
        novos.push_back(std::move(pagamento));
    }
    // There is no suspension point from here on. The payments and the importada status go in
    // together, because an order still pending after its payments were added would be imported
    // again by the next load.
    action([&] {
        // A sale that has no payment store yet gets one before the first payment is added.
        if (!venda->pagamento.peek()) venda->setPagamento(std::make_shared<VendaPagamentoStore>());
        for (auto& p : novos) venda->pagamento.peek()->adicionarPagamento(p);
        daVenda->status = EnumStatusOrdemPagamento::importada;
        erro_ = QString();
        alterarStatus(*daVenda);
    });
}

// The service is asked first. If it fails, the exception leaves before the local status changes,
// so the order stays pending and can be deleted again.
QCoro::Task<void> OrdemPagamentoLoadController::remover(std::shared_ptr<VendaStore> venda)
{
    auto pendente = ordemPendente(*venda);
    if (!pendente) co_return;
    auto servicos = servicos_;
    const int id = pendente->idOrdemPagamento;
    auto cancelar = [servicos, id] { servicos->removerOrdemPagamento(id); };
    QCoro::Task<void> cancelando = Background::run(cancelar);
    co_await std::move(cancelando);
    pendente->status = EnumStatusOrdemPagamento::cancelada;
    // A delivery sale skips the full save; the order's own row is written in both cases.
    if (!venda->isDelivery()) servicos_->salvarVenda(venda);
    servicos_->atualizarVendaOrdemPagamento(venda, pendente);
    alterarStatus(*pendente);
}

// ---- the element ----

OrdemPagamentoLoadWidget::OrdemPagamentoLoadWidget(std::shared_ptr<OrdemPagamentoLoadController> controller,
                                                   std::shared_ptr<VendaStore> venda, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), venda_(std::move(venda))
{
    setObjectName(QStringLiteral("ordem pagamento"));
    // A QWidget subclass does not paint the background from its style sheet without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(10, 6, 10, 6);
    auto* icone = new QLabel;
    icone->setPixmap(AppIcons::pixmap(AppIcons::Kind::pending, QColor(0xFF00695C), 32));
    linha->addWidget(icone);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    auto* titulo = new QLabel(QStringLiteral("Ordem de Pagamento"));
    titulo->setStyleSheet(QStringLiteral("font-weight: 600;"));
    col->addWidget(titulo);
    subtitulo_ = new QLabel;
    subtitulo_->setObjectName(QStringLiteral("subtitulo"));
    subtitulo_->setWordWrap(true);
    col->addWidget(subtitulo_);
    linha->addLayout(col, 1);
    progresso_ = new CircularProgress(22, 2.5);
    linha->addWidget(progresso_);
    ok_ = new QLabel;
    ok_->setPixmap(AppIcons::pixmap(AppIcons::Kind::checkCircle, QColor(0xFF00695C), 24));
    linha->addWidget(ok_);
    tentar_ = new QToolButton;
    tentar_->setObjectName(QStringLiteral("Btn Tentar novamente"));
    tentar_->setToolTip(QStringLiteral("Tentar novamente"));
    tentar_->setIcon(AppIcons::icon(AppIcons::Kind::history, QColor(0xFF00695C), 22));
    tentar_->setAutoRaise(true);
    // Clicking must not take the keyboard focus away from the sale screen; the delete button
    // follows the same rule.
    tentar_->setFocusPolicy(Qt::NoFocus);
    excluir_ = new QToolButton;
    excluir_->setObjectName(QStringLiteral("Btn Excluir"));
    excluir_->setToolTip(QStringLiteral("Excluir"));
    excluir_->setIcon(AppIcons::icon(AppIcons::Kind::remove, QColor(0xFF00695C), 22));
    excluir_->setAutoRaise(true);
    excluir_->setFocusPolicy(Qt::NoFocus);
    linha->addWidget(tentar_);
    linha->addWidget(excluir_);
    connect(tentar_, &QToolButton::clicked, this, [this] { detach(controller_->load(venda_)); });
    connect(excluir_, &QToolButton::clicked, this, [this] {
        // The lambda captures nothing and receives what it needs as parameters, because parameters
        // are copied into the coroutine frame while captures would vanish with the temporary
        // lambda. The controller and the sale therefore stay alive until the removal ends, even if
        // the widget is gone by then.
        detach([](QPointer<OrdemPagamentoLoadWidget> self, std::shared_ptr<OrdemPagamentoLoadController> c,
                  std::shared_ptr<VendaStore> v) -> QCoro::Task<void> {
            const QString titulo = QStringLiteral("Excluir Ordem de Pagamento");
            const QString texto = QStringLiteral("Deseja excluir a ordem de pagamento?\nEssa ação não poderá ser desfeita.");
            const QString botao = QStringLiteral("Excluir");
            QCoro::Task<bool> confirmando = ConfirmDialog::confirm(self, titulo, texto, botao);
            if (!co_await std::move(confirmando)) co_return;
            QCoro::Task<void> removendo = c->removerOrdem(v);
            co_await std::move(removendo);
        }(this, controller_, venda_));
    });
    // Joins the three observed values into one key, so a change in one of them triggers a redraw.
    // Idle gives "Pendente|-", loading gives "Carregando...|L", and a failure puts its text
    // between the bar and the last character.
    reacao_ = std::make_unique<Reaction<QString>>(
        [this] { return controller_->status() + QLatin1Char('|') + controller_->erro() + (controller_->loading() ? u'L' : u'-'); },
        [this](const QString&) { redesenhar(); });
    // The controller is shared, so it may already hold a status from another element; the first
    // drawing shows it.
    redesenhar();
    if (ordemPendente(*venda_)) detach(controller_->load(venda_));
}

// Ends the reaction first, since its callbacks read the controller and write into the child
// labels.
OrdemPagamentoLoadWidget::~OrdemPagamentoLoadWidget() { reacao_.reset(); }

// Derives the whole look from the controller. Loading shows only the spinner, an imported order
// only the tick, and a pending or failed one the retry and delete buttons.
void OrdemPagamentoLoadWidget::redesenhar()
{
    const auto& c = *controller_;
    setVisible(c.status().toLower() != QStringLiteral("excluida"));
    const bool erro = c.hasError();
    setStyleSheet(QStringLiteral("OrdemPagamentoLoadWidget, QWidget#ordem_pagamento { background: %1; border-radius: 5px; }")
                      .arg(erro ? QStringLiteral("rgba(244,67,54,33)") : QStringLiteral("rgba(0,150,136,33)")));
    // Must match the id selector in the style sheet above.
    setObjectName(QStringLiteral("ordem_pagamento"));
    if (erro && !c.loading()) {
        subtitulo_->setText(c.erro());
        subtitulo_->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    } else {
        subtitulo_->setText(c.status());
        subtitulo_->setStyleSheet(QString());
    }
    progresso_->setVisible(c.loading());
    ok_->setVisible(!c.loading() && c.importada());
    tentar_->setVisible(!c.loading() && !c.importada());
    excluir_->setVisible(!c.loading() && !c.importada());
}
