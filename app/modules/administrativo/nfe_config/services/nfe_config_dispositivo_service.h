#pragma once

#include <optional>
#include <vector>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "shared/repositories/base_service.h"

// The device rows of the centralised base, as far as the NF-e settings need them: the series
// check and the device's series written with the settings.
class INfeConfigDispositivoService {
public:
    using RemoteSave = BaseService<DispositivoClienteDto>::RemoteSave;
    virtual ~INfeConfigDispositivoService() = default;
    // The NFC-e series of the company's other devices.
    virtual std::vector<int> getSeriesNfceUtilizadas() = 0;
    virtual std::optional<DispositivoClienteDto> getByIdDispositivo(const QString& idDispositivo) = 0;
    virtual std::vector<DispositivoClienteDto> getBySerieNfce(int serie) = 0;
    // The two halves of a save inside the caller's transaction: the centralised base first,
    // before the transaction opens, then the local row inside it.
    virtual RemoteSave saveOrUpdateRemoto(const DispositivoClienteDto& record) = 0;
    virtual DispositivoClienteDto saveOrUpdateInTransaction(RemoteSave& answer, Transaction& txn) = 0;
};
