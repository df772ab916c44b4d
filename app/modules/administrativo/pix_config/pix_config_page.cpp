/*
 * Shows and edits the PIX settings, with two switches, a key type and one key field for each type,
 * of which a single one is visible. The first show loads the controller and copies its stores into
 * the widgets; after that, user changes go to the stores and the enabled and visible states are
 * worked out from them again. preenchendo_ marks changes made by the code, so that they are not
 * taken for edits. Saving validates, moves the texts to the store and then calls the controller,
 * and leaving with unsaved changes goes through a confirmation sheet.
 */
#include "modules/administrativo/pix_config/pix_config_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/pix_config/pix_config_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/line_edit_form_field.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

// A text field of this page: checked only while `ativo` says so, greyed out otherwise.
class PixTextoField : public LineEditFormField {
public:
    PixTextoField(const QString& label, const QString& key, std::function<bool()> ativo, Check check, std::function<void(QString)> onSaved)
        : LineEditFormField(label, nullptr, nullptr), ativo_(std::move(ativo)), onSaved_(std::move(onSaved))
    {
        edit()->setObjectName(key);
        // The wrapper asks ativo on each validation, so one field can go in and out of use as
        // switches and key type change. An inactive field passes whatever it holds and cannot
        // block a save.
        setCheck([this, check](const QString& t) -> std::optional<QString> {
            if (!ativo_ || !ativo_()) return std::nullopt;
            return check ? check(t) : std::nullopt;
        });
    }
    void save() override
    {
        if (onSaved_) onSaved_(text());
    }
    using LineEditFormField::setFormatters;

private:
    std::function<bool()> ativo_;
    std::function<void(QString)> onSaved_;
};

namespace {

std::optional<QString> obrigatorio(const QString& t)
{
    // Text made only of spaces counts as empty.
    if (t.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
    return std::nullopt;
}

QFrame* cartao(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setProperty("role", "card");
    f->setObjectName(QStringLiteral("pixCard"));
    // The selector matches the object name set above, which keeps the white rounded style off the
    // labels and other frames inside the card.
    f->setStyleSheet(QStringLiteral("QFrame#pixCard { background: white; border-radius: 12px; }"));
    return f;
}

// Returns when the dialog closes and gives no answer; the caller looks at the account store
// afterwards to see whether PIX was switched off there.
QCoro::Task<void> pixHabilitadoContaDigitalDialog(QWidget* context, std::shared_ptr<PixConfigController> controller)
{
    auto* texto = new QLabel(QStringLiteral("Para utilizar o Pix sem confirmação automática no Catálogo Online, você deve antes "
                                            "desabilitar o pagamento por Pix através da Conta Digital."));
    texto->setWordWrap(true);
    auto* icone = new QLabel;
    AppIcons::setOn(icone, AppIcons::Kind::warning, AppTheme::primary(), 28);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Pix já habilitado pela Conta Digital");
    o.titleIcon = icone;
    o.width = 500;
    o.key = QStringLiteral("PixHabilitadoContaDigitalDialog");
    o.actions << DialogAction::text(
        QStringLiteral("CONFIGURAR CONTA DIGITAL"),
        [controller](DefaultDialog& d) {
            // The dialog may be destroyed while the account page is open, so it is tracked rather
            // than held by a plain reference.
            QPointer<DefaultDialog> dialogo(&d);
            // Both values are parameters and not captures: a coroutine copies its parameters into
            // its frame, while captures would die with this temporary lambda at the first
            // suspension.
            detach([](std::shared_ptr<PixConfigController> c, QPointer<DefaultDialog> dialogo) -> QCoro::Task<void> {
                co_await c->goToConfigContaDigital();
                if (dialogo) dialogo->closeWith(true);
            }(controller, dialogo));
        },
        QStringLiteral("btn configurar conta digital"));
    auto* d = new DefaultDialog(context, texto, o);
    (void)co_await d->showAndWait();
}

}  // namespace

PixConfigPage::PixConfigPage(std::shared_ptr<PixConfigController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("PixConfigPage"));
    form_ = new FormGroup(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    salvarBtn_ = AppBarWidget::action(int(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Salvar"));
    connect(salvarBtn_, &QToolButton::clicked, this, [this] { detach(salvar()); });
    root->addWidget(new AppBarWidget(QStringLiteral("Pix"), {{salvarBtn_}, nullptr, nullptr, true}));
    corpo_ = new QStackedWidget;
    // The loading view must be added first, because carregar later switches to index 1 for the
    // form.
    corpo_->addWidget(new LoadWidget(true));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* coluna = new QWidget;
    auto* col = new QVBoxLayout(coluna);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    // The lambdas below keep this plain pointer, valid while the page holds controller_. They
    // reach the stores through it each time, since the controller may swap its account store for
    // another.
    PixConfigController* c = controller_.get();
    // The switches.
    QFrame* qr = cartao(coluna);
    auto* qrCol = new QVBoxLayout(qr);
    qrCol->setContentsMargins(16, 16, 16, 16);
    auto* titulo = new QLabel(QStringLiteral("QR Code Pix"));
    QFont tf = titulo->font();
    tf.setBold(true);
    titulo->setFont(tf);
    qrCol->addWidget(titulo);
    auto* explica = new QLabel(QStringLiteral("Quando habilitado, o sistema apresentará o QR Code da chave Pix na finalização da compra."));
    explica->setWordWrap(true);
    qrCol->addWidget(explica);
    caixa_ = new QCheckBox(QStringLiteral("Caixa"));
    caixa_->setObjectName(QStringLiteral("switch caixa"));
    caixa_->setIcon(AppIcons::icon(AppIcons::Kind::pointOfSale, AppTheme::secondary()));
    qrCol->addWidget(caixa_);
    auto* linha = new QFrame;
    linha->setFrameShape(QFrame::HLine);
    qrCol->addWidget(linha);
    catalogo_ = new QCheckBox(QStringLiteral("Catálogo Online"));
    catalogo_->setObjectName(QStringLiteral("switch catalogo"));
    catalogo_->setIcon(AppIcons::svg(QStringLiteral("icons/ic_catalogo_online.svg"), 24, AppTheme::primary()));
    qrCol->addWidget(catalogo_);
    avisoConta_ = new QLabel(QStringLiteral("Habilitado na Conta Digital."));
    avisoConta_->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    avisoConta_->setObjectName(QStringLiteral("aviso conta digital"));
    qrCol->addWidget(avisoConta_);
    col->addWidget(qr);

    // The key and the beneficiary.
    QFrame* dados = cartao(coluna);
    auto* dadosCol = new QVBoxLayout(dados);
    dadosCol->setContentsMargins(16, 16, 16, 16);
    dadosCol->setSpacing(12);
    auto* info = new QLabel(QStringLiteral("A confirmação de pagamento deve ser feita por ferramenta própria da sua instituição financeira."));
    info->setWordWrap(true);
    info->setObjectName(QStringLiteral("info pix"));
    dadosCol->addWidget(info);
    auto* tipoLabel = new QLabel(QStringLiteral("Tipo de chave"));
    tipoLabel->setProperty("role", "fieldLabel");
    dadosCol->addWidget(tipoLabel);
    tipo_ = new QComboBox;
    tipo_->setObjectName(QStringLiteral("tipo chave"));
    // Each entry carries the enum number as its data, and selection goes through that data, so the
    // order shown here can change without affecting what is stored.
    for (EnumTipoChave t : {EnumTipoChave::cpfOuCnpj, EnumTipoChave::telefone, EnumTipoChave::email, EnumTipoChave::outro})
        tipo_->addItem(TipoChave::descricao(t), static_cast<int>(t));
    tipoLabel->setBuddy(tipo_);
    dadosCol->addWidget(tipo_);

    auto ativo = [c] { return c->enabled(); };
    // A key field counts as active only when a switch is on and its own type is the chosen one.
    auto chaveAtiva = [c, ativo](EnumTipoChave t) { return [c, ativo, t] { return ativo() && c->tipoChave() == t; }; };
    auto guardarChave = [c](EnumTipoChave t) {
        return [c, t](QString v) {
            // form_->save() runs on all four key fields. Without this test the hidden ones would
            // overwrite the key: with telefone chosen, the empty outro field is saved later and
            // would leave a blank key.
            if (c->tipoChave() == t) c->pixConfigStore->setChavePix(v);
        };
    };
    const QString rotuloChave = QStringLiteral("* Chave pix");
    // The position in chaves_ must equal the enum number, because other methods index the array
    // with the key type.
    chaves_[0] = new PixTextoField(rotuloChave, QStringLiteral("chave pix cpf cnpj"), chaveAtiva(EnumTipoChave::cpfOuCnpj),
                                   [](const QString& t) -> std::optional<QString> {
                                       if (auto e = obrigatorio(t)) return e;
                                       utilvano::CnpjCpfValidator v;
                                       QString digitos;
                                       // The validator gets digits only, so the mask's punctuation
                                       // does not matter: "000.111.222-33" is checked as
                                       // "00011122233".
                                       for (QChar ch : t)
                                           if (ch.isDigit()) digitos += ch;
                                       if (v.hasError(digitos)) return v.getMessage();
                                       return std::nullopt;
                                   },
                                   guardarChave(EnumTipoChave::cpfOuCnpj));
    chaves_[0]->setFormatters({utilvano::InputMasked::cnpjCpf()});
    chaves_[1] = new PixTextoField(rotuloChave, QStringLiteral("chave pix telefone"), chaveAtiva(EnumTipoChave::telefone),
                                   [](const QString& t) -> std::optional<QString> {
                                       if (auto e = obrigatorio(t)) return e;
                                       int n = 0;
                                       for (QChar ch : t) n += ch.isDigit() ? 1 : 0;
                                       // Digits are counted, not characters: "(11) 2345-678" has 9
                                       // and is refused, "(11) 2345-6789" has 10 and passes.
                                       if (n < 10) return QStringLiteral("Telefone inválido");
                                       return std::nullopt;
                                   },
                                   guardarChave(EnumTipoChave::telefone));
    chaves_[1]->setFormatters({utilvano::InputMasked::fone(std::nullopt)});
    chaves_[2] = new PixTextoField(rotuloChave, QStringLiteral("chave pix email"), chaveAtiva(EnumTipoChave::email),
                                   [](const QString& t) -> std::optional<QString> {
                                       if (auto e = obrigatorio(t)) return e;
                                       utilvano::EmailValidator v;
                                       if (v.hasError(t)) return v.getMessage();
                                       return std::nullopt;
                                   },
                                   guardarChave(EnumTipoChave::email));
    chaves_[2]->edit()->setMaxLength(60);
    // This type has no format of its own to check, so any text that is not blank is accepted.
    chaves_[3] = new PixTextoField(rotuloChave, QStringLiteral("chave pix outro"), chaveAtiva(EnumTipoChave::outro), &obrigatorio,
                                   guardarChave(EnumTipoChave::outro));
    for (PixTextoField* f : chaves_) {
        form_->add(f);
        dadosCol->addWidget(f);
        connect(f, &FormField::changed, this, [this, f, c] {
            c->pixConfigStore->setChavePix(f->text());
            marcarAlterado();
        });
    }
    titular_ = new PixTextoField(QStringLiteral("* Nome do beneficiário"), QStringLiteral("nome beneficiario"), ativo, &obrigatorio,
                                 [c](QString v) { c->pixConfigStore->setTitular(v); });
    cidade_ = new PixTextoField(QStringLiteral("* Cidade do beneficiário"), QStringLiteral("cidade beneficiario"), ativo, &obrigatorio,
                                [c](QString v) { c->pixConfigStore->setCidade(v); });
    // The empty check makes this field optional.
    descricao_ = new PixTextoField(QStringLiteral("Informação adicional"), QStringLiteral("informacao adicional"), ativo, {},
                                   [c](QString v) { c->pixConfigStore->setDescricao(v); });
    for (PixTextoField* f : {titular_, cidade_, descricao_}) {
        form_->add(f);
        dadosCol->addWidget(f);
        // Unlike the key, these texts are not written to the store while typing; they get there
        // when salvarAgora calls form_->save().
        connect(f, &FormField::changed, this, [this] { marcarAlterado(); });
    }
    col->addWidget(dados);
    col->addStretch();

    auto* holder = new QWidget;
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(new CenterBox(coluna, BoxBehavior::cardDinamico, {16, 16, 16, 16}, {0, 0, 0, 0}));
    hl->addStretch(1);
    scroll->setWidget(holder);
    corpo_->addWidget(scroll);
    root->addWidget(corpo_, 1);

    connect(caixa_, &QCheckBox::toggled, this, [this, c](bool v) {
        // setChecked also emits toggled, so without this return filling the form would write the
        // loaded values back and mark them as edits.
        if (preenchendo_) return;
        c->pixConfigStore->setCaixaHabilitado(v);
        marcarAlterado();
        // Must follow the store update, since the enabled state is computed from the store and not
        // from the checkbox.
        atualizarHabilitados();
    });
    connect(catalogo_, &QCheckBox::toggled, this, [this, c](bool v) {
        if (preenchendo_) return;
        if (v && c->contaDigitalConfigStore->pixHabilitado()) {
            // The account takes PIX in the catalogue: the static one waits until it no longer does.
            preenchendo_ = true;
            // The tick is taken back with preenchendo_ raised; otherwise this slot would run again
            // for the false value and record a change the user did not make.
            catalogo_->setChecked(false);
            preenchendo_ = false;
            // Ticks the box again later if the account no longer takes PIX once the dialog has
            // closed.
            detach(ligarCatalogo());
            return;
        }
        c->pixConfigStore->setCatalogoHabilitado(v);
        marcarAlterado();
        atualizarHabilitados();
    });
    connect(tipo_, &QComboBox::currentIndexChanged, this, [this, c](int) {
        if (preenchendo_) return;
        c->pixConfigStore->setTipoChave(static_cast<EnumTipoChave>(tipo_->currentData().toInt()));
        // A key of one type is not carried over to another, so the stored key and the text of each
        // key field are dropped when the type changes.
        c->pixConfigStore->setChavePix(QString());
        for (PixTextoField* f : chaves_) {
            f->edit()->clear();
            f->clearError();
        }
        marcarAlterado();
        atualizarHabilitados();
    });
    corpo_->setCurrentIndex(0);
}

PixConfigPage::~PixConfigPage() = default;

// Follows the chosen type, so a pointer obtained earlier may refer to a hidden field after the
// type changes.
LineEditFormField* PixConfigPage::chave() const { return chaves_[static_cast<size_t>(controller_->tipoChave())]; }
LineEditFormField* PixConfigPage::titular() const { return titular_; }
LineEditFormField* PixConfigPage::cidade() const { return cidade_; }
LineEditFormField* PixConfigPage::descricao() const { return descricao_; }

void PixConfigPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget receives this event each time it is shown again, and a second load would replace
    // edits not yet saved.
    if (iniciado_) return;
    iniciado_ = true;
    detach(carregar());
}

QCoro::Task<void> PixConfigPage::carregar()
{
    QPointer<PixConfigPage> self(this);
    std::exception_ptr erro;
    try {
        // The local copy keeps the controller alive until load() ends, even if the page is
        // destroyed meanwhile.
        auto c = controller_;
        co_await c->load();
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the error is kept and shown after
        // it.
        erro = std::current_exception();
    }
    if (!self) co_return;
    // The form is filled after a failed load too, with whatever the stores hold, and the error
    // appears over it.
    preencher();
    corpo_->setCurrentIndex(1);
    if (erro) co_await ErrorDialog::show(this, erro);
}

void PixConfigPage::preencher()
{
    PixConfigController& c = *controller_;
    // A store without a key type starts on CPF/CNPJ.
    if (!c.pixConfigStore->tipoChave) c.pixConfigStore->setTipoChave(EnumTipoChave::cpfOuCnpj);
    preenchendo_ = true;
    const PixConfigStore& s = *c.pixConfigStore;
    caixa_->setChecked(s.caixaHabilitado);
    catalogo_->setChecked(s.catalogoHabilitado);
    tipo_->setCurrentIndex(tipo_->findData(static_cast<int>(c.tipoChave())));
    // Each key field is emptied before the chosen one gets its text, so no key from an earlier
    // fill stays behind in a hidden field.
    for (PixTextoField* f : chaves_) f->edit()->clear();
    chaves_[static_cast<size_t>(c.tipoChave())]->edit()->setText(s.chavePix.value_or(QString()));
    titular_->edit()->setText(s.titular.value_or(QString()));
    cidade_->edit()->setText(s.cidade.value_or(QString()));
    descricao_->edit()->setText(s.descricao.value_or(QString()));
    preenchendo_ = false;
    atualizarHabilitados();
}

// Works out the state of the widgets from the stores without changing any setting, so it can be
// called after any update and more than once.
void PixConfigPage::atualizarHabilitados()
{
    const PixConfigController& c = *controller_;
    const bool on = c.enabled();
    avisoConta_->setVisible(c.contaDigitalConfigStore->pixHabilitado());
    tipo_->setEnabled(on);
    for (size_t i = 0; i < chaves_.size(); ++i) {
        // With telefone chosen, whose number is 1, only the field at index 1 is shown.
        chaves_[i]->setVisible(static_cast<size_t>(c.tipoChave()) == i);
        chaves_[i]->setEnabled(on);
        // Inactive fields are no longer checked, so an old message would otherwise stay on a
        // greyed-out field.
        if (!on) chaves_[i]->clearError();
    }
    // The limits apply while a switch is on.
    titular_->edit()->setMaxLength(on ? 25 : 32767);
    // QLineEdit cuts existing text when the limit drops: a city of 20 characters keeps its first
    // 15 once a switch goes on. 32767 is the widget's default limit.
    cidade_->edit()->setMaxLength(on ? 15 : 32767);
    for (PixTextoField* f : {titular_, cidade_, descricao_}) {
        f->setEnabled(on);
        if (!on) f->clearError();
    }
}

void PixConfigPage::marcarAlterado()
{
    if (!preenchendo_) controller_->formChanged = true;
}

QCoro::Task<void> PixConfigPage::ligarCatalogo()
{
    QPointer<PixConfigPage> self(this);
    auto c = controller_;
    co_await pixHabilitadoContaDigitalDialog(this, c);
    if (!self) co_return;
    // The store is read through the controller again because the account page may have returned a
    // different one, which replaced the store held before the dialog.
    if (!c->contaDigitalConfigStore->pixHabilitado()) {
        // Set by hand, since the slot ignores the tick made below while preenchendo_ is raised.
        // marcarAlterado has to wait until the flag is lowered, as it does nothing before that.
        c->pixConfigStore->setCatalogoHabilitado(true);
        preenchendo_ = true;
        catalogo_->setChecked(true);
        preenchendo_ = false;
        marcarAlterado();
    }
    // Runs whether or not the switch went on, because the account notice may have changed.
    atualizarHabilitados();
}

// Gives false only when validation fails; a failure in the service comes out as an exception,
// which both callers catch.
QCoro::Task<bool> PixConfigPage::salvarAgora()
{
    if (!form_->validate()) {
        // From the first refused save on, the form validates by itself, so messages follow the
        // user's corrections.
        form_->setAutovalidate(true);
        co_return false;
    }
    // Must come before the controller's save, which reads the store and not the widgets.
    form_->save();
    auto c = controller_;
    // op is a named local so that the lambda and its captured controller live in this coroutine's
    // frame until the awaited task ends.
    std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) -> QCoro::Task<void> {
        co_await c->save();
    };
    QCoro::Task<void> t = LoadingDialog::inProgress<void>(this, QStringLiteral("Salvando configuração do pix..."), op);
    co_await std::move(t);
    co_return true;
}

QCoro::Task<void> PixConfigPage::salvar()
{
    QPointer<PixConfigPage> self(this);
    std::exception_ptr erro;
    bool salvo = false;
    try {
        salvo = co_await salvarAgora();
    } catch (...) {
        erro = std::current_exception();
    }
    // The page may have been destroyed during the save, and nothing below may touch it then.
    if (!self) co_return;
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    // Invalid input leaves salvo false and the page open. The page is popped only while it is the
    // current one, since another may have come on top during the wait.
    if (salvo)
        if (Router* r = Router::of(this); r && r->currentPage() == this) r->pop(QVariant::fromValue(controller_->pixConfigStore));
}

// Answers at once and cannot wait for the user: with unsaved changes it gives false and starts
// sair, which pops the page itself after the choice. saindo_ prevents a second sheet from opening
// on repeated attempts.
bool PixConfigPage::podeSair()
{
    if (controller_->isLoading.peek()) return false;
    if (!controller_->formChanged) return true;
    if (!saindo_) detach(sair());
    return false;
}

QCoro::Task<void> PixConfigPage::sair()
{
    QPointer<PixConfigPage> self(this);
    saindo_ = true;
    bool salvo = false;
    FormConfirmationWidget sheet;
    // salvo is captured by reference because its value is needed after the sheet closes, to tell a
    // successful save from a refused or failed one.
    sheet.onSave = [self, &salvo]() -> QCoro::Task<void> {
        if (!self) co_return;
        std::exception_ptr erro;
        try {
            salvo = co_await self->salvarAgora();
        } catch (...) {
            erro = std::current_exception();
        }
        if (erro && self) co_await ErrorDialog::show(self, erro);
    };
    const bool descartar = co_await sheet.show(this);
    // Checked before saindo_ is reset, since that member is gone if the page is.
    if (!self) co_return;
    saindo_ = false;
    Router* r = Router::of(this);
    if (!r || r->currentPage() != this) co_return;
    if (descartar) {
        // Cleared before the pop, so that podeSair agrees if it is asked again.
        controller_->formChanged = false;
        r->pop();
    } else if (salvo) {
        // Gives the caller the same store that salvar returns. When the user neither discarded nor
        // saved, no branch runs and the page stays open with its edits.
        r->pop(QVariant::fromValue(controller_->pixConfigStore));
    }
}
