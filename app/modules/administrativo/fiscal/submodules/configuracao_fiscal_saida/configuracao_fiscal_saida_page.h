#pragma once

#include <memory>

#include "shared/components/scaffolds/scaffold_form.h"

class BuscaWidget;
class ConfiguracaoFiscalSaidaController;
class PercentualFormField;

// The outgoing default tax settings: CSOSN, the two effective percentages (CSOSN 500 only) and
// the PIS/COFINS CST. The lookups change only through their pickers.
class ConfiguracaoFiscalSaidaPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit ConfiguracaoFiscalSaidaPage(std::shared_ptr<ConfiguracaoFiscalSaidaController> controller, QWidget* parent = nullptr);
    ~ConfiguracaoFiscalSaidaPage() override;

    BuscaWidget* icms() const { return icms_; }
    BuscaWidget* pisCofins() const { return pisCofins_; }
    PercentualFormField* reducao() const { return reducao_; }
    PercentualFormField* aliquota() const { return aliquota_; }
    QCoro::Task<void> escolherIcms();
    QCoro::Task<void> escolherPisCofins();

private:
    void preencher();
    void atualizarTextos();
    std::shared_ptr<ConfiguracaoFiscalSaidaController> c_;
    BuscaWidget* icms_ = nullptr;
    BuscaWidget* pisCofins_ = nullptr;
    PercentualFormField* reducao_ = nullptr;
    PercentualFormField* aliquota_ = nullptr;
};
