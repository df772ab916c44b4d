#pragma once

#include <functional>
#include <memory>

#include <QVariant>

#include "modules/administrativo/config_conta_digital/stores/conta_digital_config_store.h"
#include "modules/administrativo/pix_config/stores/pix_config_store.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/stores/observable.h"

class IContaDigitalConfigService;
class PixConfigService;

// The "Pix" page's state, and the page on screen of the QR-code dialog.
class PixConfigController : public IFormController {
public:
    // Opens a route with arguments and gives what the page returned.
    using AbrirRota = std::function<QCoro::Task<QVariant>(const QString& path, const QVariantMap& args)>;

    PixConfigController(std::shared_ptr<PixConfigService> pix, std::shared_ptr<IContaDigitalConfigService> contaDigital,
                        AbrirRota abrir = {});

    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override { co_return; }
    bool canDelete() const override { return false; }

    // Opens the digital-account page with copies of both stores; its saved store replaces ours.
    QCoro::Task<void> goToConfigContaDigital();
    void setPageViewItemActive(int index) { pageActive = index; }

    bool enabled() const { return pixConfigStore->caixaHabilitado || pixConfigStore->catalogoHabilitado; }
    EnumTipoChave tipoChave() const { return pixConfigStore->tipoChave.value_or(EnumTipoChave::cpfOuCnpj); }

    Observable<int> pageActive{0};
    std::shared_ptr<PixConfigStore> pixConfigStore = std::make_shared<PixConfigStore>(false, false);
    std::shared_ptr<ContaDigitalConfigStore> contaDigitalConfigStore = ContaDigitalConfigStoreFactory::novo();

private:
    std::shared_ptr<PixConfigService> pix_;
    std::shared_ptr<IContaDigitalConfigService> contaDigital_;
    AbrirRota abrir_;
};

namespace ContaDigitalConfigRota {
// Where the digital-account page lives: inside the catalogue settings when they are mounted,
// else the settings hub's own route.
QString caminho(const std::function<bool(const QString&)>& existe);
inline constexpr const char* kCatalogo = "/configuracoes/catalogo_online_menu_digital/conta_digital_config";
inline constexpr const char* kConfiguracoes = "/configuracoes/conta_digital_config";
}  // namespace ContaDigitalConfigRota
