/*
 * Tests the page that sends a payment to a card terminal, using a scripted terminal and a small
 * router of its own. `abrir` pushes the page and returns an outcome that is done once the page
 * closes, so its value is the page's answer. That answer is true after a transaction, false when
 * there is no terminal or the user gives up after a failure, and an invalid value when the charge
 * is aborted. Holding the charge open gives a test time to look at the waiting page.
 */
#include <gtest/gtest.h>

#include <QVariantAnimation>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <deque>
#include <qcoro/qcorotimer.h>

#include "component_test.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/transacao_module.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"
#include "shared/components/app_theme.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// A terminal that answers what it is told, when it is told.
class TerminalTeste : public IPOS {
public:
    // Failures to throw, one for each charge in this order; once the queue is empty, charges go on
    // normally.
    std::deque<std::exception_ptr> falhas;
    // When false, the charge ends without an error but also without a transaction.
    bool responder = true;
    // Keeps the charge waiting until `liberar` is called.
    bool segurar = false;
    int pedidos = 0;
    // Stays empty until a charge is being held, so the tests wait for it as the sign that the
    // payment has reached the terminal.
    std::function<void()> liberar;
    QCoro::Task<std::optional<posquin::TransacaoPOS>> pagar(posquin::PagamentoPOS p) override
    {
        // Counted before anything can fail, so refused charges are included.
        ++pedidos;
        if (!falhas.empty()) {
            auto f = falhas.front();
            falhas.pop_front();
            // Thrown inside the coroutine, so it reaches the page when the page awaits the charge.
            std::rethrow_exception(f);
        }
        if (segurar) {
            // The wait gives control back to the event loop every 10 ms, so the page stays alive
            // and can be clicked meanwhile.
            bool solto = false;
            liberar = [&solto] { solto = true; };
            while (!solto) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        }
        if (!responder) co_return std::nullopt;
        posquin::TransacaoPOS t;
        t.idTransacao = QStringLiteral("tx-1");
        t.dataHoraTransacao = QDateTime::currentDateTime();
        t.codigoAutorizacao = QStringLiteral("AUT7");
        t.nsuTransacao = QStringLiteral("N7");
        t.modeloPos = posquin::EnumModeloPOS::stone;
        // The amount is echoed from the request; the other values are fixed so the tests can
        // recognise them on the payment.
        t.valor = p.valor;
        t.idVendaFormaPagamento = QStringLiteral("pagamento-1");
        t.cnpjInstituicaoFinanceira = QStringLiteral("16501555000157");
        t.bandeiraCartao = posquin::EnumBandeiraCartaoPos::elo;
        co_return t;
    }
};

// The smallest application that can host the page: an empty start page, so there is something to
// return to, and the transaction module with the terminal under test.
class Raiz : public Module {
public:
    explicit Raiz(std::shared_ptr<IPOS> pos) : pos_(std::move(pos)) {}
    std::vector<ModuleRoute> routes() const override
    {
        // The route keeps its own shared copy of the terminal and does not depend on this module
        // staying alive.
        auto pos = pos_;
        return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) { return new QWidget; }),
                ModuleRoute::nested(QStringLiteral("/transacao"), [pos] { return std::make_shared<TransacaoModule>(pos); })};
    }

private:
    std::shared_ptr<IPOS> pos_;
};

// A payment of 42.50 with no transaction yet, in the store form the page writes its result to.
FormaPagamentoPtr pagamento(EnumFormaPagamento forma = EnumFormaPagamento::cartaoDebito)
{
    VendaFormaPagamentoDto d;
    d.base.id = QStringLiteral("pagamento-1");
    d.formaPagamento = forma;
    d.valor = 42.5;
    return VendaFormaPagamentoStoreFactory::fromDto(d);
}

class TransacaoPageTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // Replaces the sound by a counter, so a test can check that an error beeped. The handler
        // holds `this` and is therefore taken off again in `TearDown`.
        UiSound::setBeepErrorHandler([this] { ++beeps; });
        pilha = new QStackedWidget(&host);
        host.resize(1280, 720);
        pilha->resize(host.size());
        host.show();
    }
    // Dialogs are dismissed and given time to close before the router goes, since they belong to
    // pages it shows.
    void TearDown() override
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        router.reset();
        UiSound::setBeepErrorHandler(nullptr);
        ComponentTest::TearDown();
    }
    // The start page is opened first and the transaction page pushed over it, with the payment and
    // its caption as arguments. The same payment object stays with the test, which can read what
    // the page wrote to it.
    std::shared_ptr<Outcome<QVariant>> abrir(std::shared_ptr<IPOS> pos, FormaPagamentoPtr p)
    {
        router = std::make_shared<Router>(pilha, injector, std::make_shared<Raiz>(pos));
        router->navigate(QStringLiteral("/"));
        QVariantMap args{{QStringLiteral("pagamento"), QVariant::fromValue(p)}, {QStringLiteral("info_forma_pagamento"), QStringLiteral("Parcela 1 de 2")}};
        return startTask(router->push(QStringLiteral("/transacao/"), args));
    }
    // Looks only in the topmost dialog, so a button of the same name on the page below is not
    // found. Waits up to 5 seconds and gives null if it never shows.
    QPushButton* botao(const QString& texto)
    {
        QPushButton* achado = nullptr;
        waitUntil([&] {
            if (ModalRoute* r = ModalRoute::top())
                for (QPushButton* b : r->findChildren<QPushButton*>())
                    if (b->text() == texto) achado = b;
            return achado != nullptr;
        }, 5000);
        return achado;
    }
    QWidget host;
    QStackedWidget* pilha = nullptr;
    Injector injector;
    std::shared_ptr<Router> router;
    int beeps = 0;
};

// With no terminal there is nobody to ask, so the page closes by itself and leaves the payment
// untouched.
TEST_F(TransacaoPageTest, WithoutATerminalThePageClosesWithFalse)
{
    auto p = pagamento();
    auto o = abrir(nullptr, p);
    ASSERT_TRUE(waitUntil([o] { return o->done; }, 5000));
    ASSERT_TRUE(o->value);
    EXPECT_EQ(*o->value, QVariant(false));
    EXPECT_FALSE(p->transacao.peek());
}

// The charge is held while the page is examined and the abort question is answered with
// "CANCELAR"; then it is released and must finish as if nobody had asked.
TEST_F(TransacaoPageTest, ATransactionGoesOnThePaymentAndThePageClosesWithTrue)
{
    auto pos = std::make_shared<TerminalTeste>();
    pos->segurar = true;
    auto p = pagamento();
    auto o = abrir(pos, p);
    ASSERT_TRUE(waitUntil([&] { return bool(pos->liberar); }, 5000));
    settle();
    QWidget* pagina = router->currentPage();
    ASSERT_TRUE(pagina);
    EXPECT_EQ(pagina->findChild<QLabel*>(QStringLiteral("valorParcela"))->text(), DoubleExtension::money(42.5));
    EXPECT_EQ(pagina->findChild<QLabel*>(QStringLiteral("infoFormaPagamento"))->text(), QStringLiteral("Parcela 1 de 2"));
    EXPECT_TRUE(pagina->findChild<QWidget*>(QStringLiteral("cartaoAnimado"))->isVisible());  // handed to the terminal
    // Pictures are saved only when this variable names a directory; the resizing runs in any case.
    const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    for (QSize t : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(t);
        pilha->resize(t);
        settle();
        if (!dir.isEmpty()) host.grab().save(dir + QStringLiteral("/transacao_%1.png").arg(t.width()));
    }
    // Back asks; "CANCELAR" stays.
    EXPECT_FALSE(router->maybePop());
    QPushButton* cancelar = botao(QStringLiteral("CANCELAR"));
    ASSERT_TRUE(cancelar);
    if (!dir.isEmpty()) host.grab().save(dir + QStringLiteral("/transacao_abortar.png"));
    QTest::mouseClick(cancelar, Qt::LeftButton);
    settle();
    // Staying must not end the charge: the outcome is still open until the terminal is released.
    EXPECT_FALSE(o->done);
    pos->liberar();
    ASSERT_TRUE(waitUntil([o] { return o->done; }, 5000));
    EXPECT_EQ(*o->value, QVariant(true));
    ASSERT_TRUE(p->transacao.peek());
    EXPECT_EQ(p->transacao.peek()->codigoAutorizacao, QStringLiteral("AUT7"));
    // The terminal reports the card brand in its own enum, and the payment must carry the matching
    // value of the application's enum.
    EXPECT_EQ(p->bandeiraCartao.peek(), EnumBandeiraCartao::elo);
    EXPECT_EQ(p->cnpjInstituicaoFinanceira.peek(), QStringLiteral("16501555000157"));
}

TEST_F(TransacaoPageTest, AbortingClosesWithNoResult)
{
    auto pos = std::make_shared<TerminalTeste>();
    pos->segurar = true;
    auto o = abrir(pos, pagamento());
    ASSERT_TRUE(waitUntil([&] { return bool(pos->liberar); }, 5000));
    EXPECT_FALSE(router->maybePop());
    QPushButton* abortar = botao(QStringLiteral("ABORTAR"));
    ASSERT_TRUE(abortar);
    QTest::mouseClick(abortar, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([o] { return o->done; }, 5000));
    // An invalid value, not false: the caller can tell an aborted charge from one that was given
    // up after a failure.
    EXPECT_FALSE(o->value->isValid());
    pos->liberar();
    settle();
}

// A failure shows the retry dialog ("Exception: " gone, one full stop, a beep); a retry charges
// again, giving up closes with false.
TEST_F(TransacaoPageTest, AFailedChargeOffersARetry)
{
    // The message the terminal throws, the text expected on the dialog, and whether the test
    // retries or cancels.
    struct Caso {
        const char* mensagem;
        const char* mostrada;
        bool tentar;
    };
    // The first message loses its prefix and gains a full stop: "Exception: Falha no POS" becomes
    // "Falha no POS.". The second already ends in one and is shown unchanged.
    for (const Caso& c : {Caso{"Exception: Falha no POS", "Falha no POS.", true}, Caso{"Cartão recusado.", "Cartão recusado.", false}}) {
        SCOPED_TRACE(c.mensagem);
        auto pos = std::make_shared<TerminalTeste>();
        pos->falhas.push_back(std::make_exception_ptr(AppException(QString::fromUtf8(c.mensagem))));
        auto p = pagamento();
        // The counter runs on over both cases, so the beep is measured against its value before
        // the charge.
        const int antes = beeps;
        auto o = abrir(pos, p);
        QPushButton* tentar = botao(QStringLiteral("Tentar novamente"));
        ASSERT_TRUE(tentar);
        auto* texto = ModalRoute::top()->findChild<QLabel*>(QStringLiteral("mensagemErroPagamento"));
        ASSERT_TRUE(texto);
        EXPECT_EQ(texto->text(), QString::fromUtf8(c.mostrada));
        EXPECT_EQ(beeps, antes + 1);
        // The red icon scaled in over a second with an elastic curve, and stands at its size.
        auto* icone = ModalRoute::top()->findChild<QLabel*>(QStringLiteral("iconeErroPagamento"));
        ASSERT_TRUE(icone);
        auto* entrada = icone->findChild<QVariantAnimation*>(QStringLiteral("entradaIcone"));
        ASSERT_TRUE(entrada);
        EXPECT_EQ(entrada->duration(), 1000);
        EXPECT_EQ(entrada->easingCurve().type(), QEasingCurve::OutElastic);
        // The icon is measured only after the animation has stopped, because its size changes
        // while it runs.
        ASSERT_TRUE(waitUntil([entrada] { return entrada->state() == QAbstractAnimation::Stopped; }, 5000));
        EXPECT_EQ(entrada->currentTime(), 1000);
        // The icon is 64 logical pixels wide, and its pixmap is in device pixels: at a ratio of 2
        // that makes 128.
        EXPECT_EQ(icone->pixmap().width(), qRound(64 * icone->devicePixelRatioF()));
        if (c.tentar) QTest::mouseClick(tentar, Qt::LeftButton);
        else QTest::mouseClick(botao(QStringLiteral("Cancelar")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([o] { return o->done; }, 5000));
        EXPECT_EQ(*o->value, QVariant(c.tentar));
        // Only one failure is queued. A retry therefore makes a second charge that succeeds,
        // giving 2 requests, true and a transaction; cancelling leaves 1 request, false and none.
        EXPECT_EQ(pos->pedidos, c.tentar ? 2 : 1);
        EXPECT_EQ(bool(p->transacao.peek()), c.tentar);
    }
    // The text rule on its own, with a message that needs neither change.
    EXPECT_EQ(TentarPagamentoNovamenteDialog::textoMostrado(QStringLiteral("Já tem ponto.")), QStringLiteral("Já tem ponto."));
    // A controller that has not charged anything yet, so its text shows the starting state. The
    // comparison is exact, down to the line break and the spaces at the end.
    TransacaoController c(nullptr);
    EXPECT_EQ(c.toString(), QStringLiteral("deeplink: true,\nstatus: Aguarde...\n    "));
}

}  // namespace
