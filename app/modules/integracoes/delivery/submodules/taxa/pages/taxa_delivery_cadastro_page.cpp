/*
 * Builds the form for one fee around the store held by the controller. The fields take their first
 * texts from that store, and their save callbacks write back to it, so the page keeps no copy of
 * the values. Permission is read from the controller while the page is being built.
 */
#include "modules/integracoes/delivery/submodules/taxa/pages/taxa_delivery_cadastro_page.h"

#include <QLineEdit>

#include "modules/integracoes/delivery/submodules/taxa/controllers/taxa_delivery_cadastro_controller.h"
#include "modules/produto/pages/numero_form_field.h"
#include "shared/components/form/form_fields.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

namespace {
ScaffoldFormOptions opcoes(const TaxaDeliveryCadastroController& c)
{
    ScaffoldFormOptions o;
    o.somenteLeitura = !c.podeAlterar();
    return o;
}
}  // namespace

// The base is built first and gets its own copy of the pointer; only then is the parameter moved
// into the member.
TaxaDeliveryCadastroPage::TaxaDeliveryCadastroPage(std::shared_ptr<TaxaDeliveryCadastroController> controller,
                                                   const std::optional<TaxaDeliveryDto>& dto, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Taxa de entrega"), controller, opcoes(*controller), parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("TaxaDeliveryCadastroPage"));
    // This replaces the controller's store, so it must come before the reference below is taken,
    // which would otherwise point at the discarded one.
    if (dto) c_->setTaxaFromDto(*dto);
    TaxaDeliveryCadastroController* c = c_.get();
    const TaxaDeliveryStore& t = *c->taxa;

    TextFormField::Options no;
    no.label = QStringLiteral("Nome");
    no.key = QStringLiteral("Nome");
    no.initialValue = t.nome.peek().value_or(QString());
    no.validator = utilvano::InputValidator({}, true);
    no.onSaved = [c](const QString& v) { c->taxa->setNome(v); };
    nome = new TextFormField(no);
    addField(nome);

    // The frame's own spacing is the gap between the two fields.
    NumeroFormField::Options vo;
    vo.label = QStringLiteral("* Valor");
    vo.key = QStringLiteral("Valor");
    vo.prefix = QStringLiteral("R$");
    vo.permitidos = QStringLiteral(",0123456789");
    const QString inicial = DoubleExtension::moneyWithoutSymbol(t.valor.peek().value_or(0)).trimmed();
    vo.mascara = {utilvano::InputMasked::currency(inicial.isEmpty() ? std::nullopt : std::optional<QString>(inicial))};
    // A value is required and may not pass 999999999999.
    vo.validator = utilvano::InputValidator(
        {std::make_shared<utilvano::DoubleValidator>(), std::make_shared<utilvano::ValorMaximoValidator>(999999999999.0)}, true);
    // Text that is blank after trimming is stored as 0 instead of being parsed.
    vo.onSaved = [c](const QString& v) { c->taxa->setValor(v.trimmed().isEmpty() ? 0.0 : numeroDoTexto(v)); };
    valor = new NumeroFormField(vo);
    valor->setTextoSemEditar(inicial);
    addField(valor);
    start();

    // Besides the form's own read-only option, both fields are locked here. The name stays a
    // read-only line edit, whose text can still be selected.
    if (!c->podeAlterar()) {
        nome->edit()->setReadOnly(true);
        valor->setFieldEnabled(false);
    }
}
