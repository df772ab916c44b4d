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

// "CONTINUAR", Escape or the window's close on the success dialog of a company without e-mail:
// each goes on to the restart, which runs after the restore page returned, and the application
// keeps running on the restored file.
TEST_F(RestoreFlowTest, TheRestorePageRunsToItsEndAndTheApplicationStartsAgain)
{
    enum class Saida { continuar, escape, fechar };
    for (const Saida saida : {Saida::continuar, Saida::escape, Saida::fechar}) {
        SCOPED_TRACE(static_cast<int>(saida));
        const QString backup = backupSemEmail();
        AppWidget* rootView = AppWidget::instance();
        ASSERT_NE(rootView, nullptr);
        rootView->router().navigate(QStringLiteral("/restaurar_backup/"));
        ASSERT_TRUE(waitUntil([&] { return window.findChild<RestaurarBackupPage*>() != nullptr; }));
        QPointer<RestaurarBackupPage> page = window.findChild<RestaurarBackupPage*>();

        QString aviso, erro;
        bool escolheu = false, sucesso = false;
        int nivelNoSeletor = -1;
        QTimer robo;
        robo.setInterval(10);
        QObject::connect(&robo, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* picker = qobject_cast<QFileDialog*>(modal); picker && !escolheu) {
                escolheu = true;
                nivelNoSeletor = QThread::currentThread()->loopLevel();
                picker->selectFile(backup);
                QMetaObject::invokeMethod(picker, "accept", Qt::QueuedConnection);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                erro = box->text();
                box->done(0);
            } else if (auto* dialog = qobject_cast<BackupRestauradoSuccesssDialog*>(modal); dialog && !sucesso) {
                sucesso = true;
                if (auto* l = dialog->findChild<QLabel*>(QStringLiteral("avisoDadosEmpresa")); l && l->isVisible()) aviso = l->text();
                if (saida == Saida::escape) {
                    QTest::keyClick(dialog, Qt::Key_Escape);
                } else if (saida == Saida::fechar) {
                    dialog->close();
                } else {
                    for (auto* b : dialog->findChildren<QPushButton*>())
                        if (b->text() == QStringLiteral("CONTINUAR")) b->click();
                }
            }
        });
        robo.start();
        const int nivel = QThread::currentThread()->loopLevel();
        page->botaoLocal()->click();
        // The click returns at once; the restore and its dialog follow on the event loop.
        ASSERT_TRUE(waitUntil([&] { return sucesso && page.isNull(); }, 15000))
            << escolheu << sucesso << page.isNull() << " top: "
            << (ModalRoute::top() ? ModalRoute::top()->metaObject()->className() : "none") << " modal: "
            << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "none");
        robo.stop();

        EXPECT_TRUE(escolheu);
        // The picker is awaited: no loop of its own runs under the one that waits here.
        EXPECT_EQ(nivelNoSeletor, nivel);
        EXPECT_EQ(erro, QString());
        EXPECT_TRUE(aviso.startsWith(QStringLiteral("O e-mail da empresa é obrigatório."))) << aviso.toStdString();
        ASSERT_TRUE(waitUntil([&] { return AppWidget::instance() != nullptr && AppWidget::instance() != rootView; }));
        settle();
        EXPECT_EQ(SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT nome FROM dados_empresa")).toString(),
                  QStringLiteral("Mercearia Sem Email"));
        EXPECT_TRUE(window.isVisible());
        QFile::remove(backup);
    }
}
