/*
 * Lays out two password fields and ties them to the reset controller. Submitting the first moves
 * the focus to the second, and submitting the second starts the save. Only the first field writes
 * to the controller; the second exists to be compared with it.
 */
#include "modules/operador/recuperar_senha/recuperar_senha_page.h"

#include <QLabel>
#include <QLineEdit>

#include "modules/operador/recuperar_senha/recuperar_senha_controller.h"
#include "shared/components/form/senha_form_field_widget.h"
#include "shared/module/router.h"
#include "utilvano/validators/input_validator.h"

RecuperarSenhaPage::RecuperarSenhaPage(std::shared_ptr<RecuperarSenhaController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Redefinir senha"), controller, {}, parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("recuperarSenhaPage"));
    RecuperarSenhaController* c = controller_.get();
    auto* texto = new QLabel;
    texto->setTextFormat(Qt::RichText);
    texto->setWordWrap(true);
    // The label renders rich text, so the name is escaped; a name such as "A<b" would otherwise be
    // read as markup. The login stands in when there is no name.
    texto->setText(QStringLiteral("Escolha uma nova senha para o usuário <b>%1</b>")
                       .arg(c->operador.nome.value_or(c->operador.login).toHtmlEscaped()));
    addWidget(texto);

    SenhaFormFieldOptions s;
    s.required = true;
    s.showToggle = true;
    // The controller flips first and the field follows: from hidden, mostrarSenha() becomes true
    // and the field gets setObscured(false).
    s.onToggle = [this, c] {
        c->setMostrarSenha();
        senha_->setObscured(!c->mostrarSenha());
    };
    s.onSaved = [c](const QString& t) { c->setNovaSenha(t); };
    // confirmacao_ is created further down; the lambda reads it only on submit.
    s.onSubmitted = [this] { confirmacao_->edit()->setFocus(); };
    senha_ = new SenhaFormFieldWidget(s);
    addField(senha_);

    SenhaFormFieldOptions k;
    k.label = QStringLiteral("Confirmar senha");
    k.required = true;
    k.showToggle = true;
    k.onToggle = [this, c] {
        c->setMostrarSenhaConfirmacao();
        confirmacao_->setObscured(!c->mostrarSenhaConfirmacao());
    };
    // An empty confirmation gets the required message before any comparison. The comparison reads
    // the live text of senha_, since the controller receives the password only through onSaved.
    k.validator = [this](const QString& t) -> std::optional<QString> {
        if (auto e = utilvano::InputValidator::required(t)) return e;
        if (t != senha_->text()) return QStringLiteral("Senha de confirmação errada");
        return std::nullopt;
    };
    k.onSubmitted = [this] { detach(salvarAction()); };
    confirmacao_ = new SenhaFormFieldWidget(k);
    confirmacao_->edit()->setObjectName(QStringLiteral("Confirmar senha"));
    addField(confirmacao_);
    setTabOrder(senha_->edit(), confirmacao_->edit());

    c->fechar = [this] {
        // Hands true to the opener of the route as the result; with no router around the page
        // nothing is popped.
        if (Router* r = Router::of(this)) r->pop(true);
    };
    start();
    senha_->edit()->setFocus();
}

// However the page is left: without a saved password nobody stays logged in.
RecuperarSenhaPage::~RecuperarSenhaPage() { controller_->abandonar(); }
