/*
 * Builds the restore screen and drives a restore from the click to the restart. Both buttons lead
 * to restaurar(), which runs the given action in the background and sorts the outcome into
 * cancelled, failed or done; only the last goes on to mostrarSucesso() and the restart callback.
 * The local path awaits the file picker first, while the cloud path needs a link that passes
 * validation. The coroutines can be suspended while the page is destroyed, so page state is
 * guarded by a QPointer or copied beforehand.
 */
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_page.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "shared/components/dialogs/backup_restaurado_dialog.h"
#include "shared/components/dialogs/file_dialogs.h"
#include "modules/backup/backup_page.h"
#include "shared/classes/routing.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/module/router.h"
#include "shared/stores/observable.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/services/logger.h"
#include "shared/utils/restart_app_utils.h"


RestaurarBackupPage::RestaurarBackupPage(std::shared_ptr<RestaurarBackupController> controller, std::weak_ptr<Router> router,
                                         QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), router_(std::move(router))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(backupAppBar(this, QStringLiteral("Restaurar backup")));
    // An output argument: backupCorpo() fills it in, so the layout can be read only after that
    // call.
    QWidget* body = nullptr;
    outer->addWidget(backupCorpo(this, body), 1);
    auto* layout = static_cast<QVBoxLayout*>(body->layout());

    local_ = new QPushButton(QStringLiteral("Restaurar arquivo local"));
    layout->addWidget(backupSecao(body, AppIcons::Kind::folderOpen,
                                  QStringLiteral("Restaure seus dados a partir de um arquivo de backup local"), local_));
    layout->addSpacing(24);

    nuvem_ = new QPushButton(QStringLiteral("Restaurar arquivo da nuvem"));
    QWidget* secaoNuvem = backupSecao(body, AppIcons::Kind::cloudDownload,
                                      QStringLiteral("Restaure seus dados a partir de um arquivo de backup na nuvem"), nuvem_);
    auto* form = new QWidget(secaoNuvem);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    link_ = new QLineEdit(form);
    link_->setPlaceholderText(QStringLiteral("Link de download"));
    link_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    // As wide as the column allows, never a sliver.
    link_->setMinimumWidth(240);
    form->setMaximumWidth(480);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QAction* colar = link_->addAction(AppIcons::icon(AppIcons::Kind::contentPaste, AppTheme::font(), 20),
                                      QLineEdit::TrailingPosition);
    colar->setToolTip(QStringLiteral("Colar"));
    // An empty clipboard text leaves the typed link alone. Otherwise setText() fires textChanged,
    // so a pasted link is checked again just like a typed one.
    connect(colar, &QAction::triggered, this, [this] {
        const QString texto = QApplication::clipboard()->text();
        if (!texto.isEmpty()) link_->setText(texto);
    });
    erroLink_ = new QLabel(form);
    erroLink_->setStyleSheet(QStringLiteral("color: #c62828;"));
    erroLink_->hide();
    formLayout->addWidget(new QLabel(QStringLiteral("Link de download"), form));
    formLayout->addWidget(link_);
    formLayout->addWidget(erroLink_);
    auto* secaoLayout = static_cast<QVBoxLayout*>(secaoNuvem->layout());
    // Index 2 places the form after the first two items of the section's layout.
    secaoLayout->insertWidget(2, form);
    layout->addWidget(secaoNuvem);

    // Silent until a first validation has failed; from then on each edit refreshes the message,
    // which disappears as soon as the link is valid.
    connect(link_, &QLineEdit::textChanged, this, [this] {
        if (validarSempre_) validarFormulario();
    });
    connect(local_, &QPushButton::clicked, this, [this] { detach(restaurarArquivoLocal()); });
    connect(nuvem_, &QPushButton::clicked, this, [this] {
        if (!validarFormulario()) return;
        const QString link = link_->text();
        // The action runs on a worker, so it takes the link by value and shares ownership of the
        // controller. It touches neither the widgets nor the page, which may be gone by then.
        auto controller = controller_;
        detach(restaurar([controller, link] { controller->restaurarBackupDownload(link); }));
    });
    // Only the default: mostrarSucesso() reads this member when a restore has succeeded, so a
    // callback assigned after construction takes its place.
    aposRestaurar = [] { RestartAppUtils::restart(); };
}

bool RestaurarBackupPage::validarFormulario()
{
    const QString erro = RestaurarBackupController::validarLink(link_->text());
    erroLink_->setText(erro);
    erroLink_->setVisible(!erro.isEmpty());
    // A latch that is not reset here: once a link was refused, the textChanged handler keeps
    // validating, even after a valid link was entered.
    if (!erro.isEmpty()) validarSempre_ = true;
    return erro.isEmpty();
}

QCoro::Task<void> RestaurarBackupPage::restaurarArquivoLocal()
{
    // The picker is awaited here; only the restore goes behind the progress dialog.
    QPointer<RestaurarBackupPage> self(this);
    QCoro::Task<QString> escolha =
        FileDialogs::openFileName(this, QStringLiteral("Selecione o arquivo"), QStringLiteral("Banco de dados (*.db)"));
    const QString arquivo = co_await std::move(escolha);
    // The page may have been destroyed while the picker was open, so this test has to come before
    // controller_ is read. An empty path means that nothing was chosen, and the restore ends
    // without a message.
    if (!self || arquivo.isEmpty()) co_return;
    // Answers the controller's request for a file with the path already picked, ignoring the
    // title. The controller runs on a worker, where no dialog may be opened.
    struct Escolhido : IRestaurarBackupUi {
        QString f;
        QString pickDbFile(const QString&) override { return f; }
    };
    auto controller = controller_;
    QCoro::Task<void> restaurando = restaurar([controller, arquivo] {
        Escolhido e;
        e.f = arquivo;
        controller->restaurarBackupDispositivo(e);
    });
    co_await std::move(restaurando);
}

// Shared by both sources. The action reports failure only by throwing; returning normally counts
// as a finished restore.
QCoro::Task<void> RestaurarBackupPage::restaurar(std::function<void()> acao)
{
    // The download and the file work run on a worker behind the progress dialog; the click that
    // started them has returned long before. Nothing else uses the database meanwhile.
    QPointer<RestaurarBackupPage> self(this);
    // A co_await is not allowed inside a catch handler, so the failure is stored here and its
    // dialog is shown once the try block is left.
    std::exception_ptr falha;
    bool cancelado = false;
    try {
        std::function<bool(LoadingDialogController&)> work = [acao](LoadingDialogController&) {
            acao();
            // Merely satisfies the bool result type; the awaited value is not used.
            return true;
        };
        const QString mensagem = QStringLiteral("Restaurando backup...");
        QCoro::Task<bool> restauracao = LoadingDialog::inBackground<bool>(this, mensagem, work);
        co_await std::move(restauracao);
    } catch (const OperationCanceledException&) {
        cancelado = true;
    } catch (...) {
        falha = std::current_exception();
    }
    // A cancelled restore ends quietly, with no dialog and no restart. The self test protects the
    // member calls below, since the page may have gone during the wait.
    if (cancelado || !self) co_return;
    if (falha) {
        QCoro::Task<void> erro = ErrorDialog::show(self.data(), falha);
        co_await std::move(erro);
        co_return;
    }
    QCoro::Task<void> sucesso = self->mostrarSucesso();
    co_await std::move(sucesso);
}

namespace {

// Separates a null string from an empty one: QString() becomes nullopt, while "" is kept as a
// value.
std::optional<QString> valorRestaurado(const QString& v) { return v.isNull() ? std::nullopt : std::optional<QString>(v); }

// Given to the dialog as a function instead of a finished value, so each call looks the company up
// again and can pick up an edit made from the dialog. A lookup that throws or finds no company
// yields a result with no fields set.
BackupRestauradoDados dadosRestaurados()
{
    std::optional<DadosEmpresaRestaurada> e;
    try {
        e = RestaurarBackupController::buscarDadosDaEmpresaDoBanco();
    } catch (const std::exception&) {
    }
    if (!e) return {};
    return {valorRestaurado(e->nome), valorRestaurado(e->cpfCnpj), valorRestaurado(e->razaoSocial),
            valorRestaurado(e->email)};
}

}  // namespace

QCoro::Task<void> RestaurarBackupPage::mostrarSucesso()
{
    // The file is replaced by now: whatever the dialog does, the application starts again on it.
    std::optional<DadosEmpresaRestaurada> empresa;
    // A failed lookup must not hold up the restart: it leaves empresa empty, which skips the
    // dialog and goes straight to the callback.
    try {
        empresa = RestaurarBackupController::buscarDadosDaEmpresaDoBanco();
    } catch (const std::exception&) {
    }
    QPointer<RestaurarBackupPage> self(this);
    // Copied before the dialog is awaited, because the page and its member may no longer exist
    // when the coroutine resumes.
    std::function<void()> depois = aposRestaurar;
    if (empresa) {
        std::weak_ptr<Router> fraco = router_;
        BackupRestauradoSuccesssDialog::Editar editar = [fraco](BackupRestauradoSuccesssDialog& dialog) -> QCoro::Task<void> {
            // Locked before the first suspension: the local pointer then keeps the router alive
            // until the company page is done. If the router is already gone, the dialog simply
            // stays as it is.
            auto router = fraco.lock();
            if (!router) co_return;
            QPointer<BackupRestauradoSuccesssDialog> d(&dialog);
            // The company page edits the restored record under the dialog, hidden meanwhile.
            dialog.hide();
            const QVariantMap args{{QStringLiteral("editarCpfCnpj"), true}};
            const QString path = route().module(QStringLiteral("dados_empresa")).to();
            QCoro::Task<QVariant> aberto = router->push(path, args);
            co_await std::move(aberto);
            // The dialog may have been destroyed while it was hidden, hence the QPointer check
            // before it is shown again.
            if (d) {
                d->setVisible(true);
                d->raise();
            }
        };
        QCoro::Task<void> dialogo =
            BackupRestauradoSuccesssDialog::show(this, dadosRestaurados, router_.expired() ? nullptr : editar);
        co_await std::move(dialogo);
    }
    // Reached with or without the dialog; an empty callback means no restart.
    if (depois) depois();
}
