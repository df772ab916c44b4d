/*
 * Builds the form for one service fee and links its widgets to the controller's store. Name and
 * value reach the store through their onSaved callbacks, while the charge type and the mandatory
 * flag are written at once and mark the form as changed. The initial contents come from the store,
 * which is first loaded with the given fee, if there is one.
 */
#include "modules/administrativo/config_taxa_servico/pages/config_taxa_servico_cadastro_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "modules/administrativo/config_taxa_servico/controllers/config_taxa_servico_cadastro_controller.h"
#include "modules/produto/pages/numero_form_field.h"
#include "shared/components/form/form_fields.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

namespace {

QLabel* tituloSecao(const QString& t)
{
    auto* l = new QLabel(t);
    l->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    return l;
}

QString prefixoDe(EnumTipoTaxaServico tipo) { return tipo == EnumTipoTaxaServico::valor ? QStringLiteral("R$") : QStringLiteral("%"); }

}  // namespace

// The base class is initialised before c_, so it gets its copy of the pointer before the move
// empties the parameter.
ConfigTaxaServicoCadastroPage::ConfigTaxaServicoCadastroPage(std::shared_ptr<ConfigTaxaServicoCadastroController> controller,
                                                             const std::optional<TaxaServicoDto>& dto, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Taxa de serviço"), controller, {}, parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("ConfigTaxaServicoCadastroPage"));
    // This must come before `t` is bound below: loading a fee replaces the store, and a reference
    // taken earlier would point to the destroyed one.
    if (dto) c_->setTaxaFromDto(*dto);
    ConfigTaxaServicoCadastroController* c = c_.get();
    const TaxaServicoStore& t = *c->taxa;
    const EnumTipoTaxaServico tipo = t.tipo.peek().value_or(EnumTipoTaxaServico::percentual);

    addWidget(tituloSecao(QStringLiteral("Identificação")));
    TextFormField::Options no;
    no.label = QStringLiteral("Nome");
    no.key = QStringLiteral("Nome");
    no.initialValue = t.nome.peek().value_or(QString());
    no.validator = utilvano::InputValidator({}, true);
    // The callback goes through c->taxa instead of `t`, because a save puts a new store in its
    // place.
    no.onSaved = [c](const QString& v) { c->taxa->setNome(v); };
    nome = new TextFormField(no);
    addField(nome);

    addWidget(tituloSecao(QStringLiteral("Tipo de cobrança")));
    auto* tipos = new QButtonGroup(this);
    percentual = new QRadioButton(QStringLiteral("(%) Percentual"));
    valorMonetario = new QRadioButton(QStringLiteral("(R$) Valor monetário"));
    percentual->setObjectName(QStringLiteral("tipoPercentual"));
    valorMonetario->setObjectName(QStringLiteral("tipoValor"));
    // The button ids are the enum codes, 1 and 2, so the click handler can cast an id straight
    // back to the type.
    tipos->addButton(percentual, int(EnumTipoTaxaServico::percentual));
    tipos->addButton(valorMonetario, int(EnumTipoTaxaServico::valor));
    percentual->setChecked(tipo == EnumTipoTaxaServico::percentual);
    valorMonetario->setChecked(tipo == EnumTipoTaxaServico::valor);
    for (QRadioButton* r : {percentual, valorMonetario}) {
        r->setCursor(Qt::PointingHandCursor);
        addWidget(r);
    }

    NumeroFormField::Options vo;
    vo.label = QStringLiteral("* Valor");
    vo.key = QStringLiteral("Valor");
    vo.prefix = prefixoDe(tipo);
    vo.permitidos = QStringLiteral(",0123456789");
    // The test is on `dto`, not on the amount: a stored fee of 0 still shows its formatted zero,
    // whereas a new fee starts with an empty field.
    const QString inicial = dto ? DoubleExtension::moneyWithoutSymbol(t.valor.peek().value_or(0)).trimmed() : QString();
    vo.mascara = {utilvano::InputMasked::currency(inicial.isEmpty() ? std::nullopt : std::optional<QString>(inicial))};
    // The validators are set once and hold for both charge types, so the upper limit of
    // 999999999999 does not depend on the radio button.
    vo.validator = utilvano::InputValidator(
        {std::make_shared<utilvano::DoubleValidator>(), std::make_shared<utilvano::ValorMaximoValidator>(999999999999.0)}, true);
    vo.onSaved = [c](const QString& v) { c->taxa->setValor(numeroDoTexto(v)); };
    valor = new NumeroFormField(vo);
    valor->setTextoSemEditar(inicial);
    addField(valor);
    // Connected after `valor` exists, since the handler uses it. Choosing the monetary option
    // sends id 2, which stores the type and changes the prefix from "%" to "R$"; the typed number
    // is not converted, so 10 percent becomes an amount of 10. idClicked answers user clicks only,
    // so the setChecked calls above never reach it.
    connect(tipos, &QButtonGroup::idClicked, this, [this, c](int id) {
        c->setTipo(EnumTipoTaxaServico(id));
        valor->setPrefixo(prefixoDe(EnumTipoTaxaServico(id)));
    });

    addWidget(tituloSecao(QStringLiteral("Opções")));
    obrigatoria = new QCheckBox(QStringLiteral("Taxa obrigatória"));
    obrigatoria->setObjectName(QStringLiteral("Taxa obrigatória"));
    obrigatoria->setCursor(Qt::PointingHandCursor);
    // The state is set before connecting because toggled also fires on changes made by code; the
    // other way round, opening a mandatory fee would already mark the form as changed.
    obrigatoria->setChecked(t.obrigatoria.peek().value_or(false));
    connect(obrigatoria, &QCheckBox::toggled, this, [c](bool on) { c->setObrigatoria(on); });
    addWidget(obrigatoria);
    auto* sub = new QLabel(
        QStringLiteral("Para solicitar autenticação ao remover a taxa do atendimento quando o usuário não for Administrador"));
    sub->setProperty("role", "smallBody");
    sub->setWordWrap(true);
    sub->setContentsMargins(26, 0, 0, 0);
    addWidget(sub);
    // Comes last, when all fields and connections are in place.
    start();
}
