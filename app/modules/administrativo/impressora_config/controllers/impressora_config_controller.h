#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/impressora_config/stores/impressora_config_store.h"
#include "shared/components/scaffolds/scaffold_form.h"

class IComprovanteService;
class ISolicitarPermissaoAdmin;

// The printer settings screen's controller: loads the row, lists printers, prints the test
// page with the unsaved values, saves.
class ImpressoraConfigController : public IFormController {
public:
    struct Dependencias {
        std::shared_ptr<IImpressoraConfigService> service;
        std::shared_ptr<IComprovanteService> comprovantes;
        // Asked before a test print opens the drawer for a logged operator who is no administrator.
        std::shared_ptr<ISolicitarPermissaoAdmin> supervisor;
        std::function<bool()> precisaSupervisor;
        // The usage event of a save; not awaited, failures only logged.
        std::function<void(const ImpressoraConfigDto&)> coletaDados;
        // Closes the screen after a save.
        std::function<void()> fechar;
    };
    explicit ImpressoraConfigController(Dependencias d);

    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override { co_return; }
    bool canDelete() const override { return false; }

    QCoro::Task<void> carregarDispositivosPareados();
    // Takes a listed Bluetooth device into the settings being edited: its name and address, its
    // mode (desabilitado when none), printing on; columns and paper width stay when set. True
    // when the address changed, so the connection to the old device is to be closed.
    bool escolherDispositivoPareado(const ImpressoraConfigDto& dispositivo);
    // `context` parents the supervisor dialog.
    QCoro::Task<void> imprimirTeste(std::optional<QString> command = std::nullopt, QWidget* context = nullptr);
    // Closes the Bluetooth connection; nothing for the other types (this host holds none).
    QCoro::Task<void> desconectarDispositivo();
    void setOnAfterLoad(std::function<void()> f) { onAfterLoad_ = std::move(f); }
    // Linux paths and queue names stay as they are.
    static QString formatPrinterName(const QString& nome);

    Observable<bool> imprimindo{false};
    ImpressoraConfigStore impressora;
    Observable<std::vector<ImpressoraConfigDto>> dispositivosPareados;

private:
    Dependencias d_;
    std::function<void()> onAfterLoad_;
};
