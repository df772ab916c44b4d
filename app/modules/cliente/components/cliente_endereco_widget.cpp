/*
 * Edits one customer address inside a dialog, working on a copy. show() builds the widget and its
 * dialog and waits; the two buttons lead to adicionar() and cancelar(), and adicionar() builds a
 * new store with salvar() and closes the dialog with it, which is what show() returns. The result
 * of an edit keeps the base fields and the principal mark of the address it came from, so the
 * caller can match the two by id.
 */
#include "modules/cliente/components/cliente_endereco_widget.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/cidade/endereco/endereco_controller.h"
#include "modules/cidade/endereco/endereco_widget.h"
#include "modules/cliente/stores/cliente_endereco_store.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/module/router.h"

ClienteEnderecoWidget::ClienteEnderecoWidget(Args args, QWidget* parent) : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("clienteEnderecoWidget"));
    copia_ = std::make_unique<EnderecoStore>();
    if (args_.endereco) {
        copia_->fromDto(args_.endereco->endereco().toDto());
    } else {
        EnderecoDto novo;
        novo.cidade = args_.cidadeInicial;
        copia_->fromDto(novo);
    }
    EnderecoObrigatorios obrigatorios;
    obrigatorios.cidade = true;
    controller_ = std::make_shared<EnderecoController>(args_.cidadeService, *copia_, obrigatorios);

    form_ = new FormGroup(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    TextFormField::Options o;
    o.label = QStringLiteral("Nome do Endereço");
    o.key = QStringLiteral("TextForm nome endereco");
    o.initialValue = args_.endereco ? args_.endereco->nome.peek() : QString();
    o.validator = utilvano::InputValidator({}, true);
    nome_ = new TextFormField(o, this);
    form_->add(nome_);
    col->addWidget(nome_);

    enderecoWidget_ = new EnderecoWidget(controller_, {false, true, false}, this);
    enderecoWidget_->addTo(*form_);
    col->addWidget(enderecoWidget_);
    enderecoWidget_->preencher();

    // Typing clears the unchanged mark; choosing a city does not.
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        // findChildren() goes through the whole tree, so the name and the fields of the address
        // block are both watched; edits inside the city field are left out.
        if (enderecoWidget_->cidade() && enderecoWidget_->cidade()->isAncestorOf(e)) continue;
        // textEdited, unlike textChanged, is not sent when code sets the text, so filling a field
        // from code leaves the mark as it is.
        connect(e, &QLineEdit::textEdited, this, [this] { inalterado_ = false; });
    }
}

// Defined here because copia_ is a unique_ptr to a type the header only declares, and its deletion
// needs the full type.
ClienteEnderecoWidget::~ClienteEnderecoWidget() = default;

std::shared_ptr<ClienteEnderecoStore> ClienteEnderecoWidget::salvar()
{
    if (!form_->validate()) {
        form_->setAutovalidate(true);
        return nullptr;
    }
    form_->save();
    const BaseDtoFields base = args_.endereco ? args_.endereco->base.toBaseDtoFields() : BaseStoreFields().toBaseDtoFields();
    const bool principal = args_.endereco ? args_.endereco->principal.peek() : false;
    ClienteEnderecoDto dto(base, copia_->toDto(), principal, args_.idCliente, nome_->text().trimmed());
    return ClienteEnderecoStoreFactory::fromDto(dto);
}

void ClienteEnderecoWidget::adicionar()
{
    std::shared_ptr<ClienteEnderecoStore> r;
    try {
        r = salvar();
    } catch (...) {
        // This function is no coroutine, so the error dialog runs detached; r stays null and the
        // editor stays open.
        detach(ErrorDialog::show(this, std::current_exception()));
    }
    if (args_.onChanged) args_.onChanged(true);
    if (r && dialog_) dialog_->closeWith(QVariant::fromValue(r));
}

// An unchanged form is dismissed without a question. Otherwise the sheet decides: discard
// dismisses, save runs adicionar(), and an answer that is neither leaves the dialog open.
QCoro::Task<void> ClienteEnderecoWidget::cancelar()
{
    // The widget can be destroyed while the sheet waits, so no member may be touched after the
    // wait before this pointer is checked.
    QPointer<ClienteEnderecoWidget> self(this);
    if (inalterado_) {
        if (dialog_) dialog_->dismiss();
        co_return;
    }
    FormConfirmationWidget sheet;
    bool salvar = false;
    // Only notes the choice; the saving starts once the sheet has returned. The reference stays
    // valid because salvar lives in the coroutine's frame across the wait.
    sheet.onSave = [&salvar]() -> QCoro::Task<void> {
        salvar = true;
        co_return;
    };
    const bool descartar = co_await sheet.show(this);
    if (!self) co_return;
    if (descartar) {
        if (dialog_) dialog_->dismiss();
    } else if (salvar) {
        adicionar();
    }
}

QCoro::Task<std::shared_ptr<ClienteEnderecoStore>> ClienteEnderecoWidget::show(QWidget* context, Args args)
{
    auto* conteudo = new ClienteEnderecoWidget(std::move(args));
    DefaultDialogOptions o;
    o.title = QStringLiteral("Dados do endereço");
    o.key = QStringLiteral("Dados do endereço");
    o.width = 600;
    o.showCancelButton = false;
    QPointer<ClienteEnderecoWidget> w(conteudo);
    o.actions << DialogAction::text(
        QStringLiteral("CANCELAR"), [w](DefaultDialog&) { if (w) detach(w->cancelar()); }, QStringLiteral("CANCELAR"));
    o.actions << DialogAction::text(
        QStringLiteral("ADICIONAR"), [w](DefaultDialog&) { if (w) w->adicionar(); }, QStringLiteral("ADICIONAR"));
    auto* dialog = new DefaultDialog(context, conteudo, o);
    dialog->setBarrierDismissible(false);
    conteudo->setDialog(dialog);
    // Once the layer shows (it takes the keys itself first), the name has them.
    QPointer<QLineEdit> nome(conteudo->nome()->edit());
    QTimer::singleShot(0, conteudo, [nome] {
        if (nome) nome->setFocus(Qt::OtherFocusReason);
    });
    const QVariant r = co_await dialog->showAndWait();
    // A variant without a store converts to a null pointer, which the caller reads as nothing
    // saved.
    co_return r.value<std::shared_ptr<ClienteEnderecoStore>>();
}
