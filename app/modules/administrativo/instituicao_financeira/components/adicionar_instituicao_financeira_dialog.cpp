/*
 * Shows a form for one institution and, on confirmation, passes the result to the list it was
 * given. The fields start from the store's values and write back to it only when the form is
 * saved. Confirming validates, saves the fields into the store, looks for duplicates and then adds
 * or changes the entry. Any failure is shown in an error dialog and leaves this one open for
 * another attempt.
 */
#include "modules/administrativo/instituicao_financeira/components/adicionar_instituicao_financeira_dialog.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/administrativo/instituicao_financeira/stores/instituicao_financeira_store.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/form/form_fields.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/masked/line_edit_formatter.h"

namespace {

DefaultDialog::Options instituicaoDialogOptions()
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Instituição financeira");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.width = 420;
    // The cast holds because these options are passed only by this dialog's own constructor. The
    // handler is not a coroutine, so confirmar is started detached.
    o.actions = {DialogAction::text(
        QStringLiteral("CONFIRMAR"),
        [](DefaultDialog& d) { detach(static_cast<AdicionarInstituicaoFinanceiraDialog&>(d).confirmar()); },
        QStringLiteral("Btn Confirmar"))};
    return o;
}

}  // namespace

// A null store is replaced by a new one in the initialiser list, so the body and the other methods
// can use store_ without a check.
AdicionarInstituicaoFinanceiraDialog::AdicionarInstituicaoFinanceiraDialog(QWidget* context,
                                                                           std::shared_ptr<IInstituicaoFinanceiraLista> lista,
                                                                           std::shared_ptr<InstituicaoFinanceiraStore> store)
    : DefaultDialog(context, new QWidget, instituicaoDialogOptions()),
      lista_(std::move(lista)),
      store_(store ? std::move(store) : InstituicaoFinanceiraStoreFactory::novo()),
      form_(new FormGroup(this))
{
    setObjectName(QStringLiteral("adicionar instituicao financeira"));
    setBarrierDismissible(false);
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);

    // The save callbacks capture this raw pointer; store_ keeps the object alive for as long as
    // the dialog exists.
    InstituicaoFinanceiraStore* s = store_.get();
    TextFormField::Options nome;
    nome.label = QStringLiteral("Nome");
    nome.key = QStringLiteral("Nome");
    nome.initialValue = s->nome.peek().value_or(QString());
    nome.validator = utilvano::InputValidator({}, true);
    // The name is trimmed as it is saved, so " Banco " enters the store as "Banco".
    nome.onSaved = [s](const QString& t) { s->setNome(t.trimmed()); };
    nome_ = new TextFormField(nome);

    TextFormField::Options cnpj;
    cnpj.label = QStringLiteral("CNPJ");
    cnpj.key = QStringLiteral("CNPJ");
    cnpj.initialValue = s->cnpj.peek().value_or(QString());
    cnpj.validator = utilvano::InputValidator({std::make_shared<utilvano::CnpjValidator>()}, true);
    // The text is stored with the mask's punctuation, and duplicado compares it in that form.
    cnpj.onSaved = [s](const QString& t) { s->setCnpj(t); };
    cnpj.hint = QStringLiteral("00.000.000/0000-00");
    cnpj_ = new TextFormField(cnpj);
    utilvano::LineEditFormatter::install(cnpj_->edit(), {utilvano::InputMasked::cnpj()});
    cnpj_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);

    CheckboxFormField::Options padrao;
    // A checkbox without a value is saved as false.
    padrao.onSaved = [s](std::optional<bool> v) { s->setPadrao(v.value_or(false)); };
    padrao_ = new CheckboxFormField(QStringLiteral("Usar como padrão"), s->padrao.peek(), padrao);

    // The array order sets the order in the form and on the screen. The casts give the braced list
    // a single element type, without which the loop would not compile.
    for (FormField* f : {static_cast<FormField*>(nome_), static_cast<FormField*>(cnpj_), static_cast<FormField*>(padrao_)}) {
        form_->add(f);
        layout->addWidget(f);
    }
    // Enter moves from the name to the CNPJ, and from there confirms just as the button does.
    connect(nome_->edit(), &QLineEdit::returnPressed, this, [this] { cnpj_->edit()->setFocus(); });
    connect(cnpj_->edit(), &QLineEdit::returnPressed, this, [this] { detach(confirmar()); });
    // A field message that appears or goes makes the dialog taller or shorter, not scrolled.
    content()->installEventFilter(this);
}

// Follows the content's preferred height and lays the panel out again when it changes. The event
// is only observed: it still goes on to the base class.
bool AdicionarInstituicaoFinanceiraDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content() && event->type() == QEvent::LayoutRequest) {
        const int altura = content()->sizeHint().height();
        // Comparing with the last height ignores layout requests that change nothing, including
        // those the new layout may cause itself. The starting value of -1 lets the first real
        // height through.
        if (altura != alturaConteudo_) {
            alturaConteudo_ = altura;
            // The zero timer puts the work off until the current event has been handled, and
            // having this as its context drops the call if the dialog is destroyed first.
            QTimer::singleShot(0, this, [this] { layoutPanel(); });
        }
    }
    return DefaultDialog::eventFilter(watched, event);
}

QCoro::Task<void> AdicionarInstituicaoFinanceiraDialog::show(QWidget* context, std::shared_ptr<IInstituicaoFinanceiraLista> lista,
                                                             std::shared_ptr<InstituicaoFinanceiraStore> store)
{
    auto* d = new AdicionarInstituicaoFinanceiraDialog(context, std::move(lista), std::move(store));
    co_await d->showAndWait();
}

// Reads the store and not the fields, so the form must be saved first. The entry being edited is
// skipped by its id, and deleted entries do not block reuse of their name or CNPJ.
QString AdicionarInstituicaoFinanceiraDialog::duplicado() const
{
    // Names match regardless of case and outer spaces: " Banco X" and "banco x" give the same key.
    const auto chave = [](const std::optional<QString>& t) { return t.value_or(QString()).trimmed().toLower(); };
    const auto outros = lista_->instituicoesFinanceiras();
    for (const auto& o : outros)
        if (o->base.id != store_->base.id && !o->base.isDeleted() && chave(o->nome.peek()) == chave(store_->nome.peek()))
            return QStringLiteral("Já foi adicionado uma instituição financeira com esse nome.");
    // A second pass, so a name clash anywhere in the list is reported before a CNPJ clash, even
    // one in an earlier entry. The CNPJ must match exactly, punctuation included.
    for (const auto& o : outros)
        if (o->base.id != store_->base.id && !o->base.isDeleted() && o->cnpj.peek() == store_->cnpj.peek())
            return QStringLiteral("Já foi adicionado uma instituição financeira com esse CNPJ.");
    return {};
}

QCoro::Task<void> AdicionarInstituicaoFinanceiraDialog::confirmar()
{
    // The flag stays set while the error dialog is awaited, so another Enter or click meanwhile
    // does nothing.
    if (confirmando_ || isClosed()) co_return;
    if (!form_->validate()) {
        // From the first rejected attempt on, the form validates by itself as the user corrects
        // it.
        form_->setAutovalidate(true);
        co_return;
    }
    confirmando_ = true;
    QString falha;
    try {
        // Must come before duplicado, which compares the values this call writes to the store.
        form_->save();
        falha = duplicado();
        if (falha.isEmpty()) {
            bool listado = false;
            // The id decides between changing and adding: a clone of a listed entry carries the
            // same id, while a new store's id is not in the list. When adding, the list receives a
            // shared pointer to this very store.
            for (const auto& o : lista_->instituicoesFinanceiras()) listado = listado || o->base.id == store_->base.id;
            if (listado) lista_->alterarInstituicaoFinanceira(*store_);
            else lista_->adicionarInstituicaoFinanceira(store_);
        }
    } catch (...) {
        // C++ does not allow co_await inside a handler, so the text is kept and shown after the
        // try block, along with any duplicate message.
        falha = ErrorDialog::textOf(std::current_exception());
    }
    if (!falha.isEmpty()) {
        co_await ErrorDialog::show(this, falha);
        confirmando_ = false;
        co_return;
    }
    confirmando_ = false;
    closeWith(true);
}
