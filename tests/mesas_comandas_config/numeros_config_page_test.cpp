// The table and tab number screens as the operator sees them.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "mesas_config_fixture.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/comanda_config_controller.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/mesa_config_controller.h"
#include "modules/administrativo/config_mesas_comandas/submodules/numeros/numeros_config_page.h"
#include "modules/mesas_comandas/components/grid_config_mesas_comandas.h"
#include "modules/mesas_comandas/components/range_mesas_comandas_dialog.h"
#include "platform_fakes.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/plugins/share_plugin.h"

using namespace mesas_config_test;

namespace {

// Fixture for the number screens. It shows a real page over real controllers and local
// repositories, and replaces only the sharing side with fakes. Most tests act through buttons and
// dialogs, then check the controller, the database or a written picture.
class NumerosConfigPageTest : public MesasConfigTest {
protected:
    void SetUp() override
    {
        MesasConfigTest::SetUp();
        // Set before any controller or page is built, because the links in the codes are expected
        // to contain this host. TearDown unsets it so it does not leak into other tests.
        qputenv("MENU_DIGITAL_HOST", "menu.teste.local");
    }
    void TearDown() override
    {
        qunsetenv("MENU_DIGITAL_HOST");
        MesasConfigTest::TearDown();
    }
    // The service gets null in place of a synchronisation service, so the tables are kept in the
    // local database alone.
    std::shared_ptr<MesaConfigController> controller()
    {
        MesaConfigController::Dependencias d;
        d.repository = std::make_shared<MesaConfigRepositoryLocal>();
        d.service = std::make_shared<MesaConfigService>(d.repository, nullptr);
        d.catalogo = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
        d.fechar = [this] { ++fechou; };
        return std::make_shared<MesaConfigController>(std::move(d));
    }
    // Nothing here calls load() on the controller, so tests wait for its data after showing the
    // page. Pages shown later join the same layout, and host owns them.
    NumerosConfigPage* pagina(std::shared_ptr<INumerosConfigController> c, bool abrirCadastro = false)
    {
        auto* layout = host.layout() ? host.layout() : new QVBoxLayout(&host);
        auto* p = new NumerosConfigPage(std::move(c), abrirCadastro, share, &host);
        layout->addWidget(p);
        p->show();
        settle();
        return p;
    }
    // Waits for the dialog to come on top and gives null on a timeout, so callers assert the
    // pointer before using it.
    RangeMesasComandasDialog* faixa() { return waitUntil([&] { return dynamic_cast<RangeMesasComandasDialog*>(top()); }) ? dynamic_cast<RangeMesasComandasDialog*>(top()) : nullptr; }
    // Closes the range dialog on top with the range given.
    void confirmar(qint64 inicial, qint64 final)
    {
        RangeMesasComandasDialog* d = faixa();
        ASSERT_TRUE(d);
        // The digits are typed as key presses. Selecting all first makes them replace the
        // suggested number; otherwise 12 typed after a suggested 1 could become 112.
        for (auto [campo, valor] : {std::pair{d->campoInicial(), inicial}, std::pair{d->campoFinal(), final}}) {
            campo->edit()->setFocus();
            campo->edit()->selectAll();
            QTest::keyClicks(campo->edit(), QString::number(valor));
        }
        d->confirmar();
        settle();
    }
    QString erroMostrado()
    {
        if (!waitUntil([&] { return dynamic_cast<ErrorDialog*>(top()) != nullptr; })) return {};
        QStringList textos;
        for (QLabel* l : top()->findChildren<QLabel*>()) textos << l->text();
        top()->dismiss();
        settle();
        return textos.join(QLatin1Char('|'));
    }

    // The declaration order matters: servicos is built from the three fakes and share from
    // servicos, so each must come after what it uses.
    platform_test::FakeShareUi ui;
    platform_test::FakeUrlOpener urls;
    platform_test::FakeUploader uploader;
    ShareServices servicos{ui, urls, uploader};
    SharePluginFilePicker share{servicos};
    int fechou = 0;
};

// An empty table list opened from the grid asks for tables at once, starting at 1; the added
// tables show as cards and the plain add button becomes the menu.
TEST_F(NumerosConfigPageTest, OpensTheAddDialogAndShowsTheNewTables)
{
    auto c = controller();
    NumerosConfigPage* p = pagina(c, true);
    // No button was clicked: the true argument together with an empty list is what opens the
    // dialog.
    RangeMesasComandasDialog* d = faixa();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->valorInicial(), 1);
    EXPECT_EQ(d->valorFinal(), 1);
    fotografar(p, QStringLiteral("mesas_adicionar"));
    confirmar(1, 12);
    EXPECT_EQ(c->numerosAtivos().size(), 12u);
    EXPECT_EQ(p->corpo(), QStringLiteral("grid"));
    // The controller has its 12 numbers at once, but the cards may be built later, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return p->grid()->grid()->cards().size() == 12; }));

    // With tables in the list the button opens the menu, where adding is one of its choices.
    p->fab()->click();
    EXPECT_TRUE(p->menu()->isVisible());
    EXPECT_EQ(p->menuAdicionar()->text(), QStringLiteral("Adicionar mesas"));
    EXPECT_EQ(p->menuRemover()->text(), QStringLiteral("Remover mesas"));
    EXPECT_EQ(p->menuQrCodes()->text(), QStringLiteral("Gerar QR Codes"));
    fotografar(p, QStringLiteral("mesas_menu"));
    p->menuAdicionar()->click();
    d = faixa();
    ASSERT_TRUE(d);
    // The suggestion follows the highest number: after 1 to 12 it is 13. Dismissing the dialog
    // adds nothing, so the removal below still covers the whole list.
    EXPECT_EQ(d->valorInicial(), 13);
    d->dismiss();
    settle();

    // Removing every table brings the empty text back; leaving then asks first.
    p->fab()->click();
    p->menuRemover()->click();
    confirmar(1, 12);
    EXPECT_EQ(p->corpo(), QStringLiteral("vazio"));
    fotografar(p, QStringLiteral("mesas_vazio"));
    // The list is empty again, as it was at the start, yet the additions and removals count as
    // unsaved changes. Leaving is refused for now and a dialog opens.
    EXPECT_FALSE(p->podeSair());
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
}

// "Gerar QR Codes": the menu settings first, then the range of the active tables, whose codes go
// to the share; a local save offers to open the file.
TEST_F(NumerosConfigPageTest, GeneratesTheCodesOfTheChosenRange)
{
    // The gap between 3 and 8 is deliberate: the range 4 to 7 lies within the suggested limits but
    // holds no table.
    for (qint64 n : {1, 2, 3, 8}) mesa(QStringLiteral("m%1").arg(n), n);
    auto c = controller();
    NumerosConfigPage* p = pagina(c);
    // Generating before loading has ended would not tell a missing menu configuration from one not
    // yet read.
    ASSERT_TRUE(waitUntil([&] { return !c->isLoading.peek(); }));
    // Detached because the coroutine goes through dialogs that the test itself must answer;
    // waiting for it here would block.
    detach(p->gerarQrcodes());
    EXPECT_THAT(erroMostrado().toStdString(), ::testing::HasSubstr("Habilite o Menu Digital para gerar os QR Codes."));

    db().execute(QStringLiteral("INSERT INTO config_catalogo (id_config_catalogo, data_hora_criado, menu_digital_habilitado, cor_primaria, "
                                "cor_secundaria, subdominio) VALUES ('cat', '2026-01-01T10:00:00', 1, '#000', '#fff', 'loja')"));
    // The first controller loaded before the row existed, so a new controller and page are built
    // to read it.
    auto c2 = controller();
    NumerosConfigPage* p2 = pagina(c2);
    ASSERT_TRUE(waitUntil([&] { return c2->configuracaoCatalogoDto.peek().has_value(); }));
    detach(p2->gerarQrcodes());
    RangeMesasComandasDialog* d = faixa();
    ASSERT_TRUE(d);
    // The suggested range spans the active tables, from the lowest number, 1, to the highest, 8.
    EXPECT_EQ(d->valorInicial(), 1);
    EXPECT_EQ(d->valorFinal(), 8);
    fotografar(p2, QStringLiteral("mesas_qr_faixa"));
    confirmar(4, 7);
    EXPECT_THAT(erroMostrado().toStdString(), ::testing::HasSubstr("Nenhuma mesa encontrada nessa faixa de numeração."));

    const QString destino = pathOf(QStringLiteral("Mesa_2.png"));
    // The fake needs its answers before generation starts: the sharing mode to choose and the path
    // where the picture is saved.
    ui.modes = {EnumSharingMode::SO};
    ui.savePaths = {destino};
    detach(p2->gerarQrcodes());
    confirmar(2, 2);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(destino); }, 10000));
    // Reading the picture back checks the code itself: the subdomain "loja" goes before the
    // configured host, and the path ends in table number 2.
    EXPECT_EQ(decodificar(destino), QStringLiteral("https://loja.menu.teste.local/#/mesa/2"));
    EXPECT_EQ(ui.proposedNames, QStringList{QStringLiteral("Mesa_2.png")});
}

// Saving closes the screen; the tab screen names tabs.
TEST_F(NumerosConfigPageTest, SavesAndCloses)
{
    comanda(QStringLiteral("c1"), 1);
    ComandaConfigController::Dependencias d;
    d.repository = std::make_shared<ComandaConfigRepositoryLocal>();
    d.service = std::make_shared<ComandaConfigService>(d.repository, nullptr);
    d.fechar = [this] { ++fechou; };
    auto c = std::make_shared<ComandaConfigController>(std::move(d));
    NumerosConfigPage* p = pagina(c);
    // The stored tab must be loaded before the menu is used, since an empty list gives the add
    // button a different role.
    ASSERT_TRUE(waitUntil([&] { return c->numerosAtivos().size() == 1; }));
    p->fab()->click();
    EXPECT_EQ(p->menuAdicionar()->text(), QStringLiteral("Adicionar comandas"));
    p->menuAdicionar()->click();
    confirmar(2, 3);
    fotografar(p, QStringLiteral("comandas"));
    p->salvarButton()->click();
    // The save goes on after the click returns, so the rows are counted only once the screen has
    // asked to close. Tab 1 plus the added 2 and 3 make 3.
    ASSERT_TRUE(waitUntil([&] { return fechou == 1; }, 10000));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM comanda_config WHERE data_hora_deletado IS NULL")).toInt(), 3);
}

}  // namespace
