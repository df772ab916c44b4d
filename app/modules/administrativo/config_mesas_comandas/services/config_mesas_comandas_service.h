#pragma once

#include <functional>
#include <memory>

#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/services/i_config_mesas_comandas_service.h"
#include "shared/repositories/base_service.h"

// The settings row. Every save is handed to the global state (`aoSalvar`, bound by the root
// module) so screens see it at once; with the centralised base active it goes there first.
class ConfigMesasComandasService final : public BaseService<ConfigMesasComandasDto>, public IConfigMesasComandasService {
public:
    ConfigMesasComandasService(std::shared_ptr<ConfigMesasComandasRepositoryLocal> repository,
                               std::shared_ptr<IConfigMesasComandasSincService> sinc);

    std::optional<ConfigMesasComandasDto> getFirst() const override { return BaseService::getFirst(); }
    // A failing hand-over is logged and does not undo the save.
    ConfigMesasComandasDto saveOrUpdate(ConfigMesasComandasDto& record);
    // The two halves of saveOrUpdate, for a screen that stores on a worker and hands the saved
    // row to the global state on the UI thread.
    ConfigMesasComandasDto gravar(ConfigMesasComandasDto& record) { return BaseService::saveOrUpdate(record); }
    void publicar(const ConfigMesasComandasDto& salvo);

    ConfigMesasComandasDto onPostBaseCentralizada(const ConfigMesasComandasDto& record) override;
    ConfigMesasComandasDto onPutBaseCentralizada(const ConfigMesasComandasDto& record, Transaction* txn) override;

    std::function<void(const ConfigMesasComandasDto&)> aoSalvar;

private:
    IConfigMesasComandasSincService& sinc() const;
    std::shared_ptr<IConfigMesasComandasSincService> sinc_;
};
