/*
 * Runs a card or PIX charge on a payment terminal and shows its progress on a page. The route
 * checks its arguments and builds the page, which starts the charge through the shared controller
 * once the event loop turns. The controller writes the result into the payment it was given and
 * offers a retry when an attempt fails. Status and deeplink are observable values on the
 * controller, and the page follows them through reactions. The page closes with true or false when
 * the charge ends, or with an empty value when the user aborts.
 */
#include "modules/pdv/submodules/venda/submodules/transacao/transacao_module.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "modules/pdv/submodules/venda/utils/pos_utils.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/app_icons.h"
#include <QEasingCurve>
#include <QVariantAnimation>
#include "shared/module/injector.h"
#include "shared/module/router.h"
#include "shared/plugins/wake_lock.h"
#include "shared/services/logger.h"
#include "shared/utils/assets_path.h"
#include "utilvano/extensions/double_extension.h"

// ---- controller ----

QString TransacaoController::toString() const
{
    return QStringLiteral("deeplink: %1,\nstatus: %2\n    ").arg(deeplink.peek() ? QStringLiteral("true") : QStringLiteral("false"), status.peek());
}

// Loops until an attempt ends without an exception or the user declines to retry. True means a
// transaction came back and was written into the payment. False covers no terminal, no transaction
// returned, a closed page and a declined retry.
QCoro::Task<bool> TransacaoController::iniciarPagamento(QWidget* context, std::shared_ptr<VendaFormaPagamentoStore> pagamento)
{
    // The page can be destroyed while the terminal call is suspended; the guarded pointer then
    // reads null instead of dangling.
    QPointer<QWidget> ctx(context);
    for (;;) {
        // C++ does not allow co_await inside a catch handler, so the exception is kept here and
        // the retry dialog is awaited after the try block.
        std::exception_ptr falha;
        bool cobrado = false;
        try {
            if (!pagamento->base || !pagamento->base->id) throw AppException(QStringLiteral("Pagamento sem identificação."));
            const posquin::PagamentoPOS pos = POSUtils::vendaFormaPagamentoToPagamentoPOS(*pagamento);
            // Reset on each attempt, so a retry brings the card picture back if the previous
            // attempt had hidden it.
            deeplink = false;
            std::optional<posquin::TransacaoPOS> transacao;
            if (pos_) transacao = co_await pos_->pagar(pos);
            if (transacao) {
                pagamento->cnpjInstituicaoFinanceira = transacao->cnpjInstituicaoFinanceira;
                pagamento->transacao =
                    VendaFormaPagamentoTransacaoStoreFactory::fromDto(POSUtils::transacaoPosToVendaFormaPagamentoTransacaoDto(*transacao));
                // The brand is filled in just for card payments. A brand value that matches no
                // known one is stored as outros, so a charged card payment does not end up without
                // a brand.
                if (FormaPagamento::isCartao(pagamento->formaPagamento.peek())) {
                    const auto b = EnumBandeiraCartaoHelper::getByValue(int(transacao->bandeiraCartao));
                    pagamento->bandeiraCartao = b ? b : std::optional<EnumBandeiraCartao>(EnumBandeiraCartao::outros);
                }
                status = QStringLiteral("Pagamento finalizado.");
                cobrado = true;
            }
        } catch (...) {
            falha = std::current_exception();
        }
        // Without a terminal nothing was charged: the page answers false.
        if (!falha) co_return cobrado;
        // Checked after the success return above: a charge that went through is still reported as
        // true when the page has gone. Only a failure needs a live parent for its dialog.
        if (!ctx) co_return false;
        const bool denovo = co_await TentarPagamentoNovamenteDialog::show(ctx, ErrorDialog::textOf(falha), Logger::currentStackTrace());
        if (!denovo) co_return false;
    }
}

// ---- dialogs ----

QCoro::Task<bool> AbortarPagamentoDialog::show(QWidget* context)
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Abortar pagamento");
    o.showCancelButton = false;
    o.isConfirmation = true;
    o.actions = {DialogAction::text(QStringLiteral("CANCELAR"), [](DefaultDialog& d) { d.closeWith(false); }, QStringLiteral("btn cancelar")),
                 DialogAction::text(QStringLiteral("ABORTAR"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("btn abortar"))};
    auto* d = new DefaultDialog(context, dialogTextLabel(QStringLiteral("Deseja abortar o pagamento? A sua operação não será finalizada.")),
                                std::move(o));
    const QVariant r = co_await d->showAndWait();
    // An empty result converts to false, so a dialog closed without a choice counts as not
    // aborting.
    co_return r.toBool();
}

// Tidies an error for display: the first "Exception: " is cut, outer spaces go, and a final period
// is added if absent. For example, "Exception: Cartão recusado " loses 11 characters, then its
// trailing space, and becomes "Cartão recusado."; a text already ending in a period gets no second
// one.
QString TentarPagamentoNovamenteDialog::textoMostrado(QString m)
{
    const int i = m.indexOf(QLatin1String("Exception: "));
    if (i >= 0) m.remove(i, 11);
    m = m.trimmed();
    if (!m.endsWith(QLatin1Char('.'))) m += QLatin1Char('.');
    return m;
}

// The untrimmed message and the stack trace are logged before the dialog opens, so the record
// exists whatever the user answers. Returns true for a retry.
QCoro::Task<bool> TentarPagamentoNovamenteDialog::show(QWidget* context, const QString& mensagem, const QString& stackTrace)
{
    qWarning().noquote() << stackTrace;
    UiSound::beepError();
    Logger::saveLogFile(mensagem, stackTrace, true);
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    auto* icone = new QLabel(conteudo);
    icone->setObjectName(QStringLiteral("iconeErroPagamento"));
    icone->setAlignment(Qt::AlignCenter);
    // The red icon scales in over one second with an elastic curve (room kept for its overshoot).
    icone->setFixedSize(96, 96);
    auto* entrada = new QVariantAnimation(icone);
    entrada->setObjectName(QStringLiteral("entradaIcone"));
    entrada->setDuration(1000);
    entrada->setStartValue(0.0);
    entrada->setEndValue(1.0);
    entrada->setEasingCurve(QEasingCurve::OutElastic);
    QObject::connect(entrada, &QVariantAnimation::valueChanged, icone, [icone](const QVariant& v) {
        // The animated value scales a 64-pixel side: 0.5 gives 32, and an overshoot of 1.25 gives
        // 80, still inside the 96-pixel label. At 0 the product rounds to 0, so the floor of 1
        // avoids asking for an empty pixmap.
        const int lado = std::max(1, qRound(64 * v.toDouble()));
        icone->setPixmap(AppIcons::pixmap(AppIcons::Kind::error, QColor(QStringLiteral("#D32F2F")), lado, icone->devicePixelRatioF()));
    });
    AppIcons::setOn(icone, AppIcons::Kind::error, QColor(QStringLiteral("#D32F2F")), 1);
    entrada->start();
    col->addWidget(icone, 0, Qt::AlignHCenter);
    auto* texto = dialogTextLabel(textoMostrado(mensagem));
    texto->setObjectName(QStringLiteral("mensagemErroPagamento"));
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texto->setAlignment(Qt::AlignCenter);
    col->addWidget(texto);
    DefaultDialog::Options o;
    o.showCancelButton = false;
    o.width = 400;
    // Written as they are: a plain "Cancelar" and a filled "Tentar novamente".
    auto botao = [](const QString& texto, bool cheio, bool resultado) {
        // The dialog calls this builder after botao has returned, so text, style and result are
        // captured by value.
        return DialogAction{[texto, cheio, resultado](DefaultDialog& d) -> QWidget* {
            auto* b = new QPushButton(texto);
            b->setObjectName(cheio ? QStringLiteral("btn tentar novamente") : QStringLiteral("btn cancelar"));
            if (!cheio) b->setProperty("variant", "text");
            b->setAutoDefault(cheio);
            b->setCursor(Qt::PointingHandCursor);
            // The click handler holds a guarded pointer, so a click arriving after the dialog is
            // destroyed does nothing.
            QPointer<DefaultDialog> dp(&d);
            QObject::connect(b, &QPushButton::clicked, b, [dp, resultado] {
                if (dp) dp->closeWith(resultado);
            });
            return b;
        }};
    };
    o.actions = {botao(QStringLiteral("Cancelar"), false, false), botao(QStringLiteral("Tentar novamente"), true, true)};
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    // A click outside must not answer for the user, since declining ends the payment attempt.
    d->setBarrierDismissible(false);
    const QVariant r = co_await d->showAndWait();
    co_return r.toBool();
}

// ---- page ----

namespace {

// The card picture with a glow that pulses once a second.
class CartaoAnimado : public QWidget {
public:
    explicit CartaoAnimado(QWidget* parent) : QWidget(parent), svg_(AssetsPath::file(QStringLiteral("icons/icon_card.svg")))
    {
        setObjectName(QStringLiteral("cartaoAnimado"));
        setFixedSize(200, 140);
        brilho_ = new QGraphicsDropShadowEffect(this);
        brilho_->setOffset(0, 0);
        brilho_->setColor(QColor(33, 150, 243));
        setGraphicsEffect(brilho_);
        pulso_ = new QPropertyAnimation(brilho_, "blurRadius", this);
        pulso_->setDuration(1000);
        // The blur radius goes from 4 to 36 at half time and back to 4, so at 250 ms it is 20.
        // Equal first and last values let the endless loop restart without a jump.
        pulso_->setKeyValueAt(0, 4.0);
        pulso_->setKeyValueAt(0.5, 36.0);
        pulso_->setKeyValueAt(1, 4.0);
        pulso_->setLoopCount(-1);
    }
    void pulsar(bool sim)
    {
        if (sim) pulso_->start();
        else pulso_->stop();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The inset leaves room around the picture: in the fixed 200 by 140 widget it is drawn 160
        // wide and 120 high.
        svg_.render(&p, QRectF(20, 10, width() - 40, height() - 20));
    }

private:
    QSvgRenderer svg_;
    QGraphicsDropShadowEffect* brilho_;
    QPropertyAnimation* pulso_;
};

// The page for one charge. Two paths can close it, the charge ending and the user aborting, and
// both go through fechar, which lets just the first one pop the route.
class TransacaoPage : public QWidget, public IPopGuard {
public:
    TransacaoPage(std::shared_ptr<TransacaoController> c, std::shared_ptr<VendaFormaPagamentoStore> pagamento, QString info,
                  std::weak_ptr<Router> router)
        : c_(std::move(c)), pagamento_(std::move(pagamento)), router_(std::move(router))
    {
        setObjectName(QStringLiteral("TransacaoPage"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(new AppBarWidget(QStringLiteral("Pagamento"), {}, this));
        auto* corpo = new QVBoxLayout;
        corpo->setContentsMargins(24, 24, 24, 24);
        corpo->setSpacing(16);
        // InfoParcela: the value, the form of payment, the caller's line.
        auto* info1 = new QWidget(this);
        info1->setObjectName(QStringLiteral("infoParcela"));
        auto* grade = new QVBoxLayout(info1);
        auto* linha = new QHBoxLayout;
        auto* valor = new QVBoxLayout;
        valor->addWidget(new QLabel(QStringLiteral("Valor"), info1));
        auto* v = new QLabel(DoubleExtension::money(pagamento_->valor.peek()), info1);
        v->setObjectName(QStringLiteral("valorParcela"));
        v->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold;"));
        valor->addWidget(v);
        linha->addLayout(valor, 1);
        auto* forma = new QLabel(FormaPagamento::descricao(pagamento_->formaPagamento.peek()), info1);
        forma->setObjectName(QStringLiteral("formaParcela"));
        linha->addWidget(forma, 0, Qt::AlignRight | Qt::AlignVCenter);
        grade->addLayout(linha);
        auto* l = new QLabel(info, info1);
        l->setObjectName(QStringLiteral("infoFormaPagamento"));
        l->setWordWrap(true);
        grade->addWidget(l);
        corpo->addWidget(info1);
        cartao_ = new CartaoAnimado(this);
        corpo->addWidget(cartao_, 0, Qt::AlignHCenter);
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("statusTransacao"));
        status_->setAlignment(Qt::AlignCenter);
        status_->setWordWrap(true);
        corpo->addWidget(status_);
        corpo->addStretch();
        col->addLayout(corpo, 1);
        // The reactions capture their own shared pointer to the controller. They carry later
        // changes, while the current values are applied directly just below.
        auto c2 = c_;
        reacaoStatus_ = std::make_unique<Reaction<QString>>([c2] { return c2->status(); }, [this](const QString& s) { status_->setText(s); });
        reacaoCartao_ = std::make_unique<Reaction<bool>>([c2] { return c2->deeplink(); }, [this](bool d) { mostrarCartao(!d); });
        status_->setText(c_->status.peek());
        mostrarCartao(!c_->deeplink.peek());
        // The screen stays on while the terminal works.
        try {
            // Failing to hold the screen on is logged and does not stop the payment.
            WakeLock::instance().toggle(true);
        } catch (const std::exception& e) {
            Logger::saveLogFile(e);
        }
        QPointer<TransacaoPage> self(this);
        // The zero timer delays the charge until the constructor has returned and the event loop
        // runs, so no dialog or route pop can happen while the page is still being built.
        QTimer::singleShot(0, this, [self] {
            if (self) detach(self->iniciar());
        });
    }
    ~TransacaoPage() override
    {
        try {
            // An exception leaving a destructor would terminate the program, so it is swallowed
            // here.
            WakeLock::instance().toggle(false);
        } catch (...) {
        }
    }
    // The back action asks first; aborting closes the page with no result.
    bool podeSair() override
    {
        // The answer to the router is false in every case, because the dialog's reply arrives
        // later and the page then closes itself. The flag keeps a repeated back action from
        // opening a second dialog.
        if (perguntando_) return false;
        perguntando_ = true;
        QPointer<TransacaoPage> self(this);
        // The pointer is passed as a parameter, not captured: parameters are copied into the
        // coroutine frame, while a capture would die with this temporary lambda at the first
        // suspension.
        detach([](QPointer<TransacaoPage> self) -> QCoro::Task<void> {
            const bool abortar = co_await AbortarPagamentoDialog::show(self);
            if (!self) co_return;
            self->perguntando_ = false;
            if (!abortar) co_return;
            self->c_->abortarPagamento();
            // The empty value lets the caller tell an abort from a charge that ended with false.
            self->fechar(QVariant());
        }(self));
        return false;
    }

private:
    QCoro::Task<void> iniciar()
    {
        QPointer<TransacaoPage> self(this);
        // The local copy keeps the controller alive while the charge is suspended, even if the
        // page is destroyed. After the await, members are reached only through the guarded
        // pointer.
        auto c = c_;
        const bool ok = co_await c->iniciarPagamento(this, pagamento_);
        if (self) self->fechar(ok);
    }
    void fechar(const QVariant& r)
    {
        // Without this flag, a charge finishing after an abort would pop a second time and could
        // close the page underneath.
        if (fechado_) return;
        fechado_ = true;
        if (auto router = router_.lock()) router->pop(r);
    }
    void mostrarCartao(bool v)
    {
        cartao_->setVisible(v);
        cartao_->pulsar(v);
    }

    std::shared_ptr<TransacaoController> c_;
    std::shared_ptr<VendaFormaPagamentoStore> pagamento_;
    std::weak_ptr<Router> router_;
    CartaoAnimado* cartao_ = nullptr;
    QLabel* status_ = nullptr;
    // Declared after the controller, so destroyed before it, and before the QWidget base deletes
    // the labels that the callbacks touch.
    std::unique_ptr<Reaction<QString>> reacaoStatus_;
    std::unique_ptr<Reaction<bool>> reacaoCartao_;
    bool perguntando_ = false;
    bool fechado_ = false;
};

}  // namespace

void TransacaoModule::binds(Injector& injector)
{
    // The factory runs later, so it captures a copy of the terminal pointer and not the module. A
    // null pointer is accepted: the controller then charges nothing and answers false.
    auto pos = pos_;
    injector.bindLazySingleton<TransacaoController>([pos] { return std::make_shared<TransacaoController>(pos); });
}

std::vector<ModuleRoute> TransacaoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        const auto pagamento = a.data.value(QStringLiteral("pagamento")).value<std::shared_ptr<VendaFormaPagamentoStore>>();
        const QVariant info = a.data.value(QStringLiteral("info_forma_pagamento"));
        // A missing argument or one of another type yields a null payment or a non-string variant,
        // and both are rejected before a page exists. An empty string still passes.
        if (!pagamento || info.typeId() != QMetaType::QString)
            throw AppException(QStringLiteral("Argumentos inválidos para a página de pagamento."));
        std::weak_ptr<Router> router;
        // The router is optional: when none is bound the weak pointer stays empty and closing the
        // page pops nothing.
        if (a.injector->isBound<Router>()) router = a.injector->get<Router>();
        return new TransacaoPage(a.injector->get<TransacaoController>(), pagamento, info.toString(), router);
    })};
}
