// The home screen's notice of pending NFC-e settings.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "component_test.h"
#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_service.h"
#include "shared/dtos/customizacao_app.h"
#include "modules/dashboard/aviso_config_nfce_pendente_controller.h"
#include "modules/dashboard/dashboard_page.h"
#include "shared/dtos/customizacao_app.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/perform_action.h"

namespace aviso_nfce_test {

// Runs a task to its end from plain test code by waiting up to 5 seconds for it. The task's value
// is dropped, but its exception is thrown again here. A time-out is a runtime_error, so erroAviso
// cannot take it for an application error.
template <typename T>
void esperarAviso(QCoro::Task<T> tarefa)
{
    auto saida = startTask(std::move(tarefa));
    if (!waitUntil([&] { return saida->done; }, 5000)) throw std::runtime_error("a tarefa não terminou");
    if (saida->error) std::rethrow_exception(saida->error);
}

// Gives the message of the AppException a task ends with, or an empty string when it succeeds.
// Other exceptions pass through and fail the test.
QString erroAviso(QCoro::Task<void> tarefa)
{
    try {
        esperarAviso(std::move(tarefa));
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

// The checklist with a given number of pending items.
class ChecklistAviso : public IConfiguracoesPendentesNFeService {
public:
    // How many entries, counted from the first, come back without a record.
    int pendentes = 1;
    // Counts reads, so a test can show that the checklist was not consulted.
    int lidas = 0;
    std::vector<ConfiguracaoPendenteEntrada> get() override
    {
        ++lidas;
        std::vector<ConfiguracaoPendenteEntrada> out;
        int i = 0;
        for (const auto* d : ConfiguracoesPendentesNFeDescription::todas()) {
            ConfiguracaoPendenteEntrada e{d, std::nullopt};
            // An entry without a record is pending. With pendentes = 1, the test 0 >= 1 fails and
            // entry 0 stays empty, then 1 >= 1 holds and the rest are filled. With 0, none is
            // pending.
            if (i++ >= pendentes) e.registro = ConfiguracaoFiscalDto{};
            out.push_back(e);
        }
        return out;
    }
};

// The stored state behind the controller's callbacks. Those callbacks hold a pointer to this
// object, so it must outlive the controllers it makes. Several controllers made from one object
// see the same stored state, which is how a later run is imitated.
struct MundoAviso {
    std::optional<DadosEmpresaDto> empresa;
    std::optional<AppConfigDto> config = AppConfigDto{};
    bool falharGravacao = false;
    std::shared_ptr<ChecklistAviso> checklist = std::make_shared<ChecklistAviso>();

    MundoAviso()
    {
        DadosEmpresaDto e;
        // 14 digits make a legal person, so a fresh object with its one pending item shows the
        // notice.
        e.cpfCnpj = QStringLiteral("11222333000181");
        empresa = e;
    }
    std::shared_ptr<AvisoConfigNFCePendenteController> controller()
    {
        AvisoConfigNFCePendenteController::Fontes f;
        // The callbacks read the members on each call, so a test can change or remove a record
        // after the controller exists.
        f.dadosEmpresa = [this] { return empresa; };
        f.appConfig = [this] { return config; };
        f.updateConfig = [this](const AppConfigDto& c) {
            // Throws before the assignment, so a failed save leaves the stored flag as it was.
            if (falharGravacao) throw AppException(QStringLiteral("disco cheio"));
            config = c;
        };
        return std::make_shared<AvisoConfigNFCePendenteController>(checklist, f);
    }
};

}  // namespace aviso_nfce_test

using namespace aviso_nfce_test;

TEST(AvisoConfigNFCePendenteTest, ShownOnlyToALegalPersonWithSomethingMissingAndNotClosed)
{
    const struct {
        const char* caso;
        const char* documento;
        int pendentes;
        bool fechado;
        bool exibir;
    } casos[] = {
        {"natural person", "12345678909", 4, false, false},
        {"legal person, all done", "11222333000181", 0, false, false},
        {"legal person, one missing", "11.222.333/0001-81", 1, false, true},
        {"closed for good", "11222333000181", 2, true, false},
    };
    for (const auto& c : casos) {
        MundoAviso m;
        // The punctuated number in the third case has the same 14 digits as the plain one and must
        // count as a legal person too. The 11-digit number hides the notice even with four items
        // pending.
        m.empresa->cpfCnpj = QString::fromLatin1(c.documento);
        m.checklist->pendentes = c.pendentes;
        m.config->hideConfigNotaFiscal = c.fechado;
        auto a = m.controller();
        esperarAviso(a->load());
        EXPECT_EQ(a->exibir, c.exibir) << c.caso;
        EXPECT_FALSE(a->loading) << c.caso;
    }
}

TEST(AvisoConfigNFCePendenteTest, AMissingRecordFailsTheLoadAndLeavesTheNoticeAsItWas)
{
    MundoAviso m;
    auto a = m.controller();
    esperarAviso(a->load());
    ASSERT_TRUE(a->exibir);
    // The notice is already on at this point, so the checks below can tell a value left alone from
    // one reset to false.
    m.empresa.reset();
    EXPECT_EQ(erroAviso(a->load()), QStringLiteral("Não foi possível obter os dados da empresa."));
    EXPECT_TRUE(a->exibir);
    // The busy flag must be cleared on the failing path as well.
    EXPECT_FALSE(a->loading);

    MundoAviso sem;
    sem.config.reset();
    auto b = sem.controller();
    EXPECT_EQ(erroAviso(b->load()), QStringLiteral("Não foi possível obter as configurações do sistema."));
    EXPECT_FALSE(b->exibir);
    // The configuration is checked before the checklist is read, so a missing one costs no
    // look-up.
    EXPECT_EQ(sem.checklist->lidas, 0);
    // The text is compared exactly, with the line break and four spaces at its end.
    EXPECT_EQ(b->toString(), QStringLiteral("loading: false,\nexibir: false\n    "));
}

TEST(AvisoConfigNFCePendenteTest, ClosingStoresTheFlagForGoodAndAFailedSaveStillHides)
{
    MundoAviso m;
    auto a = m.controller();
    esperarAviso(a->load());
    ASSERT_TRUE(a->exibir);
    esperarAviso(a->hide());
    EXPECT_FALSE(a->exibir);
    EXPECT_TRUE(m.config->hideConfigNotaFiscal);
    // A later run reads the stored flag and never asks the checklist again.
    auto depois = m.controller();
    // Taken before the load, so an unchanged count proves that the stored flag alone decided.
    const int lidas = m.checklist->lidas;
    esperarAviso(depois->load());
    EXPECT_FALSE(depois->exibir);
    EXPECT_EQ(m.checklist->lidas, lidas);

    MundoAviso falha;
    falha.falharGravacao = true;
    auto b = falha.controller();
    esperarAviso(b->load());
    // The error still reaches the caller, but the notice is already hidden for this session.
    // Nothing was stored, so a new controller would show it again.
    EXPECT_EQ(erroAviso(b->hide()), QStringLiteral("disco cheio"));
    EXPECT_FALSE(b->exibir);
}

namespace aviso_nfce_test {

// Dashboard surroundings that stay out of the way: an operator is logged in, the company data is
// loaded and no update is due, so loading the page leads neither to the login nor to an update.
class AmbienteAviso : public IDashboardAmbiente {
public:
    QCoro::Task<bool> verificaOperadorLogado() override { co_return true; }
    void irParaLogin() override {}
    bool dadosEmpresaCarregados() override { return true; }
    void carregarDadosEmpresa() override {}
    QCoro::Task<std::optional<NfeConfigDto>> nfeConfig() override { co_return std::nullopt; }
    QCoro::Task<void> salvarNfeConfig(NfeConfigDto) override { co_return; }
    void setModoOffline(bool) override {}
    std::optional<bool> hideValoresDashboardSalvo() override { return false; }
    void salvarHideValoresDashboard(bool) override {}
    QCoro::Task<bool> needUpdate() override { co_return false; }
    QCoro::Task<bool> hasToUpdate() override { co_return false; }
    QCoro::Task<void> registrarVersaoMinima() override { co_return; }
    void enviarLogsApi() override {}
};

// Totals and counts at their defaults, so the other cards load without a database.
class ServicoAviso : public IDashboardService {
public:
    QCoro::Task<TotalVendasHoje> getTotalVendasHoje() override { co_return TotalVendasHoje{}; }
    QCoro::Task<TotaisCaixaAtual> getTotaisCaixaAtual() override { co_return TotaisCaixaAtual{}; }
    QCoro::Task<TotalAReceber> getTotalAReceber() override { co_return TotalAReceber{}; }
    QCoro::Task<int> getQtdProdutosComEstoqueMenorMinimo() override { co_return 0; }
    QCoro::Task<int> getQtdNotasContingenciaOffline(QString) override { co_return 0; }
};

class AvisoNaTelaTest : public ComponentTest {};

}  // namespace aviso_nfce_test

// Follows the card through its life on the real page: shown, hidden from a non-administrator,
// opened by keyboard, gone once the checklist is complete, back when items are pending again, then
// closed for good.
TEST_F(AvisoNaTelaTest, TheCardOpensTheChecklistReloadsOnReturnAndCloses)
{
    MundoAviso mundo;
    auto amb = std::make_shared<AmbienteAviso>();
    auto s = std::make_shared<ServicoAviso>();
    // The notice's controller is the real one over mundo, so a change to mundo shows on the page
    // after the next load.
    DashboardManager m{std::make_shared<DashboardController>(amb),
                       std::make_shared<TotalVendasHojeCardController>(s),
                       std::make_shared<TotaisCaixaAtualCardController>(s),
                       std::make_shared<TotalAReceberCardController>(s),
                       std::make_shared<DashboardAlertasController>(s, amb, [] { return QStringLiteral("d"); }),
                       nullptr,
                       mundo.controller(),
                       nullptr};
    QStringList abertas;
    bool admin = true;
    DashboardPageAmbiente a;
    a.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
    // Captured by reference, so changing admin below takes effect at the next load without
    // building a new page.
    a.isAdmin = [&] { return admin; };
    a.rotaExiste = [](const QString&) { return true; };
    // Stands for the visit to the checklist: it records the path and completes all items before it
    // returns. The reload that follows then finds nothing pending and hides the card.
    a.abrir = [&](const QString& p) -> QCoro::Task<void> {
        abertas << p;
        mundo.checklist->pendentes = 0;  // completed there
        co_return;
    };
    auto* page = new DashboardPage(m, a, &host);
    page->resize(host.size());
    page->show();
    esperarAviso(m.load());
    settle();
    auto* card = page->findChild<QFrame*>(QStringLiteral("avisoConfigNFCePendente"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
    for (const char* texto : {"Pendências NFC-e", "Você deve completar as configurações fiscais obrigatórias para a emissão da NFC-e.",
                              "Configurar"}) {
        // The text may be in any label of the card, so the check does not depend on how the labels
        // are arranged.
        bool achou = false;
        for (auto* l : card->findChildren<QLabel*>()) achou = achou || l->text() == QString::fromUtf8(texto);
        EXPECT_TRUE(achou) << texto;
    }
    // Takes a picture at a narrow and a wide size. The card is scrolled into view first, as it may
    // lie below the visible part at 480 pixels of height.
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(tamanho);
        page->resize(tamanho);
        settle();
        if (auto* area = page->findChild<QScrollArea*>()) area->ensureWidgetVisible(card);
        settle();
        shot(&host, QStringLiteral("dashboard_aviso_nfce_%1").arg(tamanho.width()));
    }
    // Not for other operators.
    admin = false;
    esperarAviso(m.load());
    EXPECT_FALSE(card->isVisible());
    admin = true;
    esperarAviso(m.load());
    ASSERT_TRUE(card->isVisible());

    // By keyboard: focus and Space, as a tap.
    PerformAction::setClock({});
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Space);
    // Waits for both effects, because the card disappears only after the opened page has returned
    // and the notice has been loaded again.
    ASSERT_TRUE(waitUntil([&] { return !abertas.isEmpty() && !card->isVisible(); }));
    EXPECT_EQ(abertas, QStringList{QStringLiteral("/configuracoes_pendentes_nfe/")});

    mundo.checklist->pendentes = 3;
    esperarAviso(m.load());
    ASSERT_TRUE(card->isVisible());
    auto* fechar = card->findChild<QToolButton*>(QStringLiteral("avisoConfigNFCePendenteFechar"));
    ASSERT_NE(fechar, nullptr);
    EXPECT_EQ(fechar->toolTip(), QStringLiteral("Fechar"));
    PerformAction::setClock({});
    fechar->click();
    // The flag is stored asynchronously after the click, so the test waits for it before looking
    // at the card.
    ASSERT_TRUE(waitUntil([&] { return mundo.config->hideConfigNotaFiscal; }));
    EXPECT_FALSE(card->isVisible());
    // Still one opening: the click on the close button must not also count as a tap on the card
    // beneath it.
    EXPECT_EQ(abertas.size(), 1);
    // The page belongs to host, which outlives this function, while its callbacks refer to local
    // variables here. Deleting it now ends that use before the locals go.
    delete page;
}
