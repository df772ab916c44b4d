/*
 * Dialog that edits one CPF/CNPJ entry and passes it to the settings controller. The field's text
 * reaches the store only when the form is saved, which happens after validation succeeds.
 * Confirming then looks for a duplicate among the controller's entries, and either replaces the
 * listed entry or adds a new one. A failure is shown in an error dialog and leaves this one open
 * for correction.
 */
#include "modules/administrativo/autorizacao_obter_xml/components/autorizacao_obter_xml_dialog.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/autorizacao_obter_xml/stores/autorizacao_obter_xml_store.h"
#include "modules/administrativo/nfe_config/components/campo_texto_form_field.h"
#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/masked/line_edit_formatter.h"
#include "utilvano/validators/input_validator.h"

namespace {

DefaultDialog::Options opcoes()
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("CPF/CNPJ autorizado");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.width = 380;
    // The downcast holds because these options are built only in this dialog's own constructor.
    o.actions = {DialogAction::text(
        QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { detach(static_cast<AutorizacaoObterXmlDialog&>(d).confirmar()); },
        QStringLiteral("Btn Confirmar"))};
    return o;
}

// Counts digits only, ignoring the mask: a CPF written as 000.000.000-00 has 14 characters but
// gives 11.
int digitos(const QString& t) { return int(QString(t).remove(QRegularExpression(QStringLiteral("\\D"))).size()); }

}  // namespace

// A null store means a new entry, so a fresh one is created; otherwise the given store is edited
// in place, which is why callers pass a clone of a listed entry.
AutorizacaoObterXmlDialog::AutorizacaoObterXmlDialog(QWidget* context, std::shared_ptr<NfeConfigController> controller,
                                                     std::shared_ptr<AutorizacaoObterXmlStore> store)
    : DefaultDialog(context, new QWidget, opcoes()),
      controller_(std::move(controller)),
      store_(store ? std::move(store) : AutorizacaoObterXmlStoreFactory::novo()),
      form_(new FormGroup(this))
{
    setObjectName(QStringLiteral("autorizacao obter xml"));
    setBarrierDismissible(false);
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);

    // The save handler below captures this bare pointer, which stays valid only while store_ holds
    // the object.
    AutorizacaoObterXmlStore* s = store_.get();
    CampoTextoFormField::Options o;
    o.label = QStringLiteral("* CPF/CNPJ");
    o.key = QStringLiteral("CPF/CNPJ");
    o.initialValue = s->cpfCnpj.peek();
    // Shared ownership lets the check lambda keep the validator alive after the constructor
    // returns.
    const auto validador = std::make_shared<utilvano::InputValidator>(
        QList<utilvano::InputValidator::Rule>{std::make_shared<utilvano::CnpjCpfValidator>()}, true);
    o.check = [validador](const QString& t) { return validador->validate(t); };
    o.onSaved = [s](const QString& t) { s->setCpfCnpj(t); };
    campo_ = new CampoTextoFormField(o);
    utilvano::LineEditFormatter::install(campo_->edit(), {utilvano::InputMasked::cnpjCpf(o.initialValue)});
    campo_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    limpar_ = campo_->botao(true, AppIcons::icon(AppIcons::Kind::close, AppTheme::font(), 20), QStringLiteral("Limpar"),
                            QStringLiteral("Limpar"));
    // Set once by hand, because the textChanged connection is made afterwards and does not report
    // the initial text.
    limpar_->setVisible(!o.initialValue.isEmpty());
    connect(campo_->edit(), &QLineEdit::textChanged, limpar_, [this](const QString& t) { limpar_->setVisible(!t.isEmpty()); });
    connect(limpar_, &QToolButton::clicked, this, [this] {
        // The mask follows the digits typed: empty, it is the CPF one again.
        campo_->edit()->clear();
        campo_->edit()->setFocus();
    });
    connect(campo_->edit(), &QLineEdit::returnPressed, this, [this] { detach(confirmar()); });
    form_->add(campo_);
    layout->addWidget(campo_);
    // Edits revalidate only once a confirmation has failed and switched autovalidation on, so a
    // new entry shows no errors while it is first being typed.
    connect(form_, &FormGroup::changed, this, [this] {
        if (form_->autovalidate()) form_->validate();
    });
}

QCoro::Task<void> AutorizacaoObterXmlDialog::show(QWidget* context, std::shared_ptr<NfeConfigController> controller,
                                                  std::shared_ptr<AutorizacaoObterXmlStore> store)
{
    auto* d = new AutorizacaoObterXmlDialog(context, std::move(controller), std::move(store));
    d->campo_->edit()->setFocus();
    co_await d->showAndWait();
}

// Saves the field into the store, rejects duplicates by throwing, then updates the controller's
// list. It expects a validated form; confirmar() checks that first and catches whatever is thrown
// here.
void AutorizacaoObterXmlDialog::confirmarSemErro()
{
    // Must come before the reads below, which take the new number from the store.
    form_->save();
    const QString cpfCnpj = store_->cpfCnpj.peek();
    const auto id = store_->base.peek().id;
    // Compares the text exactly as masked. The entry's own id is skipped, so confirming an edit
    // without changing the number is no duplicate, and entries marked as deleted are skipped so
    // that a removed number can be typed again.
    for (const auto& e : controller_->instituicoesAutorizadas.items()) {
        const BaseStoreFields b = e->base.peek();
        if (e->cpfCnpj.peek() == cpfCnpj && b.id != id && !b.dataHoraDeletado)
            throw AppException(digitos(cpfCnpj) == 11 ? QStringLiteral("Já foi adicionado esse CPF.")
                                                      : QStringLiteral("Já foi adicionado esse CNPJ."));
    }
    // The id, not the number, decides between replacing and adding, since an edit may have changed
    // the number. Deleted entries still in the list count here as well.
    bool listado = false;
    for (const auto& e : controller_->instituicoesAutorizadas.items()) listado = listado || e->base.peek().id == id;
    if (listado) controller_->alterarCpfCnpjAutorizadoObterXml(store_);
    else controller_->adicionarCpfCnpjAutorizadoObterXml(store_);
}

QCoro::Task<void> AutorizacaoObterXmlDialog::confirmar()
{
    // The flag stays set while the error dialog is awaited, so pressing Enter or the button again
    // in that time does nothing.
    if (confirmando_ || isClosed()) co_return;
    if (!form_->validate()) {
        form_->setAutovalidate(true);
        co_return;
    }
    confirmando_ = true;
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and shown
    // after the try block.
    std::exception_ptr falha;
    try {
        confirmarSemErro();
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        co_await ErrorDialog::show(this, falha);
        confirmando_ = false;
        co_return;
    }
    confirmando_ = false;
    closeWith(true);
}
