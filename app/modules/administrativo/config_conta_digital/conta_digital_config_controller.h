#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_conta_digital/stores/conta_digital_config_store.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/pix_config/stores/pix_config_store.h"

class IContaDigitalConfigService;
class PixConfigService;

// The "Conta Digital" page's state: copies of the caller's stores, saved in two steps.
class ContaDigitalConfigController {
public:
    struct Dependencias {
        std::shared_ptr<IContaDigitalConfigService> contaDigital;
        std::shared_ptr<PixConfigService> pix;
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::function<QString()> appName;
    };
    explicit ContaDigitalConfigController(Dependencias d);

    void load(const std::shared_ptr<ContaDigitalConfigStore>& conta, const std::shared_ptr<PixConfigStore>& pix);
    // The company's address and CPF/CNPJ, needed by the activation; DadosEmpresaIncompletoException.
    void validar() const;
    QString painelUrl(bool registerApp) const;
    QCoro::Task<QString> registrarAplicativo(QString codigo);
    // The account first, then PIX; the second failing leaves the first saved.
    QCoro::Task<void> save();

    std::shared_ptr<ContaDigitalConfigStore> config = ContaDigitalConfigStoreFactory::novo();
    std::shared_ptr<PixConfigStore> pixConfig = std::make_shared<PixConfigStore>(false, false);
    bool formChanged = false;

private:
    Dependencias d_;
};
