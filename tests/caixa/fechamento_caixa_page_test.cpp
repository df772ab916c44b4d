/*
 * Drives the cash closing screens through their widgets, over the real services and the test
 * database, and checks the text, buttons, dialogs, tooltips and printed paper. A test writes sales
 * and payments with the base fixture's helpers, moves the hand-set clock `agora`, and has the page
 * or controller load again before reading the result. User actions run as coroutines, so a click
 * is followed by a wait for the state it leads to. The printing tests add a receipt service whose
 * jobs go to a local TCP sink, where the received bytes are decoded back to text.
 */
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>

#include "../cupomaro/aguardar.h"
#include "caixa_fixture.h"
#include "component_test.h"
#include "escpos_decoder.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/conferencia_fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_impressao.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/conferencia_fechamento_caixa_page.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/fechamento_caixa_page.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/comprovante/comprovante_service.h"
#include "tcp_sink.h"

namespace {

using F = EnumFormaPagamento;

// The cash totals page in a window, over the real service and tables.
class FechamentoCaixaPageTest : public CaixaDbTest {
protected:
    void SetUp() override
    {
        CaixaDbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        host.resize(1024, 680);
        host.setProperty("page", true);
        host.setAttribute(Qt::WA_StyledBackground);
        host.show();
        // The service's clock lambda reads this member at call time, so a test moves time on by
        // assigning it. The base time is 08:00 on 1 March 2026, which is what the "Abertura" line
        // shows for a session opened without touching the clock.
        agora = caixaHora("2026-03-01T08:00:00.000");
        service = std::make_shared<FechamentoCaixaService>(
            std::make_shared<FechamentoCaixaRepositoryLocal>(),
            std::vector<std::shared_ptr<IFechamentoCaixaOperacao>>{std::make_shared<SuprimentoRepositoryLocal>(),
                                                                   std::make_shared<SangriaRepositoryLocal>(),
                                                                   std::make_shared<VendaRepositoryLocal>()},
            [this] { return agora; }, [](const FechamentoCaixaDto&, const FechamentoCaixaDto&) {});
        FechamentoCaixaController::Dependencias d;
        d.service = service;
        // Takes the place of the opening dialog: it opens the session straight away with a float
        // of 150 and finishes, so no modal has to be answered after a click on "Abrir caixa". The
        // 150 is the first term of the cash sum checked later.
        d.abrirCaixaDialog = [this](QWidget*) -> QCoro::Task<void> {
            service->abrirCaixa(QStringLiteral("disp-1"), 150, agora);
            co_return;
        };
        controller = std::make_shared<FechamentoCaixaController>(d);
    }
    void TearDown() override
    {
        // Modals a test left open are dismissed, and the event loop gets a turn to finish them,
        // before the base class takes down what they may still use.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        CaixaDbTest::TearDown();
    }
    // Opens the page for the current device, with neither a device id nor a title given, and
    // returns after its first load. The wait is an EXPECT because ASSERT macros cannot be used in
    // a function that returns a value, so a load that never ends fails the test but still hands
    // back the page. The page is a child of `host`, which deletes it unless the test does so
    // first.
    FechamentoCaixaPage* abrir(bool readOnly)
    {
        auto* page = new FechamentoCaixaPage(controller, std::nullopt, std::nullopt, readOnly, &host);
        page->resize(host.size());
        page->show();
        EXPECT_TRUE(waitUntil([&] { return !controller->isLoading.peek(); }));
        settle();
        return page;
    }
    // The window as it is now, and at the smallest and the usual window sizes.
    void shot(const QString& nome)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        const QString base = (dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + nome;
        host.grab().save(base + QStringLiteral(".png"));
        if (dir.isEmpty()) return;
        const QSize antes = host.size();
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            host.resize(tamanho);
            // The host is given no layout, so its direct children do not follow its size and are
            // resized by hand. The old size is put back afterwards in the same way, since the test
            // goes on using the page.
            for (auto* w : host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->resize(tamanho);
            settle();
            host.grab().save(base + QStringLiteral("_%1.png").arg(tamanho.width()));
        }
        host.resize(antes);
        for (auto* w : host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->resize(antes);
        settle();
    }

    ModalRoute* top() { return ModalRoute::top(); }

    // Declared first, so it is destroyed after the other members of this class, and the pages
    // still parented to it go at that moment.
    QWidget host;
    QDateTime agora;
    std::shared_ptr<FechamentoCaixaService> service;
    std::shared_ptr<FechamentoCaixaController> controller;
};

// Walks one page object through a whole session by its own buttons: no session yet, opened, a sale
// paid in cash and credit, closed through the confirmation and the step dialog. The steps depend
// on each other, so the waits are ASSERTs that stop the test at the first state not reached.
TEST_F(FechamentoCaixaPageTest, FromNeverOpenedToOpenToClosedOnTheScreen)
{
    FechamentoCaixaPage* page = abrir(false);
    QStringList linhas = page->linhas();
    EXPECT_EQ(linhas.value(0), QStringLiteral("Abertura: -"));
    EXPECT_EQ(linhas.filter(QStringLiteral("R$")).size(), 8 + 3 + 1);  // eight forms, the cash breakdown, the total
    EXPECT_EQ(page->abrirFechar->text(), QStringLiteral("Abrir caixa"));
    EXPECT_TRUE(page->abrirFechar->isEnabled());
    EXPECT_FALSE(page->anterior->isEnabled());
    EXPECT_FALSE(page->proximo->isEnabled());
    EXPECT_FALSE(page->compartilhar->isVisible());

    page->abrirFechar->click();
    ASSERT_TRUE(waitUntil([&] { return controller->caixaAberto(); }));
    venda(QStringLiteral("v1"), 25, 7.70);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::dinheiro, 50, "2026-03-01T09:00:00.000");
    pagamento(QStringLiteral("p2"), QStringLiteral("v1"), F::cartaoCredito, 90, "2026-03-01T09:01:00.000", QStringLiteral("disp-1"), 3);
    agora = caixaHora("2026-03-01T12:00:00.000");
    // The sale and its payments were written behind the page's back, so it has to load again
    // before its lines can show them.
    aguardar(page->carregar());
    settle();
    EXPECT_EQ(page->abrirFechar->text(), QStringLiteral("Fechar caixa"));
    linhas = page->linhas();
    EXPECT_EQ(linhas.value(0), QStringLiteral("Abertura: 01/03/2026 08:00"));
    EXPECT_TRUE(linhas.contains(QStringLiteral("R$\u00a0192,30")));  // cash: 150 + 50 - 7.70
    EXPECT_TRUE(linhas.contains(QStringLiteral("Parcelado")));
    shot(QStringLiteral("caixa_aberto"));

    agora = caixaHora("2026-03-01T18:00:00.000");
    page->abrirFechar->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top(); }));
    shot(QStringLiteral("caixa_confirmar_fechamento"));
    ModalRoute::top()->tapOutside();  // not closed from outside
    settle();
    ASSERT_TRUE(ModalRoute::top());
    findIn<QPushButton>(ModalRoute::top(), QStringLiteral("btn confirmar"))->click();
    // The confirmation may still be on top when polling starts, and for a moment there may be no
    // modal at all. The cast gives null in both cases and the poll goes on until the step dialog
    // reports that it has finished.
    ASSERT_TRUE(waitUntil([&] {
        auto* s = qobject_cast<StepperLoadingDialog*>(ModalRoute::top());
        return s && s->controller().operacaoFinalizada();
    }, 4000));
    // The condition never holds, so this just lets the full 350 pass before the picture is taken.
    // The false result is expected and is not checked.
    waitUntil([] { return false; }, 350);
    shot(QStringLiteral("caixa_fechado_passos"));
    ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("btn fechar step"))->click();
    settle();
    EXPECT_FALSE(controller->caixaAberto());
    EXPECT_EQ(page->abrirFechar->text(), QStringLiteral("Abrir caixa"));
    EXPECT_TRUE(page->compartilhar->isVisible());
    EXPECT_FALSE(page->imprimir->isVisible());  // no receipt layout bound
    EXPECT_TRUE(page->linhas().contains(QStringLiteral("Fechamento: 01/03/2026 18:00")));
    shot(QStringLiteral("caixa_fechado"));
}

// Opens the conference page for one payment form on the session the controller has loaded. Cash
// holds the float of 100, the payment of 50 and its change of 7.70, which gives three rows with
// only the change flagged negative. Pix has no operation in that session, so the page shows its
// empty message in place of rows.
TEST_F(FechamentoCaixaPageTest, TheConferencePageListsTheCashOperationsWithTheNegativeOnesInRed)
{
    service->abrirCaixa(QStringLiteral("disp-1"), 100, agora);
    venda(QStringLiteral("v1"), 25, 7.70);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::dinheiro, 50, "2026-03-01T09:00:00.000");
    agora = caixaHora("2026-03-01T12:00:00.000");
    // No totals page is built here to choose the device, so the id is set by hand before the load
    // that fills `current`.
    controller->idDispositivo = QStringLiteral("disp-1");
    aguardar(controller->load());
    auto* page = new ConferenciaFechamentoCaixaPage(std::make_shared<ConferenciaFechamentoCaixaController>(
                                                        ConferenciaFechamentoCaixaController::Dependencias{}),
                                                    controller->current.peek(), F::dinheiro, QString(), &host);
    page->resize(host.size());
    page->show();
    settle();
    ASSERT_TRUE(page->lista);
    QStringList descricoes;
    QList<bool> vermelhas;
    const QAbstractItemModel* m = page->lista->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        descricoes << m->index(r, 0).data().toString();
        vermelhas << m->index(r, 0).data(ConferenciaFechamentoCaixaPage::negativo).toBool();
    }
    EXPECT_EQ(descricoes, (QStringList{QStringLiteral("Suprimento"), QStringLiteral("Negociação: 1.25"), QStringLiteral("Troco da Negociação: 1.25")}));
    EXPECT_EQ(vermelhas, (QList<bool>{false, false, true}));
    shot(QStringLiteral("caixa_conferencia_dinheiro"));
    delete page;

    auto* vazia = new ConferenciaFechamentoCaixaPage(std::make_shared<ConferenciaFechamentoCaixaController>(
                                                         ConferenciaFechamentoCaixaController::Dependencias{}),
                                                     controller->current.peek(), F::pix, QString(), &host);
    EXPECT_EQ(vazia->findChild<QLabel*>(QStringLiteral("listaVazia"))->text(),
              QStringLiteral("Nenhuma operação realizada com a forma de pagamento selecionada."));
    delete vazia;
}

// The button is checked as a null pointer: in read-only mode it is not created at all, even though
// the session is open and could be closed. Code that reads `abrirFechar` has to allow for that.
TEST_F(FechamentoCaixaPageTest, ReadOnlyHasNoOpeningOrClosingButton)
{
    service->abrirCaixa(QStringLiteral("disp-1"), 0, agora);
    FechamentoCaixaPage* page = abrir(true);
    EXPECT_FALSE(page->abrirFechar);
    EXPECT_TRUE(controller->caixaAberto());
}

namespace {
// Texts of the labels at any depth below the widget, hidden ones included. A null widget gives an
// empty list, so it can be called on `top()` in a failure message when no modal is open. Calling
// `contains` on the list matches a whole label, while joining it first also finds a part of one.
QStringList textosDe(QWidget* w)
{
    QStringList t;
    if (w)
        for (auto* l : w->findChildren<QLabel*>()) t << l->text();
    return t;
}
}  // namespace

// The page's states as the operator meets them on one device: never opened, open, closed,
// browsing back to an older session.
TEST_F(FechamentoCaixaPageTest, StatesOfThePageFollowTheSessionShown)
{
    // What the operator sees of the page in one moment, compared as a whole by the defaulted
    // operator. Googletest has no readable printer for it, so the step name in SCOPED_TRACE is
    // what tells which state went wrong.
    struct Visto {
        QString abertura;
        bool fechamentoLinha;
        QString botao;
        bool botaoAtivo;
        bool compartilhar;
        bool anterior;
        bool proximo;
        bool operator==(const Visto&) const = default;
    };
    FechamentoCaixaPage* page = abrir(false);
    // Reads the page afresh at each call. It dereferences `abrirFechar`, so it suits a page that
    // has the button and not a read-only one.
    auto visto = [&] {
        const QStringList l = page->linhas();
        return Visto{l.value(0), !l.filter(QStringLiteral("Fechamento: ")).isEmpty(), page->abrirFechar->text(),
                     page->abrirFechar->isEnabled(), page->compartilhar->isVisible(), page->anterior->isEnabled(),
                     page->proximo->isEnabled()};
    };
    struct Passo {
        const char* estado;
        std::function<void()> acao;
        Visto esperado;
    };
    // The steps run in order on the same page and database, each starting from what the last one
    // left. "closed" and "older" show the same session of 1 March, but the button is enabled only
    // in the first: once a newer session exists the old one can be looked at and shared, while
    // "Abrir caixa" stays disabled and `proximo` becomes active.
    const std::vector<Passo> passos = {
        {"empty", [] {}, {QStringLiteral("Abertura: -"), false, QStringLiteral("Abrir caixa"), true, false, false, false}},
        {"open",
         [&] {
             // Opening through the service bypasses the controller, so the page is told to load.
             // The steps that go through the controller, such as closing and browsing, need no
             // such call because the page follows it.
             service->abrirCaixa(QStringLiteral("disp-1"), 100, agora);
             aguardar(page->carregar());
         },
         {QStringLiteral("Abertura: 01/03/2026 08:00"), false, QStringLiteral("Fechar caixa"), true, false, false, false}},
        {"closed",
         [&] {
             agora = caixaHora("2026-03-01T18:00:00.000");
             aguardar(controller->fecharCaixa(QStringLiteral("disp-1")));
         },
         {QStringLiteral("Abertura: 01/03/2026 08:00"), true, QStringLiteral("Abrir caixa"), true, true, false, false}},
        {"open again",
         [&] {
             agora = caixaHora("2026-03-02T08:00:00.000");
             service->abrirCaixa(QStringLiteral("disp-1"), 0, agora);
             aguardar(page->carregar());
         },
         {QStringLiteral("Abertura: 02/03/2026 08:00"), false, QStringLiteral("Fechar caixa"), true, false, true, false}},
        {"older", [&] { aguardar(controller->sendToPrevious()); },
         {QStringLiteral("Abertura: 01/03/2026 08:00"), true, QStringLiteral("Abrir caixa"), false, true, false, true}},
        {"back to the newest", [&] { aguardar(controller->sendToNext()); },
         {QStringLiteral("Abertura: 02/03/2026 08:00"), false, QStringLiteral("Fechar caixa"), true, false, true, false}},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.estado);
        p.acao();
        settle();
        EXPECT_FALSE(page->carregando());
        EXPECT_EQ(visto(), p.esperado);
    }
    // Read-only over the same device: the same states, never the bottom button.
    FechamentoCaixaController::Dependencias so;
    // A second controller that has not loaded anything yet, over the same service. The shared one
    // has finished loading by now, so a page on it could not show the loading state expected
    // before the first load.
    so.service = service;
    auto ro = std::make_shared<FechamentoCaixaController>(so);
    auto* leitura = new FechamentoCaixaPage(ro, std::nullopt, std::nullopt, true, &host);
    EXPECT_TRUE(leitura->carregando());  // before the first load
    leitura->show();
    ASSERT_TRUE(waitUntil([&] { return !ro->isLoading.peek(); }));
    EXPECT_FALSE(leitura->abrirFechar);
    delete leitura;
}

// Separates the two sources of the figures on the page. The credit line adds up its operations and
// stays at 90, while the grand total takes the amounts stored for the session, where credit has
// been changed to 100. The page is opened after the change so that its first load reads it.
TEST_F(FechamentoCaixaPageTest, CreditLineSumsItsGroupsTotalSumsTheStoredAmountsAndZeroLinesAreNotTappable)
{
    service->abrirCaixa(QStringLiteral("disp-1"), 100, agora);
    venda(QStringLiteral("v1"), 25, 7.70);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::dinheiro, 50, "2026-03-01T09:00:00.000");
    pagamento(QStringLiteral("p2"), QStringLiteral("v1"), F::cartaoCredito, 90, "2026-03-01T09:01:00.000", QStringLiteral("disp-1"), 3);
    agora = caixaHora("2026-03-01T18:00:00.000");
    // Closing comes before the UPDATE below, so the altered amount is the one the page finds and
    // is not replaced by the closing.
    service->fecharCaixa(QStringLiteral("disp-1"));
    // A stored credit amount that the operations do not back: the line keeps to the operations.
    db().execute(QStringLiteral("UPDATE fechamento_caixa_forma_pagamento SET valor = 100 WHERE forma_pagamento = ?"),
                 {FormaPagamento::value(F::cartaoCredito)});
    FechamentoCaixaPage* page = abrir(true);
    const QStringList l = page->linhas();
    const int cartao = int(l.indexOf(QStringLiteral("Cartão de crédito")));
    ASSERT_GE(cartao, 0) << l.join('|').toStdString();
    EXPECT_EQ(l.value(cartao + 1), QStringLiteral("R$\u00a090,00"));
    EXPECT_EQ(l.last(), QStringLiteral("R$\u00a0242,30"));  // 142.30 cash + the 100 stored for credit
    // Cash sub-lines in the order their kinds first occur: the float, then the sale, then none.
    const int dinheiro = int(l.indexOf(QStringLiteral("Dinheiro")));
    EXPECT_EQ((QStringList{l.value(dinheiro + 2), l.value(dinheiro + 4), l.value(dinheiro + 6)}),
              (QStringList{QStringLiteral("Suprimento"), QStringLiteral("Negociação"), QStringLiteral("Sangria")}));
    // Only lines above zero react to a tap.
    int tocaveis = 0, linhas = 0;
    for (auto* tile : page->findChildren<QFrame*>(QStringLiteral("TotalPorFormaPagamentoListTile"))) {
        ++linhas;
        if (tile->findChild<QToolButton*>()->isEnabled()) ++tocaveis;
    }
    EXPECT_EQ(linhas, 8);
    EXPECT_EQ(tocaveis, 2);
}

TEST_F(FechamentoCaixaPageTest, OnlyTheCardLinePaidWithoutIntegrationExplainsItselfOnHover)
{
    service->abrirCaixa(QStringLiteral("disp-1"), 100, agora);
    venda(QStringLiteral("v1"), 25);
    // A card payment with no transaction behind it: "Indefinido", marked.
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::cartaoCredito, 90, "2026-03-01T09:01:00.000");
    agora = caixaHora("2026-03-01T12:00:00.000");
    FechamentoCaixaPage* page = abrir(true);
    EXPECT_TRUE(page->linhas().contains(QStringLiteral("Indefinido ⓘ"))) << page->linhas().join('|').toStdString();
    // The tiles in their order: cash (the float) first, then the credit card.
    const auto tiles = page->findChildren<QFrame*>(QStringLiteral("TotalPorFormaPagamentoListTile"));
    ASSERT_GE(tiles.size(), 2);
    QFrame* cartao = tiles[1];
    // Whether hovering `p` of `w` shows the note (a tip shown before tells a miss from a hit).
    const QString nota = QStringLiteral("Pagamento realizado sem integração com o sistema.");
    // The help event is sent straight to `w` and handled before sendEvent returns, so no real
    // mouse or hover delay is involved. The point is in the coordinates of `w`. The placeholder
    // "-" is needed because the tooltip is shared by the whole application: without it, the note
    // from the previous probe would count as a hit for this one.
    auto notaEm = [&](QWidget* w, QPoint p) {
        QToolTip::showText(w->mapToGlobal(p), QStringLiteral("-"), w);
        QHelpEvent e(QEvent::ToolTip, p, w->mapToGlobal(p));
        QCoreApplication::sendEvent(w, &e);
        return QToolTip::text() == nota;
    };
    // Down the left of the tile, the note shows on one band of it only, below the form's own line.
    std::vector<int> comNota;
    // Probes every pixel row at x = 60 and keeps those that show the note, in rising order. The
    // check for an empty result must come before `front()` and `back()` are used.
    for (int y = 0; y < cartao->height(); ++y)
        if (notaEm(cartao, QPoint(60, y))) comNota.push_back(y);
    ASSERT_FALSE(comNota.empty());
    EXPECT_GT(comNota.front(), cartao->height() / 3);
    EXPECT_LT(comNota.back(), cartao->height() - 10);
    // The rows are distinct and sorted, so the span equals the count only if there is no gap: rows
    // 40 to 59 would give 59 - 40 + 1 = 20 hits.
    EXPECT_EQ(comNota.back() - comNota.front() + 1, int(comNota.size()));  // one band
    // Nor on the amount of that line, nor anywhere on the cash tile.
    EXPECT_FALSE(notaEm(cartao, QPoint(cartao->width() - 60, comNota.front())));
    for (int y = 0; y < tiles[0]->height(); ++y) EXPECT_FALSE(notaEm(tiles[0], QPoint(60, y))) << y;
    // The tooltip outlives the widgets of this test, so it is hidden before the next one runs.
    QToolTip::hideText();
}

// Two separate limits are checked. An attendant gets an error from both actions, whoever's device
// it is run on here being "disp-1", and a page for another device has no open or close button even
// with read-only off.
TEST_F(FechamentoCaixaPageTest, AnAttendantNeitherOpensNorClosesAndAnotherDeviceOpensReadOnly)
{
    FechamentoCaixaController::Dependencias d;
    d.service = service;
    // The opening is bound to really open a session, so if the attendant were let through, the
    // `getCurrent` check after the loop would find it.
    d.abrirCaixaDialog = [this](QWidget*) -> QCoro::Task<void> {
        service->abrirCaixa(QStringLiteral("disp-1"), 0, agora);
        co_return;
    };
    d.operadorAtendente = [] { return true; };
    auto atendente = std::make_shared<FechamentoCaixaController>(d);
    atendente->idDispositivo = QStringLiteral("disp-1");
    for (auto acao : {std::function<QCoro::Task<void>()>([&] { return atendente->abrirCaixaAction(&host); }),
                      std::function<QCoro::Task<void>()>([&] { return atendente->fecharCaixa(QStringLiteral("disp-1")); })}) {
        // The task is started and polled instead of awaited, so its error is kept in `out` and can
        // be compared by the text the error dialog would show.
        auto out = startTask(acao());
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        EXPECT_EQ(ErrorDialog::textOf(out->error), QStringLiteral("Operação não permitida para o operador atendente."));
    }
    EXPECT_FALSE(service->getCurrent(QStringLiteral("disp-1")));  // nothing was opened

    auto* outro = new FechamentoCaixaPage(controller, QStringLiteral("disp-2"), QStringLiteral("Caixa 2"), false, &host);
    EXPECT_FALSE(outro->abrirFechar);
    delete outro;
    auto* meu = new FechamentoCaixaPage(controller, QStringLiteral("disp-1"), std::nullopt, false, &host);
    EXPECT_TRUE(meu->abrirFechar);
    delete meu;
}

// Printing of the three cash documents over the receipt service, to a printer on 127.0.0.1.
class FechamentoCaixaImpressaoTest : public FechamentoCaixaPageTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first because it builds the service used here. Its controller
        // is then replaced by one with the printing functions, which `ligar` must put into the
        // dependencies before the controller is made from them. Tests start with an open session
        // on "disp-1" holding 142.30 in cash (100 + 50 - 7.70) and the clock at 18:00.
        FechamentoCaixaPageTest::SetUp();
        empresas->empresa = DadosEmpresaDto{};
        empresas->empresa->razaoSocial = QStringLiteral("Fulano Lanches Ltda");
        empresas->empresa->nome = QStringLiteral("Fulano Lanches");
        empresas->empresa->cpfCnpj = QStringLiteral("11222333000181");
        comprovantes = std::make_shared<ComprovanteService>(empresas, impressoras, config);
        FechamentoCaixaController::Dependencias d;
        d.service = service;
        d.dadosEmpresa = empresas;
        FechamentoCaixaImpressao::ligar(d, comprovantes, config);
        controller = std::make_shared<FechamentoCaixaController>(d);
        service->abrirCaixa(QStringLiteral("disp-1"), 100, agora);
        venda(QStringLiteral("v1"), 25, 7.70);
        pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::dinheiro, 50, "2026-03-01T09:00:00.000");
        agora = caixaHora("2026-03-01T18:00:00.000");
    }
    // Starts from the stored row if there is one, so a test can call it again to point the same
    // printer at another port, as the retry tests do between the failure and the second attempt.
    void impressora(bool habilitada, int porta)
    {
        ImpressoraConfigDto r = impressoras->getFirst().value_or(ImpressoraConfigDto{});
        r.impressoraHabilitada = habilitada;
        r.tipoComunicacaoImpressora = EnumPrinterType::network;
        r.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(porta);
        r.numeroColunas = 48;
        r.tamanhoBobinaImpressora = 80;
        r.configuracao = EnumPrinterMode::modo2;
        impressoras->saveOrUpdate(r);
    }
    // Text of the print job with that index, counted from 0, one connection per job. Waiting for
    // the connection to close makes sure the whole job has arrived. Attempts against port 1 never
    // reach the sink, so the retry after such a failure is still job 0. If the job does not come,
    // the empty text makes the later checks fail without an out-of-range read.
    QString papel(int job)
    {
        EXPECT_TRUE(sink.waitForCloses(job + 1));
        const auto todos = sink.connections();
        if (int(todos.size()) <= job) return {};
        return EscPosDecoder::plainText(QByteArray::fromStdString(todos[size_t(job)]));
    }
    // Needs an open modal, as `top()` is dereferenced. Hidden buttons are passed over because
    // findChildren returns them too. A missing button is recorded as a failure but does not stop
    // the test.
    void clicar(const QString& texto)
    {
        for (auto* b : top()->findChildren<QPushButton*>())
            if (b->text() == texto && b->isVisible()) return b->click();
        ADD_FAILURE() << "sem botão " << texto.toStdString();
    }
    class EmpresaMemoria : public IDadosEmpresaService {
    public:
        std::optional<DadosEmpresaDto> getFirst() override { return empresa; }
        // Public so that a test can empty it. The receipt service and the controllers are given
        // the same object, so a reset here is what they meet at the next read.
        std::optional<DadosEmpresaDto> empresa;
    };
    test_support::TcpSink sink;
    std::shared_ptr<EmpresaMemoria> empresas = std::make_shared<EmpresaMemoria>();
    std::shared_ptr<ImpressoraConfigService> impressoras =
        std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
    std::shared_ptr<ConfigComprovantesService> config = std::make_shared<ConfigComprovantesService>();
    std::shared_ptr<ComprovanteService> comprovantes;
};

TEST_F(FechamentoCaixaImpressaoTest, TheClosingPrintsItsReportOnlyWithThePrinterOnAndTheSettingOn)
{
    struct Caso {
        const char* nome;
        std::optional<bool> impressoraHabilitada;  // none: no printer row
        bool imprimirFechamento;
        size_t passos;
    };
    const std::vector<Caso> casos = {{"no printer row", std::nullopt, true, 1},
                                     {"printer disabled", false, true, 1},
                                     {"closing receipt off", true, false, 1},
                                     {"both on", true, true, 2}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Rows from the case before would otherwise remain, and "no printer row" would depend on
        // its place in the table. The steps are only counted, not run: one for the closing alone,
        // two when the report is printed as well.
        db().execute(QStringLiteral("DELETE FROM impressora_config"));
        if (c.impressoraHabilitada) impressora(*c.impressoraHabilitada, sink.port());
        ConfigComprovantesDto cfg = config->getConfig();
        cfg.habilitadoFechamentoCaixa = c.imprimirFechamento;
        config->saveOrUpdate(cfg);
        EXPECT_EQ(controller->passosFechamento().size(), c.passos);
    }
}

// The closing and the print are separate steps, and a failure of the second must not undo the
// first. The wait therefore asks for the retry button and "Caixa fechado" together, then the
// stored session is checked for its closing time. No closing receipt option is set here, so the
// test relies on the one the configuration gives by itself.
TEST_F(FechamentoCaixaImpressaoTest, AFailedClosingPrintLeavesTheClosingDoneAndItsRetryPrints)
{
    impressora(true, 1);  // nothing listens there
    FechamentoCaixaPage* page = abrir(false);
    page->abrirFechar->click();
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    findIn<QPushButton>(top(), QStringLiteral("btn confirmar"))->click();
    StepperLoadingDialog* passos = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Assigned to the outer variable because the same dialog is used again after the wait, for
        // the retry and its result.
        passos = qobject_cast<StepperLoadingDialog*>(top());
        auto* b = passos ? findIn<QPushButton>(passos, QStringLiteral("btn tentar novamente")) : nullptr;
        return b && b->isVisible() && textosDe(passos).join('|').contains(QStringLiteral("Caixa fechado"));
    }, 8000)) << textosDe(top()).join('|').toStdString();
    EXPECT_FALSE(controller->caixaAberto());
    EXPECT_TRUE(service->getCurrent(QStringLiteral("disp-1"))->dataFechamento.has_value());
    shot(QStringLiteral("caixa_fechamento_impressao_falhou"));
    impressora(true, sink.port());
    settle();
    findIn<QPushButton>(passos, QStringLiteral("btn tentar novamente"))->click();
    ASSERT_TRUE(waitUntil([&] { return textosDe(passos).contains(QStringLiteral("Comprovante impresso")); }, 8000))
        << textosDe(passos).join('|').toStdString();
    EXPECT_TRUE(papel(0).contains(QStringLiteral("FECHAMENTO DE CAIXA")));
}

TEST_F(FechamentoCaixaImpressaoTest, ImprimirOnAClosedSessionPrintsAndAFailureOffersTheRetry)
{
    // Closed through the service before the page opens, so the first load already shows a closed
    // session and its print button.
    service->fecharCaixa(QStringLiteral("disp-1"));
    impressora(true, 1);
    FechamentoCaixaPage* page = abrir(true);
    ASSERT_TRUE(page->imprimir->isVisible());
    page->imprimir->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ImpressoraErroDialog*>(top()); }, 8000));
    shot(QStringLiteral("caixa_imprimir_falhou"));
    impressora(true, sink.port());
    clicar(QStringLiteral("TENTAR NOVAMENTE"));
    const QString texto = papel(0);
    EXPECT_TRUE(texto.contains(QStringLiteral("FECHAMENTO DE CAIXA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Fechamento: 01/03/2026 18:00"))) << texto.toStdString();
}

TEST_F(FechamentoCaixaImpressaoTest, TheConferencePrintsItsOperationsBehindTheProgressAndTellsItsFailuresAfter)
{
    impressora(true, sink.port());
    controller->idDispositivo = QStringLiteral("disp-1");
    aguardar(controller->load());
    ConferenciaFechamentoCaixaController::Dependencias d;
    d.dadosEmpresa = empresas;
    FechamentoCaixaImpressao::ligar(d, comprovantes, config);
    auto pagina = [&](F forma) {
        auto* p = new ConferenciaFechamentoCaixaPage(std::make_shared<ConferenciaFechamentoCaixaController>(d),
                                                     controller->current.peek(), forma, QStringLiteral("Caixa 1"), &host);
        p->resize(host.size());
        p->show();
        settle();
        return p;
    };
    auto* page = pagina(F::dinheiro);
    // The progress is caught as it shows: on a busy machine it may come late, on an idle one the
    // print may end before a poll sees it.
    struct Progresso : QObject {
        bool visto = false;
        QStringList textos;
        // Installed on the application, this sees the events of all its widgets, so the dialog is
        // noticed at its Show event however briefly it stays. The texts are copied there because
        // the dialog may be gone when they are checked. Returning false lets every event go on to
        // its receiver.
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                if (auto* d = qobject_cast<LoadingDialog*>(o)) {
                    visto = true;
                    textos = textosDe(d);
                }
            return false;
        }
    } progresso;
    qApp->installEventFilter(&progresso);
    page->imprimir->click();
    ASSERT_TRUE(waitUntil([&] { return progresso.visto; }, 8000));
    qApp->removeEventFilter(&progresso);
    EXPECT_TRUE(progresso.textos.contains(QStringLiteral("Imprimindo conferência de caixa..."))) << progresso.textos.join('|').toStdString();
    const QString texto = papel(0);
    EXPECT_TRUE(texto.contains(QStringLiteral("CONFERENCIA DE CAIXA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Dispositivo: Caixa 1")));
    ASSERT_TRUE(waitUntil([&] { return !top(); }));

    struct Caso {
        const char* nome;
        F forma;
        std::function<void()> preparar;
        QString erro;
    };
    // The order matters, as the cases change shared state. The first still has a working printer
    // and fails for want of pix operations, the second removes the printer, and the third puts it
    // back so that the missing company is the reason reached.
    const std::vector<Caso> casos = {
        {"no operation", F::pix, [] {}, QStringLiteral("Não existem operações no período para a forma de pagamento selecionada.")},
        {"no printer", F::dinheiro, [&] { db().execute(QStringLiteral("DELETE FROM impressora_config")); },
         QStringLiteral("Impressora não configurada.")},
        {"no company", F::dinheiro, [&] {
             impressora(true, sink.port());
             empresas->empresa.reset();
         }, QStringLiteral("Dados da empresa não encontrados.")},
    };
    delete page;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        auto* p = pagina(c.forma);
        p->imprimir->click();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<ErrorDialog*>(top()); }, 4000));
        EXPECT_EQ(ModalRoute::openRoutes().size(), 1u);  // the progress has gone
        EXPECT_TRUE(textosDe(top()).join('|').contains(c.erro)) << textosDe(top()).join('|').toStdString();
        if (c.forma == F::dinheiro && !empresas->empresa) shot(QStringLiteral("caixa_conferencia_falhou"));
        // Dismissed before the next case, whose wait for an error dialog would otherwise be met at
        // once by this one.
        top()->dismiss();
        settle();
        delete p;
    }
}

}  // namespace
