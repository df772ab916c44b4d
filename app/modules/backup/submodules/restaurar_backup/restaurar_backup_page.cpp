#include "modules/backup/submodules/restaurar_backup/restaurar_backup_page.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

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

namespace {

QString formatarCpfCnpj(const QString& d)
{
    if (d.size() == 11) return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    if (d.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    return d;
}

}  // namespace

RestaurarBackupPage::RestaurarBackupPage(std::shared_ptr<RestaurarBackupController> controller, std::weak_ptr<Router> router,
                                         QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), router_(std::move(router))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(backupAppBar(this, QStringLiteral("Restaurar backup")));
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
    secaoLayout->insertWidget(2, form);
    layout->addWidget(secaoNuvem);

    connect(link_, &QLineEdit::textChanged, this, [this] {
        if (validarSempre_) validarFormulario();
    });
    connect(local_, &QPushButton::clicked, this, [this] { detach(restaurarArquivoLocal()); });
    connect(nuvem_, &QPushButton::clicked, this, [this] {
        if (!validarFormulario()) return;
        const QString link = link_->text();
        auto controller = controller_;
        detach(restaurar([controller, link] { controller->restaurarBackupDownload(link); }));
    });
    aposRestaurar = [] { RestartAppUtils::restart(); };
}

bool RestaurarBackupPage::validarFormulario()
{
    const QString erro = RestaurarBackupController::validarLink(link_->text());
    erroLink_->setText(erro);
    erroLink_->setVisible(!erro.isEmpty());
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
    if (!self || arquivo.isEmpty()) co_return;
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

QCoro::Task<void> RestaurarBackupPage::restaurar(std::function<void()> acao)
{
    // The download and the file work run on a worker behind the progress dialog; the click that
    // started them has returned long before. Nothing else uses the database meanwhile.
    QPointer<RestaurarBackupPage> self(this);
    std::exception_ptr falha;
    bool cancelado = false;
    try {
        std::function<bool(LoadingDialogController&)> work = [acao](LoadingDialogController&) {
            acao();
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
    if (cancelado || !self) co_return;
    if (falha) {
        QCoro::Task<void> erro = ErrorDialog::show(self.data(), falha);
        co_await std::move(erro);
        co_return;
    }
    QCoro::Task<void> sucesso = self->mostrarSucesso();
    co_await std::move(sucesso);
}

QCoro::Task<void> RestaurarBackupPage::mostrarSucesso()
{
    // The file is replaced by now: whatever the dialog does, the application starts again on it.
    std::optional<DadosEmpresaRestaurada> empresa;
    try {
        empresa = RestaurarBackupController::buscarDadosDaEmpresaDoBanco();
    } catch (const std::exception&) {
    }
    std::function<void()> depois = aposRestaurar;
    if (empresa) {
        QPointer<BackupRestauradoSuccesssDialog> dialog = new BackupRestauradoSuccesssDialog(*empresa, this);
        dialog->setAbrirDadosEmpresa(!router_.expired());
        dialog->open();
        auto fechado = qCoro(dialog.data(), &QDialog::finished);
        const int resultado = co_await std::move(fechado);
        if (dialog) dialog->deleteLater();
        if (resultado == BackupRestauradoSuccesssDialog::kEditar) {
            // The company page edits the restored record first; the restart follows when it closes.
            if (auto router = router_.lock()) {
                const QVariantMap args{{QStringLiteral("editarCpfCnpj"), true}};
                const QString path = route().module(QStringLiteral("dados_empresa")).to();
                QCoro::Task<QVariant> aberto = router->push(path, args);
                co_await std::move(aberto);
            }
            if (depois) depois();
            co_return;
        }
    }
    if (depois) depois();
}

BackupRestauradoSuccesssDialog::BackupRestauradoSuccesssDialog(const DadosEmpresaRestaurada& empresa, QWidget* parent)
    : QDialog(parent), empresa_(empresa)
{
    setWindowTitle(QStringLiteral("Backup"));
    setModal(true);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* check = new QLabel(this);
    AppIcons::setOn(check, AppIcons::Kind::checkCircle, QColor(0x4CAF50), 56);
    check->setAlignment(Qt::AlignCenter);
    auto* titulo = new QLabel(QStringLiteral("Backup restaurado com sucesso"), this);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    layout->addWidget(check);
    layout->addWidget(titulo);

    auto* dados = new QFormLayout;
    dados->addRow(QStringLiteral("Nome:"), new QLabel(empresa.nome, this));
    dados->addRow(QStringLiteral("CNPJ/CPF:"), new QLabel(formatarCpfCnpj(empresa.cpfCnpj), this));
    if (empresa.pessoaJuridica()) dados->addRow(QStringLiteral("Razão social:"), new QLabel(empresa.razaoSocial, this));
    dados->addRow(QStringLiteral("Email:"), new QLabel(empresa.email, this));
    layout->addLayout(dados);

    // Without a company form to complete the data, what is missing is shown here and
    // "CONTINUAR" still goes on: the restored file is installed already and the application must
    // start on it.
    aviso_ = new QLabel(this);
    aviso_->setObjectName(QStringLiteral("avisoDadosEmpresa"));
    aviso_->setWordWrap(true);
    aviso_->setStyleSheet(QStringLiteral("color: #c62828;"));
    layout->addWidget(aviso_);

    auto* botoes = new QHBoxLayout;
    editar_ = new QPushButton(QStringLiteral("EDITAR DADOS DA EMPRESA"), this);
    editar_->setObjectName(QStringLiteral("Btn editar dados empresa"));
    auto* continuar = new QPushButton(QStringLiteral("CONTINUAR"), this);
    continuar->setDefault(true);
    botoes->addWidget(editar_);
    botoes->addStretch();
    botoes->addWidget(continuar);
    layout->addLayout(botoes);
    connect(editar_, &QPushButton::clicked, this, [this] {
        if (editarDadosEmpresa) editarDadosEmpresa(empresa_);
        else if (abrirDadosEmpresa_) done(kEditar);
    });
    connect(continuar, &QPushButton::clicked, this, [this] {
        const QString erro = validar(empresa_);
        if (erro.isEmpty() || !editarDadosEmpresa) accept();
        else QMessageBox::critical(this, QStringLiteral("Ops!"), erro);
    });
    atualizarEdicao();
}

void BackupRestauradoSuccesssDialog::setEditarDadosEmpresa(std::function<void(DadosEmpresaRestaurada&)> editar)
{
    editarDadosEmpresa = std::move(editar);
    atualizarEdicao();
}

void BackupRestauradoSuccesssDialog::setAbrirDadosEmpresa(bool abrir)
{
    abrirDadosEmpresa_ = abrir;
    atualizarEdicao();
}

void BackupRestauradoSuccesssDialog::atualizarEdicao()
{
    editar_->setEnabled(static_cast<bool>(editarDadosEmpresa) || abrirDadosEmpresa_);
    const QString erro = validar(empresa_);
    aviso_->setText(erro.isEmpty() || editarDadosEmpresa
                        ? QString()
                        : erro + QStringLiteral(" Você poderá completar os dados da empresa depois."));
    aviso_->setVisible(!aviso_->text().isEmpty());
}

void BackupRestauradoSuccesssDialog::reject()
{
    // Escape and the window's close go on like "CONTINUAR"; they are held back only while the
    // data can still be completed here.
    if (validar(empresa_).isEmpty() || !editarDadosEmpresa) accept();
}

QString BackupRestauradoSuccesssDialog::validar(const DadosEmpresaRestaurada& e)
{
    if (e.nome.trimmed().isEmpty()) return QStringLiteral("O nome da empresa é obrigatório.");
    if (e.cpfCnpj.trimmed().isEmpty()) return QStringLiteral("O CPF/CNPJ é obrigatório.");
    if (e.pessoaJuridica() && e.razaoSocial.trimmed().isEmpty()) return QStringLiteral("A razão social é obrigatória.");
    if (e.email.trimmed().isEmpty()) return QStringLiteral("O e-mail da empresa é obrigatório.");
    return {};
}
