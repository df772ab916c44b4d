/*
 * Runs the checkout scale page in a real window of the whole application, mostly by keyboard, with
 * FakeBalanca answering on the port in place of a scale. abrir() pushes the route and returns once
 * the page is loaded and its window active, because keys are sent to whatever widget has the
 * focus. Dialogs are found through ModalRoute::top(), so a test waits for that to change before it
 * sends the next key. Results are checked in the widgets, in the controller's store and in the
 * database row.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app_module.h"
#include "component_test.h"
#include "db_test.h"
#include "fake_balanca.h"
#include "modules/administrativo/balanca_checkout_config/controllers/balanca_checkout_config_controller.h"
#include "modules/administrativo/balanca_checkout_config/pages/balanca_checkout_config_page.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "modules/dashboard/dashboard_module.h"
#include "root_view.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/drop_down_button_widget.h"

namespace {

using test_support::FakeBalanca;
using Passo = FakeBalanca::Passo;

// "Balança checkout" as the settings hub opens it in the real composition, driven by keys.
class BalancaPaginaTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        // The silent handler is installed through a static call, so it would stay in place for
        // later tests if TearDown did not clear it.
        UiSound::setBeepErrorHandler([] {});
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    void TearDown() override
    {
        // The view goes first so that no page is still running when the database fixture is taken
        // down.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    // Returns nullptr if the page never appears, so callers must check the result. EXPECT is used
    // because the ASSERT macros work only in functions that return void.
    BalancaCheckoutConfigPage* abrir()
    {
        startTask(view.router().push(QStringLiteral("/configuracoes/balanca_checkout_config/")));
        EXPECT_TRUE(waitUntil([&] { return pagina() != nullptr; }, 5000));
        BalancaCheckoutConfigPage* p = pagina();
        if (!p) return nullptr;
        EXPECT_TRUE(waitUntil([&] { return !p->balanca().isLoading.peek(); }, 5000));
        view.window.activateWindow();
        // Qt reports no focus widget while no window of the application is active, and tecla()
        // would then have nothing to send to.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view.window));
        settle();
        return p;
    }
    // Gives nullptr whenever another page is current, so the same call tells both that the page
    // has opened and that it has closed.
    BalancaCheckoutConfigPage* pagina() { return dynamic_cast<BalancaCheckoutConfigPage*>(view.router().currentPage()); }
    // Captures the page narrow and wide, adding the width to the name (nome_400, nome_1280), then
    // restores the starting size so that the following steps run in the same layout.
    void shots(const QString& nome)
    {
        for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(tamanho);
            settle();
            view.shot(nome + QStringLiteral("_%1").arg(tamanho.width()), workDir());
        }
        view.window.resize(1280, 720);
        settle();
    }
    static QWidget* foco() { return QApplication::focusWidget(); }
    // The key goes to the focused widget and not to a named one, so a test fails if the focus is
    // not where a keyboard user would need it.
    static void tecla(int k) { QTest::keyClick(foco(), static_cast<Qt::Key>(k)); }
    // Tab until `alvo` has the focus (at most `n` steps).
    static bool tabAte(QWidget* alvo, int n = 40)
    {
        // The focus is checked before each Tab, so a target that already has it costs no key. The
        // limit ends the search when the target cannot be reached.
        for (int i = 0; i < n && foco() != alvo; ++i) tecla(Qt::Key_Tab);
        return foco() == alvo;
    }
    static QString textos(ModalRoute* r)
    {
        QStringList l;
        // Without a route the result is an empty string, which lets waitUntil() poll this while no
        // dialog is open yet.
        if (r)
            for (QLabel* label : r->findChildren<QLabel*>()) l << label->text();
        return l.join(QLatin1Char('|'));
    }
    QString modalTop() const { return ModalRoute::top() ? ModalRoute::top()->objectName() : QString(); }

    RootView view;
    FakeBalanca balanca;
};

TEST_F(BalancaPaginaTest, TheHubEntryLeadsToThePageSwitchedOffWithTheDefaults)
{
    EXPECT_TRUE(DashboardModule::rotaExiste(QStringLiteral("/configuracoes/balanca_checkout_config")));
    BalancaCheckoutConfigPage* p = abrir();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->habilitar->isChecked());
    EXPECT_EQ(p->modelo->currentText(), QString());
    EXPECT_EQ(p->porta->combo()->itemText(0), QStringLiteral("Automática"));
    EXPECT_EQ(p->baudRate->currentText(), QStringLiteral("4800"));
    EXPECT_EQ(p->bits->currentText(), QStringLiteral("8"));
    EXPECT_EQ(p->parity->currentText(), QStringLiteral("None"));
    EXPECT_EQ(p->stopBits->currentText(), QStringLiteral("One"));
    EXPECT_EQ(p->sleep->text(), QStringLiteral("100"));
    EXPECT_EQ(p->tempoLimite->text(), QStringLiteral("3000"));
    EXPECT_EQ(p->sleep->labelText(), QStringLiteral("* Sleep (ms)"));
    for (QWidget* w : std::initializer_list<QWidget*>{p->modelo, p->porta, p->link, p->baudRate, p->testar})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The advanced section must not open either while the switch is off.
    EXPECT_FALSE(p->avancadas->headerReacts());
    EXPECT_FALSE(p->excluirButton() && p->excluirButton()->isVisible());
    shots(QStringLiteral("balanca_checkout_desligada"));
    // Switched off, the test does nothing and the form still asks for a model.
    p->testar->click();
    settle();
    EXPECT_EQ(ModalRoute::top(), nullptr);
    // The form's required fields do not depend on the switch, unlike the repository's validation,
    // which accepts any record that is switched off.
    EXPECT_FALSE(p->form().validate());
    EXPECT_EQ(p->modelo->errorText(), QStringLiteral("Campo obrigatório"));
}

TEST_F(BalancaPaginaTest, ByKeyboardAloneATypedPortIsTestedAndSaved)
{
    // The two answers are used in order, one for each press of the test button: "01250" is read as
    // 1.25 kg and "NNNNN" as a negative weight.
    balanca.roteiro({Passo::responder(FakeBalanca::quadroEtx("01250")), Passo::responder(FakeBalanca::quadroEtx("NNNNN"))});
    BalancaCheckoutConfigPage* p = abrir();
    ASSERT_NE(p, nullptr);
    // The switch gets the focus directly as a starting point; the model and the link are then
    // reached with Tab.
    p->habilitar->check()->setFocus();
    tecla(Qt::Key_Space);
    ASSERT_TRUE(p->habilitar->isChecked());
    EXPECT_TRUE(p->modelo->isEnabled());
    EXPECT_TRUE(p->balanca().formChanged);
    shots(QStringLiteral("balanca_checkout_ligada"));

    ASSERT_TRUE(tabAte(p->modelo->combo()));
    // One step down from the blank selection lands on the first model. The store must follow at
    // once, without waiting for a save.
    tecla(Qt::Key_Down);
    EXPECT_EQ(p->modelo->currentText(), QStringLiteral("Toledo"));
    EXPECT_EQ(p->balanca().balancaCheckoutConfig.peek()->modeloBalanca.peek(), EnumModeloBalanca::toledo);

    // The link's options, then the port typed by hand.
    ASSERT_TRUE(tabAte(p->link));
    tecla(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return modalTop() == QStringLiteral("opcoesPorta") || textos(ModalRoute::top()).contains(QStringLiteral("Opções")); }));
    // Kept so that the next wait can tell the port dialog from this one, since both are reported
    // by ModalRoute::top().
    ModalRoute* opcoes = ModalRoute::top();
    shots(QStringLiteral("balanca_checkout_opcoes"));
    auto* informar = opcoes->findChild<QWidget*>(QStringLiteral("informarPorta"));
    ASSERT_NE(informar, nullptr);
    ASSERT_TRUE(tabAte(informar, 6));
    tecla(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top() != opcoes && ModalRoute::top()->findChild<QLineEdit*>(); }));
    ModalRoute* dialogoPorta = ModalRoute::top();
    EXPECT_TRUE(textos(dialogoPorta).contains(QStringLiteral("Exemplo: COM1, COM2"))) << textos(dialogoPorta).toStdString();
    // The dialog can be on top before its field has the focus, and characters typed too early
    // would go elsewhere.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<QLineEdit*>(foco()) != nullptr; }));
    QTest::keyClicks(foco(), QString::fromStdString(balanca.caminho()));
    shots(QStringLiteral("balanca_checkout_porta"));
    tecla(Qt::Key_Return);
    // Confirming the port has to close the options as well as the port dialog, so no route may be
    // left.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    // Linux device paths keep their case.
    EXPECT_EQ(p->balanca().balancaCheckoutConfig.peek()->porta.peek(), QString::fromStdString(balanca.caminho()));
    EXPECT_EQ(p->porta->currentText(), QString::fromStdString(balanca.caminho()));

    // The advanced section opens by key; the sleep is typed.
    p->avancadas->header()->setFocus();
    tecla(Qt::Key_Space);
    // Waits until the section is fully unfolded before moving on with Tab to the sleep field.
    ASSERT_TRUE(waitUntil([&] { return p->avancadas->heightFactor() >= 1.0; }));
    ASSERT_TRUE(tabAte(p->sleep->edit()));
    // Selecting the text first makes the typed digits replace the default 100 instead of being
    // added to it.
    p->sleep->edit()->selectAll();
    QTest::keyClicks(foco(), QStringLiteral("150"));
    EXPECT_EQ(p->balanca().balancaCheckoutConfig.peek()->sleep.peek(), 150);
    shots(QStringLiteral("balanca_checkout_avancadas"));

    // The test reads 1.25 kg through the pseudo-terminal.
    ASSERT_TRUE(tabAte(p->testar));
    tecla(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return textos(ModalRoute::top()).contains(QStringLiteral("Comunicação realizada")); }, 5000));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Comunicação realizada com sucesso!\nPeso: 1.25")))
        << textos(ModalRoute::top()).toStdString();
    shots(QStringLiteral("balanca_checkout_teste_ok"));
    tecla(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));

    // The second answer is a negative weight: "Ops!" with the scale's text; Escape closes it.
    p->testar->setFocus();
    tecla(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return textos(ModalRoute::top()).contains(QStringLiteral("Peso negativo.")); }, 5000));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Valor retornado pela balança: \"NNNNN\"")));
    shots(QStringLiteral("balanca_checkout_teste_erro"));
    tecla(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    // One request for each press of the button. The empty table shows that neither the tests nor
    // the edits made so far have written anything.
    EXPECT_EQ(balanca.requisicoes(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM balanca_checkout_config")).toInt(), 0);

    // Saved from the app bar by keyboard: one row, the page closes.
    ASSERT_TRUE(tabAte(p->salvarButton(), 60));
    tecla(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return pagina() == nullptr; }, 5000));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM balanca_checkout_config")).toInt(), 1);
    // Reads the raw row: switch 1, model code 0 for toledo, the typed path and the typed sleep of
    // 150.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT habilitada || ' ' || modelo_balanca || ' ' || porta || ' ' || sleep "
                                         "FROM balanca_checkout_config"))
                  .toString(),
              QStringLiteral("1 0 ") + QString::fromStdString(balanca.caminho()) + QStringLiteral(" 150"));

    // Opened again it shows what was stored, the typed port kept at the end of the list.
    p = abrir();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->habilitar->isChecked());
    EXPECT_EQ(p->porta->currentText(), QString::fromStdString(balanca.caminho()));
    EXPECT_EQ(p->porta->combo()->itemText(p->porta->combo()->count() - 1), QString::fromStdString(balanca.caminho()));
    // Filling the widgets from the stored record must not count as an edit by the user.
    EXPECT_FALSE(p->balanca().formChanged);
}

TEST_F(BalancaPaginaTest, TheTestsOwnChecksComeBeforeAnyReading)
{
    BalancaCheckoutConfigPage* p = abrir();
    ASSERT_NE(p, nullptr);
    p->habilitar->check()->click();
    ASSERT_TRUE(p->habilitar->isChecked());
    // No model and no port: the model is asked first.
    p->testar->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Selecione o modelo."))) << textos(ModalRoute::top()).toStdString();
    tecla(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    // The check has to stop the test before any request reaches the scale.
    EXPECT_EQ(balanca.requisicoes(), 0);
}

}  // namespace
