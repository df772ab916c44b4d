#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "shared/stores/observable.h"

class IDispositivoClienteService;

// The device list of the cash totals: the company's devices when there is a choice, otherwise
// straight on to this device's totals.
class FechamentoCaixaBuscaController {
public:
    struct Dependencias {
        // Absent while the centralised base binds none: this device alone.
        std::shared_ptr<IDispositivoClienteService> dispositivos;
        std::function<bool()> baseAtivada;
        std::function<QString()> idDispositivo;
        // Opens a route of the cash module over the list, or in its place.
        std::function<void(const QString& rota, const QVariantMap& args)> abrir;
        std::function<void(const QString& rota, const QVariantMap& args)> substituir;
    };

    explicit FechamentoCaixaBuscaController(Dependencias dependencias);

    Observable<std::vector<DispositivoClienteDto>> dispositivos;

    // Reads the devices once; a failed read is logged and passed on.
    QCoro::Task<void> load();
    void totaisEmCaixa(const QString& idDispositivo, const QString& nomeDispositivo);
    // By name lower-cased without accents, a missing name as "".
    static std::vector<DispositivoClienteDto> sort(std::vector<DispositivoClienteDto> lista);
    bool meuDispositivo(const DispositivoClienteDto& d) const;

private:
    bool ativada() const { return deps_.baseAtivada && deps_.baseAtivada(); }
    Dependencias deps_;
};
