/*
 * Shows the start-up screen and runs the start-up work behind it. Once the event loop turns, a
 * coroutine reads the device serial on a worker, hands it to the controller's load and leaves
 * through the router. A load without failure goes to the controller's first screen, after resuming
 * an interrupted initial load if there is one. A failed load goes to the error screen, with the
 * exception and a stack trace as route data. The coroutine can outlive the page, so after each
 * wait it tests that the page still exists.
 */
#include "modules/primeiros_passos/primeiros_passos_page.h"

#include <QPromise>
#include <QTimer>

#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/classes/background.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/module/router.h"
#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_page.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/services/logger.h"
#include "shared/sqflite/sqlite_database.h"

PrimeirosPassosPage::PrimeirosPassosPage(std::shared_ptr<PrimeirosPassosController> controller, std::shared_ptr<Router> router,
                                         QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), router_(std::move(router))
{
    setObjectName(QStringLiteral("primeirosPassosPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#primeirosPassosPage { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setText(QStringLiteral("Tarmelo"));
    icon->setStyleSheet(QStringLiteral("font-size: 30px; font-weight: 700;"));
    status_ = new QLabel(controller_->status.value(), this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(20);
    layout->addWidget(status_);
    layout->addStretch();
    // The raw pointer is enough here: controller_ is declared before statusReaction_, so the
    // reaction is destroyed first.
    statusReaction_ = std::make_unique<Reaction<QString>>([c = controller_.get()] { return c->status.value(); },
                                                          [this](const QString& t) { status_->setText(t); });
    // Runs after the constructor has returned and the event loop is reached; with this as context,
    // a page deleted before then cancels it.
    QTimer::singleShot(0, this, [this] { detach(runInitTasks()); });
}

QString PrimeirosPassosPage::statusText() const { return status_->text(); }

QCoro::Task<void> PrimeirosPassosPage::runInitTasks()
{
    // Becomes null when the page is deleted, even while this coroutine is suspended.
    QPointer<PrimeirosPassosPage> self(this);
    // The machine serial needs slow system queries: read (once per process) on a worker.
    auto lerSerial = [] { return DeviceInfoPluginBase::instance().serial(); };
    std::optional<QString> serial;
    try {
        QCoro::Task<QString> leitura = Background::run(lerSerial);
        serial = co_await std::move(leitura);
    } catch (...) {
        // load() asks again and reports the failure with the others.
    }
    // controller_ and router_ are members, so they may be read only once the page is known to
    // exist.
    if (!self) co_return;
    // The controller and the router outlive the page: kept here for the reads on the worker.
    auto controller = controller_;
    auto router = router_;
    std::exception_ptr erro;
    QString stackTrace;
    try {
        auto carga = controller->load(serial);
        co_await std::move(carga);
    } catch (...) {
        erro = std::current_exception();
        stackTrace = Logger::currentStackTrace();
    }
    if (!self || !router) co_return;
    if (!erro) {
        if (controller->cargaInicialInterrompida()) {
            // A timer turned into something that can be awaited: the future finishes when the
            // timer fires. The timer has no context object, so its closure shares the promise and
            // keeps it alive even if the page goes first.
            auto pronto = std::make_shared<QPromise<void>>();
            pronto->start();
            QFuture<void> espera = pronto->future();
            QTimer::singleShot(controller->atrasoRetomada, [pronto] { pronto->finish(); });
            co_await espera;
            if (!self) co_return;
            // Carried out of the handler because C++ does not allow co_await inside a catch block,
            // and showing the error has to wait.
            std::exception_ptr falha;
            try {
                std::function<QCoro::Task<void>(LoadingDialogController&)> op = [controller](LoadingDialogController& c) {
                    return controller->retornarSincronizacaoInicial(c);
                };
                QCoro::Task<void> retomada =
                    LoadingDialog::inProgress<void>(this, QStringLiteral("Ativando sincronização com a nuvem..."), op, true);
                co_await std::move(retomada);
            } catch (...) {
                // The row tells what is left: a cancelled load is off, a failed one resumes next time.
                falha = std::current_exception();
            }
            if (falha && self) {
                QCoro::Task<void> aviso = ErrorDialog::show(self, falha);
                co_await std::move(aviso);
            }
            if (!self || !router) co_return;
        }
        // Also reached after a failed resume: the error is shown, then the start goes on to the
        // first screen.
        router->navigate(controller->primeiraTela());
        co_return;
    }
    // Rethrown only to learn its type. Code 11 is swapped for the exception type that makes the
    // error screen offer the repair; other failures keep their original exception.
    try {
        std::rethrow_exception(erro);
    } catch (const SqliteException& e) {
        // A malformed file (result code 11) is offered the repair.
        if (e.primaryCode() == 11) erro = std::make_exception_ptr(ErroDbCorrompidoException(e.message()));
    } catch (...) {
    }
    // The error screen's route reads these two values back under the same keys.
    router->navigate(QStringLiteral("/erro_inicializacao_app/"),
                     {{QStringLiteral("erro"), QVariant::fromValue(erro)}, {QStringLiteral("stackTrace"), stackTrace}});
}
