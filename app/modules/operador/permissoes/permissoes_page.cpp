/*
 * Builds the access restrictions form on top of ScaffoldForm. The constructor passes montar() as
 * the onLoaded callback, gives the controller a way to close the page and calls start(); montar()
 * then creates the fields from the controller's values. Checkbox changes go straight to the
 * controller's setters, while the discount limit is handed over when its field is saved. The
 * discount checkbox also enables and disables the limit field.
 */
#include "modules/operador/permissoes/permissoes_page.h"

#include <QCheckBox>
#include <QLineEdit>

#include "modules/operador/permissoes/components/limite_desconto_form_field.h"
#include "modules/operador/permissoes/permissoes_controller.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/page_ui_widget.h"

namespace {
ScaffoldForm::Options permissoesOptions(std::function<void()> montar)
{
    ScaffoldForm::Options o;
    o.onLoaded = std::move(montar);
    return o;
}

// The title doubles as object name and accessible name, so rewording a label also changes the name
// by which the checkbox is found.
CheckboxFormField* caixaPermissao(const QString& titulo, bool inicial, std::function<void(bool)> aoMudar)
{
    CheckboxFormField::Options o;
    o.onValueChanged = std::move(aoMudar);
    auto* f = new CheckboxFormField(titulo, inicial, o);
    f->checkBox()->setObjectName(titulo);
    f->checkBox()->setAccessibleName(titulo);
    return f;
}
}  // namespace

// The base class is initialised before the members, so it receives its copy of controller before
// the move into controller_ empties the parameter.
PermissoesPage::PermissoesPage(std::shared_ptr<PermissoesController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Restrições de acesso"), controller, permissoesOptions([this] { montar(); }), parent),
      controller_(std::move(controller))
{
    setObjectName(QStringLiteral("PermissoesPage"));
    controller_->ui = std::make_shared<PageUiWidget>(this);
    // Comes last because montar(), run once loading is done, reads controller_.
    start();
}

void PermissoesPage::montar()
{
    // A further onLoaded must not add the fields twice; the first field's pointer tells that they
    // exist. Fields already made keep what they show.
    if (cancelamentos_) return;
    PermissoesController* c = controller_.get();
    cancelamentos_ = caixaPermissao(QStringLiteral("Cancelamento de itens, vendas e pagamentos"), c->validarCancelamentos(),
                                    [c](bool v) { c->setValidarCancelamentos(v); });
    addField(cancelamentos_);
    reimpressao_ = caixaPermissao(QStringLiteral("Reimpressão de tickets"), c->validarReimpressaoTicket(),
                                  [c](bool v) { c->setValidarReimpressaoTicket(v); });
    addField(reimpressao_);
    transferencia_ = caixaPermissao(QStringLiteral("Transferência de produtos entre mesas"),
                                    c->validarTransferenciaItensAtendimento(),
                                    [c](bool v) { c->setValidarTransferenciaItensAtendimento(v); });
    addField(transferencia_);
    complemento_ = caixaPermissao(QStringLiteral("Cadastrar itens de complemento na venda"),
                                  c->validarCadastrarItemComplemento(),
                                  [c](bool v) { c->setValidarCadastrarItemComplemento(v); });
    addField(complemento_);
    desconto_ = caixaPermissao(QStringLiteral("Aplicar descontos"), c->validarDesconto(), [this, c](bool v) {
        c->setValidarDesconto(v);
        // limite_ is still null when this lambda is made. It is read through this at the time of
        // the toggle, after the lines below have set it.
        limite_->setHabilitado(v);
    });
    addField(desconto_);
    limite_ = new LimiteDescontoFormField(c->valorMaximoDesconto(), [c](double v) { c->setValorMaximoDesconto(v); });
    limite_->setHabilitado(c->validarDesconto());
    addField(limite_);
    // Filling the fields is no change of the user's.
    c->formChanged = false;
}
