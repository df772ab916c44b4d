/*
 * Runs the dashboard's digital-account balance card through its real page, controllers and account
 * service, with a fake HTTP server answering the balance requests. SetUp points CONTA_DIGITAL_URL
 * at that server and builds the DashboardManager; a test then stores an account with conta(),
 * scripts the answers, builds the page and calls carregar(). The page and the helpers share the
 * same manager, so a load shows up both in the controller's state and in the widgets, which are
 * found by object name. The final test needs none of this: it checks the rule that decides whether
 * a sale moves the balance.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "component_test.h"
#include "db_test.h"
#include "fake_conta_digital.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/dashboard/dashboard_controller.h"
#include "modules/dashboard/dashboard_page.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/dtos/customizacao_app.h"
#include "shared/utils/perform_action.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Five bullets whatever the amount, so 12.5 and 3.4 must give the same text once hidden.
const QString kOculto = QStringLiteral("R$ \u2022\u2022\u2022\u2022\u2022");

// The dashboard's surroundings: only whether the account is on matters here.
class AmbienteConta : public IDashboardAmbiente {
public:
    // Answered apart from the stored record, so a test that disables the account changes both this
    // flag and the row written by conta().
    bool contaLigada = true;
    // Stands in for the saved preference: the page's toggle writes it and a later read gets it
    // back, for the life of the fixture.
    bool hide = false;
    QCoro::Task<bool> verificaOperadorLogado() override { co_return true; }
    void irParaLogin() override {}
    bool dadosEmpresaCarregados() override { return true; }
    void carregarDadosEmpresa() override {}
    QCoro::Task<std::optional<NfeConfigDto>> nfeConfig() override { co_return std::nullopt; }
    QCoro::Task<void> salvarNfeConfig(NfeConfigDto) override { co_return; }
    void setModoOffline(bool) override {}
    std::optional<bool> hideValoresDashboardSalvo() override { return hide; }
    void salvarHideValoresDashboard(bool v) override { hide = v; }
    QCoro::Task<bool> contaDigitalHabilitada() override { co_return contaLigada; }
    QCoro::Task<bool> needUpdate() override { co_return false; }
    QCoro::Task<bool> hasToUpdate() override { co_return false; }
    QCoro::Task<void> registrarVersaoMinima() override { co_return; }
    void enviarLogsApi() override {}
};

// Answers the other cards at once and without touching the fake server, so the requests counted by
// carregar() come from the account card alone.
class Zeros : public IDashboardService {
public:
    QCoro::Task<TotalVendasHoje> getTotalVendasHoje() override { co_return TotalVendasHoje{}; }
    QCoro::Task<TotaisCaixaAtual> getTotaisCaixaAtual() override { co_return TotaisCaixaAtual{}; }
    QCoro::Task<TotalAReceber> getTotalAReceber() override { co_return TotalAReceber{}; }
    QCoro::Task<int> getQtdProdutosComEstoqueMenorMinimo() override { co_return 0; }
    QCoro::Task<int> getQtdNotasContingenciaOffline(QString) override { co_return 0; }
};

// The real account service against the fake digital-account service, behind the real page.
class ContaDigitalCardTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // Set before the service is built, so the address is in place whether it is read at
        // construction or at each request.
        qputenv("CONTA_DIGITAL_URL", QByteArray::fromStdString(fake.url()));
        ContaDigitalConfigService::Dependencias d;
        d.repository = std::make_shared<ContaDigitalConfigRepositoryLocal>();
        d.formasPagamento = std::make_shared<ConfiguracaoCatalogoFormasPagamentoService>(std::make_shared<ConfiguracaoCatalogoRepositoryLocal>());
        // Shorter than the 4-second waits in carregar(), so a request that hangs ends in its own
        // error before the wait gives up.
        d.api.timeoutMs = 3000;
        service = std::make_shared<ContaDigitalConfigService>(std::move(d));
        auto servico = std::make_shared<Zeros>();
        // The members are filled by position, and the two null pointers are slots these tests
        // leave empty. Both the dashboard and the alerts controller get the same amb, so a flag
        // changed through the fixture later is seen by the next load.
        m = DashboardManager{std::make_shared<DashboardController>(amb), std::make_shared<TotalVendasHojeCardController>(servico),
                             std::make_shared<TotaisCaixaAtualCardController>(servico), std::make_shared<TotalAReceberCardController>(servico),
                             std::make_shared<DashboardAlertasController>(servico, amb, [] { return QStringLiteral("d"); }), nullptr, nullptr,
                             std::make_shared<ContaDigitalCardController>(service)};
    }
    void TearDown() override
    {
        // The environment belongs to the whole process: left set, it would send later tests to a
        // server that goes away with this fixture.
        qunsetenv("CONTA_DIGITAL_URL");
        DbTest::TearDown();
    }
    // Starts from the stored record when there is one, so a second call in the same test changes
    // that record's switch instead of beginning from a blank one. The token is written even when
    // disabling.
    void conta(bool habilitado)
    {
        ContaDigitalConfigDto c = service->getFirst().value_or(ContaDigitalConfigDto{});
        c.habilitado = habilitado;
        c.token = QStringLiteral("tok-123");
        c.catalogoFormasPagamento = {EnumCatalogoFormaPagamento::cartao};
        service->saveOrUpdate(c);
    }
    // The opening callback captures the fixture, so the page must not outlive it; the tests keep
    // it in a local that is destroyed before TearDown. Because falharAbrir is read at each
    // opening, a test can flip it after the page exists.
    std::unique_ptr<DashboardPage> pagina()
    {
        DashboardPageAmbiente a;
        a.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
        a.isAdmin = [] { return true; };
        a.rotaExiste = [](const QString&) { return true; };
        a.abrir = [](const QString&) -> QCoro::Task<void> { co_return; };
        a.abrirContaDigital = [this] {
            // Thrown before the counter moves, so aberturas counts only openings that succeeded.
            if (falharAbrir) throw std::runtime_error("sem navegador");
            ++aberturas;
        };
        return std::make_unique<DashboardPage>(m, a);
    }
    // Loads the dashboard and waits for the balance that follows it.
    int carregar(bool pergunta = true)
    {
        // The count is taken before loading, so the result is the number of requests this load
        // added and not the total since the test began.
        const size_t antes = fake.requests().size();
        QCoro::waitFor(m.load());
        // An idle controller proves nothing by itself, as the fetch may not have started yet; a
        // new request must have arrived too. Callers that expect no request pass false, since this
        // condition would otherwise run its full 4 seconds.
        if (pergunta) waitUntil([&] { return !m.contaDigital->loading && fake.requests().size() > antes; }, 4000);
        waitUntil([&] { return !m.contaDigital->loading; }, 4000);
        return static_cast<int>(fake.requests().size() - antes);
    }
    static QFrame* card(QWidget* page) { return page->findChild<QFrame*>(QStringLiteral("contaDigitalSaldoCard")); }
    // Uses visibility relative to raiz, so labels inside a hidden part are left out even though
    // they exist. The result follows the order of the object tree, and the callers compare whole
    // lists, so the available value must come before the receivable one.
    static QStringList textos(QWidget* raiz, const QString& nome)
    {
        QStringList r;
        for (auto* l : raiz->findChildren<QLabel*>(nome))
            if (l->isVisibleTo(raiz)) r << l->text();
        return r;
    }
    static void mostrar(QWidget* w, QSize s)
    {
        w->resize(s);
        w->show();
        // One round of events may queue further layout or paint work, so several rounds run before
        // geometry is measured.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }

    // Declared before the service and the manager and therefore destroyed after them, so nothing
    // that talks to the server outlives it.
    test_support::FakeContaDigital fake;
    std::shared_ptr<ContaDigitalConfigService> service;
    std::shared_ptr<AmbienteConta> amb = std::make_shared<AmbienteConta>();
    DashboardManager m;
    int aberturas = 0;
    bool falharAbrir = false;
};

}  // namespace

TEST_F(ContaDigitalCardTest, TheBalanceCardShowsBothValuesAtBothSizesAndHidesThem)
{
    conta(true);
    fake.aceitarToken("tok-123");
    // The arguments are raw JSON: the first value goes out as a number, the second as quoted text.
    // Both must end up as plain amounts.
    fake.saldo("12.5", "\"3.4\"");
    auto page = pagina();
    EXPECT_EQ(carregar(), 1);
    ASSERT_TRUE(m.contaDigital->saldoStore);
    EXPECT_DOUBLE_EQ(m.contaDigital->valorDisponivel(), 12.5);
    EXPECT_DOUBLE_EQ(m.contaDigital->valorAReceber(), 3.4);
    // The request carried the stored token as bearer: the fake refuses any other.
    for (const QSize s : {QSize(400, 480), QSize(1280, 720)}) {
        // Puts the width into failure messages, telling which of the two layouts broke.
        SCOPED_TRACE(s.width());
        mostrar(page.get(), s);
        QFrame* c = card(page.get());
        ASSERT_TRUE(c && c->isVisible());
        EXPECT_EQ(textos(c, QStringLiteral("cardValor")), (QStringList{DoubleExtension::money(12.5), DoubleExtension::money(3.4)}));
        EXPECT_EQ(textos(c, QStringLiteral("cardLegenda")), (QStringList{QStringLiteral("Disponível"), QStringLiteral("A receber")}));
        // The balance comes first, and nothing is cut off at the side.
        for (auto* outro : page->findChildren<QFrame*>(QStringLiteral("dashboardCard")))
            if (outro->isVisible()) EXPECT_TRUE(c->y() < outro->y() || (c->y() == outro->y() && c->x() < outro->x()));
        // Takes the card's right edge in page coordinates: on the 400-pixel page it may not lie
        // beyond 400.
        EXPECT_LE(c->mapTo(page.get(), QPoint(c->width(), 0)).x(), page->width());
        // Both values whole, never one over the other.
        for (auto* l : c->findChildren<QLabel*>(QStringLiteral("cardValor")))
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
        // Kept for looking at by eye. The result of the save is ignored, so a folder that cannot
        // be written does not fail the test.
        page->grab().save(QStringLiteral("/tmp/dashboard_conta_digital_%1x%2.png").arg(s.width()).arg(s.height()));
    }

    // Only the amounts are masked: the captions must still read the same, so the user can tell
    // which value is which.
    m.controller->setHideValoresDashboard();
    QApplication::processEvents();
    EXPECT_EQ(textos(card(page.get()), QStringLiteral("cardValor")), (QStringList{kOculto, kOculto}));
    EXPECT_EQ(textos(card(page.get()), QStringLiteral("cardLegenda")), (QStringList{QStringLiteral("Disponível"), QStringLiteral("A receber")}));

    // Disabled: the next load asks nothing and the card goes.
    conta(false);
    amb->contaLigada = false;
    EXPECT_EQ(carregar(false), 0);
    QApplication::processEvents();
    EXPECT_FALSE(card(page.get())->isVisible());
}

TEST_F(ContaDigitalCardTest, AFailedBalanceShowsTheErrorButtonNotAZero)
{
    conta(true);
    fake.aceitarToken("tok-123");
    // Leaves the receivable value out of the answer. The valid 12.5 must not be shown alone: the
    // whole balance is refused.
    fake.saldo("12.5", std::nullopt);
    auto page = pagina();
    mostrar(page.get(), QSize(400, 480));
    carregar();
    EXPECT_FALSE(m.contaDigital->saldoStore);
    // The service throws this sentence without the "Exception: " part, which is added on the way
    // to the card.
    EXPECT_EQ(m.contaDigital->error, QStringLiteral("Exception: Não foi possível obter os valores da Conta Digital."));
    QApplication::processEvents();
    auto* erro = card(page.get())->findChild<QPushButton*>(QStringLiteral("cardErro"));
    ASSERT_TRUE(erro && erro->isVisible());
    // With no value labels visible, the user cannot take a failure for an empty account.
    EXPECT_TRUE(textos(card(page.get()), QStringLiteral("cardValor")).isEmpty());
    page->grab().save(QStringLiteral("/tmp/dashboard_conta_digital_erro.png"));
    erro->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    bool achou = false;
    // Searches every label, so the test depends on the message reaching the dialog and not on the
    // dialog's layout.
    for (auto* l : ModalRoute::top()->findChildren<QLabel*>())
        achou = achou || l->text().contains(QStringLiteral("Não foi possível obter os valores da Conta Digital."));
    EXPECT_TRUE(achou);
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));

    // A wrong token (401) and a server failure also end on the card, never in the dashboard.
    for (const int status : {401, 500}) {
        // The stored token is still the accepted one, so the 401 comes from the scripted answer
        // and not from the fake's own token check.
        fake.proxima("GET", "/api/usuario/saldo", test_support::ScriptedAnswer(status, R"({"message":"falhou"})"));
        carregar();
        EXPECT_FALSE(m.contaDigital->saldoStore) << status;
        EXPECT_TRUE(m.contaDigital->error.has_value()) << status;
    }
}

TEST_F(ContaDigitalCardTest, TheCardOpensThePanelByKeyboardOnceAndShowsAFailure)
{
    conta(true);
    fake.aceitarToken("tok-123");
    fake.saldo("1", "2");
    auto page = pagina();
    mostrar(page.get(), QSize(1280, 720));
    carregar();
    QApplication::processEvents();
    QFrame* c = card(page.get());
    ASSERT_TRUE(c);
    c->setFocus();
    PerformAction::setClock({});
    // Twice inside the tap gate: one opening.
    QTest::keyClick(c, Qt::Key_Return);
    QTest::keyClick(c, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return aberturas > 0; }));
    // The wait above ends at the first opening; this pause gives a wrongly accepted second key
    // time to raise the counter to 2.
    QTest::qWait(50);
    EXPECT_EQ(aberturas, 1);

    falharAbrir = true;
    // Lets the tap gate closed by the earlier keys run out; otherwise Space could be swallowed and
    // no dialog would appear.
    QTest::qWait(450);
    QTest::keyClick(c, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    bool achou = false;
    // The text thrown by the page's opening callback must reach the user in the dialog.
    for (auto* l : ModalRoute::top()->findChildren<QLabel*>()) achou = achou || l->text().contains(QStringLiteral("sem navegador"));
    EXPECT_TRUE(achou);
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
}

// Needs no database or page, because the rule is static and looks only at the sale it is given.
TEST(ContaDigitalCardController, OnlyACatalogueOrderPaidOnlineMovesTheBalance)
{
    VendaFormaPagamentoDto integrado;
    integrado.transacao = VendaFormaPagamentoTransacaoDto{};
    integrado.transacao->modeloPos = posquin::EnumModeloPOS::naoIntegrado;
    // Copied while the terminal model is still set. The reset on the next line then touches only
    // integrado, so the two payments differ in that one field.
    VendaFormaPagamentoDto naoIntegrado = integrado;
    integrado.transacao->modeloPos.reset();
    // Taken after the reset, so the deletion date is the only thing that sets it apart from the
    // payment that counts.
    VendaFormaPagamentoDto cancelado = integrado;
    cancelado.transacao->base.dataHoraDeletado = QDateTime::currentDateTime();
    // Each of the first four cases lacks one condition: the catalogue order, the transaction, the
    // integration, or a transaction still in force. The last one also carries a payment without a
    // transaction, showing that one qualifying payment among several is enough.
    const struct {
        const char* nome;
        bool catalogo;
        std::vector<VendaFormaPagamentoDto> pagamentos;
        bool muda;
    } casos[] = {
        {"counter sale", false, {integrado}, false},
        {"catalogue order paid on delivery", true, {VendaFormaPagamentoDto{}}, false},
        {"catalogue order, terminal not integrated", true, {naoIntegrado}, false},
        {"catalogue order, transaction cancelled", true, {cancelado}, false},
        {"catalogue order paid online", true, {VendaFormaPagamentoDto{}, integrado}, true},
    };
    for (const auto& c : casos) {
        VendaDto v;
        // A sale counts as a catalogue order through the online id in its delivery data; a counter
        // sale gets no delivery data here.
        if (c.catalogo) {
            v.delivery = VendaDelivery{};
            v.delivery->idCatalogoOnline = QStringLiteral("ped-1");
        }
        for (const auto& p : c.pagamentos) v.pagamento.formasPagamento.append(p);
        EXPECT_EQ(ContaDigitalCardController::mudaSaldo(v), c.muda) << c.nome;
    }
}
