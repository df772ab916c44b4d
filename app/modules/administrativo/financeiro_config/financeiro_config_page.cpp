/*
 * Builds the form for the interest type, interest, fine and grace days, and binds each field to
 * the controller. Values travel two ways: preencher() copies the controller's record into the
 * fields after a load, and the callback of each field writes its value back into that record. The
 * controller also receives a handle to the page, through which it closes it after a save.
 */
#include "modules/administrativo/financeiro_config/financeiro_config_page.h"

#include <QComboBox>
#include <QLineEdit>

#include "modules/administrativo/financeiro_config/components/financeiro_config_fields.h"
#include "modules/administrativo/financeiro_config/financeiro_config_controller.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/page_ui_widget.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/validators/validator.h"

namespace {

ScaffoldForm::Options financeiroConfigOptions(std::function<void()> preencher)
{
    ScaffoldForm::Options o;
    o.onLoaded = std::move(preencher);
    return o;
}

}  // namespace

// The base is initialised before controller_, so it must get a copy of the pointer; the move comes
// afterwards. The lambda may capture this early because it is only stored here.
FinanceiroConfigPage::FinanceiroConfigPage(std::shared_ptr<FinanceiroConfigController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Crediário"), controller, financeiroConfigOptions([this] { preencher(); }), parent),
      controller_(std::move(controller))
{
    setObjectName(QStringLiteral("FinanceiroConfigPage"));
    // The callbacks capture this plain pointer; controller_ keeps the object alive for the page.
    FinanceiroConfigController* c = controller_.get();
    controller_->ui = std::make_shared<PageUiWidget>(this);

    // With a controller that has not loaded yet, the fields start at simples and 0, and
    // preencher() replaces those values.
    tipoJuros_ = new TipoJurosFormField(c->tipoJuros(), [c](EnumTipoJuros t) { c->setTipoJuros(t); });
    addField(tipoJuros_);
    juros_ = new PercentualFormField(QStringLiteral("Juros"), c->jurosPercentual(), [c](double v) { c->setJurosPercentual(v); });
    addField(juros_);
    multa_ = new PercentualFormField(QStringLiteral("Multa"), c->multaPercentual(), [c](double v) { c->setMultaPercentual(v); });
    addField(multa_);

    NumericUpDownFormFieldWidget::Options dias;
    dias.label = QStringLiteral("Dias de carência");
    dias.required = true;
    dias.initialValue = c->diasCarencia();
    dias.minimo = 0;
    dias.step = 1;
    // Marked as required, yet an empty field stores 0: only the maximum is checked.
    dias.validator = [](const QString& text) -> std::optional<QString> {
        const utilvano::ValorMaximoValidator maximo(PercentualFormField::kValorMaximo);
        if (maximo.hasError(text)) return maximo.getMessage();
        return std::nullopt;
    };
    // The cast drops any fraction: 2.9 is stored as 2 days.
    dias.onSaved = [c](double v) { c->setDiasCarencia(static_cast<int>(v)); };
    carencia_ = new NumericUpDownFormFieldWidget(dias);
    carencia_->edit()->setObjectName(QStringLiteral("Dias de carência"));
    addField(carencia_);
    // Comes last because preencher() dereferences the four field pointers, which are null until
    // set above.
    start();
}

void FinanceiroConfigPage::preencher()
{
    const FinanceiroConfigController& c = *controller_;
    // The entry is found by its stored code, not by position; findData gives -1 for an unknown
    // code, which leaves the combo without a selection.
    tipoJuros_->combo()->setCurrentIndex(tipoJuros_->combo()->findData(TipoJuros::value(c.tipoJuros())));
    juros_->edit()->setText(DoubleExtension::numberFormat(c.jurosPercentual(), 2));
    multa_->edit()->setText(DoubleExtension::numberFormat(c.multaPercentual(), 2));
    carencia_->setValue(c.diasCarencia());
}
