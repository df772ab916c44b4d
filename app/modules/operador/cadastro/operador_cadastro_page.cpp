/*
 * Builds the form for one operator and ties its fields to the controller, in two variants: the
 * first-steps one with an enabling switch, a skip button and a notice, and the ordinary one with a
 * choice of role. Values travel from the controller to the fields in the constructor and
 * preencher, and back through the onSaved callbacks, while the role and the switch write to the
 * controller at once. The controller's navegacao callbacks are set here, so saving and deleting
 * end in Router calls made by the page. Skipping and deleting are coroutines that wait on dialogs
 * and check afterwards whether the page still exists.
 */
#include "modules/operador/cadastro/operador_cadastro_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "modules/operador/cadastro/operador_cadastro_controller.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/senha_form_field_widget.h"
#include "shared/module/router.h"
#include "shared/repositories/base_centralizada_context.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/input_validator.h"
#include "utilvano/validators/validator.h"

// "Comissão de venda": a percentage with two decimals behind "%", at most 100.
class ComissaoFormField : public LineEditFormField {
public:
    // `ativo` false: nothing is checked (the first steps with operator control off).
    ComissaoFormField(double inicial, std::function<void(double)> onSaved, std::function<bool()> ativo, QWidget* parent = nullptr)
        : LineEditFormField(QStringLiteral("* Comissão de venda"), nullptr, parent), onSaved_(std::move(onSaved))
    {
        edit()->setObjectName(QStringLiteral("Comissão de venda"));
        edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit()->setText(DoubleExtension::moneyWithoutSymbol(inicial));
        setFormatters({utilvano::InputMasked::digitsAndComma(), utilvano::InputMasked::decimal(2)});
        prefixo_ = new QLabel(QStringLiteral("%"), edit());
        // Clicks on the "%" go through to the edit below it, so they still place the cursor.
        prefixo_->setAttribute(Qt::WA_TransparentForMouseEvents);
        prefixo_->move(12, 0);
        prefixo_->setFixedHeight(44);
        setEndSpace(28, 0);
        // ativo is asked at each check rather than once, so turning the switch takes effect
        // without rebuilding the field.
        setCheck([ativo = std::move(ativo)](const QString& t) { return ativo() ? mensagem(t) : std::nullopt; });
    }
    // The checks run from general to specific and the first failure gives the message: an empty
    // text is reported as required, a text that is not a number by the number validator, and only
    // then is the limit of 100 compared, so "150" gets the maximum's message.
    static std::optional<QString> mensagem(const QString& text)
    {
        if (auto e = utilvano::InputValidator::required(text)) return e;
        const utilvano::DoubleValidator numero;
        if (numero.hasError(text)) return numero.getMessage();
        const utilvano::ValorMaximoValidator maximo(100);
        try {
            if (maximo.hasError(text)) return maximo.getMessage();
        } catch (const std::exception&) {
            // If the maximum check throws on the text, the user gets the number validator's
            // message instead of an exception leaving the check.
            return numero.getMessage();
        }
        return std::nullopt;
    }
    void save() override
    {
        if (!onSaved_) return;
        const QString t = text();
        // Blank text is stored as 0 without going through the conversion. It can get this far when
        // the check is inactive, as with the first-steps switch off.
        onSaved_(t.trimmed().isEmpty() ? 0.0 : StringExtension::convertToDouble(t));
    }
    void setHabilitado(bool v)
    {
        edit()->setEnabled(v);
        prefixo_->setEnabled(v);
    }

private:
    std::function<void(double)> onSaved_;
    QLabel* prefixo_;
};

namespace {

const QString kAvisoAdministrador = QStringLiteral(
    "* Você está cadastrando um usuário Administrador e existe a possibilidade de cadastrar outros perfis através do módulo "
    "\"Usuário\" no menu de configurações.");

ScaffoldForm::Options opcoes(bool primeirosPassos, QPushButton* pular, std::function<QCoro::Task<void>()> excluir,
                             std::function<void()> preencher)
{
    ScaffoldForm::Options o;
    o.onLoaded = std::move(preencher);
    o.onDelete = std::move(excluir);
    if (primeirosPassos) {
        // The skip button joins the page's actions only in the first steps, where saving is also
        // labelled "Continuar".
        o.actions = {pular};
        o.buttonText = QStringLiteral("Continuar");
    }
    return o;
}

QPushButton* botaoPular()
{
    auto* b = new QPushButton(QStringLiteral("PULAR"));
    b->setObjectName(QStringLiteral("PULAR"));
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; font-weight: 600; padding: 6px 12px; }"));
    return b;
}

// The label and its description, one choice of the function group.
QRadioButton* escolha(const QString& titulo, const QString& descricao, QVBoxLayout* col, QWidget* parent)
{
    auto* r = new QRadioButton(titulo, parent);
    r->setObjectName(titulo);
    auto* d = new QLabel(descricao, parent);
    d->setWordWrap(true);
    d->setStyleSheet(QStringLiteral("color: #757575; margin-left: 26px;"));
    col->addWidget(r);
    col->addWidget(d);
    QObject::connect(r, &QRadioButton::toggled, d, [d, r] { d->setEnabled(r->isEnabled()); });
    return r;
}

}  // namespace

// The skip button has to exist before the ScaffoldForm base is built, since the options hand it
// over, and the page needs the same pointer afterwards. Delegating lets one button serve both.
OperadorCadastroPage::OperadorCadastroPage(std::shared_ptr<OperadorCadastroController> controller, Argumentos argumentos,
                                           QWidget* parent)
    : OperadorCadastroPage(std::move(controller), argumentos, botaoPular(), parent)
{
}

OperadorCadastroPage::~OperadorCadastroPage() = default;

// The base is built before the members, so it receives a copy of controller while the parameter is
// still filled; only then is it moved into controller_. The two callbacks capture this before the
// fields exist and may therefore run only once the body has created them.
OperadorCadastroPage::OperadorCadastroPage(std::shared_ptr<OperadorCadastroController> controller, Argumentos argumentos,
                                           QPushButton* pular, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Usuário"), controller,
                   opcoes(argumentos.primeirosPassos, pular, [this] { return excluir(); }, [this] { preencher(); }), parent),
      controller_(std::move(controller)), argumentos_(argumentos), pular_(pular)
{
    setObjectName(QStringLiteral("operadorCadastroPage"));
    OperadorCadastroController* c = controller_.get();
    c->primeirosPassos = argumentos_.primeirosPassos;
    // Deleting is offered only for an operator that already exists.
    c->setCanDelete(argumentos_.editando);
    if (!argumentos_.primeirosPassos) pular_->hide();
    connect(pular_, &QPushButton::clicked, this, [this] { detach(pularEtapa()); });

    if (argumentos_.primeirosPassos) {
        habilitar_ = new QCheckBox(QStringLiteral("Habilitar controle de usuários"));
        habilitar_->setObjectName(QStringLiteral("habilitarControleUsuarios"));
        // Turning the switch counts as a change: save then no longer takes the unchanged path, and
        // the skip button asks for confirmation first.
        connect(habilitar_, &QCheckBox::toggled, this, [this, c](bool v) {
            c->setHabilitarControleUsuariosPrimeirosPassos(v);
            c->formChanged = true;
            aplicarHabilitar();
        });
        addWidget(habilitar_);
    }
    const bool novo = !argumentos_.editando;
    // Off in the first steps: nothing is required while the switch is off.
    auto ativo = [this] { return !habilitar_ || habilitar_->isChecked(); };

    // Required, but only while the first steps' switch is on.
    auto obrigatorio = [ativo] {
        return utilvano::InputValidator({std::make_shared<utilvano::CustomValidator>(
            [ativo](const std::optional<QString>& t) { return ativo() && utilvano::InputValidator::required(t).has_value(); },
            QStringLiteral("Campo obrigatório"))});
    };
    TextFormField::Options n;
    n.label = QStringLiteral("* Nome");
    n.validator = obrigatorio();
    n.key = QStringLiteral("Nome");
    // The callback keeps the raw controller pointer c; controller_ holds the shared ownership
    // behind it.
    n.onSaved = [c](const QString& t) { c->setNome(t); };
    nome_ = new TextFormField(n);
    TextFormField::Options l;
    l.label = QStringLiteral("* Login");
    l.validator = obrigatorio();
    l.key = QStringLiteral("Login");
    l.onSaved = [c](const QString& t) { c->setLogin(t); };
    login_ = new TextFormField(l);
    for (TextFormField* f : {nome_, login_}) {
        f->edit()->setObjectName(f == nome_ ? QStringLiteral("Nome") : QStringLiteral("Login"));
        addField(f);
    }

    SenhaFormFieldOptions s;
    s.required = novo;
    s.showToggle = true;
    // The controller keeps the visible state and the field shows its opposite. senha_ is read when
    // the toggle fires, since the widget is created from these very options and does not exist
    // yet.
    s.onToggle = [this, c] {
        c->setMostrarSenha();
        senha_->setObscured(!c->mostrarSenha());
    };
    // Required only for a new operator. When editing, an empty password is valid and means the
    // stored one stays.
    s.validator = [novo, ativo](const QString& t) -> std::optional<QString> {
        if (novo && ativo()) return utilvano::InputValidator::required(t);
        return std::nullopt;
    };
    s.onSaved = [c](const QString& t) { c->setSenha(t); };
    // confirmacao_ is created further down; the lambda looks it up only when Enter is pressed.
    s.onSubmitted = [this] { confirmacao_->edit()->setFocus(); };
    senha_ = new SenhaFormFieldWidget(s);
    addField(senha_);

    SenhaFormFieldOptions k;
    k.label = QStringLiteral("Confirmar senha");
    k.required = novo;
    k.showToggle = true;
    k.onToggle = [this, c] {
        c->setMostrarSenhaConfirmacao();
        confirmacao_->setObscured(!c->mostrarSenhaConfirmacao());
    };
    k.validator = [this, novo, ativo](const QString& t) -> std::optional<QString> {
        if (!ativo()) return std::nullopt;
        if (novo)
            if (auto e = utilvano::InputValidator::required(t)) return e;
        // The comparison also applies when editing: typing "abc" above and leaving this field
        // empty is an error, while both empty match and pass.
        if (t != senha_->text()) return QStringLiteral("Senha de confirmação errada");
        return std::nullopt;
    };
    k.onSubmitted = [this] { comissao_->edit()->setFocus(); };
    confirmacao_ = new SenhaFormFieldWidget(k);
    confirmacao_->edit()->setObjectName(QStringLiteral("Confirmar senha"));
    addField(confirmacao_);

    // The percentage is read once, here, and preencher does not set it again. For a stored value
    // to appear, editar must have run on the controller before the page is built.
    comissao_ = new ComissaoFormField(c->operador().comissaoPercentual, [c](double v) { c->setComissaoPercentual(v); }, ativo);
    addField(comissao_);
    connect(nome_->edit(), &QLineEdit::returnPressed, login_->edit(), [this] { login_->edit()->setFocus(); });
    connect(login_->edit(), &QLineEdit::returnPressed, senha_->edit(), [this] { senha_->edit()->setFocus(); });

    // The first steps offer no choice of role: the page never calls setFuncao there, so a new
    // operator keeps the administrator role the controller starts with.
    if (argumentos_.primeirosPassos) {
        aviso_ = new QLabel(kAvisoAdministrador);
        aviso_->setWordWrap(true);
        aviso_->setObjectName(QStringLiteral("avisoAdministrador"));
        addWidget(aviso_);
    } else {
        auto* grupo = new QWidget;
        auto* col = new QVBoxLayout(grupo);
        col->setContentsMargins(0, 8, 0, 0);
        col->setSpacing(2);
        funcoes_ = new QButtonGroup(this);
        // The order matters: a button's position becomes its id, and that id is cast straight to
        // EnumFuncaoOperador, both when the user picks a role and when preencher checks the
        // current one. Moving an entry here without the enum would store the wrong role.
        const QList<std::pair<QString, QString>> textos{
            {QStringLiteral("Administrador"), QStringLiteral("Tem acesso ilimitado a todo o sistema")},
            {QStringLiteral("Caixa"), QStringLiteral("Tem acesso limitado ao caixa, delivery e mesas e comandas")},
            {QStringLiteral("Atendente"), QStringLiteral("Tem acesso limitado as mesas e comandas")}};
        for (int i = 0; i < textos.size(); ++i) {
            QRadioButton* r = escolha(textos[i].first, textos[i].second, col, grupo);
            // Administrador can always be picked; the other two depend on the page's argument.
            r->setEnabled(i == 0 || argumentos_.podeSalvarCaixaOuAtendente);
            funcoes_->addButton(r, i);
        }
        funcoes_->button(0)->setChecked(true);
        // idClicked fires for the user's clicks and not for setChecked, so the default above and
        // the selection made by preencher neither change the role nor mark the form as changed.
        connect(funcoes_, &QButtonGroup::idClicked, this, [c](int id) {
            c->setFuncao(static_cast<EnumFuncaoOperador>(id));
            c->formChanged = true;
        });
        addWidget(grupo);
    }
    // Qt chains tab order in pairs, so each call continues from the widget that ended the previous
    // one. The switch and the role buttons exist in one variant each, hence the null checks.
    if (habilitar_) setTabOrder(habilitar_, nome_->edit());
    setTabOrder(nome_->edit(), login_->edit());
    setTabOrder(login_->edit(), senha_->edit());
    setTabOrder(senha_->edit(), confirmacao_->edit());
    setTabOrder(confirmacao_->edit(), comissao_->edit());
    if (funcoes_) setTabOrder(comissao_->edit(), funcoes_->button(0));

    // The page closes with true as its result. When no router is found for the page, these
    // callbacks do nothing.
    c->navegacao.fechar = [this] {
        if (Router* r = Router::of(this)) r->pop(true);
    };
    c->navegacao.proximaEtapa = [this] {
        if (Router* r = Router::of(this)) r->navigate(QStringLiteral("/dashboard/"));
    };
    c->navegacao.abrirLogin = [this] {
        if (Router* r = Router::of(this)) r->navigate(QStringLiteral("/operador/login"));
    };
    // Fields, role buttons and navigation callbacks must all be in place before this point:
    // preencher and aplicarHabilitar write to the widgets, and start() sets the form going last.
    preencher();
    aplicarHabilitar();
    start();
}

LineEditFormField* OperadorCadastroPage::comissao() const { return comissao_; }

QRadioButton* OperadorCadastroPage::funcao(int indice) const
{
    // Null in the first steps, which have no role group, and for an index without a button.
    return funcoes_ ? qobject_cast<QRadioButton*>(funcoes_->button(indice)) : nullptr;
}

void OperadorCadastroPage::preencher()
{
    const OperadorDto& o = controller_->operador();
    nome_->setText(o.nome.value_or(QString()));
    login_->setText(o.login);
    // Never the stored password: both fields empty keep it.
    if (funcoes_)
        if (QAbstractButton* b = funcoes_->button(static_cast<int>(controller_->funcao()))) b->setChecked(true);
    // Last on purpose: filling the fields must not count as an edit, or an untouched form would be
    // saved and the skip button would ask for confirmation.
    controller_->formChanged = false;
}

void OperadorCadastroPage::aplicarHabilitar()
{
    // Leaving early outside the first steps also protects aviso_, which is created only together
    // with the switch.
    if (!habilitar_) return;
    // The switch starts unchecked, so the constructor's call greys out the fields until the user
    // turns it on.
    const bool on = habilitar_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(nome_), static_cast<QWidget*>(login_), static_cast<QWidget*>(senha_),
                       static_cast<QWidget*>(confirmacao_)})
        w->setEnabled(on);
    comissao_->setHabilitado(on);
    aviso_->setEnabled(on);
    aviso_->setStyleSheet(on ? QString() : QStringLiteral("color: #9E9E9E;"));
}

QCoro::Task<void> OperadorCadastroPage::pularEtapa()
{
    // The page can be destroyed while the dialog is open. The QPointer then turns null, and the
    // check after the wait returns before any member is used.
    QPointer<OperadorCadastroPage> self(this);
    // An untouched form is skipped without a question.
    if (controller_->formChanged) {
        const bool pular = co_await ConfirmDialog::confirm(this, QStringLiteral("Pular configuração de controle de usuários?"), QString(),
                                                           QStringLiteral("PULAR"), QStringLiteral("CANCELAR"));
        if (!pular || !self) co_return;
    }
    // Goes straight to the next step without passing through save, so whatever was typed is not
    // stored.
    QCoro::Task<void> seguir = controller_->proximaEtapa();
    co_await std::move(seguir);
}

QCoro::Task<void> OperadorCadastroPage::excluir()
{
    QPointer<OperadorCadastroPage> self(this);
    // C++ does not allow co_await inside a catch block, so the failure is kept here and shown once
    // the handler has ended.
    std::exception_ptr erro;
    try {
        bool confirmado = co_await DeleteConfirmationWidget().show(this);
        // Deleting the operator this installation remembers takes a second confirmation. self is
        // tested first because the page may have gone during the first dialog.
        if (confirmado && self && controller_->ehOperadorLembrado())
            confirmado = co_await ConfirmDialog::confirm(this, QStringLiteral("Deletar usuário"),
                                                         QStringLiteral("Deseja realmente deletar seu próprio usuário?"), QStringLiteral("SIM"));
        if (!confirmado || !self) co_return;
        const QString mensagem = BaseCentralizadaContext::ativada() ? QStringLiteral("Deletando na nuvem...") : QStringLiteral("Deletando...");
        // The operation holds its own share of the controller, so the deletion does not depend on
        // the page staying open.
        auto controller = controller_;
        // A lambda coroutine reads its captures from the lambda object, not from its own frame.
        // Keeping op as a local until running has finished keeps controller valid throughout.
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [controller](LoadingDialogController&) -> QCoro::Task<void> {
            QCoro::Task<void> excluindo = controller->deleteRecord();
            co_await std::move(excluindo);
        };
        QCoro::Task<void> running = LoadingDialog::inProgress<void>(this, mensagem, op);
        co_await std::move(running);
    } catch (...) {
        erro = std::current_exception();
    }
    // A failure is still shown if the page has closed meanwhile, only without a parent widget.
    if (erro) co_await ErrorDialog::show(self ? self.data() : nullptr, erro);
}
