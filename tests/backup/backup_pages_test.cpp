#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "components/component_test.h"

#include "fake_http_server.h"
#include "modules/backup/backup_module.h"
#include "modules/backup/backup_page.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_module.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_page.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_service.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "platform/platform_fakes.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/plugins/share_plugin.h"
#include "shared/services/import_file_download_service.h"
#include "work_dir_test.h"

using namespace test_support;

namespace {

// Saves what a page looks like, for a person to look at.
void salvar(QWidget& w, const QString& nome, bool tamanhoProprio = false)
{
    if (tamanhoProprio) w.adjustSize();
    else w.resize(720, 560);
    w.show();
    const QString dir = QDir(QDir::tempPath()).filePath(QStringLiteral("quelvo_screens"));
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().save(QDir(dir).filePath(nome)));
}

class BackupPagesTest : public WorkDirTest {
protected:
    platform_test::FakeShareUi shareUi;
    platform_test::FakeUrlOpener urls;
    platform_test::FakeUploader uploader;
    ShareServices services{shareUi, urls, uploader};
    SharePluginFilePicker share{services};
    FakeHttpServer server;
    ImportFileDownloadService download{[] { return true; }};
    RestaurarBackupService restauracao{{}};
};

}  // namespace

TEST_F(BackupPagesTest, BackupPageShowsItsTextAndButton)
{
    BackupPage page(std::make_shared<BackupController>(share));
    EXPECT_EQ(page.botaoBackup()->text(), QStringLiteral("Fazer backup"));
    EXPECT_TRUE(page.botaoBackup()->isEnabled());
    QStringList textos;
    for (QLabel* l : page.findChildren<QLabel*>()) textos << l->text();
    auto* barra = page.findChild<AppBarWidget*>();
    ASSERT_NE(barra, nullptr);
    EXPECT_EQ(barra->title(), QStringLiteral("Backup"));
    EXPECT_TRUE(textos.contains(QStringLiteral("Faça backup dos seus dados e salve-os em um local seguro.")));
    salvar(page, QStringLiteral("backup_page.png"));
}

TEST_F(BackupPagesTest, LinkFieldValidatesBeforeAnyDownload)
{
    RestaurarBackupPage page(std::make_shared<RestaurarBackupController>(restauracao, download));
    EXPECT_EQ(page.botaoLocal()->text(), QStringLiteral("Restaurar arquivo local"));
    EXPECT_EQ(page.botaoNuvem()->text(), QStringLiteral("Restaurar arquivo da nuvem"));
    salvar(page, QStringLiteral("restaurar_backup_page.png"));

    page.campoLink()->setText(QString::fromStdString(server.baseUrl() + "/a b"));
    EXPECT_TRUE(page.erroLink()->isHidden());  // validation is off until the first failure
    page.botaoNuvem()->click();
    EXPECT_EQ(page.erroLink()->text(), QStringLiteral("Não pode conter espaços em branco."));
    EXPECT_EQ(server.requestCount(), 0u);
    salvar(page, QStringLiteral("restaurar_backup_page_erro.png"));

    // From now on it validates on every change.
    page.campoLink()->setText(QString());
    EXPECT_EQ(page.erroLink()->text(), QStringLiteral("Campo obrigatório"));
    page.campoLink()->setText(QStringLiteral("https://exemplo.com.br/b.db"));
    EXPECT_TRUE(page.erroLink()->isHidden());
}

// The restore's download and file work run on a worker behind the progress dialog: the click
// returns at once and the failure comes back as the error dialog.
TEST_F(BackupPagesTest, TheClickReturnsWhileTheRestoreRuns)
{
    UiSound::setBeepErrorHandler([] {});
    server.answer("GET", "/lento.db", ScriptedAnswer(404, "").after(std::chrono::milliseconds(1500)));
    RestaurarBackupPage page(std::make_shared<RestaurarBackupController>(restauracao, download));
    bool reiniciou = false;
    page.aposRestaurar = [&] { reiniciou = true; };
    page.resize(720, 560);
    page.show();
    page.campoLink()->setText(QString::fromStdString(server.baseUrl() + "/lento.db"));
    QElapsedTimer relogio;
    relogio.start();
    page.botaoNuvem()->click();
    EXPECT_LT(relogio.elapsed(), 1000);
    auto* progresso = qobject_cast<LoadingDialog*>(ModalRoute::top());
    ASSERT_NE(progresso, nullptr);
    EXPECT_EQ(progresso->messageShown(), QStringLiteral("Restaurando backup..."));
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }, 6000));
    auto* texto = ModalRoute::top()->findChild<QLabel*>(QStringLiteral("dialogContent"));
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->text(), QStringLiteral("Link de download inválido ou inexistente."));
    salvar(page, QStringLiteral("restaurar_backup_erro_dialogo.png"));
    ModalRoute::top()->dismiss();
    settle();
    EXPECT_FALSE(reiniciou);
    UiSound::setBeepErrorHandler(nullptr);
}

TEST_F(BackupPagesTest, ModulesOpenTheirPages)
{
    struct Case {
        std::shared_ptr<Module> module;
        const char* nome;
    } cases[] = {{std::make_shared<BackupModule>(), "backup"}, {std::make_shared<RestaurarBackupModule>(), "restaurar"}};
    for (const Case& c : cases) {
        Injector& injector = Injector::instance();
        BindingScope& scope = c.module->start(injector, c.nome);
        const auto routes = c.module->routes();
        ASSERT_EQ(routes.size(), 1u);
        EXPECT_EQ(routes[0].path, QStringLiteral("/"));
        RouteArgs args;
        args.injector = &injector;
        std::unique_ptr<QWidget> page(routes[0].page(args));
        const bool certo = std::string(c.nome) == "backup" ? dynamic_cast<BackupPage*>(page.get()) != nullptr
                                                           : dynamic_cast<RestaurarBackupPage*>(page.get()) != nullptr;
        EXPECT_TRUE(certo) << c.nome;
        page.reset();
        injector.popScope(scope);
    }
}
