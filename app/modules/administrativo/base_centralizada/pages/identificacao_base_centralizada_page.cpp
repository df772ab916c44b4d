/*
 * Builds a one-field form for the device's name and saves it through the controller under a
 * loading dialog. Typing marks the controller as changed, and that flag decides whether the page
 * may close at once or has to ask first. The save button and Enter run saveAction with a callback
 * that closes the page with true. Leaving with edits goes through podeSair and sair, which run the
 * same saveAction with a callback that only records the success.
 */
#include "modules/administrativo/base_centralizada/pages/identificacao_base_centralizada_page.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/scaffolds/page_body.h"
#include "shared/components/widgets/app_icons.h"

IdentificacaoBaseCentralizadaPage::IdentificacaoBaseCentralizadaPage(std::shared_ptr<IdentificacaoBaseCentralizadaController> controller,
                                                                     QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("IdentificacaoBaseCentralizadaPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AppBarWidget::Options barra;
    salvar_ = AppBarWidget::action(int(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Salvar"));
    barra.actions = {salvar_};
    layout->addWidget(new AppBarWidget(QStringLiteral("Identificação"), barra, this));
    QWidget* conteudo = nullptr;
    QWidget* scroll = PageBody::scrollable(this, conteudo, 800, false);
    auto* col = static_cast<QVBoxLayout*>(conteudo->layout());
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(6);
    auto* rotulo = new QLabel(QStringLiteral("Nome deste dispositivo"), conteudo);
    col->addWidget(rotulo);
    nome_ = new QLineEdit(controller_->dispositivo->nome.peek(), conteudo);
    nome_->setObjectName(QStringLiteral("Nome deste dispositivo"));
    nome_->setMinimumHeight(40);
    rotulo->setBuddy(nome_);
    col->addWidget(nome_);
    serial_ = new QLabel(QStringLiteral("Serial: ") + controller_->serial, conteudo);
    serial_->setObjectName(QStringLiteral("serial"));
    serial_->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    serial_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(serial_);
    layout->addWidget(scroll, 1);

    // textEdited fires for the user's typing but not for setText, so filling the field from code
    // leaves the page free to close.
    connect(nome_, &QLineEdit::textEdited, this, [this] { controller_->changed = true; });
    // Each click gets its own callback with a QPointer to the page. When a save ends late, the
    // page may be gone or covered by another; then nothing is popped, so the wrong page is not
    // closed.
    auto fechar = [this] {
        QPointer<IdentificacaoBaseCentralizadaPage> self(this);
        return [self] {
            if (!self) return;
            if (Router* r = Router::of(self); r && r->currentPage() == self) r->pop(true);
        };
    };
    connect(salvar_, &QToolButton::clicked, this, [this, fechar] { detach(saveAction(fechar())); });
    connect(nome_, &QLineEdit::returnPressed, this, [this, fechar] { detach(saveAction(fechar())); });
    // Queued, so the focus is set on a later pass of the event loop, after the constructor has
    // returned.
    QMetaObject::invokeMethod(nome_, [n = QPointer<QLineEdit>(nome_)] {
        if (n) n->setFocus();
    }, Qt::QueuedConnection);
}

QCoro::Task<void> IdentificacaoBaseCentralizadaPage::saveAction(std::function<void()> depois)
{
    // The page may be destroyed while the save runs: self detects that, and the copy of the shared
    // pointer keeps the controller alive for the operation.
    QPointer<IdentificacaoBaseCentralizadaPage> self(this);
    std::shared_ptr<IdentificacaoBaseCentralizadaController> c = controller_;
    c->setNome(nome_->text());
    // C++ forbids co_await inside a catch block, so the exception is kept here and shown after it.
    std::exception_ptr falha;
    try {
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) { return c->save(); };
        QCoro::Task<void> t = LoadingDialog::inProgress<void>(this, QStringLiteral("Salvando identificação..."), op);
        co_await std::move(t);
    } catch (...) {
        falha = std::current_exception();
    }
    // With the page gone, neither its members nor `depois` may be used.
    if (!self) co_return;
    if (falha) {
        QCoro::Task<void> e = ErrorDialog::show(this, falha);
        co_await std::move(e);
        co_return;
    }
    if (depois) depois();
}

// The answer has to be given at once, so with edits it is false and sair closes the page later by
// itself. saindo_ keeps a second attempt to leave from opening a second sheet.
bool IdentificacaoBaseCentralizadaPage::podeSair()
{
    if (!controller_->changed) return true;
    if (!saindo_) detach(sair());
    return false;
}

QCoro::Task<void> IdentificacaoBaseCentralizadaPage::sair()
{
    QPointer<IdentificacaoBaseCentralizadaPage> self(this);
    saindo_ = true;
    // saveAction also returns normally after showing a failure, so only its callback proves that
    // the name was stored. The flag is shared because the callback may run after this coroutine's
    // page is gone.
    auto salvo = std::make_shared<bool>(false);
    FormConfirmationWidget sheet;
    sheet.onSave = [self, salvo]() -> QCoro::Task<void> {
        if (!self) co_return;
        QCoro::Task<void> t = self->saveAction([salvo] { *salvo = true; });
        co_await std::move(t);
    };
    QCoro::Task<bool> pergunta = sheet.show(this);
    const bool descartar = co_await std::move(pergunta);
    if (!self) co_return;
    saindo_ = false;
    // Neither discarded nor saved, as after a failed save, keeps the page open. A save pops with
    // true; a discard pops with an empty QVariant, whose toBool() is false, so a caller testing it
    // sees no new name.
    if (!descartar && !*salvo) co_return;
    if (Router* r = Router::of(this); r && r->currentPage() == this) r->pop(*salvo ? QVariant(true) : QVariant());
}
