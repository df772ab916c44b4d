#include "modules/backup/submodules/restaurar_backup/restaurar_backup_page.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "app_widget.h"
#include "modules/backup/backup_page.h"
#include "shared/classes/routing.h"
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

RestaurarBackupPage::RestaurarBackupPage(std::shared_ptr<RestaurarBackupController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(backupAppBar(this, QStringLiteral("Restaurar backup")));
    layout->addStretch();

    local_ = new QPushButton(QStringLiteral("Restaurar arquivo local"));
    layout->addWidget(backupSecao(this, style()->standardIcon(QStyle::SP_DirOpenIcon),
                                  QStringLiteral("Restaure seus dados a partir de um arquivo de backup local"), local_));
    layout->addSpacing(24);

    nuvem_ = new QPushButton(QStringLiteral("Restaurar arquivo da nuvem"));
    QWidget* secaoNuvem = backupSecao(this, style()->standardIcon(QStyle::SP_DriveNetIcon),
                                      QStringLiteral("Restaure seus dados a partir de um arquivo de backup na nuvem"), nuvem_);
    auto* form = new QWidget(secaoNuvem);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    link_ = new QLineEdit(form);
    link_->setPlaceholderText(QStringLiteral("Link de download"));
    link_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    link_->setMinimumWidth(420);
    QAction* colar = link_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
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
    secaoLayout->insertWidget(2, form, 0, Qt::AlignHCenter);
    layout->addWidget(secaoNuvem);
    layout->addStretch();

    connect(link_, &QLineEdit::textChanged, this, [this] {
        if (validarSempre_) validarFormulario();
    });
    connect(local_, &QPushButton::clicked, this, [this] {
        // The picker runs here; only the restore goes behind the progress dialog.
        const QString arquivo = pickDbFile(QStringLiteral("Selecione o arquivo"));
        if (arquivo.isEmpty()) return;
        struct Escolhido : IRestaurarBackupUi {
            QString f;
            QString pickDbFile(const QString&) override { return f; }
        };
        restaurar([this, arquivo] {
            Escolhido e;
            e.f = arquivo;
            controller_->restaurarBackupDispositivo(e);
        });
    });
    connect(nuvem_, &QPushButton::clicked, this, [this] {
        if (!validarFormulario()) return;
        const QString link = link_->text();
        restaurar([this, link] { controller_->restaurarBackupDownload(link); });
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

QString RestaurarBackupPage::pickDbFile(const QString& title)
{
    return QFileDialog::getOpenFileName(this, title, QString(), QStringLiteral("Banco de dados (*.db)"));
}

void RestaurarBackupPage::restaurar(const std::function<void()>& acao)
{
    QProgressDialog progress(QStringLiteral("Restaurando backup..."), QString(), 0, 0, this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.show();

    // The download and the file work run off the UI thread; nothing else uses the database now.
    struct Resultado {
        bool cancelado = false;
        QString erro;
    };
    QFutureWatcher<Resultado> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<Resultado>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([acao] {
        Resultado r;
        try {
            acao();
        } catch (const OperationCanceledException&) {
            r.cancelado = true;
        } catch (const AppException& e) {
            r.erro = e.message();
        } catch (const std::exception& e) {
            // A library's own text (English, technical) goes to the log, not to the user.
            Logger::saveLogFile(e, Logger::currentStackTrace());
            r.erro = QStringLiteral("Não foi possível restaurar o backup.");
        }
        return r;
    }));
    if (!watcher.isFinished()) loop.exec();
    progress.close();
    const Resultado r = watcher.result();
    if (r.cancelado) return;
    if (!r.erro.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Ops!"), r.erro);
        return;
    }
    mostrarSucesso();
}

void RestaurarBackupPage::mostrarSucesso()
{
    // The file is replaced by now: whatever the dialog does, the application starts again on it.
    std::optional<DadosEmpresaRestaurada> empresa;
    try {
        empresa = RestaurarBackupController::buscarDadosDaEmpresaDoBanco();
    } catch (const std::exception&) {
    }
    if (empresa) {
        BackupRestauradoSuccesssDialog dialog(*empresa, this);
        dialog.setAbrirDadosEmpresa(AppWidget::instance() != nullptr);
        if (dialog.exec() == BackupRestauradoSuccesssDialog::kEditar) {
            // The company page edits the restored record first; the restart follows when it closes.
            detach([](std::function<void()> depois) -> QCoro::Task<void> {
                if (AppWidget* root = AppWidget::instance()) {
                    const QVariantMap args{{QStringLiteral("editarCpfCnpj"), true}};
                    co_await root->router().push(route().module(QStringLiteral("dados_empresa")).to(), args);
                }
                if (depois) depois();
            }(aposRestaurar));
            return;
        }
    }
    if (aposRestaurar) aposRestaurar();
}

BackupRestauradoSuccesssDialog::BackupRestauradoSuccesssDialog(const DadosEmpresaRestaurada& empresa, QWidget* parent)
    : QDialog(parent), empresa_(empresa)
{
    setWindowTitle(QStringLiteral("Backup"));
    setModal(true);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* check = new QLabel(this);
    check->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(56, 56));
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
