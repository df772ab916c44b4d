/*
 * Asks the operator for a code and a device name and gives both back, or nothing when the dialog
 * closes another way. The button and Enter in the name field share one lambda, which closes the
 * dialog with a two-item list once the form validates. The coroutine sleeps until then and turns
 * that list back into the struct, code first.
 */
#include "modules/companheiros/vinculacao_dispositivo_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/form/form_fields.h"

QCoro::Task<std::optional<VinculacaoDigitada>> VinculacaoDispositivoDialog::show(QWidget* context, AppCompanheiro app)
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    auto* form = new FormGroup(conteudo);
    TextFormField::Options co;
    co.label = QStringLiteral("Código de vinculação");
    co.key = QStringLiteral("codigoVinculacao");
    co.validator = utilvano::InputValidator({}, true);
    auto* codigo = new TextFormField(co);
    form->add(codigo);
    col->addWidget(codigo);
    auto* dica = new QLabel(QStringLiteral("Informe o código apresentado no aplicativo."));
    dica->setProperty("role", "smallBody");
    dica->setWordWrap(true);
    col->addWidget(dica);
    TextFormField::Options no;
    no.label = QStringLiteral("Nome do dispositivo");
    no.key = QStringLiteral("nomeDispositivo");
    no.validator = utilvano::InputValidator({}, true);
    auto* nome = new TextFormField(no);
    form->add(nome);
    col->addWidget(nome);

    // Upper case while typing, the cursor kept where it was.
    QObject::connect(codigo->edit(), &QLineEdit::textEdited, codigo, [codigo](const QString& t) {
        // textEdited fires for the user's edits and not for setText, so the rewrite below does not
        // call this again. setText moves the cursor to the end: after typing "b" between "A" and
        // "C" it would jump from 2 to 3, hence the restore.
        const QString maiusculo = t.toUpper();
        if (maiusculo == t) return;
        const int cursor = codigo->edit()->cursorPosition();
        codigo->edit()->setText(maiusculo);
        codigo->edit()->setCursorPosition(cursor);
    });
    if (app == AppCompanheiro::precivo) form->setAutovalidate(true);

    DefaultDialog::Options o;
    o.title = app == AppCompanheiro::precivo ? QStringLiteral("Precivo") : QStringLiteral("Pesavio");
    o.key = QStringLiteral("vinculacaoDispositivoDialog");
    o.width = 420;
    // The pointers are captured by value because copies of this lambda live in the button's action
    // and in the Enter connection.
    const auto vincular = [form, codigo, nome](DefaultDialog& d) {
        if (!form->validate()) return;
        d.closeWith(QStringList{codigo->text(), nome->text()});
    };
    o.actions = {DialogAction::text(QStringLiteral("VINCULAR"), vincular, QStringLiteral("vincular"))};
    auto* dialog = new DefaultDialog(context, conteudo, o);
    dialog->setBarrierDismissible(false);
    QObject::connect(nome->edit(), &QLineEdit::returnPressed, dialog, [dialog, vincular] { vincular(*dialog); });
    QObject::connect(codigo->edit(), &QLineEdit::returnPressed, nome->edit(), [nome] { nome->edit()->setFocus(); });
    // Focus waits for the next turn of the event loop, after the dialog has been asked to show.
    // With the field as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, codigo, [codigo] { codigo->edit()->setFocus(); });
    const QVariant r = co_await dialog->showAndWait();
    const QStringList valores = r.toStringList();
    // The size test keeps both indexes below in range; a result that is invalid or of another size
    // counts as a cancel.
    if (!r.isValid() || valores.size() != 2) co_return std::nullopt;
    co_return VinculacaoDigitada{valores[0], valores[1]};
}
