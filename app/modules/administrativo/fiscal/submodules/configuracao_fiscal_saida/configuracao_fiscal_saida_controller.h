#pragma once

#include <memory>

#include "modules/administrativo/fiscal/services/configuracao_fiscal_service.h"
#include "modules/administrativo/fiscal/stores/configuracao_fiscal_store.h"
#include "shared/classes/page_ui.h"
#include "shared/components/scaffolds/scaffold_form.h"

// "Configuração fiscal padrão": the one tax row, edited in its store; the two situations are
// kept here until the save writes them into it.
class ConfiguracaoFiscalSaidaController : public IFormController {
public:
    explicit ConfiguracaoFiscalSaidaController(std::shared_ptr<IConfiguracaoFiscalService> service);

    Observable<std::shared_ptr<ConfiguracaoFiscalStore>> configFiscal{ConfiguracaoFiscalStoreFactory::novo()};
    Observable<const SituacaoTributariaIcmsDto*> sitTribIcms{nullptr};
    Observable<const SituacaoTributariaPisCofinsDto*> sitTribPisCofins{nullptr};
    void setSitTribIcms(const SituacaoTributariaIcmsDto* v) { sitTribIcms = v; }
    void setSitTribPisCofins(const SituacaoTributariaPisCofinsDto* v) { sitTribPisCofins = v; }
    // Whether the chosen CSOSN takes the two effective percentages.
    bool usaPercentuais() const;

    QCoro::Task<void> load() override;
    // Any CSOSN but 500 stores both percentages NULL; a success closes the page.
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override { co_return; }
    bool canDelete() const override { return false; }

    std::shared_ptr<IPageUi> ui;

private:
    std::shared_ptr<IConfiguracaoFiscalService> service_;
};
