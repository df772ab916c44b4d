#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/module/router.h"
#include "shared/sqflite/sqlite_database.h"
#include "shared/stores/observable.h"
#include "shared/utils/restart_app_utils.h"

namespace {
QString textOf(std::exception_ptr e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const AppException& a) {
        return a.message();
    } catch (const SqliteException& s) {
        return s.toString();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
    }
    return QStringLiteral("Erro desconhecido");
}
}  // namespace

QString ErroInicializacaoAppPage::erroDisplay(std::exception_ptr erro)
{
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const ErroDbCorrompidoException&) {
        return QStringLiteral("Banco de dados corrompido.");
    } catch (const SqliteException&) {
        return QStringLiteral("Erro no banco de dados");
    } catch (...) {
    }
    return textOf(erro);
}

ErroInicializacaoAppPage::ErroInicializacaoAppPage(std::shared_ptr<ErroInicializacaoAppService> service,
                                                   std::exception_ptr erro, QString stackTrace, QWidget* parent)
    : QWidget(parent), service_(std::move(service)), erro_(erro), stackTrace_(std::move(stackTrace))
{
    setObjectName(QStringLiteral("erroInicializacaoAppPage"));
    setProperty("page", true);
    try {
        if (erro_) std::rethrow_exception(erro_);
    } catch (const ErroDbCorrompidoException&) {
        corrompido_ = true;
    } catch (...) {
    }
    auto* outer = new QVBoxLayout(this);
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("erroCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#erroCard { background: white; border-radius: 16px; }"));
    card->setMaximumWidth(800);
    card->setMinimumWidth(560);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(40, 36, 40, 36);
    auto* icon = new QLabel(QStringLiteral("!"), card);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 800; color: #B71C1C;"));
    auto* headline = new QLabel(erroDisplay(erro_), card);
    headline->setObjectName(QStringLiteral("erroDisplay"));
    headline->setAlignment(Qt::AlignCenter);
    headline->setWordWrap(true);
    headline->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    auto* detail = new QLabel(textOf(erro_), card);
    detail->setObjectName(QStringLiteral("erroTexto"));
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(icon);
    layout->addWidget(headline);
    layout->addSpacing(8);
    layout->addWidget(detail);
    layout->addSpacing(20);
    auto* buttons = new QWidget(card);
    buttons->setMaximumWidth(480);
    buttons->setMinimumWidth(380);
    auto* column = new QVBoxLayout(buttons);
    if (corrompido_) {
        ButtonOptions o;
        o.key = QStringLiteral("Restaurar Banco de dados");
        column->addWidget(new ButtonWidget([this] { detach(restaurarBancoDeDadosCorrompido()); },
                                           QStringLiteral("Restaurar Banco de dados"), o, buttons));
    } else {
        ButtonOptions o;
        o.key = QStringLiteral("Fazer Backup");
        column->addWidget(new ButtonWidget(
            [] {
                if (AppWidget* root = AppWidget::instance()) detach([](AppWidget* r) -> QCoro::Task<void> {
                        co_await r->router().push(QStringLiteral("/backup/"));
                    }(root));
            },
            QStringLiteral("Fazer Backup"), o, buttons));
    }
    layout->addWidget(buttons, 0, Qt::AlignHCenter);
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
}

QCoro::Task<bool> ErroInicializacaoAppPage::dialogAlertaRestauracao(int n)
{
    const QString text = (n == 1 ? QStringLiteral("Existe %1 sincronização pendente.\n")
                                 : QStringLiteral("Existem %1 sincronizações pendentes.\n"))
                             .arg(n) +
                         QStringLiteral("Ao continuar, você perderá os dados salvos neste dispositivo. Deseja continuar?");
    const QString title = QStringLiteral("Atenção");
    const QString confirm = QStringLiteral("CONTINUAR");
    const QString cancel = QStringLiteral("CANCELAR");
    co_return co_await ConfirmDialog::confirm(this, title, text, confirm, cancel);
}

QCoro::Task<void> ErroInicializacaoAppPage::restaurarBancoDeDadosCorrompido()
{
    const int pendentes = service_->getDadosSincronizacao();
    if (pendentes > 0) {
        const bool continuar = co_await dialogAlertaRestauracao(pendentes);
        if (!continuar) co_return;
    }
    std::exception_ptr failure;
    try {
        auto service = service_;
        std::function<bool(LoadingDialogController&)> work = [service](LoadingDialogController&) {
            service->restaurarBancoDeDadosCorrompido();
            return true;
        };
        const QString message = QStringLiteral("Restaurando o banco de dados...");
        co_await LoadingDialog::inBackground<bool>(this, message, work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await ErrorDialog::show(this, failure);
    } else {
        const QString ok = QStringLiteral("Banco de dados restaurado com sucesso");
        co_await SuccessDialog::ok(this, ok);
    }
    // Either way the start-up runs again on whatever file is in place now.
    RestartAppUtils::restart();
}
