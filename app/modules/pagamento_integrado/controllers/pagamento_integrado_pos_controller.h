#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pagamento_integrado/dtos/pagamento_integrado_pos_dto.h"
#include "shared/stores/observable.h"

struct BaseCentralizadaDto;
class IDispositivoPOSVinculado;
class PagamentoHub;
class PagamentoIntegradoConfigService;
class PagamentoIntegradoPOSService;
class QWidget;

// The paired terminals and this device's name at the hub. Service calls run on the pool.
class PagamentoIntegradoPOSController {
public:
    using Dispositivos = std::vector<std::shared_ptr<IDispositivoPOSVinculado>>;
    struct Dependencias {
        std::shared_ptr<PagamentoIntegradoPOSService> pos;
        std::shared_ptr<PagamentoIntegradoConfigService> config;
        std::function<BaseCentralizadaDto()> baseCentralizada;
        // A hub of its own for each pairing.
        std::function<QCoro::Task<std::shared_ptr<PagamentoHub>>()> novoHub;
        // The naming dialog over the paired list and the announced terminal: the name, or none.
        std::function<QCoro::Task<std::optional<QString>>(QWidget* contexto, Dispositivos pareados,
                                                           std::shared_ptr<IDispositivoPOSVinculado> novo)>
            nomear;
        int tempoLimiteVinculacaoMs = 10000;
    };

    explicit PagamentoIntegradoPOSController(Dependencias d);

    Observable<bool> isLoading{false};
    Observable<std::vector<PagamentoIntegradoPOSDto>> aplicativos;
    // The text of the page's "Nome deste dispositivo" field.
    Observable<QString> nomeDispositivo;

    QCoro::Task<void> load();
    // Pairs with the code (upper-cased), names the terminal and stores it; a blank name saves nothing.
    QCoro::Task<void> adicionaNovoPOS(QWidget* contexto, const QString& codigo);
    QCoro::Task<void> remover(PagamentoIntegradoPOSDto pos);
    // Stores `nomeDispositivo` (trimmed), making the settings row when there is none.
    QCoro::Task<void> alterarNomeDispositivo();

private:
    Dependencias d_;
};
