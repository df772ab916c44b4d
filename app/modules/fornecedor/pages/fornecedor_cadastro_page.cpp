/*
 * Builds the supplier form field by field over the controller's store. Initial values are read
 * from the store once, and text goes back to it through each field's onSaved, so those callbacks
 * have to run before the controller's save() turns the store into a DTO. The city is the
 * exception: it is chosen inside the address widget, and a reaction watches the store to mark the
 * form as changed. The constructor's order matters, because the callbacks keep a plain pointer to
 * the store chosen at its start.
 */
#include "modules/fornecedor/pages/fornecedor_cadastro_page.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include "modules/cidade/cidade_service.h"
#include "modules/cidade/endereco/endereco_controller.h"
#include "modules/cidade/endereco/endereco_widget.h"
#include "modules/fornecedor/controllers/fornecedor_cadastro_controller.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/telefone_form_field_widget.h"
#include "shared/components/page_ui_widget.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/masked/line_edit_formatter.h"
#include "utilvano/validators/input_validator.h"

namespace {

// Return goes on to the next field, as Tab does.
void enterAvanca(QLineEdit* edit)
{
    // sendEvent delivers at once and does not take ownership, so the key event can live on the
    // stack.
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit] {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &tab);
    });
}

// An emptied field becomes none rather than an empty text.
std::optional<QString> textoOuNada(const QString& t) { return t.isEmpty() ? std::nullopt : std::optional<QString>(t); }

}  // namespace

FornecedorCadastroPage::FornecedorCadastroPage(std::shared_ptr<FornecedorCadastroController> controller,
                                               std::optional<FornecedorDto> fornecedor, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Fornecedor"), controller, {}, parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("fornecedorCadastroPage"));
    // The store is replaced before its pointer is taken below. Replacing it later would leave the
    // field callbacks writing to a destroyed object.
    if (fornecedor) c_->fornecedor = FornecedorFactory::fromDto(*fornecedor);
    c_->ui = std::make_shared<PageUiWidget>(this);
    FornecedorStore* s = c_->fornecedor.get();

    TextFormField::Options onf;
    onf.label = QStringLiteral("Nome fantasia");
    onf.key = QStringLiteral("TextForm nome fantasia");
    onf.initialValue = s->nomeFantasia;
    onf.validator = utilvano::InputValidator({}, true);
    onf.onSaved = [s](const QString& t) { s->setNomeFantasia(t); };
    nomeFantasia_ = new TextFormField(onf, this);
    enterAvanca(nomeFantasia_->edit());
    addField(nomeFantasia_);

    TextFormField::Options ors;
    ors.label = QStringLiteral("Razão social");
    ors.key = QStringLiteral("TextForm razao social");
    ors.initialValue = s->razaoSocial;
    ors.validator = utilvano::InputValidator({}, true);
    ors.onSaved = [s](const QString& t) { s->setRazaoSocial(t); };
    razaoSocial_ = new TextFormField(ors, this);
    enterAvanca(razaoSocial_->edit());
    addField(razaoSocial_);

    TextFormField::Options od;
    od.label = QStringLiteral("CPF/CNPJ");
    od.key = QStringLiteral("TextForm CPF/CNPJ");
    od.validator = utilvano::InputValidator({std::make_shared<utilvano::CnpjCpfValidator>()}, true);
    // The field shows the mask but the store gets the digits: "12.345.678/0001-95" is kept as
    // "12345678000195". Lookups and the duplicate check compare the stored text, so punctuation
    // must not get in.
    od.onSaved = [s](const QString& t) { s->setCnpjOuCpf(StringExtension::extractNumbers(t)); };
    cpfCnpj_ = new TextFormField(od, this);
    cpfCnpj_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    utilvano::LineEditFormatter::install(cpfCnpj_->edit(), {utilvano::InputMasked::cnpjCpf()});
    // The stored digits are formatted here, since this field has no initialValue; the formatter
    // above handles what is typed afterwards.
    cpfCnpj_->setText(StringExtension::formatCpfCnpj(s->cpfCnpj.peek()));
    enterAvanca(cpfCnpj_->edit());
    addField(cpfCnpj_);

    TextFormField::Options oi;
    oi.label = QStringLiteral("IE");
    oi.key = QStringLiteral("TextForm IE");
    oi.initialValue = s->inscricaoEstadual.value_or(QString());
    oi.validator = utilvano::InputValidator({std::make_shared<utilvano::ValorMaximoValidator>(999999999999.0)});
    // A cleared field is saved as none and reaches the table as NULL, which the duplicate triggers
    // never match. An empty text would match another empty one.
    oi.onSaved = [s](const QString& t) { s->inscricaoEstadual = textoOuNada(t); };
    ie_ = new TextFormField(oi, this);
    // The pattern also accepts an empty text, so the field can be cleared.
    ie_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), ie_->edit()));
    ie_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    enterAvanca(ie_->edit());
    addField(ie_);

    TelefoneFormFieldOptions of;
    of.whatsapp = true;
    of.onSaved = [s](const QString& t) { s->setFone(t); };
    of.onChanged = [this](const QString&) { atualizarWhatsapp(); };
    fone_ = new TelefoneFormFieldWidget(of, this);
    fone_->edit()->setText(s->fone.value_or(QString()));
    addField(fone_);

    // The address controller works on the address inside the same store, so *s->endereco must
    // exist by now.
    auto enderecoController = std::make_shared<EnderecoController>(c_->cidadeService(), *s->endereco, EnderecoObrigatorios{});
    endereco_ = new EnderecoWidget(enderecoController, {true, false, true}, this);
    endereco_->addTo(form());
    addWidget(endereco_);
    endereco_->preencher();

    // Choosing or clearing the city is a change of the form, as typing is.
    cidadeMudou_ = std::make_unique<Reaction<QString>>(
        [s] {
            // The watched text joins id and name: city "7" named "Natal" gives "7Natal", and no
            // city gives an empty text. The "-" for a missing id keeps a city with neither id nor
            // name apart from no city at all.
            const CidadeStore* c = s->endereco->cidade().get();
            return c ? c->base.id.value_or(QStringLiteral("-")) + c->descricao().value_or(QString()) : QString();
        },
        [c = c_.get()](const QString&) { c->formChanged = true; });

    // onChanged covers later edits; this call sets the button for the number just loaded.
    atualizarWhatsapp();
    start();
}

FornecedorCadastroPage::~FornecedorCadastroPage() = default;

void FornecedorCadastroPage::atualizarWhatsapp()
{
    // The button may be absent. Digits alone are counted, so "(84) 3222-111" with nine hides it
    // and one more digit shows it.
    if (QToolButton* w = fone_->whatsappButton())
        w->setVisible(StringExtension::extractNumbers(fone_->edit()->text()).size() >= 10);
}
