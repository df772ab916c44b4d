#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_dispositivo/config_dispositivo_service.h"
#include "shared/stores/observable.h"

class AppController;
class INotaFiscalService;

// The observable form of the device settings row.
class ConfigDispositivoStore {
public:
    BaseDtoFields base;
    Observable<bool> manterTelaSempreAtiva{false};

    // Sets the option and switches the screen wake lock with it; raises when the platform refuses.
    void setManterTelaSempreAtiva(bool value);
    // New base fields with a new id, the option off.
    void novo();
    void fromDto(const ConfigDispositivoDto& dto);
    ConfigDispositivoDto toDto() const;
    QString toString() const;
};

class ConfigDispositivoController {
public:
    ConfigDispositivoController(std::shared_ptr<IConfigDispositivoService> service, std::shared_ptr<INotaFiscalService> notas,
                                std::shared_ptr<AppController> app);

    ConfigDispositivoStore configStore;
    Observable<bool> loading{true};

    // From the global copy of the company record, read each time.
    bool isCnpj() const;
    int validLength() const { return isCnpj() ? 14 : 11; }
    QString labelCpfCnpj() const { return isCnpj() ? QStringLiteral("CNPJ") : QStringLiteral("CPF"); }
    // Changes not yet sent to the centralised base (an observed read).
    int qtdDadosPendentes() const;

    QCoro::Task<void> load();
    // The wake lock follows first; the row is saved only when it did.
    QCoro::Task<void> onManterTelaSempreAtivaChanged(bool value);
    // Checks the typed document and the pending changes, then purges; gives the notes cleared.
    QCoro::Task<int> onConfirmLimparXmls(QString texto, std::function<void(const QString&)> progresso);

private:
    std::shared_ptr<IConfigDispositivoService> service_;
    std::shared_ptr<INotaFiscalService> notas_;
    std::shared_ptr<AppController> app_;
};
