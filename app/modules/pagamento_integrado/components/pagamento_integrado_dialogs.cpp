/*
 * Asks for one line of required text in a modal dialog, for three uses: the pairing code of a new
 * terminal, the name of one just connected and the new name of an existing one. Each show function
 * builds the same one-field form, wraps it in a DefaultDialog and waits for the result in
 * aguardarTexto. The confirm button and Enter share one handler, which validates the field and
 * closes with its text. A dialog closed in another way gives none.
 */
#include "modules/pagamento_integrado/components/pagamento_integrado_dialogs.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/ordem_pagamento/dtos/dispositivo_pos_vinculado.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"

namespace {

// The field is created without a parent; formulario's layout gives it one. The connection uses
// textEdited, which Qt emits for the user's edits but not for setText.
TextFormField* campoObrigatorio(const QString& rotulo, const QString& chave, const QString& inicial)
{
    TextFormField::Options o;
    o.label = rotulo;
    o.key = chave;
    o.initialValue = inicial;
    o.validator = utilvano::InputValidator({}, true);
    auto* f = new TextFormField(o);
    // The required-field message follows the typing.
    QObject::connect(f->edit(), &QLineEdit::textEdited, f, [f] { f->validate(); });
    return f;
}

// Two views of one widget tree: `campo` lives inside `conteudo` and is destroyed with it, so it
// must not be used after the dialog's content is gone.
struct Formulario {
    QWidget* conteudo;
    TextFormField* campo;
};

Formulario formulario(const QString& rotulo, const QString& chave, const QString& inicial)
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    auto* campo = campoObrigatorio(rotulo, chave, inicial);
    col->addWidget(campo);
    return {conteudo, campo};
}

// Focuses the field and selects its text, so that typing replaces the initial value at once. Call
// it after the dialog has been built around the field.
QCoro::Task<std::optional<QString>> aguardarTexto(DefaultDialog* d, TextFormField* campo)
{
    campo->edit()->setFocus();
    campo->edit()->selectAll();
    const QVariant r = co_await d->showAndWait();
    // Confirming closes with a string, so a result without one means the dialog was dismissed.
    if (r.isNull() || r.typeId() != QMetaType::QString) co_return std::nullopt;
    co_return r.toString();
}

}  // namespace

QCoro::Task<std::optional<QString>> AdicionarNovoDispositivoDialog::show(QWidget* context, const QString& titulo)
{
    Formulario form = formulario(QStringLiteral("Código de vinculação"), QStringLiteral("TextForm Código de vinculação"), QString());
    QWidget* conteudo = form.conteudo;
    TextFormField* campo = form.campo;
    QLineEdit* edit = campo->edit();
    // Upper-cases while typing. setText emits textChanged again, and the early return on unchanged
    // text is what ends that recursion. setText also moves the cursor to the end, so its position
    // is put back; otherwise a letter typed mid-code would send the cursor to the end.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& t) {
        const QString maiusculo = t.toUpper();
        if (maiusculo == t) return;
        const int cursor = edit->cursorPosition();
        edit->setText(maiusculo);
        edit->setCursorPosition(cursor);
    });
    auto vincular = [campo](DefaultDialog& d) {
        if (!campo->validate()) return;
        d.closeWith(campo->text().toUpper());
    };
    DefaultDialog::Options o;
    o.title = titulo;
    o.width = 350;
    o.key = QStringLiteral("adicionarNovoDispositivoDialog");
    o.actions = {DialogAction::text(QStringLiteral("VINCULAR"), vincular, QStringLiteral("Btn Vincular"))};
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    QPointer<DefaultDialog> dp(d);
    // Enter takes the same path as the button. The isClosed test ignores a further Enter once the
    // dialog has closed, which would otherwise close it twice.
    QObject::connect(edit, &QLineEdit::returnPressed, d, [dp, vincular] {
        if (dp && !dp->isClosed()) vincular(*dp);
    });
    co_return co_await aguardarTexto(d, campo);
}

QCoro::Task<std::optional<QString>> NomearAplicativoConectadoDialog::show(
    QWidget* context, std::vector<std::shared_ptr<IDispositivoPOSVinculado>> pareados, std::shared_ptr<IDispositivoPOSVinculado> conectado)
{
    // A null `conectado` is tolerated here and below: the name field just starts empty.
    Formulario form = formulario(QStringLiteral("Nome"), QStringLiteral("TextForm Nome"), conectado ? conectado->nomeDispositivo() : QString());
    QWidget* conteudo = form.conteudo;
    TextFormField* campo = form.campo;
    bool duplicado = false;
    const QString serial = conectado ? conectado->serialDispositivo() : QString();
    // Decided once, before the dialog opens, from the list passed in. Null entries and deleted
    // terminals are skipped, so a terminal that was unpaired can be paired again.
    for (const auto& p : pareados)
        if (p && !p->deletado() && p->serialDispositivo() == serial) duplicado = true;
    // Shared, because the handler is copied into the button and into the Enter connection, and a
    // write in either copy must be seen after the wait.
    auto duplicadoFlag = std::make_shared<bool>(false);
    auto salvar = [campo, duplicado, duplicadoFlag](DefaultDialog& d) {
        if (!campo->validate()) return;
        // A valid name is required even for a duplicate. The dialog is then dismissed without a
        // result, and the flag is what tells this apart from an ordinary dismissal.
        if (duplicado) {
            *duplicadoFlag = true;
            d.dismiss();
            return;
        }
        d.closeWith(campo->text());
    };
    DefaultDialog::Options o;
    o.title = QStringLiteral("Como você deseja chamá-lo?");
    o.width = 350;
    o.showCancelButton = false;
    o.key = QStringLiteral("nomearAplicativoConectadoDialog");
    o.actions = {DialogAction::text(QStringLiteral("SALVAR"), salvar, QStringLiteral("Btn Salvar"))};
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    d->setBarrierDismissible(false);
    QPointer<DefaultDialog> dp(d);
    QObject::connect(campo->edit(), &QLineEdit::returnPressed, d, [dp, salvar] {
        if (dp && !dp->isClosed()) salvar(*dp);
    });
    std::optional<QString> nome = co_await aguardarTexto(d, campo);
    // The message is shown only after the name dialog has finished, so the two do not overlap; the
    // caller then gets none.
    if (*duplicadoFlag) {
        co_await ErrorDialog::show(context, QStringLiteral("Este POS já está vinculado com o seu dispositivo."));
        co_return std::nullopt;
    }
    co_return nome;
}

QCoro::Task<std::optional<QString>> AlterarNomeDispositivoDialog::show(QWidget* context, const QString& nomeAtual)
{
    Formulario form = formulario(QStringLiteral("Nome"), QStringLiteral("TextForm Nome"), nomeAtual);
    QWidget* conteudo = form.conteudo;
    TextFormField* campo = form.campo;
    // Validated before it is shown, so an empty current name is flagged from the start and not
    // only after the first edit.
    campo->validate();
    auto salvar = [campo](DefaultDialog& d) {
        if (!campo->validate()) return;
        d.closeWith(campo->text());
    };
    DefaultDialog::Options o;
    o.title = QStringLiteral("Editar nome deste dispositivo");
    o.width = 350;
    o.key = QStringLiteral("alterarNomeDispositivoDialog");
    o.actions = {DialogAction::text(QStringLiteral("SALVAR"), salvar, QStringLiteral("Btn Salvar"))};
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    QPointer<DefaultDialog> dp(d);
    QObject::connect(campo->edit(), &QLineEdit::returnPressed, d, [dp, salvar] {
        if (dp && !dp->isClosed()) salvar(*dp);
    });
    co_return co_await aguardarTexto(d, campo);
}
