#include "app_controller.h"

#include <mutex>

#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "modules/administrativo/sincronizacao/services/sincronizacao_service.h"
#include "shared/api/api_context.h"
#include "shared/repositories/base_centralizada_context.h"

// What the persistence bases and the REST clients read of the centralised base: a copy of the
// saved row's fields, safe to read from any thread.
class AppController::ContextoBaseCentralizada final : public IBaseCentralizadaContext {
public:
    bool ativada() const override
    {
        std::lock_guard lock(mutex_);
        return ativada_;
    }
    QString idDispositivo() const override
    {
        std::lock_guard lock(mutex_);
        return info_.idDispositivo;
    }
    BaseCentralizadaApiInfo info() const
    {
        std::lock_guard lock(mutex_);
        return info_;
    }
    void atualizar(const BaseCentralizadaDto& row)
    {
        std::lock_guard lock(mutex_);
        ativada_ = row.ativada;
        info_.ambienteNuvem = !AmbienteServidorCloud::redeLocal(row.ambienteServidorCloud);
        info_.ipServidorLocal = row.ipServidorLocal;
        info_.idDispositivo = row.idDispositivo;
    }

private:
    mutable std::mutex mutex_;
    bool ativada_ = false;
    BaseCentralizadaApiInfo info_;
};

void AppController::atualizarInstanciaBaseCentralizada(const BaseCentralizadaDto& row)
{
    baseCentralizada.atualizarDe(row);
    if (!contextoBase_) {
        contextoBase_ = std::make_shared<ContextoBaseCentralizada>();
        contextoBase_->atualizar(row);
        BaseCentralizadaContext::install(contextoBase_);
        return;
    }
    contextoBase_->atualizar(row);
}

void AppController::carregarBaseCentralizada()
{
    if (!fonteBaseCentralizada) return;
    const std::optional<BaseCentralizadaDto> row = fonteBaseCentralizada();
    if (!row) return;
    atualizarInstanciaBaseCentralizada(*row);
    if (!row->ativada || !row->cargaInicial) return;
    // The service's start re-registers the device once per installation (network), so it runs
    // off this thread; without it the engine starts alone.
    if (iniciarSincronizacao) iniciarSincronizacao();
    else if (motorSincronizacao) motorSincronizacao->start_sync();
}

BaseCentralizadaApiInfo AppController::baseCentralizadaApiInfo() const
{
    return contextoBase_ ? contextoBase_->info() : BaseCentralizadaApiInfo{};
}

void AppController::desligarContextoBaseCentralizada()
{
    // Only ours: a context installed by someone else after us stays.
    if (contextoBase_) BaseCentralizadaContext::installIfCurrent(contextoBase_, nullptr);
}
