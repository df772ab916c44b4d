/*
 * Lets the user choose between the cloud and a local server, test the server's address and save
 * the choice. Clicks and edits go into the controller's observables; a reaction on them calls
 * atualizar(), which sets the widgets from the controller. saveAction() validates, tests the
 * connection, asks for confirmation and writes. podeSair() guards the exit while there are unsaved
 * changes and may send the user through that same save. The coroutines hold a QPointer to the
 * page, because it can be destroyed while a dialog or a test is pending.
 */
#include "modules/administrativo/base_centralizada/pages/ambiente_servidor_cloud_page.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/scaffolds/page_body.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/exceptions/app_exception.h"

namespace {

QFrame* caixa(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QStringLiteral("tileAmbiente"));
    // The selector names the object so that the border stays on the frame; without it the labels
    // and fields inside would inherit the border too.
    f->setStyleSheet(QStringLiteral("#tileAmbiente { border: 1px solid #cfcfcf; border-radius: 12px; background: white; }"));
    return f;
}

QRadioButton* opcao(const QString& titulo, const QString& subtitulo, QVBoxLayout* col, QWidget* parent)
{
    auto* r = new QRadioButton(titulo, parent);
    r->setObjectName(titulo);
    r->setStyleSheet(QStringLiteral("font-size: 15px;"));
    col->addWidget(r);
    auto* s = new QLabel(subtitulo, parent);
    s->setWordWrap(true);
    s->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px; margin-left: 26px;"));
    col->addWidget(s);
    return r;
}

}  // namespace

AmbienteServidorCloudPage::AmbienteServidorCloudPage(std::shared_ptr<AmbienteServidorCloudController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("AmbienteServidorCloudPage"));
    setProperty("page", true);
    // A subclass of QWidget paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AppBarWidget::Options barra;
    salvar_ = AppBarWidget::action(int(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Salvar"));
    barra.actions = {salvar_};
    layout->addWidget(new AppBarWidget(QStringLiteral("Ambiente do servidor"), barra, this));
    QWidget* conteudo = nullptr;
    QWidget* scroll = PageBody::scrollable(this, conteudo, 800, false);
    // The cast is unchecked and relies on PageBody::scrollable() giving the content a vertical box
    // layout.
    auto* col = static_cast<QVBoxLayout*>(conteudo->layout());
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);

    // The two radio buttons sit in different frames, and Qt makes them exclude each other by
    // itself only under the same parent, so a group is needed.
    auto* grupo = new QButtonGroup(this);
    QFrame* nuvemCaixa = caixa(conteudo);
    auto* nc = new QVBoxLayout(nuvemCaixa);
    nuvem_ = opcao(QStringLiteral("Nuvem"), QStringLiteral("Servidor dedicado na nuvem, acessível de qualquer lugar."), nc, nuvemCaixa);
    col->addWidget(nuvemCaixa);
    QFrame* localCaixa = caixa(conteudo);
    auto* lc = new QVBoxLayout(localCaixa);
    redeLocal_ = opcao(QStringLiteral("Rede local"),
                       QStringLiteral("Servidor no seu próprio computador, com replicação de dados para a nuvem."), lc, localCaixa);
    grupo->addButton(nuvem_);
    grupo->addButton(redeLocal_);
    auto* rotulo = new QLabel(QStringLiteral("IP do servidor *"), localCaixa);
    lc->addWidget(rotulo);
    auto* linha = new QHBoxLayout;
    ip_ = new QLineEdit(localCaixa);
    ip_->setObjectName(QStringLiteral("IP do servidor"));
    ip_->setMinimumHeight(36);
    rotulo->setBuddy(ip_);
    linha->addWidget(ip_, 1);
    testar_ = new QPushButton(QStringLiteral("Testar conexão"), localCaixa);
    testar_->setStyleSheet(QStringLiteral("font-size: 12px;"));
    linha->addWidget(testar_);
    conectado_ = new QLabel(QStringLiteral("Conectado!"), localCaixa);
    conectado_->setStyleSheet(QStringLiteral("color: #2e7d32; font-size: 12px;"));
    conectado_->hide();
    linha->addWidget(conectado_);
    lc->addLayout(linha);
    ipErro_ = new QLabel(QStringLiteral("Campo obrigatório"), localCaixa);
    ipErro_->setStyleSheet(QStringLiteral("color: #c62828; font-size: 12px;"));
    ipErro_->hide();
    lc->addWidget(ipErro_);
    col->addWidget(localCaixa);
    layout->addWidget(scroll, 1);

    AmbienteServidorCloudController* c = controller_.get();
    connect(nuvem_, &QRadioButton::clicked, this, [c] {
        // Clicking the option already chosen must not mark the page as changed, or leaving it
        // would ask about saving for nothing.
        if (c->ambiente.peek() == EnumAmbienteServidorCloud::nuvem) return;
        c->changed = true;
        c->ambiente = EnumAmbienteServidorCloud::nuvem;
    });
    connect(redeLocal_, &QRadioButton::clicked, this, [c] {
        // The local option selects the mode with replication. A stored redeLocal (2) therefore
        // becomes redeLocalComReplicacao (3) on a click and counts as a change.
        if (c->ambiente.peek() == EnumAmbienteServidorCloud::redeLocalComReplicacao) return;
        c->changed = true;
        c->ambiente = EnumAmbienteServidorCloud::redeLocalComReplicacao;
    });
    // textEdited fires for typing only, so filling the field with setText() below does not set
    // `changed`.
    connect(ip_, &QLineEdit::textEdited, this, [c](const QString& t) {
        c->changed = true;
        c->ipServidorLocal = t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    });
    connect(testar_, &QPushButton::clicked, this, [this] { detach(testarConexao()); });
    // Makes the closing step passed to saveAction(). It may run after long waits, so it checks
    // that the page still exists and is the current one; otherwise it could pop some other page.
    auto fechar = [this] {
        QPointer<AmbienteServidorCloudPage> self(this);
        return [self] {
            if (!self) return;
            if (Router* r = Router::of(self); r && r->currentPage() == self) r->pop();
        };
    };
    connect(salvar_, &QToolButton::clicked, this, [this, fechar] { detach(saveAction(fechar())); });
    connect(ip_, &QLineEdit::returnPressed, this, [this, fechar] { detach(saveAction(fechar())); });
    reaction_ = std::make_unique<Reaction<QString>>(
        [c] {
            // The values that the widgets depend on are joined into one string for comparison.
            // Cloud with no address, no test running and none passed gives "1||0|0".
            return QStringLiteral("%1|%2|%3|%4")
                .arg(int(c->ambiente.value()))
                .arg(c->ipServidorLocal.value().value_or(QString()))
                .arg(c->testandoIp.value())
                .arg(c->ipTestado.value());
        },
        [this](const QString&) { atualizar(); });
    ip_->setText(c->ipServidorLocal.peek().value_or(QString()));
    atualizar();
    // The focus is set from the event loop, after the constructor has returned. The guarded
    // pointer covers a page destroyed before then.
    QMetaObject::invokeMethod(this, [self = QPointer<AmbienteServidorCloudPage>(this)] {
        if (self) (self->controller_->redeLocal() ? self->redeLocal_ : self->nuvem_)->setFocus();
    }, Qt::QueuedConnection);
}

// The reaction calls back into this page, so it is dropped first, while the controller and the
// widgets still exist.
AmbienteServidorCloudPage::~AmbienteServidorCloudPage() { reaction_.reset(); }

// Can be called at any time: it reads the controller and writes to the widgets only. setChecked()
// does not emit clicked, so the handlers that set `changed` are not triggered from here.
void AmbienteServidorCloudPage::atualizar()
{
    AmbienteServidorCloudController* c = controller_.get();
    const bool local = c->redeLocal();
    (local ? redeLocal_ : nuvem_)->setChecked(true);
    ip_->setEnabled(local && !c->testandoIp.peek());
    const bool vazio = c->ipServidorLocal.peek().value_or(QString()).isEmpty();
    // The test button and the "Conectado!" label take turns in the same place, depending on
    // ipTestado.
    testar_->setVisible(!c->ipTestado.peek());
    testar_->setEnabled(local && !vazio && !c->testandoIp.peek());
    testar_->setText(c->testandoIp.peek() ? QStringLiteral("Testando...") : QStringLiteral("Testar conexão"));
    conectado_->setVisible(c->ipTestado.peek());
    // The required-field message waits for a first attempt to save with an empty address. From
    // then on it comes and goes with the field's content.
    ipErro_->setVisible(validarSempre_ && local && vazio);
}

QCoro::Task<void> AmbienteServidorCloudPage::testarConexao()
{
    // The shared pointer keeps the controller alive until the test ends, even if the page is
    // closed meanwhile. The failure is then shown only if the page is still there.
    std::shared_ptr<AmbienteServidorCloudController> c = controller_;
    if (c->testandoIp.peek() || !c->redeLocal()) co_return;
    QPointer<AmbienteServidorCloudPage> self(this);
    std::exception_ptr falha;
    try {
        QCoro::Task<void> t = c->testarConexaoIpServidorLocal(c->ipServidorLocal.peek().value_or(QString()));
        co_await std::move(t);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) {
        QCoro::Task<void> e = ErrorDialog::show(self, falha);
        co_await std::move(e);
    }
}

QCoro::Task<void> AmbienteServidorCloudPage::saveAction(std::function<void()> depois)
{
    QPointer<AmbienteServidorCloudPage> self(this);
    std::shared_ptr<AmbienteServidorCloudController> c = controller_;
    // The chosen mode and the trimmed address are taken once, before the first wait, and the
    // checks and the connection test below use these values.
    const bool local = c->redeLocal();
    const QString ip = c->ipServidorLocal.peek().value_or(QString()).trimmed();
    if (local && ip.isEmpty()) {
        validarSempre_ = true;
        atualizar();
        co_return;
    }
    const BaseCentralizadaStore& app = c->aplicacao();
    // With synchronisation on, moving between cloud and local is refused, in either direction.
    // Going from redeLocal to redeLocalComReplicacao passes, since both count as local, but it
    // still meets the confirmation further down because the two values differ.
    if (app.ativada.peek() && AmbienteServidorCloud::redeLocal(app.ambienteServidorCloud.peek()) != local) {
        QCoro::Task<bool> aviso = ConfirmDialog::ok(
            this,
            QStringLiteral("Para alterar o ambiente do servidor é necessário desabilitar a sincronização de dados entre dispositivos "
                           "(opção localizada na janela Sincronização).\nVocê deverá habilitar novamente a sincronização após a "
                           "alteração."),
            QStringLiteral("Troca de ambiente do servidor"));
        (void)co_await std::move(aviso);
        co_return;
    }
    std::exception_ptr falha;
    try {
        // The address is tested before anything is asked or written; if the test throws, the rest
        // is skipped and the error is shown below.
        if (local) {
            std::function<QCoro::Task<void>(LoadingDialogController&)> teste = [c, ip](LoadingDialogController&) {
                return c->testarConexaoIpServidorLocal(ip);
            };
            QCoro::Task<void> t = LoadingDialog::inProgress<void>(this, QStringLiteral("Salvando ambiente do servidor..."), teste);
            co_await std::move(t);
        }
        if (!self) co_return;
        bool gravar = true;
        if (app.ambienteServidorCloud.peek() != c->ambiente.peek()) {
            QCoro::Task<bool> pergunta = ConfirmDialog::confirm(
                this, QStringLiteral("Trocar ambiente do servidor"),
                QStringLiteral("Para alterar o ambiente do servidor, é necessário parar todas as operações nos demais dispositivos.\n\n"
                               "Após a troca, cada dispositivo precisará ser configurado individualmente com o novo ambiente.\n\n"
                               "Certifique-se de que todos os dispositivos estejam sincronizados com a nova configuração antes de "
                               "retomar o uso do sistema."),
                QStringLiteral("CONFIRMAR"), QStringLiteral("CANCELAR"));
            gravar = co_await std::move(pergunta);
        }
        if (!self) co_return;
        if (gravar) {
            std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) { return c->gravar(); };
            QCoro::Task<void> t = LoadingDialog::inProgress<void>(this, QStringLiteral("Salvando ambiente do servidor..."), op);
            co_await std::move(t);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    // The page is checked before it is used as the parent of the error dialog, which is awaited
    // here because a catch block cannot contain co_await.
    if (!self) co_return;
    if (falha) {
        QCoro::Task<void> e = ErrorDialog::show(this, falha);
        co_await std::move(e);
        co_return;
    }
    // Not reached after an empty address, a refused change or a failure, so in those cases the
    // page stays open.
    if (depois) depois();
}

bool AmbienteServidorCloudPage::podeSair()
{
    if (!controller_->changed) return true;
    // The answer is no for now; sair() asks the user and closes the page itself. saindo_ keeps a
    // second attempt to leave from opening another sheet over the first.
    if (!saindo_) detach(sair());
    return false;
}

QCoro::Task<void> AmbienteServidorCloudPage::sair()
{
    QPointer<AmbienteServidorCloudPage> self(this);
    saindo_ = true;
    // Set by the callback given to saveAction() in place of the usual closing step, so the sheet
    // can finish before the page is popped. It is shared because the callback may outlive this
    // frame.
    auto salvo = std::make_shared<bool>(false);
    FormConfirmationWidget sheet;
    // This lambda is a coroutine that uses its captures after waiting, so the sheet holding it
    // must outlive the save; it is a local of this frame and stays until show() has completed.
    sheet.onSave = [self, salvo]() -> QCoro::Task<void> {
        if (!self) co_return;
        QCoro::Task<void> t = self->saveAction([salvo] { *salvo = true; });
        co_await std::move(t);
    };
    QCoro::Task<bool> pergunta = sheet.show(this);
    const bool descartar = co_await std::move(pergunta);
    if (!self) co_return;
    saindo_ = false;
    // The page is left if the sheet answered true or the save got to its end. A save that failed
    // leaves both false, and the user remains on the page with the edits.
    if (!descartar && !*salvo) co_return;
    // Cleared before the pop so that podeSair() now answers true instead of opening the sheet
    // again.
    controller_->changed = false;
    if (Router* r = Router::of(this); r && r->currentPage() == this) r->pop();
}
