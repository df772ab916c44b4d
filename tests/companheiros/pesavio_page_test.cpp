/*
 * Drives the weighing app's settings page inside the full application, started in a real window
 * over a seeded database. Most steps send keys to the widget that has focus, and the results are
 * read from labels, the topmost dialog and the tables. Navigation, loading and saving run as tasks
 * on the event loop, so the tests wait for a visible condition before going on. Product choices go
 * straight to the page's controller, because the search page is only opened and left. The view has
 * to be stopped before the database fixture is torn down.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app_module.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/companheiros/dispositivos_vinculados_card_widget.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/pesavio/controllers/pesavio_controller.h"
#include "modules/pesavio/pages/pesavio_page.h"
#include "modules/produto/dtos/produto_dto.h"
#include "root_view.h"
#include "shared/components/form/senha_form_field_widget.h"
#include "shared/components/menu/menu_widgets.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"
#include "sinc_loja.h"

namespace {

// Installed halfway through a test to switch the cloud on while the page is open.
class NuvemAtivaPesavio : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("este"); }
};

ProdutoDto produtoTela(const QString& id, const QString& descricao, int casas)
{
    ProdutoDto p;
    p.base.id = id;
    p.descricao = descricao;
    ProdUnidadeDto u;
    // Decides which slot the product may take: 3 for the one sold by weight, 0 for the free
    // buffet.
    u.numeroCasasDecimais = casas;
    p.prodUnidade = SharedRef<ProdUnidadeDto>(u);
    return p;
}

// "Pesavio" as the settings hub opens it in the real composition, driven by keys.
class PesavioPaginaTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("chaveAppsCompanheiros"), QStringLiteral("0123456789abcdef0123456789ABCDEF"));
        InstalacaoSettings::setValue(QStringLiteral("ivAppsCompanheiros"), QStringLiteral("iv-de-teste-1234"));
        auto db = SQFLiteHelper::getDb();
        db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        int codigo = 0;
        // The page's choices are saved with these ids, so both must exist in the catalogue or the
        // foreign key would refuse the save.
        for (const auto& [id, descricao] : {std::pair{"kg", "Bufê a kg"}, {"livre", "Bufê Livre"}})
            sinc_test::inserir(*db, QStringLiteral("produto"),
                               {{QStringLiteral("id_produto"), QString::fromLatin1(id)},
                                {QStringLiteral("descricao"), QString::fromUtf8(descricao)},
                                {QStringLiteral("codigo_produto"), ++codigo}});
        db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        // A handler that does nothing takes the place of the error beep; TearDown clears it with a
        // null one.
        UiSound::setBeepErrorHandler([] {});
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    void TearDown() override
    {
        // Stopped first, while the database and settings the running application uses are still
        // there.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        InstalacaoSettings::reload();
        DbTest::TearDown();
    }
    // Returns the page only when it can be driven: shown, loaded and in an active window. It gives
    // null if the page does not appear, so callers check the result before using it.
    PesavioPage* esperarPagina()
    {
        EXPECT_TRUE(waitUntil([&] { return pagina() != nullptr; }, 5000));
        PesavioPage* p = pagina();
        if (!p) return nullptr;
        // The fields show saved values only after loading has ended; typing earlier could be
        // overwritten.
        EXPECT_TRUE(waitUntil([&] { return !p->pesavio().isLoading.peek(); }, 5000));
        view.window.activateWindow();
        // Qt has no focus widget while the window is inactive, and the keys are sent to that
        // widget.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view.window));
        settle();
        return p;
    }
    PesavioPage* abrir()
    {
        startTask(view.router().push(QStringLiteral("/configuracoes/pesavio_config/")));
        return esperarPagina();
    }
    // Null whenever another page is on top, so the tests also use it to see that this page was
    // closed or covered.
    PesavioPage* pagina() { return dynamic_cast<PesavioPage*>(view.router().currentPage()); }
    void shots(const QString& nome)
    {
        // One narrow and one wide picture, told apart by width: "pesavio_vazia" gives
        // "pesavio_vazia_400" and "pesavio_vazia_1280". The window then goes back to the wide
        // size, so later steps meet the same layout as before.
        for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(tamanho);
            settle();
            view.shot(nome + QStringLiteral("_%1").arg(tamanho.width()), workDir());
        }
        view.window.resize(1280, 720);
        settle();
    }
    static QWidget* foco() { return QApplication::focusWidget(); }
    static void tecla(int k) { QTest::keyClick(foco(), static_cast<Qt::Key>(k)); }
    // Walks with Tab as a user would, so a true result also proves that the widget can be reached
    // by keyboard. The limit of 40 presses ends the walk when it cannot.
    static bool tabAte(QWidget* alvo, int n = 40)
    {
        for (int i = 0; i < n && foco() != alvo; ++i) tecla(Qt::Key_Tab);
        return foco() == alvo;
    }
    // Accepts null and gives an empty string, so it can poll ModalRoute::top() while no dialog is
    // open. It reads labels only; text typed in fields does not appear.
    static QString textos(QWidget* r)
    {
        QStringList l;
        if (r)
            for (QLabel* label : r->findChildren<QLabel*>()) l << label->text();
        return l.join(QLatin1Char('|'));
    }
    static QString nomes(QWidget* card)
    {
        QStringList l;
        for (QLabel* label : card->findChildren<QLabel*>(QStringLiteral("nome"))) l << label->text();
        return l.join(QLatin1Char('|'));
    }
    static int linhas(const QString& sql) { return SQFLiteHelper::getDb()->scalar(sql).toInt(); }

    RootView view;
};

TEST_F(PesavioPaginaTest, FromTheHubThePasswordAndProductsAreEditedByKeysAndSavedTogether)
{
    EXPECT_TRUE(DashboardModule::rotaExiste(QStringLiteral("/configuracoes/pesavio_config")));
    EXPECT_TRUE(view.injector.isBound<IPesavioConfigSincService>());
    // The hub's entry leads to the page.
    startTask(view.router().push(QStringLiteral("/configuracoes/")));
    menu::MenuItemWidget* entrada = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The menu may still be under construction, so the search is repeated on each poll and
        // accepts only an entry that is already visible.
        for (menu::MenuItemWidget* m : view.window.findChildren<menu::MenuItemWidget*>())
            if (m->objectName().compare(QStringLiteral("Pesavio"), Qt::CaseInsensitive) == 0 && m->isVisible()) entrada = m;
        return entrada != nullptr;
    }, 5000));
    entrada->tap();
    PesavioPage* p = esperarPagina();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->senha->text(), QString());
    EXPECT_EQ(p->principal.subtitulo->text(), QStringLiteral("Selecione um produto"));
    EXPECT_EQ(p->buffetLivre.subtitulo->text(), QStringLiteral("Selecione um produto"));
    // The free-buffet tile cannot be used until its switch is on.
    EXPECT_FALSE(p->buffetLivre.botao->isEnabled());
    EXPECT_FALSE(p->habilitarBuffetLivre->isChecked());
    EXPECT_TRUE(textos(p->dispositivos).contains(QStringLiteral("Nenhum dispositivo vinculado.")));
    shots(QStringLiteral("pesavio_vazia"));

    p->senha->edit()->setFocus();
    QTest::keyClicks(foco(), QStringLiteral("1a23"));
    // The letter is dropped as it is typed, which leaves three digits.
    EXPECT_EQ(p->senha->text(), QStringLiteral("123"));
    // Three digits are too few, so validation stops the save and the page stays open with the
    // error under the field.
    startTask(p->salvarAction());
    settle();
    EXPECT_EQ(p->senha->errorText(), QStringLiteral("Senha deve ter de 4 digítos numéricos"));
    EXPECT_NE(pagina(), nullptr);
    QTest::keyClicks(foco(), QStringLiteral("45"));
    // Only the 4 is taken, since the field holds at most four digits. That the keys arrive at all
    // shows that the focus stayed in the password field after the refused save.
    EXPECT_EQ(p->senha->text(), QStringLiteral("1234"));

    // The main tile opens the product search; leaving it without a choice changes nothing.
    ASSERT_TRUE(tabAte(p->principal.botao));
    tecla(Qt::Key_Space);
    // The search page now covers this one, so pagina() gives null.
    ASSERT_TRUE(waitUntil([&] { return pagina() == nullptr; }, 5000));
    view.router().pop();
    // The same pointer as before: the page was kept under the search, not built again.
    ASSERT_TRUE(waitUntil([&] { return pagina() == p; }, 5000));
    settle();
    EXPECT_EQ(p->principal.subtitulo->text(), QStringLiteral("Selecione um produto"));

    // What the search gives takes the slot.
    p->pesavio().escolherProduto(true, produtoTela(QStringLiteral("kg"), QStringLiteral("Bufê a kg"), 3));
    settle();
    EXPECT_EQ(p->principal.subtitulo->text(), QStringLiteral("Bufê a kg"));
    EXPECT_TRUE(p->principal.limpar->isVisible());
    // The switch by keys enables the free-buffet tile.
    p->principal.botao->setFocus();
    ASSERT_TRUE(tabAte(p->habilitarBuffetLivre->check()));
    tecla(Qt::Key_Space);
    settle();
    EXPECT_TRUE(p->pesavio().configStore.peek().produtoBuffetLivreHabilitado);
    EXPECT_TRUE(p->buffetLivre.botao->isEnabled());
    p->pesavio().escolherProduto(false, produtoTela(QStringLiteral("livre"), QStringLiteral("Bufê Livre"), 0));
    settle();
    shots(QStringLiteral("pesavio_produtos"));

    // Clearing by keys, then choosing again brings the same row back.
    p->principal.botao->setFocus();
    ASSERT_TRUE(tabAte(p->principal.limpar));
    tecla(Qt::Key_Space);
    settle();
    EXPECT_EQ(p->principal.subtitulo->text(), QStringLiteral("Selecione um produto"));
    // The clear button is shown only while the slot has a product.
    EXPECT_FALSE(p->principal.limpar->isVisible());
    p->pesavio().escolherProduto(true, produtoTela(QStringLiteral("kg"), QStringLiteral("Bufê a kg"), 3));
    // kg and livre, with no third entry: choosing kg again revived its marked row instead of
    // adding another.
    EXPECT_EQ(p->pesavio().configStore.peek().produtos.size(), 2u);

    startTask(p->salvarAction());
    // A successful save closes the page by itself, unlike the refused one above.
    ASSERT_TRUE(waitUntil([&] { return pagina() == nullptr; }, 5000));
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM config_pesavio WHERE produto_buffet_livre_habilitado = 1")), 1);
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM pesavio_produto WHERE data_hora_deletado IS NULL")), 2);

    // Opened anew, so the values below come from the database and not from the earlier page.
    p = abrir();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->senha->text(), QStringLiteral("1234"));
    EXPECT_EQ(p->senha->edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(p->principal.subtitulo->text(), QStringLiteral("Bufê a kg"));
    EXPECT_EQ(p->buffetLivre.subtitulo->text(), QStringLiteral("Bufê Livre"));
    EXPECT_TRUE(p->habilitarBuffetLivre->isChecked());
    // Off again: the tile goes unusable and keeps its product.
    p->habilitarBuffetLivre->check()->click();
    settle();
    // Switching off blocks the tile without clearing the slot, so switching on again needs no new
    // choice.
    EXPECT_FALSE(p->buffetLivre.botao->isEnabled());
    EXPECT_EQ(p->buffetLivre.subtitulo->text(), QStringLiteral("Bufê Livre"));
}

TEST_F(PesavioPaginaTest, ByKeysTheHelpOpensAndLinkingAsksForTheCloudFirst)
{
    PesavioPage* p = abrir();
    ASSERT_NE(p, nullptr);
    p->ajuda->setFocus();
    tecla(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Por ex.: “Bufê a kg” e “Bufê Livre”.")));
    shots(QStringLiteral("pesavio_ajuda"));
    tecla(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));

    // Cloud off: the question to switch it on comes first; refused, no linking dialog.
    p->senha->edit()->setFocus();
    // Starts from the password field and so covers the whole keyboard path down to the add button.
    ASSERT_TRUE(tabAte(p->dispositivos->adicionar()));
    tecla(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Para utilizar o Pesavio é necessário ativar a sincronização com a nuvem.")));
    shots(QStringLiteral("pesavio_habilitar_base"));
    tecla(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    // Lets pending events run before looking again: a linking dialog opened just after the refusal
    // would be missed by the wait above.
    settle();
    EXPECT_EQ(ModalRoute::top(), nullptr);

    // Cloud on: the linking dialog, checked only on "VINCULAR"; without a company the link fails
    // inside the progress and nothing is added.
    BaseCentralizadaContext::install(std::make_shared<NuvemAtivaPesavio>());
    p->dispositivos->adicionar()->setFocus();
    tecla(Qt::Key_Space);
    // Waiting for the dialog alone is not enough: the keys go to the focused widget, so its line
    // edit must already have the focus.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr && foco() && foco()->inherits("QLineEdit"); }));
    // Kept because the topmost route can change later, while the field errors belong to this
    // dialog.
    ModalRoute* dialogo = ModalRoute::top();
    QTest::keyClicks(foco(), QStringLiteral("pz9"));
    // The field turns the code into capitals as it is typed.
    EXPECT_EQ(qobject_cast<QLineEdit*>(foco())->text(), QStringLiteral("PZ9"));
    // The name is still blank, but its error must wait until the dialog is submitted.
    EXPECT_FALSE(textos(dialogo).contains(QStringLiteral("Campo obrigatório")));
    // The first Return only moves from the code to the name field; the second one submits.
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Return);  // "VINCULAR" with the name blank
    settle();
    EXPECT_TRUE(textos(dialogo).contains(QStringLiteral("Campo obrigatório")));
    // Goes into the name field, which still has the focus after the refused attempt.
    QTest::keyClicks(foco(), QStringLiteral("balanca 1"));
    shots(QStringLiteral("pesavio_vincular"));
    tecla(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return textos(ModalRoute::top()).contains(QStringLiteral("Erro ao vincular dispositivo: ")); }, 5000));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Dados da empresa não encontrados.")));
    tecla(Qt::Key_Escape);
    // One Escape leaves no dialog open, the linking one included.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }, 5000));
    EXPECT_TRUE(textos(p->dispositivos).contains(QStringLiteral("Nenhum dispositivo vinculado.")));
}

TEST_F(PesavioPaginaTest, ADeviceIsRemovedAfterTheQuestionAndTheProductRuleKeepsThePageOpen)
{
    auto db = SQFLiteHelper::getDb();
    // Written by SQL before the page opens, so that its loading finds both devices.
    for (const auto& [id, nome] : {std::pair{"d1", "balança da entrada"}, {"d2", "Caixa 2"}})
        db->execute(QStringLiteral("INSERT INTO pesavio_vinculacao (id_pesavio_vinculacao, data_hora_criado, pesavio_id_vinculacao, "
                                   "nome_dispositivo) VALUES (?, '2026-01-01T00:00:00.000', ?, ?)"),
                    {QString::fromLatin1(id), QStringLiteral("pv-") + QString::fromLatin1(id), QString::fromUtf8(nome)});
    PesavioPage* p = abrir();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(nomes(p->dispositivos), QStringLiteral("balança da entrada|Caixa 2"));
    // The initial is capitalised for the avatar, while the name itself stays as stored.
    EXPECT_EQ(p->dispositivos->findChild<QLabel*>(QStringLiteral("avatar"))->text(), QStringLiteral("B"));
    shots(QStringLiteral("pesavio_dispositivos"));

    // Devices linked and no main product: the save is refused and the page stays.
    p->senha->edit()->setFocus();
    // A valid password, so the refusal below can only come from the product rule and not from
    // field validation.
    QTest::keyClicks(foco(), QStringLiteral("1234"));
    startTask(p->salvarAction());
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }, 5000));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(
        QStringLiteral("Para desvincular os produtos, é necessário remover todos os dispositivos vinculados.")));
    tecla(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }, 5000));
    EXPECT_EQ(pagina(), p);
    // The refusal comes before any write, so the typed password is not stored either.
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM config_pesavio")), 0);

    // findChild() returns the first match, which belongs to the first device listed; the question
    // below confirms it by name.
    auto* remover = p->dispositivos->findChild<QToolButton*>(QStringLiteral("removerDispositivo"));
    ASSERT_NE(remover, nullptr);
    remover->setFocus();
    tecla(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Você deseja remover o dispositivo \"balança da entrada\"?")));
    shots(QStringLiteral("pesavio_remover"));
    QAbstractButton* confirmar = nullptr;
    // The dialog's buttons are told apart by their text. The pointer stays null if the label is
    // missing, and the assertion stops the test before the click.
    for (QAbstractButton* b : ModalRoute::top()->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("REMOVER")) confirmar = b;
    ASSERT_NE(confirmar, nullptr);
    confirmar->click();
    ASSERT_TRUE(waitUntil([&] { return nomes(p->dispositivos) == QStringLiteral("Caixa 2"); }, 5000));
    // Removal only stamps the deletion date: the device leaves the list, but its row stays in the
    // table.
    EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM pesavio_vinculacao WHERE data_hora_deletado IS NOT NULL")), 1);
}

}  // namespace
