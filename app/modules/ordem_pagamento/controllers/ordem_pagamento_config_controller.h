#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_dto.h"
#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"
#include "shared/stores/observable.h"

class IDispositivoPOSVinculado;
class IOrdemPagamentoConfigPosService;
class IOrdemPagamentoConfigService;
class QWidget;

// "Ordem de Pagamento": the company's settings row and the terminals paired for payment orders.
// Service calls run on the pool; the pairing and unpairing behind a modal progress dialog.
class OrdemPagamentoConfigController {
public:
    using Dispositivos = std::vector<std::shared_ptr<IDispositivoPOSVinculado>>;
    struct Dependencias {
        std::shared_ptr<IOrdemPagamentoConfigService> config;
        std::shared_ptr<IOrdemPagamentoConfigPosService> pos;
        // The naming dialog over the paired list and the terminal just paired: the name, or none.
        std::function<QCoro::Task<std::optional<QString>>(QWidget* contexto, Dispositivos pareados,
                                                           std::shared_ptr<IDispositivoPOSVinculado> novo)>
            nomear;
    };

    explicit OrdemPagamentoConfigController(Dependencias d);

    Observable<OrdemPagamentoConfigDto> store;
    Observable<std::vector<OrdemPagamentoConfigPosDto>> possVinculados;
    Observable<bool> isLoading{false};
    // Nothing on this page sets it.
    Observable<bool> formChanged{false};
    bool canDelete() const { return false; }

    QCoro::Task<void> load();
    // Pairs with the code ("Conectando POS..."), then asks for the name: a name not blank is
    // stored and the row appended; none leaves the row under the service's name for the next load.
    QCoro::Task<void> vincularPOS(QWidget* contexto, const QString& codigo);
    // Unpairs at the service and removes the row ("Removendo POS...").
    QCoro::Task<void> desvincularPOS(QWidget* contexto, OrdemPagamentoConfigPosDto pos);

private:
    Dependencias d_;
};
