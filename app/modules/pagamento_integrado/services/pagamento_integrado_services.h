#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "modules/pagamento_integrado/repositories/pagamento_integrado_repositories.h"
#include "shared/repositories/base_service.h"

struct BaseCentralizadaDto;
class IDispositivoClienteRepositoryLocal;

// The payment settings row. Blocking: run off the UI thread.
class PagamentoIntegradoConfigService : public BaseService<PagamentoIntegradoConfigDto> {
public:
    explicit PagamentoIntegradoConfigService(
        std::shared_ptr<PagamentoIntegradoConfigRepositoryLocal> repository = std::make_shared<PagamentoIntegradoConfigRepositoryLocal>(),
        std::shared_ptr<IDispositivoClienteRepositoryLocal> dispositivos = nullptr);

    // The row's name; else, with the base active, this device's registration name (empty when
    // unnamed); else the signed-in user's login name.
    QString getNomeDispositivo(const BaseCentralizadaDto& base) const;
    // The row, made once when missing: v1 id, the name above, a v4 serial.
    PagamentoIntegradoConfigDto getOuCriar(const BaseCentralizadaDto& base);
    // The row's name and serial read on the calling thread, only when the database is free this
    // instant (two columns of one row from the page cache); none when it is busy or has no row:
    // then run the blocking calls above off the UI thread. The UI thread never waits for another
    // thread's transaction.
    struct NomeESerial {
        QString nomeDispositivo;
        QString serialDispositivo;
    };
    std::optional<NomeESerial> lerSemEsperar() const;
    // Sets the name (trimmed), making the row with a fresh serial when there is none.
    PagamentoIntegradoConfigDto alterarNomeDispositivo(const QString& nome);

    // The login name of the user running the program.
    std::function<QString()> nomeUsuarioSistema;

private:
    std::shared_ptr<IDispositivoClienteRepositoryLocal> dispositivos_;
};

// The paired terminals: saves (validation, duplicate trigger), soft delete, the live list.
class PagamentoIntegradoPOSService : public BaseService<PagamentoIntegradoPOSDto> {
public:
    explicit PagamentoIntegradoPOSService(
        std::shared_ptr<PagamentoIntegradoPOSRepositoryLocal> repository = std::make_shared<PagamentoIntegradoPOSRepositoryLocal>())
        : BaseService<PagamentoIntegradoPOSDto>(std::move(repository))
    {
    }
};

namespace PagamentoIntegradoSerial {
QString novo();  // a version 4 UUID in its text form
}
