/*
 * Builds the city form: puts the given record in the controller's store, fills the three fields
 * from it and lets each field write its value back through onSaved. The store must be in place
 * before the fields are made, since they take their initial values from it.
 */
#include "modules/cidade/cidade_cadastro_page.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "modules/cidade/cidade_cadastro_controller.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/uf_form_field_widget.h"
#include "shared/components/page_ui_widget.h"
#include "utilvano/validators/input_validator.h"

CidadeCadastroPage::CidadeCadastroPage(std::shared_ptr<CidadeCadastroController> controller, std::optional<CidadeDto> cidade,
                                       QWidget* parent)
    : ScaffoldForm(QStringLiteral("Cidade"), controller, {}, parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("cidadeCadastroPage"));
    if (cidade) {
        auto store = std::make_shared<CidadeStore>();
        store->fromDto(cidade);
        c_->cidade = store;
    }
    c_->ui = std::make_shared<PageUiWidget>(this);
    // A plain pointer is enough for the callbacks, as the page's c_ keeps the controller alive.
    // They look up c->cidade when they run, because the store object can be replaced.
    CidadeCadastroController* c = c_.get();
    // Used only for initial values within this constructor.
    const CidadeStore& s = *c_->cidade;

    TextFormField::Options oc;
    oc.label = QStringLiteral("Código IBGE");
    oc.key = QStringLiteral("TextForm codigo IBGE");
    oc.maxLength = 7;
    oc.initialValue = s.codCidade.peek() ? QString::number(*s.codCidade.peek()) : QString();
    oc.validator = utilvano::InputValidator(
        {std::make_shared<utilvano::CustomValidator>(
            [](const utilvano::OptionalText& t) { return t.value_or(QString()).size() != 7; }, QStringLiteral("Código IBGE inválido"))},
        true);
    oc.onSaved = [c](const QString& t) {
        bool ok = false;
        const int n = t.toInt(&ok);
        // Text that is not a number, the empty one included, is stored as no code and not as 0.
        // Seven digits reach at most 9999999, which fits an int.
        c->cidade->codCidade = ok ? std::optional<int>(n) : std::nullopt;
    };
    codigo_ = new TextFormField(oc, this);
    // Allows fewer than seven digits so the code can be typed; the exact length is checked by the
    // form validator above.
    codigo_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}")), codigo_->edit()));
    codigo_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(codigo_);

    TextFormField::Options od;
    od.label = QStringLiteral("Descrição");
    od.key = QStringLiteral("TextForm descricao");
    od.initialValue = s.descricao.peek().value_or(QString());
    od.validator = utilvano::InputValidator({}, true);
    od.onSaved = [c](const QString& t) { c->cidade->descricao = std::optional<QString>(t); };
    descricao_ = new TextFormField(od, this);
    addField(descricao_);

    UfFormFieldOptions ou;
    // Without a state the option keeps its default.
    if (s.estado.peek()) ou.value = *s.estado.peek();
    ou.onSaved = [c](const utilvano::UF& uf) { c->cidade->estado = std::optional<utilvano::UF>(uf); };
    uf_ = new UfFormFieldWidget(ou, this);
    addField(uf_);
    // Last, after the three fields have joined the form.
    start();
}
