#pragma once

#include <functional>
#include <memory>

#include "modules/administrativo/config_comprovantes/stores/config_comprovantes_store.h"
#include "shared/components/scaffolds/scaffold_form.h"

class IConfigComprovantesService;

// The receipt settings screen: loads the one row, saves it whole and closes; never deletes.
class ConfigComprovantesController : public IFormController {
public:
    ConfigComprovantesController(std::shared_ptr<IConfigComprovantesService> service, std::function<void()> fechar = {});

    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    // Always refused.
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return false; }
    QString toString() const;

    std::unique_ptr<ConfigComprovantesStore> store;
    // Bumped when the store is replaced, so the page reads the new one.
    Observable<int> carregado{0};

private:
    std::shared_ptr<IConfigComprovantesService> service_;
    std::function<void()> fechar_;
};
