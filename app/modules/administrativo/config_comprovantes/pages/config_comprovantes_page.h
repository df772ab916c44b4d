#pragma once

#include <memory>
#include <vector>

#include "shared/components/scaffolds/scaffold_form.h"

class ConfigComprovantesController;
class SwitchLinhaWidget;

// "Comprovantes": which receipts print by themselves, and the logo switch.
class ConfigComprovantesPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit ConfigComprovantesPage(std::shared_ptr<ConfigComprovantesController> controller, QWidget* parent = nullptr);
    ~ConfigComprovantesPage() override;
    // The switch rows in screen order, the logo last.
    const std::vector<SwitchLinhaWidget*>& linhas() const { return linhas_; }

private:
    void atualizar();
    std::shared_ptr<ConfigComprovantesController> c_;
    std::vector<SwitchLinhaWidget*> linhas_;
    std::vector<std::shared_ptr<void>> reactions_;
};
