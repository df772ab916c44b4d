#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_dispositivo/config_dispositivo_service.h"
#include "shared/stores/observable.h"

class IEmpresaAtual;
class IEstadoAplicacao;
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

// What the screen reads of the global state: the company in force and the synchronisation's
// progress; both or none.
struct ConfigDispositivoEstado {
    std::shared_ptr<IEmpresaAtual> empresa;
    std::shared_ptr<IEstadoAplicacao> aplicacao;

    ConfigDispositivoEstado(std::shared_ptr<IEmpresaAtual> e, std::shared_ptr<IEstadoAplicacao> a)
        : empresa(std::move(e)), aplicacao(std::move(a))
    {
    }
    // The one object that is both.
    template <typename G>
        requires(std::is_base_of_v<IEmpresaAtual, G> && std::is_base_of_v<IEstadoAplicacao, G>)
    ConfigDispositivoEstado(const std::shared_ptr<G>& g) : empresa(g), aplicacao(g)
    {
    }
};

class ConfigDispositivoController {
public:
    ConfigDispositivoController(std::shared_ptr<IConfigDispositivoService> service, std::shared_ptr<INotaFiscalService> notas,
                                ConfigDispositivoEstado estado);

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
    ConfigDispositivoEstado estado_;
};
