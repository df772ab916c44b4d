/*
 * Builds the form for the default outgoing tax row and keeps it in step with its controller. The
 * base form calls preencher through its onLoaded option, which copies the loaded values into the
 * fields. After that, typing in a percentage writes straight to the loaded settings, while the two
 * lookups go through a picker dialog and a controller setter. Both ways of changing a lookup end
 * in atualizarTextos, which also decides whether the percentages show.
 */
#include "modules/administrativo/fiscal/submodules/configuracao_fiscal_saida/configuracao_fiscal_saida_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "modules/administrativo/financeiro_config/components/financeiro_config_fields.h"
#include "modules/administrativo/fiscal/components/fiscal_search_widgets.h"
#include "modules/administrativo/fiscal/submodules/configuracao_fiscal_saida/configuracao_fiscal_saida_controller.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/page_ui_widget.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Lets the constructor build its options inside the initialiser list, where the base class needs
// them.
ScaffoldForm::Options opcoes(std::function<void()> preencher)
{
    ScaffoldForm::Options o;
    o.onLoaded = std::move(preencher);
    return o;
}

}  // namespace

// The base is initialised before c_, so it takes its copy of the controller before the move
// empties the parameter. The lambda captures a page whose fields don't exist yet, so it must not
// run before the constructor body has made them.
ConfiguracaoFiscalSaidaPage::ConfiguracaoFiscalSaidaPage(std::shared_ptr<ConfiguracaoFiscalSaidaController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Configuração fiscal padrão"), controller, opcoes([this] { preencher(); }), parent),
      c_(std::move(controller))
{
    setObjectName(QStringLiteral("ConfiguracaoFiscalSaidaPage"));
    c_->ui = std::make_shared<PageUiWidget>(this);
    ConfiguracaoFiscalSaidaController* c = c_.get();

    auto* texto = new QLabel(QStringLiteral("A configuração fiscal padrão será utilizada pelos produtos que estiverem com a opção "
                                            "\"Utilizar padrão\" habilitada."));
    texto->setWordWrap(true);
    addWidget(texto);

    BuscaWidget::Options ic;
    ic.label = QStringLiteral("CSOSN ICMS");
    ic.key = QStringLiteral("CSOSN ICMS");
    ic.required = true;
    ic.showClear = false;
    ic.onTap = [this] { detach(escolherIcms()); };
    icms_ = new BuscaWidget(ic);
    addField(icms_);

    // The edit is dropped while the percentages are not in use or no settings are loaded, so text
    // in the hidden field can't leak into the row.
    reducao_ = new PercentualFormField(QStringLiteral("Redução da base de cálculo efetiva"), 0, [c](double v) {
        if (c->usaPercentuais() && c->configFiscal.peek()) c->configFiscal.peek()->setPRedBcEfetIcms(v);
    });
    addField(reducao_);
    aliquota_ = new PercentualFormField(QStringLiteral("Alíquota do ICMS efetiva"), 0, [c](double v) {
        if (c->usaPercentuais() && c->configFiscal.peek()) c->configFiscal.peek()->setPAliqEfetIcms(v);
    });
    addField(aliquota_);

    BuscaWidget::Options pc;
    pc.label = QStringLiteral("CST PIS/COFINS");
    pc.key = QStringLiteral("CST PIS/COFINS");
    pc.required = true;
    pc.showClear = false;
    pc.onTap = [this] { detach(escolherPisCofins()); };
    pisCofins_ = new BuscaWidget(pc);
    addField(pisCofins_);

    atualizarTextos();
    // Last on purpose: preencher dereferences all four fields, so loading must not begin before
    // they exist.
    start();
}

ConfiguracaoFiscalSaidaPage::~ConfiguracaoFiscalSaidaPage() = default;

// Missing settings and unset percentages both show as zero. The changed flag is cleared at the
// end, so filling the fields doesn't count as an edit by the user.
void ConfiguracaoFiscalSaidaPage::preencher()
{
    const auto& s = c_->configFiscal.peek();
    reducao_->edit()->setText(DoubleExtension::numberFormat(s ? s->pRedBcEfetIcms.peek().value_or(0) : 0, 2));
    aliquota_->edit()->setText(DoubleExtension::numberFormat(s ? s->pAliqEfetIcms.peek().value_or(0) : 0, 2));
    atualizarTextos();
    c_->formChanged = false;
}

void ConfiguracaoFiscalSaidaPage::atualizarTextos()
{
    const SituacaoTributariaIcmsDto* icms = c_->sitTribIcms.peek();
    const SituacaoTributariaPisCofinsDto* pis = c_->sitTribPisCofins.peek();
    icms_->setText(icms ? icms->display() : QString());
    pisCofins_->setText(pis ? pis->display() : QString());
    const bool percentuais = c_->usaPercentuais();
    reducao_->setVisible(percentuais);
    aliquota_->setVisible(percentuais);
}

// The page may be destroyed while the picker is open, so self is tested before any member is
// touched. A cancelled picker leaves the settings and the changed flag alone.
QCoro::Task<void> ConfiguracaoFiscalSaidaPage::escolherIcms()
{
    QPointer<ConfiguracaoFiscalSaidaPage> self(this);
    const std::optional<SituacaoTributariaIcmsDto> escolhida =
        co_await SituacaoTributariaIcmsSearchWidget::abrir(this, QStringLiteral("CSOSN ICMS"), SituacaoTributariaIcmsDto::lista());
    if (!self || !escolhida) co_return;
    // The setter takes a pointer, and escolhida dies with this coroutine, so the matching entry is
    // looked up by code and its address is passed instead.
    c_->setSitTribIcms(&SituacaoTributariaIcmsDto::getByCodigo(escolhida->codigo));
    c_->formChanged = true;
    atualizarTextos();
    icms_->edit()->setFocus();
}

// Same course as escolherIcms, including the test of self after the wait, but for the PIS/COFINS
// lookup.
QCoro::Task<void> ConfiguracaoFiscalSaidaPage::escolherPisCofins()
{
    QPointer<ConfiguracaoFiscalSaidaPage> self(this);
    const std::optional<SituacaoTributariaPisCofinsDto> escolhida = co_await SituacaoTributariaPisCofinsSearchWidget::abrir(
        this, QStringLiteral("CST PIS/COFINS"), SituacaoTributariaPisCofinsDto::lista());
    if (!self || !escolhida) co_return;
    c_->setSitTribPisCofins(&SituacaoTributariaPisCofinsDto::getByCodigo(escolhida->codigo));
    c_->formChanged = true;
    atualizarTextos();
    pisCofins_->edit()->setFocus();
}
