#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/financeiro_config/services/financeiro_config_service.h"
#include "shared/classes/page_ui.h"
#include "shared/components/scaffolds/record_form_controller.h"

// The "Crediário" page's state: the one settings record, edited in place by the fields' save
// step and stored by `save`, which then closes the page.
class FinanceiroConfigController : public RecordFormController<FinanceiroConfigDto> {
public:
    explicit FinanceiroConfigController(std::shared_ptr<FinanceiroConfigService> service);

    QCoro::Task<void> load() override;
    bool canDelete() const override { return false; }

    // What the fields start from: the record's values, the defaults without one.
    EnumTipoJuros tipoJuros() const;
    double jurosPercentual() const;
    double multaPercentual() const;
    int diasCarencia() const;

    // Each writes into the loaded record; nothing without one.
    void setTipoJuros(EnumTipoJuros tipo);
    void setJurosPercentual(double valor);
    void setMultaPercentual(double valor);
    void setDiasCarencia(int dias);

    const std::optional<FinanceiroConfigDto>& registro() const { return registro_; }
    // The page the controller closes after a save; set by the page.
    std::shared_ptr<IPageUi> ui;

protected:
    FinanceiroConfigDto recordToSave() const override;
    // Without a loaded record there is nothing to store: refused, and the page stays open.
    Storer storer() const override;
    Storer remover() const override;
    void saved(const FinanceiroConfigDto& record) override;
    void deleted(const FinanceiroConfigDto&) override {}

private:
    std::shared_ptr<FinanceiroConfigService> service_;
    std::optional<FinanceiroConfigDto> registro_;
};
