/*
 * Drives the Precivo page through the complete application: a real window, router and database,
 * with most input sent as key presses to whichever widget has focus. The fixture prepares settings
 * and database before starting the view, and its helpers open the page, wait for dialogs and read
 * their labels as joined text. The tests cover saving the password, refusing a device link while
 * the cloud is off, and removing a linked device. Many steps run asynchronously, so each result is
 * awaited before the next key is sent.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app_module.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/busca_preco/busca_preco_encrypter_aes.h"
#include "modules/busca_preco/controllers/busca_preco_controller.h"
#include "modules/busca_preco/pages/busca_preco_page.h"
#include "modules/companheiros/dispositivos_vinculados_card_widget.h"
#include "modules/companheiros/i_companheiros_sinc_services.h"
#include "modules/dashboard/dashboard_module.h"
#include "root_view.h"
#include "shared/components/form/senha_form_field_widget.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"

namespace {

// "Precivo" as the settings hub opens it in the real composition, driven by keys.
class BuscaPrecoPaginaTest : public DbTest {
protected:
    // The key and IV are written before the view starts, so the application already finds them
    // when the page opens. Fixed values keep the encrypted password the same on every run, which
    // the comparison with a literal needs. The empty handler silences the error beep.
    void SetUp() override
    {
        DbTest::SetUp();
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("chaveAppsCompanheiros"), QStringLiteral("0123456789abcdef0123456789ABCDEF"));
        InstalacaoSettings::setValue(QStringLiteral("ivAppsCompanheiros"), QStringLiteral("iv-de-teste-1234"));
        SQFLiteHelper::getDb();
        UiSound::setBeepErrorHandler([] {});
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    // The view stops before the base class tears down the database that its pages use. The beep
    // handler is global, so it is reset for later tests.
    void TearDown() override
    {
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        InstalacaoSettings::reload();
        DbTest::TearDown();
    }
    // Returns null when the page does not appear within five seconds, so callers assert on the
    // result. Otherwise it returns only after loading has ended and the window is active, since
    // key presses need a focused widget. The pointer is good only while the page stays open.
    BuscaPrecoPage* abrir()
    {
        startTask(view.router().push(QStringLiteral("/configuracoes/busca_preco_config/")));
        EXPECT_TRUE(waitUntil([&] { return pagina() != nullptr; }, 5000));
        BuscaPrecoPage* p = pagina();
        if (!p) return nullptr;
        EXPECT_TRUE(waitUntil([&] { return !p->buscaPreco().isLoading.peek(); }, 5000));
        view.window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view.window));
        settle();
        return p;
    }
    // Null whenever another page is current, which lets the tests wait for the page to close as
    // well as to open.
    BuscaPrecoPage* pagina() { return dynamic_cast<BuscaPrecoPage*>(view.router().currentPage()); }
    void shots(const QString& nome)
    {
        // The width goes into the file name, as in precivo_ajuda_400 and precivo_ajuda_1280. The
        // window returns to its starting size afterwards, so later steps run in the same layout.
        for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(tamanho);
            settle();
            view.shot(nome + QStringLiteral("_%1").arg(tamanho.width()), workDir());
        }
        view.window.resize(1280, 720);
        settle();
    }
    static QWidget* foco() { return QApplication::focusWidget(); }
    // The key goes to the focused widget, not to a named one, so something must hold focus before
    // the call.
    static void tecla(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(foco(), static_cast<Qt::Key>(k), m); }
    // Presses Tab at most n times and stops as soon as the target has focus; no key is sent if it
    // has it already. False means the target could not be reached by keyboard within that limit.
    static bool tabAte(QWidget* alvo, int n = 40)
    {
        for (int i = 0; i < n && foco() != alvo; ++i) tecla(Qt::Key_Tab);
        return foco() == alvo;
    }
    // A null route gives an empty string, so this can be polled inside waitUntil while no dialog
    // is open.
    static QString textos(ModalRoute* r)
    {
        QStringList l;
        if (r)
            for (QLabel* label : r->findChildren<QLabel*>()) l << label->text();
        return l.join(QLatin1Char('|'));
    }
    static QString modalTop() { return ModalRoute::top() ? ModalRoute::top()->objectName() + QLatin1Char('/') + ModalRoute::top()->metaObject()->className() : QString(); }
    static QString nomes(QWidget* card)
    {
        QStringList l;
        for (QLabel* label : card->findChildren<QLabel*>(QStringLiteral("nome"))) l << label->text();
        return l.join(QLatin1Char('|'));
    }
    // Reads the row that is not deleted straight from the database, so the test sees the stored
    // form and not what the page shows.
    static QString senhaGravada()
    {
        return SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT senha FROM busca_preco_config WHERE data_hora_deletado IS NULL")).toString();
    }

    RootView view;
};

TEST_F(BuscaPrecoPaginaTest, ThePasswordIsCheckedSavedEncryptedAndShownHiddenOnReopening)
{
    EXPECT_TRUE(DashboardModule::rotaExiste(QStringLiteral("/configuracoes/busca_preco_config")));
    // With the cloud on, the saves reach it through the synchronisation's services.
    EXPECT_TRUE(view.injector.isBound<IBuscaPrecoVinculacaoSincService>());
    EXPECT_TRUE(view.injector.isBound<IBuscaPrecoConfigSincService>());
    EXPECT_TRUE(view.injector.isBound<IPesavioVinculacaoSincService>());
    BuscaPrecoPage* p = abrir();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->senha->text(), QString());
    EXPECT_EQ(nomes(p->dispositivos), QString());
    EXPECT_TRUE(textos(nullptr).isEmpty());
    // Passes both when there is no delete button and when it exists but is hidden.
    EXPECT_FALSE(p->excluirButton() && p->excluirButton()->isVisible());
    shots(QStringLiteral("precivo_vazia"));

    // Letters and a fifth digit go nowhere.
    p->senha->edit()->setFocus();
    // The letter is dropped as it is typed, so 1a2 leaves 12. That is not empty but too short, so
    // saving keeps the page open with the four-digit message.
    QTest::keyClicks(foco(), QStringLiteral("1a2"));
    EXPECT_EQ(p->senha->text(), QStringLiteral("12"));
    EXPECT_TRUE(p->buscaPreco().formChanged);
    startTask(p->salvarAction());
    settle();
    EXPECT_EQ(p->senha->errorText(), QStringLiteral("A senha deve conter 4 dígitos numéricos."));
    p->senha->edit()->selectAll();
    tecla(Qt::Key_Backspace);
    // An empty field gives the required-field message instead of the one about four digits.
    EXPECT_FALSE(p->senha->validate());
    EXPECT_EQ(p->senha->errorText(), QStringLiteral("Campo obrigatório"));
    QTest::keyClicks(foco(), QStringLiteral("12345"));
    EXPECT_EQ(p->senha->text(), QStringLiteral("1234"));
    shots(QStringLiteral("precivo_senha"));
    startTask(p->salvarAction());
    // The page closes once the save succeeds, so the row is read only after that.
    ASSERT_TRUE(waitUntil([&] { return pagina() == nullptr; }, 5000));
    // The whole stored text is compared, so a change to the key, the IV or the encryption makes
    // this fail.
    EXPECT_EQ(senhaGravada(), QStringLiteral("6dp8FfJRJPkAW6qQnALpqQ=="));

    // The first page is gone, so the pointer must be fetched again. The readable 1234 shows that
    // the stored value was decrypted on loading.
    p = abrir();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->senha->text(), QStringLiteral("1234"));
    EXPECT_EQ(p->senha->edit()->echoMode(), QLineEdit::Password);
    p->senha->toggleButton()->click();
    EXPECT_EQ(p->senha->edit()->echoMode(), QLineEdit::Normal);
    // The page's state as text must not reveal the password, even after it was made visible.
    EXPECT_FALSE(p->buscaPreco().toString().contains(QStringLiteral("1234")));
}

TEST_F(BuscaPrecoPaginaTest, ByKeyboardTheDialogsOpenAndARefusedLinkAddsNothing)
{
    BuscaPrecoPage* p = abrir();
    ASSERT_NE(p, nullptr);
    // Help.
    p->ajuda->setFocus();
    tecla(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Informar o código de vinculação gerado pelo aplicativo.")));
    shots(QStringLiteral("precivo_ajuda"));
    tecla(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));

    // The linking dialog: the code turns upper case; with the cloud off the link is refused.
    p->senha->edit()->setFocus();
    ASSERT_TRUE(tabAte(p->dispositivos->adicionar()));
    tecla(Qt::Key_Space);
    // Waiting for the dialog alone is not enough: the next keys go to the focused widget, so a
    // line edit must have focus first.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr && foco() && foco()->inherits("QLineEdit"); }));
    ModalRoute* dialogo = ModalRoute::top();
    EXPECT_TRUE(textos(dialogo).contains(QStringLiteral("Informe o código apresentado no aplicativo.")));
    QTest::keyClicks(foco(), QStringLiteral("ab12"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(foco())->text(), QStringLiteral("AB12"));
    // Return in the code field moves on to the name field; the second Return, after the name,
    // submits the link.
    tecla(Qt::Key_Return);
    QTest::keyClicks(foco(), QStringLiteral("Balcao 2"));
    shots(QStringLiteral("precivo_vincular"));
    tecla(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return textos(ModalRoute::top()).contains(QStringLiteral("Erro ao vincular dispositivo: ")); }, 5000));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Sincronização com o cloud não está ativada.")));
    shots(QStringLiteral("precivo_erro"));
    tecla(Qt::Key_Escape);
    // A single Escape must leave no dialog at all, neither the error nor the linking one. On
    // failure the message names the route still on top, its text and the focused widget.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }, 5000))
        << modalTop().toStdString() << " " << textos(ModalRoute::top()).toStdString() << " foco "
        << (foco() ? foco()->metaObject()->className() : "nenhum");
    EXPECT_EQ(nomes(p->dispositivos), QString());
}

TEST_F(BuscaPrecoPaginaTest, LinkedDevicesShowTheirInitialAndOneIsRemovedAfterTheQuestion)
{
    auto db = SQFLiteHelper::getDb();
    for (const auto& [id, nome] : {std::pair{"d1", "balcão"}, {"d2", "Adega"}})
        db->execute(QStringLiteral("INSERT INTO busca_preco_vinculacao (id_busca_preco_vinculacao, data_hora_criado, "
                                   "busca_preco_id_vinculacao, nome_dispositivo) VALUES (?, '2026-01-01T00:00:00.000', ?, ?)"),
                    {QString::fromLatin1(id), QStringLiteral("vb-") + QString::fromLatin1(id), QString::fromUtf8(nome)});
    BuscaPrecoPage* p = abrir();
    ASSERT_NE(p, nullptr);
    // The devices appear as d1, d2, not sorted by name, so balcão precedes Adega. The avatar shows
    // the first letter in upper case, here B.
    EXPECT_EQ(nomes(p->dispositivos), QStringLiteral("balcão|Adega"));
    EXPECT_EQ(p->dispositivos->findChild<QLabel*>(QStringLiteral("avatar"))->text(), QStringLiteral("B"));
    shots(QStringLiteral("precivo_dispositivos"));

    auto* remover = p->dispositivos->findChild<QToolButton*>(QStringLiteral("removerDispositivo"));
    ASSERT_NE(remover, nullptr);
    remover->setFocus();
    tecla(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Você deseja remover o dispositivo \"balcão\"?")));
    shots(QStringLiteral("precivo_remover"));
    // Escape answers the question with no, so both devices must remain.
    tecla(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    EXPECT_EQ(nomes(p->dispositivos), QStringLiteral("balcão|Adega"));

    // The button is looked up again, so the test does not depend on the card keeping the same
    // widgets. The first match belongs to balcão.
    remover = p->dispositivos->findChild<QToolButton*>(QStringLiteral("removerDispositivo"));
    remover->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    // The button is searched by object name first, then by its visible text.
    auto* confirmar = ModalRoute::top()->findChild<QAbstractButton*>(QStringLiteral("REMOVER"));
    if (!confirmar)
        for (QAbstractButton* b : ModalRoute::top()->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("REMOVER")) confirmar = b;
    ASSERT_NE(confirmar, nullptr);
    confirmar->click();
    ASSERT_TRUE(waitUntil([&] { return nomes(p->dispositivos) == QStringLiteral("Adega"); }, 5000));
    // Removal only marks the row as deleted: d1 stays in the table with a deletion time, while d2
    // has none, hence 1.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM busca_preco_vinculacao WHERE data_hora_deletado IS NOT NULL")).toInt(), 1);
}

}  // namespace
