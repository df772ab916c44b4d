/*
 * Drives the activation dialog, the merchant tile, the settings page and the delivery desk with
 * real key presses and clicks against a fake marketplace, and checks the widgets, the stored row
 * and the fake's state. One fixture offers a bare host window; the other, built on it, starts the
 * whole application in a RootView. Dialog and page tasks are started without blocking, and the
 * tests then wait for a state or for the route on top of ModalRoute's stack. An answer or failure
 * is scripted at the fake before the action that asks for it. Screenshots are saved on the way but
 * compared with nothing.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>

#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"

#include "app_module.h"
#include "fake_ifood_catalogo.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "ifood_fixture.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/integracoes/delivery/submodules/ifood/components/ifood_ativacao_dialog.h"
#include "modules/integracoes/delivery/pages/delivery_page.h"
#include "modules/integracoes/delivery/submodules/ifood/components/merchant_detail_widget.h"
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_controller.h"
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_page.h"
#include "modules/integracoes/delivery/submodules/ifood/merchant/merchant_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/stores/configuracao_ifood_store.h"
#include "root_view.h"
#include "shared/components/dialogs/ativacao_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/shimmer_widget.h"
#include "shared/plugins/share_services.h"

namespace {

using test_support::FakeIFood;
using Falha = FakeIFood::Falha;

// Stands in for the system's address opener: it records each address and reports success, so a
// test can check what would have been opened without starting a browser.
class UrlsGravadas : public IUrlOpener {
public:
    std::vector<QUrl> abertas;
    bool open(const QUrl& url) override
    {
        abertas.push_back(url);
        return true;
    }
};

// Gives each test a visible host window, a fake marketplace with the single merchant m-1, and
// helpers for screenshots and for reading the error dialog. Tests that need more merchants add
// them on their own.
class IFoodTelasTest : public IFoodFixture {
protected:
    // The base fixture goes first because the fake used below comes from it. The beep handler does
    // nothing, so error dialogs make no sound, and the host is shown and activated so that
    // keyboard focus works as it does for a user.
    void SetUp() override
    {
        IFoodFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        fake->addMerchant({"m-1", "Pizzaria Boa", "Boa Ltda", {}, {}});
        host.resize(1280, 720);
        host.show();
        host.activateWindow();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave dialogs open. They are dismissed and
        // given time to finish before the base fixture takes down what they may still use.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        // Some tests set this variable, and it belongs to the whole process. Left in place, it
        // would make the fake's address count as the portal's in the tests that follow.
        qunsetenv("IFOOD_PORTAL_HOST");
        UiSound::setBeepErrorHandler(nullptr);
        IFoodFixture::TearDown();
    }
    // Saves the window at a small and a large size, for example ifood_tile_400.png and
    // ifood_tile_1280.png, in QUELVO_SCREENSHOT_DIR or, if that is empty, in the work directory.
    // It ends at 1280x720, so the steps that follow always find the same window size.
    void shots(QWidget* janela, const QString& nome)
    {
        for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            janela->resize(tamanho);
            settle();
            const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
            janela->grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + nome + QStringLiteral("_%1.png").arg(tamanho.width()));
        }
        janela->resize(1280, 720);
        settle();
    }
    // Returns an empty text when the route on top is not an error dialog, which lets the tests
    // wait on it. An error dialog without its label gives "(sem texto)", so such a wait ends and
    // the comparison after it fails with a readable value.
    QString erroMostrado()
    {
        auto* e = qobject_cast<ErrorDialog*>(ModalRoute::top());
        if (!e) return {};
        auto* label = e->findChild<QLabel*>(QStringLiteral("dialogContent"));
        return label ? label->text() : QStringLiteral("(sem texto)");
    }
    QWidget host;
};

TEST_F(IFoodTelasTest, TheActivationDialogShowsTheCodeAndExchangesTheOneTypedByKeyboard)
{
    // The fake listens on this address, so naming it as the portal's host lets the link button
    // open the address it hands out. Without it the address would be refused, as the next test
    // shows.
    qputenv("IFOOD_PORTAL_HOST", "127.0.0.1");
    // The test owns the store and the dialog reaches it only through the function it is given. The
    // store is declared before the dialog, so it is destroyed after it.
    std::unique_ptr<ConfiguracaoIFoodStore> store = ConfiguracaoIFoodStoreFactory::novo();
    UrlsGravadas urls;
    IFoodAtivacaoDialog segundo(&host, [&] { return store.get(); }, &urls);
    auto outro = startTask(segundo.exec());
    AtivacaoDialog* d = segundo.dialog();
    // Checked before any wait, while the code cannot have been shown yet: without a code there is
    // nothing to copy and nothing to conclude.
    EXPECT_FALSE(d->concluirButton()->isEnabled());
    EXPECT_FALSE(segundo.copiarButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return segundo.userCode().has_value(); }, 5000));
    // A copy, kept so that the check after the wrong attempt can tell whether the dialog still
    // holds the same code or has asked for a new one.
    const ApiIFoodUserCode codigo = *segundo.userCode();
    EXPECT_EQ(segundo.codigoLabel()->text(), codigo.userCode);
    EXPECT_TRUE(d->concluirButton()->isEnabled());
    shots(&host, QStringLiteral("ifood_ativacao_codigo"));

    // The address is shown without its query and opened with it.
    EXPECT_EQ(d->linkButton()->text(), AtivacaoDialog::linkSemQuery(codigo.verificationUrlComplete));
    EXPECT_FALSE(d->linkButton()->text().contains(QLatin1Char('?')));
    d->linkButton()->click();
    ASSERT_EQ(urls.abertas.size(), 1u);
    // The button shows a shortened address, but the one opened must be the complete one, because
    // its query carries what the portal needs.
    EXPECT_EQ(urls.abertas[0].toString(), codigo.verificationUrlComplete);
    segundo.copiarButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), codigo.userCode);

    // Enter on an empty field: the error, nothing sent.
    const size_t antes = fake->contar("POST", "/authentication/v1.0/oauth/token");
    d->edit()->setFocus();
    QTest::keyClick(d->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !erroMostrado().isEmpty(); }));
    EXPECT_EQ(erroMostrado(), QStringLiteral("Código de ativação não preenchido"));
    // The key goes to the route on top, which is the error dialog and not the activation dialog.
    // The wait that follows makes sure the next keys reach the activation dialog again.
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }));
    EXPECT_EQ(fake->contar("POST", "/authentication/v1.0/oauth/token"), antes);

    // A wrong code: the error dialog, the same user code stays, the store untouched.
    d->edit()->setFocus();
    QTest::keyClicks(d->edit(), QStringLiteral("ERRADO"));
    QTest::keyClick(d->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !erroMostrado().isEmpty(); }, 5000));
    EXPECT_EQ(erroMostrado(), QStringLiteral("Código de autorização inválido."));
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }));
    EXPECT_EQ(segundo.userCode()->userCode, codigo.userCode);
    // A refused code must leave no token behind, not even in the unsaved store that the page would
    // later write to the row.
    EXPECT_FALSE(store->accessToken.peek().has_value());

    // The code the portal gave, pasted, and CONCLUIR reached by Tab.
    QApplication::clipboard()->setText(QString::fromStdString(fake->aprovar(codigo.userCode.toStdString())));
    d->edit()->clear();
    d->colarButton()->click();
    // Each Tab goes to whatever has the focus, as a user's key would, or to the dialog if nothing
    // has it. The limit of 20 steps turns a broken tab order into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 20 && QApplication::focusWidget() != d->concluirButton(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), d->concluirButton());
    QTest::keyClick(d->concluirButton(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return outro->done; }, 5000));
    EXPECT_TRUE(store->habilitado.peek());
    ASSERT_TRUE(store->accessToken.peek());
    // The fake is asked whether the tokens are its own and still valid, which shows that a real
    // exchange took place and that the store was not just filled with some text.
    EXPECT_TRUE(fake->accessTokenValido(store->accessToken.peek()->toStdString()));
    EXPECT_TRUE(fake->refreshTokenValido(store->refreshToken.peek()->toStdString()));
    // Only the page's save writes the row.
    EXPECT_FALSE(service->getFirst().has_value());
}

TEST_F(IFoodTelasTest, TheActivationDialogShowsWhyThereIsNoCodeAndAForeignAddressIsNotOpened)
{
    // One way for the code request to fail: preparar sets up the failure just before the dialog
    // opens, and texto is the message the dialog must then show.
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        QString texto;
    };
    const std::vector<Caso> casos = {
        {"unknown client", [&] { InstalacaoSettings::setValue(QStringLiteral("ifoodClientIdProducao"), QStringLiteral("x")); },
         QStringLiteral("Unauthorized - Invalid client")},
        {"an answer that is no user code",
         [&] {
             fake->roteirizar("POST", "/authentication/v1.0/oauth/userCode", {Falha::corpo, {}, {}, R"({"expiresIn":600})"});
         },
         QStringLiteral("Não foi possível realizar a autenticação.")},
        {"no connection", [] { qputenv("IFOOD_API_URL", "https://127.0.0.1:1"); },
         QStringLiteral("Não foi possível conectar ao iFood. Verifique a conexão com a internet.")},
    };
    // The cases are not undone in between: the client id stays "x" through the second and third.
    // Their order therefore matters, and each message is different, so an effect carried over from
    // an earlier case would show. The address and the client id are put right after the loop.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        // No code is exchanged in this test, so the function that hands out the store simply
        // returns null.
        IFoodAtivacaoDialog dialog(&host, [] { return nullptr; });
        auto aberto = startTask(dialog.exec());
        ASSERT_TRUE(waitUntil([&] { return dialog.falhou(); }, 5000));
        EXPECT_TRUE(dialog.falhaLabel()->isVisible());
        EXPECT_EQ(dialog.falhaLabel()->text(), c.texto);
        // After a failure the dialog stays open with the reason, but it offers nothing to conclude
        // or copy; Escape is the way out and must also end the task.
        EXPECT_FALSE(dialog.dialog()->concluirButton()->isEnabled());
        EXPECT_FALSE(dialog.copiarButton()->isEnabled());
        if (std::string(c.nome) == "unknown client") shots(&host, QStringLiteral("ifood_ativacao_falha"));
        QTest::keyClick(dialog.dialog(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return aberto->done; }));
    }

    // A code whose address is not https on the portal's host is shown, never opened.
    qputenv("IFOOD_API_URL", QByteArray::fromStdString(fake->baseUrl()));
    InstalacaoSettings::setValue(QStringLiteral("ifoodClientIdProducao"), QString::fromStdString(fake->cliente().clientId));
    // The host in this address only begins with the portal's name and in fact belongs to another
    // domain, so comparing the start of the text would accept it. The next line has the right host
    // but plain http. Only the third meets both conditions.
    EXPECT_FALSE(IFoodAtivacaoDialog::enderecoConfiavel(QStringLiteral("https://portal.ifood.com.br.evil.test/apps")));
    EXPECT_FALSE(IFoodAtivacaoDialog::enderecoConfiavel(QStringLiteral("http://portal.ifood.com.br/apps")));
    EXPECT_TRUE(IFoodAtivacaoDialog::enderecoConfiavel(QStringLiteral("https://portal.ifood.com.br/apps/code?c=1")));
    // IFOOD_PORTAL_HOST is not set in this test, so the address the fake hands out counts as
    // foreign. Its text is still shown, but the click must leave the list of opened addresses
    // empty.
    UrlsGravadas urls;
    IFoodAtivacaoDialog dialog(&host, [] { return nullptr; }, &urls);
    auto aberto = startTask(dialog.exec());
    ASSERT_TRUE(waitUntil([&] { return dialog.userCode().has_value(); }, 5000));
    EXPECT_FALSE(dialog.dialog()->linkButton()->text().isEmpty());
    dialog.dialog()->linkButton()->click();
    EXPECT_TRUE(urls.abertas.empty());
    dialog.dialog()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return aberto->done; }));
}

TEST_F(IFoodTelasTest, TheActivationDialogWhileTheCodeIsRequested)
{
    // The fake holds its answer for 1.5 seconds, which gives the checks below time to see the
    // dialog while it is waiting.
    fake->roteirizar("POST", "/authentication/v1.0/oauth/userCode",
                     {Falha::pendurar, {}, {}, {}, 200, std::chrono::milliseconds(1500)});
    IFoodAtivacaoDialog dialog(&host, [] { return nullptr; });
    auto aberto = startTask(dialog.exec());
    settle();
    EXPECT_TRUE(dialog.dialog()->findChild<QProgressBar*>(QStringLiteral("ifoodUserCodeProgresso"))->isVisible());
    EXPECT_FALSE(dialog.dialog()->concluirButton()->isEnabled());
    shots(&host, QStringLiteral("ifood_ativacao_pedindo"));
    // Dismissed while the request may still be open: the task has to end anyway and must not wait
    // for a code that is no longer wanted.
    dialog.dialog()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return aberto->done; }));
}

TEST_F(IFoodTelasTest, TheTileShowsTheStatusReloadsAndOpensTheChecksByKeyboard)
{
    linhaConectada();
    // One validation for each kind of row in the checks dialog: a passing one, an unavailability
    // whose code is written in mixed case, and one whose state is "ok" in small letters, which
    // counts as failed.
    const std::string status = R"([{"available":true,"state":"OK","message":{"title":"Loja aberta"},"validations":[
        {"code":"is.connected","state":"OK","message":{"title":"Conectado","subtitle":"Rede estável"}},
        {"code":"HAS.Unavailabilities.ACTIVE","state":"closed","message":{"title":"Pausa programada","subtitle":"Até 18h","description":"Pausa criada no portal"}},
        {"code":"opening.hours","state":"ok","message":{"title":"Fora do horário"}}]}])";
    // Scripted before the store is fetched, because the tile has to show this status at once,
    // without a reload.
    fake->roteirizar("GET", "/merchant/v1.0/merchants/m-1/status", {Falha::corpo, {}, {}, status});
    auto merchants = std::make_shared<MerchantIFoodService>(service);
    auto store = IFoodMerchantDataStoreFactory::get(merchants, QStringLiteral("m-1"));
    ASSERT_TRUE(store);
    auto* col = new QVBoxLayout(&host);
    auto* tile = new MerchantDetailWidget(store, &host);
    col->addWidget(tile);
    col->addStretch();
    settle();
    EXPECT_EQ(tile->iconeMostrado(), QStringLiteral("check"));
    EXPECT_EQ(tile->tituloLabel()->text(), QStringLiteral("iFood - Loja aberta"));
    EXPECT_TRUE(tile->subtituloLabel()->isVisible());
    shots(&host, QStringLiteral("ifood_tile"));

    tile->setFocus();
    QTest::keyClick(tile, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("statusLojaDialog"); }));
    ModalRoute* dialog = ModalRoute::top();
    // findChild() gives null when no row of the kind exists, so the three lines together prove
    // that each validation was sorted into its own kind.
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("validacaoOk")), nullptr);
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("validacaoIndisponivel")), nullptr) << "letter case is ignored";
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("validacaoFalha")), nullptr) << "\"ok\" is not OK";
    bool nota = false;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        nota = nota || l->text() == QStringLiteral("Esta informação pode levar até 1 minuto para atualizar depois de ser alterada.");
    EXPECT_TRUE(nota);
    shots(&host, QStringLiteral("ifood_status_loja"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));

    // Reloading: placeholder, no refresh, no tap; the next status has no "available".
    fake->roteirizar("GET", "/merchant/v1.0/merchants/m-1/status",
                     {Falha::pendurar, {}, {}, {}, 200, std::chrono::milliseconds(800)});
    tile->recarregarButton()->click();
    // The answer is held for 800 milliseconds, and only in that time are the placeholder visible,
    // the title hidden and the button disabled. The three checks below therefore have to come
    // straight after this wait.
    ASSERT_TRUE(waitUntil([&] { return tile->recarregando(); }));
    EXPECT_TRUE(tile->shimmer()->isVisible());
    EXPECT_FALSE(tile->tituloLabel()->isVisible());
    EXPECT_FALSE(tile->recarregarButton()->isEnabled());
    shots(&host, QStringLiteral("ifood_tile_recarregando"));
    ASSERT_TRUE(waitUntil([&] { return !tile->recarregando(); }, 5000));
    EXPECT_EQ(tile->iconeMostrado(), QStringLiteral("block"));
    EXPECT_EQ(tile->tituloLabel()->text(), QStringLiteral("iFood - "));

    // A failed reload: the error dialog, and the tile usable again.
    fake->roteirizar("GET", "/merchant/v1.0/merchants/m-1", {Falha::proibido403});
    // The failure is scripted for the merchant's own address and not for its status, so it also
    // shows that a reload asks for the merchant again.
    tile->recarregarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !erroMostrado().isEmpty(); }, 5000));
    EXPECT_EQ(erroMostrado(), QStringLiteral("O usuário está sem permissão para acessar este recurso."));
    // An error must end the reloading state as well, or the tile would keep its placeholder and a
    // disabled button with no way to try again.
    EXPECT_FALSE(tile->recarregando());
    EXPECT_TRUE(tile->recarregarButton()->isEnabled());
}

// The settings hub's "iFood": sign in, pick the merchant, see its tile, save.
class IFoodRotaTest : public IFoodTelasTest {
protected:
    // The host is hidden so that the application's own window can take the focus. The portal's
    // address is set before the application starts, so the activation dialogs opened from its
    // pages accept the fake's links.
    void SetUp() override
    {
        IFoodTelasTest::SetUp();
        host.hide();
        qputenv("IFOOD_PORTAL_HOST", "127.0.0.1");
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    void TearDown() override
    {
        // The application is stopped while the fake and the database still exist; only then does
        // the inherited teardown remove what the application works with.
        view.stop();
        IFoodTelasTest::TearDown();
    }
    RootView view;
};

TEST_F(IFoodRotaTest, FromTheSettingsHubTheSwitchSignsInAndTheOnlyMerchantAndItsCatalogueAreTaken)
{
    test_support::FakeCatalogoIFood catalogo(*fake);
    catalogo.addCatalogo("m-1", "cat-1");
    EXPECT_TRUE(DashboardModule::rotaExiste(QStringLiteral("/configuracoes/configuracao_ifood/")));
    startTask(view.router().push(QStringLiteral("/configuracoes/configuracao_ifood/")));
    ConfiguracaoIFoodPage* page = nullptr;
    // The wait also fills in the pointer: dynamic_cast gives null as long as another page is
    // current, so the loop ends only when the settings page is really there. The second wait is
    // needed because the page appears before its data has loaded.
    ASSERT_TRUE(waitUntil([&] { return (page = dynamic_cast<ConfiguracaoIFoodPage*>(view.router().currentPage())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !page->controller().isLoading() && page->configuracaoPronta(); }));
    // No row: everything off, only the switch usable.
    EXPECT_EQ(page->casoRestaurante(), QStringLiteral("desabilitado"));
    EXPECT_TRUE(page->habilitadoCheck()->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{page->aceitarCheck(), page->cardapioButton(), page->sincronizarButton(), page->limparButton(),
                                                      page->notificacaoCheck(), page->avisoCheck(), page->continuoCheck()})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(page->homologacaoBand()->isVisible()) << "the production pair is in use";
    shots(&view.window, QStringLiteral("ifood_pagina_desabilitada"));

    page->habilitadoCheck()->setFocus();
    // Space toggles the focused check box. Switching on with no account signed in must bring up
    // the activation dialog.
    QTest::keyClick(page->habilitadoCheck(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("ifoodAtivacaoDialog"); }));
    auto* d = static_cast<AtivacaoDialog*>(ModalRoute::top());
    QLabel* codigo = d->findChild<QLabel*>(QStringLiteral("ifoodUserCode"));
    // The label exists as soon as the dialog does, but the code arrives later, and approving an
    // empty text would give no usable authorization code.
    ASSERT_TRUE(waitUntil([&] { return codigo->isVisible() && !codigo->text().isEmpty(); }, 5000));
    // aprovar() plays the user's part at the portal: it takes the code shown on screen and gives
    // back the authorization code to be typed into the dialog.
    d->edit()->setText(QString::fromStdString(fake->aprovar(codigo->text().toStdString())));
    QTest::keyClick(d->edit(), Qt::Key_Return);
    // One merchant, one catalogue: no choice asked; the row ends with both, the poller runs.
    ASSERT_TRUE(waitUntil([&] {
        // The row is read afresh on each try, since it is written in steps and the catalogue has
        // to be in it. No dialog may be left on top either, which covers both an error and an
        // unwanted choice. If the wait runs out, the text of an open error dialog is printed.
        const std::optional<ConfiguracaoIFoodDto> row = service->getFirst();
        return row && row->catalogId == QStringLiteral("cat-1") && ModalRoute::top() == nullptr;
    }, 10000)) << erroMostrado().toStdString();
    const std::optional<ConfiguracaoIFoodDto> row = service->getFirst();
    EXPECT_TRUE(row->iFoodHabilitado);
    EXPECT_EQ(row->merchantId, QStringLiteral("m-1"));
    EXPECT_TRUE(fake->accessTokenValido(row->accessToken->toStdString()));
    // The poller starts as a result of the save and may be a moment behind the row, so this waits
    // for it instead of checking once.
    EXPECT_TRUE(waitUntil([&] { return !view.injector.get<IPollingIFood>()->stopped(); }));
    // Signing in has already stored its result, so the page must not count it as an unsaved
    // change.
    EXPECT_FALSE(page->controller().formChanged);
    ASSERT_TRUE(waitUntil([&] { return page->casoRestaurante() == QStringLiteral("loja"); }, 5000));
    EXPECT_EQ(page->merchantTile()->tituloLabel()->text(), QStringLiteral("iFood - Loja aberta"));
    EXPECT_TRUE(page->cardapioButton()->isEnabled());
    EXPECT_TRUE(page->avisoCheck()->isEnabled());
    EXPECT_FALSE(page->continuoCheck()->isEnabled()) << "only with the sound on";
    // The continuous option depends on the sound option, so it must become usable as soon as the
    // sound is switched on, without a save in between.
    QTest::keyClick(page->avisoCheck(), Qt::Key_Space);
    EXPECT_TRUE(page->continuoCheck()->isEnabled());
    shots(&view.window, QStringLiteral("ifood_pagina_conectada"));

    // Switched off and saved: merchant and catalogue go, the poller stops.
    page->habilitadoCheck()->setFocus();
    QTest::keyClick(page->habilitadoCheck(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return page->casoRestaurante() == QStringLiteral("desabilitado"); }, 5000));
    EXPECT_FALSE(view.injector.get<IPollingIFood>()->stopped()) << "nothing happens until the save";
    page->salvarButton()->click();
    // A successful save leaves the page. From here on the pointer is only compared and never
    // dereferenced, because the page may already be gone.
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() != page; }, 10000)) << erroMostrado().toStdString();
    const std::optional<ConfiguracaoIFoodDto> depois = service->getFirst();
    EXPECT_FALSE(depois->iFoodHabilitado);
    EXPECT_FALSE(depois->merchantId);
    EXPECT_FALSE(depois->catalogId);
    EXPECT_TRUE(depois->accessToken) << "the tokens stay";
    EXPECT_TRUE(waitUntil([&] { return view.injector.get<IPollingIFood>()->stopped(); }));
}

TEST_F(IFoodRotaTest, TwoMerchantsAreChosenInTheirDialogByKeyboardAndTheDefaultCatalogueIsTaken)
{
    fake->addMerchant({"m-2", "Pizzaria Centro", "Centro Ltda", {}, {}});
    test_support::FakeCatalogoIFood catalogo(*fake);
    // The indoor catalogue comes first on purpose: code that simply took the first one would store
    // cat-salao, and the check for cat-delivery would fail.
    catalogo.addCatalogo("m-2", "cat-salao", {"INDOOR"});
    catalogo.addCatalogo("m-2", "cat-delivery", {"DEFAULT"});
    ConfiguracaoIFoodDto row = linhaConectada();
    // Signed in but with no merchant chosen, the state in which the save has to ask for one.
    row.merchantId.reset();
    service->saveOrUpdate(row);

    startTask(view.router().push(QStringLiteral("/configuracoes/configuracao_ifood/")));
    ConfiguracaoIFoodPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = dynamic_cast<ConfiguracaoIFoodPage*>(view.router().currentPage())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !page->controller().isLoading() && page->configuracaoPronta(); }));
    EXPECT_EQ(page->casoRestaurante(), QStringLiteral("nada"));
    // The save is started as a task and not awaited, because it stops at the choice dialog until
    // the test answers it. Its done flag later tells that the whole chain has ended.
    auto salvo = startTask(page->salvar());
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("escolhaRestauranteDialog"); }, 5000));
    QStringList nomes;
    for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>()) nomes << b->text();
    EXPECT_TRUE(nomes.contains(QStringLiteral("Pizzaria Boa")) && nomes.contains(QStringLiteral("Pizzaria Centro"))) << nomes.join(u',').toStdString();
    shots(&view.window, QStringLiteral("ifood_escolha_restaurante"));
    QPushButton* centro = nullptr;
    for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Pizzaria Centro")) centro = b;
    // Ends the test if the name is on no button, since the next lines would otherwise use a null
    // pointer.
    ASSERT_NE(centro, nullptr);
    centro->setFocus();
    QTest::keyClick(centro, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return salvo->done; }, 10000)) << erroMostrado().toStdString();
    EXPECT_EQ(service->getFirst()->merchantId, QStringLiteral("m-2"));
    EXPECT_EQ(service->getFirst()->catalogId, QStringLiteral("cat-delivery"));

    // Closed without a choice: the save ends with its refusal and the row keeps no merchant.
    row = *service->getFirst();
    row.merchantId.reset();
    row.catalogId.reset();
    service->saveOrUpdate(row);
    // The row was changed directly through the service, so the page still holds the merchant from
    // the first save. Loading again makes it see the row without one, and the next save has to ask
    // once more.
    startTask(page->controller().load());
    ASSERT_TRUE(waitUntil([&] { return !page->controller().isLoading(); }));
    auto outro = startTask(page->salvar());
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("escolhaRestauranteDialog"); }, 5000));
    // The first Escape closes the choice and leads to the refusal, the second closes that error
    // dialog. The wait for the save's end comes only after both.
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !erroMostrado().isEmpty(); }, 5000));
    EXPECT_EQ(erroMostrado(), QStringLiteral("Nenhum restaurante foi selecionado."));
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return outro->done; }, 5000));
    EXPECT_FALSE(service->getFirst()->merchantId);
}

TEST_F(IFoodRotaTest, TheRestaurantSectionSaysWhyTheStoreCannotBeShown)
{
    service->saveOrUpdate(linhaConectada());
    // Set before the page is opened, because opening it already asks for the merchant. A 403 means
    // the account lacks permission, and signing in again with the same one would not help, so no
    // such link may appear.
    fake->roteirizar("GET", "/merchant/v1.0/merchants/m-1", {Falha::proibido403});
    startTask(view.router().push(QStringLiteral("/configuracoes/configuracao_ifood/")));
    ConfiguracaoIFoodPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = dynamic_cast<ConfiguracaoIFoodPage*>(view.router().currentPage())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return page->casoRestaurante() == QStringLiteral("erro"); }, 5000));
    EXPECT_FALSE(page->reautorizarButton()->isVisible()) << "not a failed renewal";
    EXPECT_EQ(ModalRoute::top(), nullptr) << "a marketplace failure never reaches a dialog";
    shots(&view.window, QStringLiteral("ifood_pagina_erro_loja"));

    // A renewal that fails: the link to sign in again, reached by keyboard.
    fake->roteirizar("GET", "/merchant/v1.0/merchants/m-1", {Falha::nao401});
    // The merchant request is answered with 401, which makes the application try to renew its
    // tokens, and this script refuses the renewal. Only the two together show that the sign-in has
    // run out and bring up the link.
    fake->roteirizar("POST", "/authentication/v1.0/oauth/token", {Falha::recusado400, "invalid_grant", "refresh token expired"});
    startTask(static_cast<ConfiguracaoIFoodController&>(page->controller()).carregarInfoRestaurante(QStringLiteral("m-1")));
    // The section already says "erro" from the first failure, so that alone would end the wait too
    // early. The visible link is what marks the second one.
    ASSERT_TRUE(waitUntil([&] { return page->casoRestaurante() == QStringLiteral("erro") && page->reautorizarButton()->isVisible(); }, 5000));
    shots(&view.window, QStringLiteral("ifood_pagina_reautorizar"));
    page->reautorizarButton()->setFocus();
    QTest::keyClick(page->reautorizarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("ifoodAtivacaoDialog"); }));
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    EXPECT_TRUE(service->getFirst()->merchantId) << "the tap saves nothing";
}

// The page's catalogue actions, through the root's push, by keyboard alone.
TEST_F(IFoodRotaTest, TheMenuIsPushedAndClearedFromTheSettingsPageByKeyboard)
{
    test_support::FakeCatalogoIFood catalogo(*fake);
    catalogo.addCatalogo("m-1", "cat-1");
    ConfiguracaoIFoodDto row = linhaConectada();
    row.catalogId = QStringLiteral("cat-1");
    service->saveOrUpdate(row);
    // Takes an existing group from the fixture, because the queue entry below must name a row the
    // push can find and turn into a category.
    const QString grupo = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
    SincronizacaoIFoodDto linha;
    linha.nomeEntidade = QStringLiteral("prod_grupo");
    linha.idEntidade = grupo;
    // Puts the group in the queue by hand, so the push has at least this entry to send and the
    // queue's count can be seen to fall to 0.
    SincronizacaoIFoodRepositoryLocal().save(linha);

    startTask(view.router().push(QStringLiteral("/configuracoes/configuracao_ifood/")));
    ConfiguracaoIFoodPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = dynamic_cast<ConfiguracaoIFoodPage*>(view.router().currentPage())) != nullptr; }));
    // The button is usable only once the page has loaded a connected row with its merchant and
    // catalogue, so its state also serves as the sign that the page is ready.
    ASSERT_TRUE(waitUntil([&] { return page->sincronizarButton()->isEnabled(); }, 5000));
    shots(&view.window, QStringLiteral("ifood_pagina_cardapio"));
    // The two actions are in the page's tab order.
    page->sincronizarButton()->setFocus();
    EXPECT_TRUE(page->sincronizarButton()->hasFocus());
    QTest::keyClick(page->sincronizarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(ModalRoute::top()->findChild<QLabel*>(QStringLiteral("dialogContent"))->text().contains(QStringLiteral("Sincronizar todas")));
    shots(&view.window, QStringLiteral("ifood_sincronizar_confirmacao"));
    QTest::keyClick(ModalRoute::top(), Qt::Key_Return);
    // Between the confirmation and the result another route may be on top, or none. The condition
    // therefore accepts a missing route or label as "not yet" and looks for the exact final text.
    ASSERT_TRUE(waitUntil([] {
        auto* t = ModalRoute::top();
        auto* l = t ? t->findChild<QLabel*>(QStringLiteral("dialogContent")) : nullptr;
        return l && l->text() == QStringLiteral("Sincronização realizada com sucesso.");
    }, 10000));
    shots(&view.window, QStringLiteral("ifood_sincronizar_sucesso"));
    EXPECT_EQ(catalogo.categorias("m-1").size(), 1u);
    EXPECT_EQ(SincronizacaoIFoodRepositoryLocal().count(), 0);
    QTest::keyClick(ModalRoute::top(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));

    // Cleared: the category goes and the group loses its id.
    page->limparButton()->setFocus();
    QTest::keyClick(page->limparButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    QTest::keyClick(ModalRoute::top(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] {
        auto* t = ModalRoute::top();
        auto* l = t ? t->findChild<QLabel*>(QStringLiteral("dialogContent")) : nullptr;
        return l && l->text() == QStringLiteral("Cardápio excluído.");
    }, 10000)) << erroMostrado().toStdString();
    EXPECT_TRUE(catalogo.categorias("m-1").empty());
    // The local id has to go together with the category at the marketplace. If it stayed, a later
    // push would refer to a category that no longer exists.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT id_prod_grupo_ifood FROM prod_grupo WHERE id_prod_grupo = ?"), {grupo}).isNull());
    QTest::keyClick(ModalRoute::top(), Qt::Key_Return);
}

}  // namespace

// The merchant's block atop the desk's list: whole at both sizes, its title, hint and refresh
// inside the list pane, and opened by keyboard.
TEST_F(IFoodRotaTest, TheMerchantBlockSitsWholeAtopTheDeskList)
{
    linhaConectada();
    // Scripted before the page is opened, with a longer title than usual, so that the text has to
    // fit the narrow window too.
    fake->roteirizar("GET", "/merchant/v1.0/merchants/m-1/status",
                     {Falha::corpo, {}, {}, R"([{"available":true,"state":"OK","message":{"title":"Loja aberta para pedidos"},"validations":[]}])"});
    startTask(view.router().push(QStringLiteral("/delivery/")));
    DeliveryPage* page = nullptr;
    MerchantDetailWidget* bloco = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Both pointers are looked up again on each try, as the page and the block inside it may
        // appear one after the other. The block counts as ready only when it is visible, no longer
        // reloading and showing the result of the scripted status.
        page = dynamic_cast<DeliveryPage*>(view.router().currentPage());
        bloco = page ? page->blocoMerchant()->findChild<MerchantDetailWidget*>() : nullptr;
        return bloco && page->blocoMerchant()->isVisible() && !bloco->recarregando() && bloco->iconeMostrado() == QStringLiteral("check");
    }, 8000));
    EXPECT_EQ(bloco->tituloLabel()->text(), QStringLiteral("iFood - Loja aberta para pedidos"));
    for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        view.window.resize(tamanho);
        // The new size reaches the layout only when pending events have been handled, so measuring
        // before this would still give the old positions.
        settle();
        const QString nome = QStringLiteral("%1x%2").arg(tamanho.width()).arg(tamanho.height());
        QWidget* painel = page->blocoMerchant()->parentWidget();
        // The block's position is translated into the panel's coordinates. Its own rectangle
        // starts at 0,0 and would look as if it fitted wherever the block really is.
        const QRect noPainel(bloco->mapTo(painel, QPoint(0, 0)), bloco->size());
        EXPECT_TRUE(painel->rect().contains(noPainel)) << nome.toStdString();
        for (QWidget* parte : std::initializer_list<QWidget*>{bloco->tituloLabel(), bloco->subtituloLabel(), bloco->recarregarButton()}) {
            const QRect r(parte->mapTo(bloco, QPoint(0, 0)), parte->size());
            EXPECT_TRUE(bloco->rect().contains(r)) << nome.toStdString() << " " << parte->objectName().toStdString();
            // Lying inside the block is not enough: a layout short of room can squeeze a label so
            // that its text is cut while its rectangle still fits.
            EXPECT_GE(parte->height(), parte->minimumSizeHint().height()) << nome.toStdString() << " " << parte->objectName().toStdString();
        }
        // The title may wrap, so the height it needs depends on its width: the narrower it is, the
        // more lines it takes. The label must be at least as high as the text needs at its present
        // width.
        EXPECT_GE(bloco->tituloLabel()->height(), bloco->tituloLabel()->heightForWidth(bloco->tituloLabel()->width())) << nome.toStdString();
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        // Saved under the full size, for example delivery_merchant_400x480.png, inside the same
        // loop that measures, so each picture shows exactly the layout that was checked.
        view.window.grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/delivery_merchant_") + nome + QStringLiteral(".png"));
    }
    bloco->setFocus();
    QTest::keyClick(bloco, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("statusLojaDialog"); }));
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
}
