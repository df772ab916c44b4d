/*
 * Signs the merchant in to iFood through one dialog and two requests. The first starts when exec()
 * does and brings the user code with its verifier; the second sends that verifier with the code
 * the merchant typed and brings the tokens, which go into the page's store. In between,
 * atualizar() repaints the header from the stored code or failure. Both requests can outlast the
 * dialog, so their continuations hold a weak reference to vivo_ and test it before touching
 * members again.
 */
#include "modules/integracoes/delivery/submodules/ifood/components/ifood_ativacao_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "modules/integracoes/delivery/submodules/ifood/stores/configuracao_ifood_store.h"
#include "shared/api/service_urls.h"
#include "shared/classes/background.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/ativacao_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"

namespace {

// A tap outside does not close the dialog, Escape does (as its cancel button).
class EscapeFecha : public QObject {
public:
    // The dialog is also the parent, so the filter is deleted along with it.
    explicit EscapeFecha(AtivacaoDialog* dialog) : QObject(dialog), dialog_(dialog) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A held Escape keeps sending presses; just the first, which is not an auto-repeat,
        // dismisses. Returning false lets an event go on to the dialog, while the true below stops
        // it here.
        if (key->key() != Qt::Key_Escape || key->isAutoRepeat()) return false;
        dialog_->dismiss();
        return true;
    }

private:
    AtivacaoDialog* dialog_;
};

// Hands the four widgets that change later back through the reference parameters, which the
// constructor binds to members. They are children of the box, so the pointers last only as long as
// it does.
QWidget* cabecalho(QLabel*& codigo, QLabel*& falha, QProgressBar*& progresso, QToolButton*& copiar)
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* rotulo = new QLabel(QStringLiteral("Código de ativação"), box);
    rotulo->setAlignment(Qt::AlignCenter);
    col->addWidget(rotulo);
    codigo = new QLabel(box);
    codigo->setObjectName(QStringLiteral("ifoodUserCode"));
    codigo->setAlignment(Qt::AlignCenter);
    codigo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codigo->setStyleSheet(QStringLiteral("QLabel { font-size: 30px; font-weight: bold; letter-spacing: 6px; }"));
    col->addWidget(codigo);
    progresso = new QProgressBar(box);
    progresso->setObjectName(QStringLiteral("ifoodUserCodeProgresso"));
    // An equal minimum and maximum make Qt draw a busy bar, as the wait for the code has no
    // measurable progress.
    progresso->setRange(0, 0);
    progresso->setTextVisible(false);
    progresso->setFixedHeight(6);
    col->addWidget(progresso);
    falha = new QLabel(box);
    falha->setObjectName(QStringLiteral("ifoodUserCodeFalha"));
    falha->setAlignment(Qt::AlignCenter);
    falha->setWordWrap(true);
    falha->setStyleSheet(QStringLiteral("QLabel { color: #c62828; }"));
    col->addWidget(falha);
    copiar = new QToolButton(box);
    copiar->setObjectName(QStringLiteral("Btn copiar"));
    copiar->setText(QStringLiteral("COPIAR"));
    copiar->setIcon(AppIcons::icon(AppIcons::Kind::contentCopy, AppTheme::primary(), 16));
    copiar->setIconSize(QSize(16, 16));
    copiar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    copiar->setAutoRaise(true);
    copiar->setCursor(Qt::PointingHandCursor);
    copiar->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; color: %1; }").arg(AppTheme::primary().name()));
    col->addWidget(copiar, 0, Qt::AlignCenter);
    return box;
}

}  // namespace

IFoodAtivacaoDialog::IFoodAtivacaoDialog(QWidget* context, std::function<ConfiguracaoIFoodStore*()> store, IUrlOpener* urls)
    : store_(std::move(store))
{
    AtivacaoDialogOptions o;
    o.urls = urls;
    o.title = QStringLiteral("Ativar aplicativo");
    o.header = cabecalho(codigo_, falha_, progresso_, copiar_);
    o.textoAntesLink = QStringLiteral("Acesse a URL abaixo e cole o código de ativação na plataforma do iFood para ativar o aplicativo.");
    o.textoDepoisLink = QStringLiteral("Para concluir a ativação do aplicativo, informe o código de ativação gerado pelo iFood.");
    // The callbacks below are held by the dialog, a separate object that may outlive this one, so
    // they test this weak reference before using `this`.
    std::weak_ptr<bool> vivo = vivo_;
    o.onConfirm = [this, vivo](AtivacaoDialog&) {
        // A second confirmation is ignored while an exchange is still running.
        if (vivo.expired() || concluindo_) return;
        QCoro::Task<void> t = concluir();
        detach(std::move(t));
    };
    dialog_ = new AtivacaoDialog(context, std::move(o));
    dialog_->setObjectName(QStringLiteral("ifoodAtivacaoDialog"));
    dialog_->setBarrierDismissible(false);
    dialog_->installEventFilter(new EscapeFecha(dialog_));
    QObject::connect(copiar_, &QToolButton::clicked, dialog_, [this, vivo] {
        if (!vivo.expired() && userCode_) QApplication::clipboard()->setText(userCode_->userCode);
    });
    // Paints the waiting state: with neither a code nor a failure yet, the busy bar shows and
    // copying and confirming are disabled.
    atualizar();
}

IFoodAtivacaoDialog::~IFoodAtivacaoDialog() = default;

AtivacaoDialog* IFoodAtivacaoDialog::dialog() const { return dialog_.data(); }

bool IFoodAtivacaoDialog::enderecoConfiavel(const QString& endereco)
{
    const QUrl url(endereco, QUrl::StrictMode);
    const QString host = ServiceUrls::ifoodPortalHost().trimmed();
    return url.isValid() && url.scheme() == QStringLiteral("https") && url.userInfo().isEmpty() && !host.isEmpty() &&
           url.host().compare(host, Qt::CaseInsensitive) == 0;
}

void IFoodAtivacaoDialog::atualizar()
{
    if (!dialog_) return;
    const bool temCodigo = userCode_.has_value();
    codigo_->setVisible(temCodigo);
    codigo_->setText(temCodigo ? userCode_->userCode : QString());
    // Exactly one of three shows: the code once it is there, the failure text if the request
    // failed, or the busy bar until either happens.
    progresso_->setVisible(!temCodigo && !falhou_);
    falha_->setVisible(!temCodigo && falhou_);
    falha_->setText(textoFalha_.isEmpty() ? QStringLiteral("Não foi possível gerar o código de ativação.") : textoFalha_);
    copiar_->setEnabled(temCodigo);
    if (temCodigo && !userCode_->verificationUrlComplete.isEmpty())
        dialog_->setLink(userCode_->verificationUrlComplete, enderecoConfiavel(userCode_->verificationUrlComplete));
    dialog_->setConcluirHabilitado(temCodigo);
}

QCoro::Task<void> IFoodAtivacaoDialog::show(QWidget* context, std::function<ConfiguracaoIFoodStore*()> store)
{
    // Lives in this coroutine's frame, so the object stays until exec() has finished.
    IFoodAtivacaoDialog d(context, std::move(store));
    co_await d.exec();
}

QCoro::Task<void> IFoodAtivacaoDialog::exec()
{
    // An object serves for one exec(): the reset at the end leaves vivo_ empty, and from then on
    // the callbacks and requests take the object as gone.
    QPointer<AtivacaoDialog> d = dialog_;
    QCoro::Task<void> pedido = pedirCodigo();
    detach(std::move(pedido));
    if (d) co_await d->showAndWait();
    // The requests still running find the dialog gone.
    vivo_.reset();
}

QCoro::Task<void> IFoodAtivacaoDialog::pedirCodigo()
{
    std::weak_ptr<bool> vivo = vivo_;
    // The outcome is gathered in locals because the object may be destroyed during the await;
    // members are written after the check below.
    std::optional<ApiIFoodUserCode> codigo;
    QString falha;
    bool falhou = false;
    try {
        auto pedir = [] { return ApiIFoodUserCode::get(); };
        QCoro::Task<ApiIFoodUserCode> t = Background::run(pedir);
        codigo = co_await std::move(t);
    } catch (const std::exception& e) {
        falhou = true;
        falha = QString::fromUtf8(e.what());
    } catch (...) {
        // No text is available here, so textoFalha_ stays empty and atualizar() falls back to its
        // general message.
        falhou = true;
    }
    if (vivo.expired()) co_return;
    userCode_ = codigo;
    falhou_ = falhou;
    textoFalha_ = falha;
    atualizar();
}

QCoro::Task<void> IFoodAtivacaoDialog::concluir()
{
    std::weak_ptr<bool> vivo = vivo_;
    QPointer<AtivacaoDialog> d = dialog_;
    if (!d || !userCode_) co_return;
    // Set before the first suspension, so that onConfirm cannot start a second exchange; cleared
    // once this one ends with the object still alive.
    concluindo_ = true;
    // The typed code and the verifier are copied, so the background lambda uses neither the widget
    // nor this object.
    const QString codigo = d->edit()->text().trimmed();
    const QString verificador = userCode_->authorizationCodeVerifier;
    std::exception_ptr erro;
    try {
        // Thrown inside the try so that an empty field takes the same path as a failed exchange:
        // the error is shown and the dialog stays open.
        if (codigo.isEmpty()) throw AppException(QStringLiteral("Código de ativação não preenchido"));
        std::function<ApiIFoodToken(LoadingDialogController&)> trocar = [verificador, codigo](LoadingDialogController&) {
            return ApiIFoodToken::get(verificador, codigo);
        };
        QCoro::Task<ApiIFoodToken> t = LoadingDialog::inBackground<ApiIFoodToken>(d, QStringLiteral("Autenticando com o iFood..."), trocar);
        const ApiIFoodToken token = co_await std::move(t);
        if (vivo.expired()) co_return;
        // The store is asked for only now, after the await, since the page may have replaced or
        // dropped it meanwhile.
        if (ConfiguracaoIFoodStore* s = store_ ? store_() : nullptr) {
            s->setHabilitado(true);
            s->setAccessToken(token.accessToken);
            s->setRefreshToken(token.refreshToken);
        }
        if (d) d->closeWith(true);
    } catch (...) {
        erro = std::current_exception();
    }
    // Tested again because closing the dialog can let exec() finish, which expires the reference
    // and may destroy the object.
    if (vivo.expired()) co_return;
    concluindo_ = false;
    // The dialog stays with the same user code, for another try.
    if (erro && d) co_await ErrorDialog::show(d, erro);
}
