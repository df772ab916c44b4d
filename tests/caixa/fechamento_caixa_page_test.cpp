#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "../cupomaro/aguardar.h"
#include "caixa_fixture.h"
#include "component_test.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/conferencia_fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/conferencia_fechamento_caixa_page.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/fechamento_caixa_page.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"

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
        agora = caixaHora("2026-03-01T08:00:00.000");
        service = std::make_shared<FechamentoCaixaService>(
            std::make_shared<FechamentoCaixaRepositoryLocal>(),
            std::vector<std::shared_ptr<IFechamentoCaixaOperacao>>{std::make_shared<SuprimentoRepositoryLocal>(),
                                                                   std::make_shared<SangriaRepositoryLocal>(),
                                                                   std::make_shared<VendaRepositoryLocal>()},
            [this] { return agora; }, [](const FechamentoCaixaDto&, const FechamentoCaixaDto&) {});
        FechamentoCaixaController::Dependencias d;
        d.service = service;
        d.abrirCaixaDialog = [this](QWidget*) -> QCoro::Task<void> {
            service->abrirCaixa(QStringLiteral("disp-1"), 150, agora);
            co_return;
        };
        controller = std::make_shared<FechamentoCaixaController>(d);
    }
    void TearDown() override
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        CaixaDbTest::TearDown();
    }
    FechamentoCaixaPage* abrir(bool readOnly)
    {
        auto* page = new FechamentoCaixaPage(controller, std::nullopt, std::nullopt, readOnly, &host);
        page->resize(host.size());
        page->show();
        EXPECT_TRUE(waitUntil([&] { return !controller->isLoading.peek(); }));
        settle();
        return page;
    }
    void shot(const QString& nome)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host.grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + nome + QStringLiteral(".png"));
    }

    QWidget host;
    QDateTime agora;
    std::shared_ptr<FechamentoCaixaService> service;
    std::shared_ptr<FechamentoCaixaController> controller;
};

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
    ASSERT_TRUE(waitUntil([&] {
        auto* s = qobject_cast<StepperLoadingDialog*>(ModalRoute::top());
        return s && s->controller().operacaoFinalizada();
    }, 4000));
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

TEST_F(FechamentoCaixaPageTest, TheConferencePageListsTheCashOperationsWithTheNegativeOnesInRed)
{
    service->abrirCaixa(QStringLiteral("disp-1"), 100, agora);
    venda(QStringLiteral("v1"), 25, 7.70);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::dinheiro, 50, "2026-03-01T09:00:00.000");
    agora = caixaHora("2026-03-01T12:00:00.000");
    controller->idDispositivo = QStringLiteral("disp-1");
    aguardar(controller->load());
    auto* page = new ConferenciaFechamentoCaixaPage(std::make_shared<ConferenciaFechamentoCaixaController>(
                                                        ConferenciaFechamentoCaixaController::Dependencias{}),
                                                    controller->current.peek(), F::dinheiro, QString(), &host);
    page->resize(host.size());
    page->show();
    settle();
    QStringList descricoes, estilos;
    for (auto* l : page->findChildren<QLabel*>(QStringLiteral("descricaoOperacao"))) {
        descricoes << l->text();
        estilos << l->styleSheet();
    }
    EXPECT_EQ(descricoes, (QStringList{QStringLiteral("Suprimento"), QStringLiteral("Negociação: 1.25"), QStringLiteral("Troco da Negociação: 1.25")}));
    EXPECT_FALSE(estilos[1].contains(QStringLiteral("#D32F2F")));
    EXPECT_TRUE(estilos[2].contains(QStringLiteral("#D32F2F")));
    shot(QStringLiteral("caixa_conferencia_dinheiro"));
    delete page;

    auto* vazia = new ConferenciaFechamentoCaixaPage(std::make_shared<ConferenciaFechamentoCaixaController>(
                                                         ConferenciaFechamentoCaixaController::Dependencias{}),
                                                     controller->current.peek(), F::pix, QString(), &host);
    EXPECT_EQ(vazia->findChild<QLabel*>(QStringLiteral("listaVazia"))->text(),
              QStringLiteral("Nenhuma operação realizada com a forma de pagamento selecionada."));
    delete vazia;
}

TEST_F(FechamentoCaixaPageTest, ReadOnlyHasNoOpeningOrClosingButton)
{
    service->abrirCaixa(QStringLiteral("disp-1"), 0, agora);
    FechamentoCaixaPage* page = abrir(true);
    EXPECT_FALSE(page->abrirFechar);
    EXPECT_TRUE(controller->caixaAberto());
}

}  // namespace
