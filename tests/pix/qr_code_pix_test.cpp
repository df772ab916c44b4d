/*
 * Sends keys, drags and clicks to the PIX QR code dialog, runs the sale step that decides whether
 * to open it, and checks the key clean-up and payload text on their own. The dialog is a
 * coroutine: abrir starts it detached and waits until it is the top route, and its outcome arrives
 * in resultado and terminou. Input is delivered synchronously, so a page change can be checked on
 * the next line, while the end of the coroutine has to be awaited with waitUntil. The last test
 * runs QrCodePixVenda instead, whose terminal check and settings are lambdas over locals that it
 * changes between blocks.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "component_test.h"
#include "modules/administrativo/pix_config/components/qr_code_pix_dialog.h"
#include "modules/administrativo/pix_config/components/qr_code_pix_venda_dialog.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/administrativo/pix_config/pix_config_controller.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/utils/pix_payload.h"

namespace {

// Settings that let a static code be shown: counter on and a key present. The accented name
// matters to KeyNormalisation, which expects the payload without the accent.
PixConfigDto config(EnumTipoChave tipo, const QString& chave)
{
    PixConfigDto d;
    d.caixaHabilitado = true;
    d.tipoChave = tipo;
    d.chavePix = chave;
    d.titularConta = QStringLiteral("José da Silva");
    d.cidade = QStringLiteral("São Paulo");
    return d;
}

class QrCodePixDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        host.resize(1024, 700);
        host.show();
    }
    void TearDown() override
    {
        // An assertion that stops a test early can leave a dialog open. It has to go while the
        // fixture still lives, because the coroutine started by abrir writes into resultado and
        // terminou when it resumes.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
    }
    // Opens the dialog with one page for each value and returns it once it is on top. Both outcome
    // fields are cleared first, so a second opening in the same test cannot be taken for finished
    // by the first one's result. The wait uses EXPECT because ASSERT cannot be used in a function
    // that returns a value; on a timeout the caller gets null.
    QrCodePixDialog* abrir(std::vector<double> valores)
    {
        resultado.reset();
        terminou = false;
        // The lambda captures nothing: its closure is a temporary that is gone after this
        // statement, while the coroutine runs on. Parameters are kept in the coroutine's own
        // frame, so the fixture pointer and the values stay valid across the co_await.
        detach([](QrCodePixDialogTest* t, std::vector<double> v) -> QCoro::Task<void> {
            t->resultado = co_await QrCodePixDialog::show(&t->host, config(EnumTipoChave::telefone, QStringLiteral("(11) 987654321")),
                                                          std::move(v), QStringLiteral("VENDA"), t->controller, t->imprimir);
            // Needed beside resultado, since a cancelled dialog gives an empty result, which looks
            // the same as one still open.
            t->terminou = true;
        }(this, std::move(valores)));
        QrCodePixDialog* d = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (d = qobject_cast<QrCodePixDialog*>(ModalRoute::top())) != nullptr; }));
        settle();
        return d;
    }
    // sendEvent returns after the widget has handled the key, so the effect can be checked at
    // once. With repeticao the event carries the auto-repeat flag, as for a key held down.
    static void pressionar(QWidget* w, int k, bool repeticao = false)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, QString(), repeticao);
        QApplication::sendEvent(w, &e);
    }
    static void soltar(QWidget* w, int k)
    {
        QKeyEvent e(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // The bar is drawn again at each page; the old one goes later.
    static QPushButton* botao(QrCodePixDialog* d, const char* nome)
    {
        for (auto* b : d->findChildren<QPushButton*>(QString::fromLatin1(nome)))
            if (d->actionWidgets().contains(b)) return b;
        return nullptr;
    }
    // A missing button gives an empty text instead of a null dereference, so the same call also
    // proves that a button is not in the current bar.
    static QString acao(QrCodePixDialog* d, const char* nome)
    {
        auto* b = botao(d, nome);
        return b ? b->text() : QString();
    }
    static QString posicao(QrCodePixDialog* d)
    {
        auto* l = d->pagina(d->pageActive())->findChild<QLabel*>(QStringLiteral("posicao pix"));
        return l ? l->text() : QString();
    }

    QWidget host;
    std::shared_ptr<PixConfigController> controller = std::make_shared<PixConfigController>(nullptr, nullptr);
    // Passed to the dialog when it opens, so a test that prints must set it before calling abrir.
    QrCodePixWidget::Imprimir imprimir;
    std::optional<bool> resultado;
    bool terminou = false;
};

}  // namespace

TEST(QrCodePix, KeyNormalisation)
{
    struct Caso {
        EnumTipoChave tipo;
        std::optional<QString> chave;
        std::optional<QString> esperado;
    };
    // Documents lose their punctuation, and phones lose theirs and gain +55: (11) 987654321
    // becomes +5511987654321. Without a key a document stays empty, but a phone still gives the
    // bare +55. E-mail and other keys pass unchanged, capitals and hyphens included.
    const std::vector<Caso> casos{
        {EnumTipoChave::cpfOuCnpj, QStringLiteral("529.982.247-25"), QStringLiteral("52998224725")},
        {EnumTipoChave::cpfOuCnpj, std::nullopt, std::nullopt},
        {EnumTipoChave::telefone, QStringLiteral("(11) 987654321"), QStringLiteral("+5511987654321")},
        {EnumTipoChave::telefone, std::nullopt, QStringLiteral("+55")},
        {EnumTipoChave::email, QStringLiteral("Caixa@Loja.com.br"), QStringLiteral("Caixa@Loja.com.br")},
        {EnumTipoChave::outro, QStringLiteral("a1b2-c3"), QStringLiteral("a1b2-c3")},
    };
    for (const Caso& c : casos) EXPECT_EQ(QrCodePix::cleanChavePix(c.tipo, c.chave), c.esperado) << c.chave.value_or("null").toStdString();
    // The payload carries the normalised key; the same input gives the same text.
    const QString a = QrCodePix::payload(config(EnumTipoChave::telefone, QStringLiteral("(11) 987654321")), 12.5, QStringLiteral("DELIVERY"));
    EXPECT_TRUE(a.contains(QStringLiteral("+5511987654321")));
    EXPECT_TRUE(a.contains(QStringLiteral("DELIVERY")));
    // Either letter case is accepted, but in both forms the accent of José must be gone.
    EXPECT_TRUE(a.contains(QStringLiteral("JOSE DA SILVA")) || a.contains(QStringLiteral("Jose da Silva")));
    EXPECT_EQ(a, QrCodePix::payload(config(EnumTipoChave::telefone, QStringLiteral("(11) 987654321")), 12.5, QStringLiteral("DELIVERY")));
}

TEST_F(QrCodePixDialogTest, ThreePaymentsByKeyboard)
{
    QrCodePixDialog* d = abrir({10, 20.5, 3});
    EXPECT_EQ(d->pageActive(), 0);
    EXPECT_EQ(posicao(d), QStringLiteral("Pagamento 1/3"));
    EXPECT_FALSE(botao(d, "btn anterior pix")->isEnabled());
    EXPECT_EQ(acao(d, "btn proximo pix"), QStringLiteral("F9 - PRÓXIMO"));
    // F8 on the first page does nothing; F9 goes on its release, not on its press.
    pressionar(d, Qt::Key_F8);
    soltar(d, Qt::Key_F8);
    EXPECT_EQ(d->pageActive(), 0);
    pressionar(d, Qt::Key_F9);
    EXPECT_EQ(d->pageActive(), 0);
    soltar(d, Qt::Key_F9);
    EXPECT_EQ(d->pageActive(), 1);
    EXPECT_EQ(posicao(d), QStringLiteral("Pagamento 2/3"));
    EXPECT_TRUE(botao(d, "btn anterior pix")->isEnabled());
    // F8 acts on its press.
    pressionar(d, Qt::Key_F8);
    EXPECT_EQ(d->pageActive(), 0);
    soltar(d, Qt::Key_F8);
    // Held F9: the repeats go on, up to the last page, where F10 takes the right-hand place.
    pressionar(d, Qt::Key_F9);
    // From page 0 the plain press above moves nothing. The first repeat goes to page 1, the second
    // to page 2, and the third finds no further page and leaves it at 2.
    pressionar(d, Qt::Key_F9, true);
    pressionar(d, Qt::Key_F9, true);
    pressionar(d, Qt::Key_F9, true);
    EXPECT_EQ(d->pageActive(), 2);
    EXPECT_EQ(posicao(d), QStringLiteral("Pagamento 3/3"));
    EXPECT_EQ(acao(d, "btn confirmar pix"), QStringLiteral("F10 - CONFIRMAR"));
    EXPECT_TRUE(acao(d, "btn proximo pix").isEmpty());
    // Letting go of the held F9 on the last page must not count as a confirmation, though the
    // button in that place is now F10.
    soltar(d, Qt::Key_F9);
    EXPECT_FALSE(terminou);
    pressionar(d, Qt::Key_F10);
    EXPECT_FALSE(terminou);
    soltar(d, Qt::Key_F10);
    ASSERT_TRUE(waitUntil([&] { return terminou; }));
    EXPECT_EQ(resultado, std::optional<bool>(true));

    // Opened again, it starts on the first page.
    d = abrir({10, 20.5});
    EXPECT_EQ(d->pageActive(), 0);
    EXPECT_FALSE(botao(d, "btn anterior pix")->isEnabled());
    // Escape cancels: no result.
    pressionar(d, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return terminou; }));
    EXPECT_FALSE(resultado.has_value());
}

TEST_F(QrCodePixDialogTest, DraggingThePagesTurnsThemAndTheTurnSlides)
{
    QrCodePixDialog* d = abrir({10, 20});
    QrCodePixWidget* p0 = d->pagina(0);
    auto* alvo = p0->qrLabel();
    const QPoint meio = alvo->rect().center();
    // Presses at de, moves half of dx and releases at the full dx. The move event names no button
    // as its cause but has the left one held, as Qt reports a drag. A negative dx goes to the next
    // page; the cases fix only that 20 pixels do not turn it and 120 do.
    auto arrastar = [](QWidget* w, QPoint de, int dx) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, de);
        QMouseEvent mover(QEvent::MouseMove, QPointF(de + QPoint(dx / 2, 0)), w->mapToGlobal(QPointF(de + QPoint(dx / 2, 0))),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &mover);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, de + QPoint(dx, 0));
        settle();
    };
    // A short drag is a tap: nothing turns.
    arrastar(alvo, meio, -20);
    EXPECT_EQ(d->pageActive(), 0);
    arrastar(alvo, meio, -120);
    EXPECT_EQ(d->pageActive(), 1);
    EXPECT_EQ(posicao(d), QStringLiteral("Pagamento 2/2"));
    // The new page slides in from the right and ends in its place.
    QrCodePixWidget* p1 = d->pagina(1);
    EXPECT_TRUE(waitUntil([&] { return p1->pos() == QPoint(0, 0); }, 1500));
    // On the last page a drag onwards does not confirm; back goes back.
    arrastar(p1->qrLabel(), p1->qrLabel()->rect().center(), -120);
    EXPECT_EQ(d->pageActive(), 1);
    EXPECT_FALSE(terminou);
    arrastar(p1->qrLabel(), p1->qrLabel()->rect().center(), 120);
    EXPECT_EQ(d->pageActive(), 0);
    EXPECT_TRUE(waitUntil([&] { return p0->pos() == QPoint(0, 0); }, 1500));
}

TEST_F(QrCodePixDialogTest, OnePaymentCopyAndPrint)
{
    QStringList impressos;
    // Records each call as position/count and value, so the first print of the only page starts
    // with "1/1 ". The entry is added before the size is tested, which makes the second call the
    // one that fails.
    imprimir = [&impressos](QString payload, int n, int pos, QString valor) -> QCoro::Task<void> {
        impressos << QStringLiteral("%1/%2 %3").arg(pos).arg(n).arg(valor);
        // Thrown inside a coroutine, this is kept in the task and raised where the task is
        // awaited, not out of the click that started it.
        if (impressos.size() == 2) throw AppException(QStringLiteral("Impressora não configurada."));
        Q_UNUSED(payload);
        co_return;
    };
    QrCodePixDialog* d = abrir({7.25});
    EXPECT_EQ(botao(d, "btn anterior pix"), nullptr);
    EXPECT_TRUE(posicao(d).isEmpty());
    EXPECT_EQ(acao(d, "btn confirmar pix"), QStringLiteral("F10 - CONFIRMAR"));
    // F9 does nothing on the only page.
    pressionar(d, Qt::Key_F9);
    soltar(d, Qt::Key_F9);
    EXPECT_FALSE(terminou);
    QrCodePixWidget* p = d->pagina(0);
    p->copiarButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), p->payload());
    EXPECT_EQ(p->copiarButton()->text(), QStringLiteral("Código copiado!"));
    // The button's text goes back by itself after a while, so the test waits for the copied state
    // to end before reading it.
    ASSERT_TRUE(waitUntil([&] { return !p->copiado(); }, 4000));
    EXPECT_EQ(p->copiarButton()->text(), QStringLiteral("Pix Copia e Cola"));
    p->imprimirButton()->click();
    ASSERT_TRUE(waitUntil([&] { return impressos.size() == 1; }));
    EXPECT_EQ(impressos[0].left(4), QStringLiteral("1/1 "));
    // A failing print is shown; the dialog stays.
    p->imprimirButton()->click();
    // The message opens as a route above the dialog. Its labels are searched for the exception's
    // text, and after its dismissal d must be the top route again.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != d; }));
    bool viu = false;
    for (auto* l : ModalRoute::top()->findChildren<QLabel*>()) viu = viu || l->text().contains(QStringLiteral("Impressora não configurada."));
    EXPECT_TRUE(viu);
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }));
    // Enter confirms on the last page, as F10.
    pressionar(d, Qt::Key_Return);
    soltar(d, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return terminou; }));
    EXPECT_EQ(resultado, std::optional<bool>(true));
}

namespace {

// A sale with four payments, of which two need a code: PIX 10 and PIX 3. The 5 is cash, and the
// PIX of 7 counts as saved because it has a creation time.
std::shared_ptr<VendaStore> vendaComPagamentos(EnumTipoVenda tipo)
{
    VendaDto v;
    v.tipoVenda = tipo;
    auto pagamento = [](EnumFormaPagamento f, double valor, bool salvo) {
        VendaFormaPagamentoDto p;
        p.formaPagamento = f;
        p.valor = valor;
        if (salvo) p.base.dataHoraCriado = QDateTime::currentDateTime();
        return p;
    };
    v.pagamento.formasPagamento = {pagamento(EnumFormaPagamento::pix, 10, false), pagamento(EnumFormaPagamento::dinheiro, 5, false),
                                   pagamento(EnumFormaPagamento::pix, 7, true), pagamento(EnumFormaPagamento::pix, 3, false)};
    return VendaStoreFactory::fromDto(v);
}

}  // namespace

TEST_F(QrCodePixDialogTest, TheSaleAsksOnlyWhenAStaticCodeIsDue)
{
    // Counts the reads of the settings, so the first block can prove there were none. The lambdas
    // capture by reference: changing terminal or cfg later changes what the same q sees, and an
    // empty cfg makes the read throw.
    int lidas = 0;
    std::optional<PixConfigDto> cfg = config(EnumTipoChave::telefone, QStringLiteral("(11) 987654321"));
    bool terminal = false;
    QrCodePixVenda q;
    q.terminalComPix = [&] { return terminal; };
    q.pixConfig = [&] {
        ++lidas;
        if (!cfg) throw AppException(QStringLiteral("disco cheio"));
        return cfg;
    };
    q.controller = controller;
    // A terminal with PIX takes the payments: no dialog, the settings not even read.
    terminal = true;
    {
        std::optional<bool> r;
        // The sale is passed by value, so the coroutine's frame keeps it alive. q and r are
        // references and must outlive the run, hence the wait inside the same block.
        detach([](QrCodePixVenda& q, QWidget* h, std::shared_ptr<VendaStore> v, std::optional<bool>& r) -> QCoro::Task<void> {
            r = co_await q.showDialogQrCodePix(h, v);
        }(q, &host, vendaComPagamentos(EnumTipoVenda::negociacao), r));
        ASSERT_TRUE(waitUntil([&] { return r.has_value(); }));
        EXPECT_TRUE(*r);
        EXPECT_EQ(lidas, 0);
    }
    terminal = false;
    // Counter off, or no key: nothing to show.
    for (auto mudar : std::vector<std::function<void(PixConfigDto&)>>{[](PixConfigDto& d) { d.caixaHabilitado = false; },
                                                                      [](PixConfigDto& d) { d.chavePix.reset(); }}) {
        // Settings are rebuilt for each case, so the missing key is tested with the counter on
        // again.
        cfg = config(EnumTipoChave::telefone, QStringLiteral("(11) 987654321"));
        mudar(*cfg);
        std::optional<bool> r;
        detach([](QrCodePixVenda& q, QWidget* h, std::shared_ptr<VendaStore> v, std::optional<bool>& r) -> QCoro::Task<void> {
            r = co_await q.showDialogQrCodePix(h, v);
        }(q, &host, vendaComPagamentos(EnumTipoVenda::negociacao), r));
        ASSERT_TRUE(waitUntil([&] { return r.has_value(); }));
        EXPECT_TRUE(*r);
        EXPECT_EQ(ModalRoute::top(), nullptr);
    }
    // The unsaved PIX payments in order, a delivery's reference.
    cfg = config(EnumTipoChave::telefone, QStringLiteral("(11) 987654321"));
    {
        std::optional<bool> r;
        detach([](QrCodePixVenda& q, QWidget* h, std::shared_ptr<VendaStore> v, std::optional<bool>& r) -> QCoro::Task<void> {
            r = co_await q.showDialogQrCodePix(h, v);
        }(q, &host, vendaComPagamentos(EnumTipoVenda::delivery), r));
        QrCodePixDialog* d = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (d = qobject_cast<QrCodePixDialog*>(ModalRoute::top())) != nullptr; }));
        // Stops the test on a wrong count, as pagina(1) is used just below.
        ASSERT_EQ(d->quantidade(), 2);
        EXPECT_EQ(d->pagina(0)->payload(), QrCodePix::payload(*cfg, 10, QStringLiteral("DELIVERY")));
        EXPECT_EQ(d->pagina(1)->payload(), QrCodePix::payload(*cfg, 3, QStringLiteral("DELIVERY")));
        // Cancelling, which leaves the dialog's own result empty, reaches the sale as false;
        // having nothing to show gave true above.
        d->findChild<QPushButton*>(QStringLiteral("btn cancelar pix"))->click();
        ASSERT_TRUE(waitUntil([&] { return r.has_value(); }));
        EXPECT_FALSE(*r);
    }
    // A failure while deciding carries its text.
    cfg.reset();
    std::optional<bool> r;
    QString erro;
    detach([](QrCodePixVenda& q, QWidget* h, std::shared_ptr<VendaStore> v, std::optional<bool>& r, QString& erro) -> QCoro::Task<void> {
        try {
            r = co_await q.showDialogQrCodePix(h, v);
        } catch (const AppException& e) {
            erro = e.message();
            // Set on failure too, or the wait below would run until its time is up.
            r = false;
        }
    }(q, &host, vendaComPagamentos(EnumTipoVenda::negociacao), r, erro));
    ASSERT_TRUE(waitUntil([&] { return r.has_value(); }));
    EXPECT_EQ(erro, QStringLiteral("Erro ao buscar sua chave pix. \ndisco cheio"));
}
