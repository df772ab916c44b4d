#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "app_module.h"
#include "app_widget.h"
#include "component_test.h"
#include "db_test.h"
#include "fake_http_server.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_page.h"
#include "shared/components/dialogs/backup_restaurado_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/analytics/coleta_erros.h"
#include "shared/components/ui_sound.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"

using namespace test_support;

namespace {

// The real root view; the restore page is driven to its end as a user would: the file picker,
// the progress, the success dialog and its way on.
class RestoreFlowTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        Logger::loadLogsPath();
        UiSound::setBeepErrorHandler([] {});
        qputenv("QUELVO_API_URL", QByteArray::fromStdString(servicos.baseUrl() + "/public/api/"));
        qputenv("COLETA_DADOS_API_URL", QByteArray::fromStdString(servicos.baseUrl() + "/api/"));
        servicos.setDefault(ScriptedAnswer(200, "{}"));
        db();
        root = std::make_shared<AppModule>();
        scope = &root->start(injector, "root");
        widget = new AppWidget(injector, root, &window);
        window.setCentralWidget(widget);
        window.resize(1100, 720);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return widget->router().currentPath() == QStringLiteral("/apresentacao_aplicativo/"); }));
    }
    void TearDown() override
    {
        settle();
        ColetaErros::aguardarEnvios();
        qunsetenv("QUELVO_API_URL");
        qunsetenv("COLETA_DADOS_API_URL");
        delete window.takeCentralWidget();
        if (scope) injector.popScope(*scope);
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }

    // A backup of another installation whose company has no e-mail.
    QString backupSemEmail()
    {
        const QString path = pathOf(QStringLiteral("backup_sem_email.db"));
        {
            auto d = SQFLiteHelper::abrir(path);
            d->executeScript(QStringLiteral(
                "INSERT INTO dados_empresa (id_dados_empresa, nome, razao_social, cpf_cnpj, email, data_hora_deletado) "
                "VALUES ('e1', 'Mercearia Sem Email', 'Mercearia LTDA', '11222333000181', '', NULL);"));
        }
        return path;
    }

    FakeHttpServer servicos;
    Injector injector;
    std::shared_ptr<AppModule> root;
    BindingScope* scope = nullptr;
    QMainWindow window;
    AppWidget* widget = nullptr;
};

}  // namespace

// The success dialog of a company without e-mail: "CONTINUAR" says what is missing and stays,
// Escape does not close it; "EDITAR DADOS DA EMPRESA" opens the company page under it and the
// dialog shows the data as edited there; then "CONTINUAR" goes on to the restart, and the
// application keeps running on the restored file.
TEST_F(RestoreFlowTest, TheRestorePageRunsToItsEndAndTheApplicationStartsAgain)
{
    const QString backup = backupSemEmail();
    AppWidget* rootView = AppWidget::instance();
    ASSERT_NE(rootView, nullptr);
    rootView->router().navigate(QStringLiteral("/restaurar_backup/"));
    ASSERT_TRUE(waitUntil([&] { return window.findChild<RestaurarBackupPage*>() != nullptr; }));
    QPointer<RestaurarBackupPage> page = window.findChild<RestaurarBackupPage*>();

    bool escolheu = false;
    int nivelNoSeletor = -1;
    QTimer robo;
    robo.setInterval(10);
    QObject::connect(&robo, &QTimer::timeout, [&] {
        if (auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); picker && !escolheu) {
            escolheu = true;
            nivelNoSeletor = QThread::currentThread()->loopLevel();
            picker->selectFile(backup);
            QMetaObject::invokeMethod(picker, "accept", Qt::QueuedConnection);
        }
    });
    robo.start();
    const int nivel = QThread::currentThread()->loopLevel();
    page->botaoLocal()->click();
    auto dialogo = [] { return qobject_cast<BackupRestauradoSuccesssDialog*>(ModalRoute::top()); };
    // The click returns at once; the restore and its dialog follow on the event loop.
    ASSERT_TRUE(waitUntil([&] { return dialogo() != nullptr; }, 15000));
    robo.stop();
    EXPECT_TRUE(escolheu);
    // The picker is awaited: no loop of its own runs under the one that waits here.
    EXPECT_EQ(nivelNoSeletor, nivel);
    QPointer<BackupRestauradoSuccesssDialog> dialog = dialogo();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dadoEmail"))->text(), QStringLiteral("Email: "));

    dialog->findChild<QPushButton*>(QStringLiteral("Btn continuar"))->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }));
    auto* texto = ModalRoute::top()->findChild<QLabel*>(QStringLiteral("dialogContent"));
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->text(), QStringLiteral("O e-mail da empresa é obrigatório."));
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == dialog.data(); }));
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    settle();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(ModalRoute::top(), dialog.data());

    dialog->findChild<QPushButton*>(QStringLiteral("Btn editar dados empresa"))->click();
    ASSERT_TRUE(waitUntil([&] { return rootView->router().currentPath().startsWith(QStringLiteral("/dados_empresa")); }));
    EXPECT_FALSE(dialog->isVisible());
    SQFLiteHelper::getDb()->executeScript(QStringLiteral("UPDATE dados_empresa SET email = 'contato@mercearia.com';"));
    rootView->router().pop();
    ASSERT_TRUE(waitUntil([&] { return dialog && dialog->isVisible(); }));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dadoEmail"))->text(),
              QStringLiteral("Email: contato@mercearia.com"));
    dialog->findChild<QPushButton*>(QStringLiteral("Btn continuar"))->click();
    ASSERT_TRUE(waitUntil([&] { return AppWidget::instance() != nullptr && AppWidget::instance() != rootView; }, 15000));
    settle();
    EXPECT_EQ(SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT nome FROM dados_empresa")).toString(),
              QStringLiteral("Mercearia Sem Email"));
    EXPECT_TRUE(window.isVisible());
    QFile::remove(backup);
}
