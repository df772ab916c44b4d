/*
 * Holds the settings record between load and save: load() fetches it through the service, the
 * setters change that copy in memory, and recordToSave() with storer() hand it back to be written.
 * Until a load succeeds, registro_ is empty, so the getters answer with fallbacks and the setters
 * do nothing.
 */
#include "modules/administrativo/financeiro_config/financeiro_config_controller.h"

FinanceiroConfigController::FinanceiroConfigController(std::shared_ptr<FinanceiroConfigService> service)
    : service_(std::move(service))
{
}

QCoro::Task<void> FinanceiroConfigController::load()
{
    isLoading = true;
    try {
        registro_ = service_->get();
    } catch (...) {
        // Cleared on the failure path too, or the loading state would stay on after the exception.
        // registro_ keeps its previous content when get() throws.
        isLoading = false;
        throw;
    }
    isLoading = false;
    co_return;
}

EnumTipoJuros FinanceiroConfigController::tipoJuros() const
{
    // A record without a type reads like no record at all: simples.
    return registro_ && registro_->tipoJuros ? *registro_->tipoJuros : EnumTipoJuros::simples;
}

double FinanceiroConfigController::jurosPercentual() const { return registro_ ? registro_->jurosPercentual : 0.0; }

double FinanceiroConfigController::multaPercentual() const { return registro_ ? registro_->multaPercentual : 0.0; }

int FinanceiroConfigController::diasCarencia() const { return registro_ ? registro_->carencia : 0; }

void FinanceiroConfigController::setTipoJuros(EnumTipoJuros tipo)
{
    if (registro_) registro_->tipoJuros = tipo;
}

void FinanceiroConfigController::setJurosPercentual(double valor)
{
    if (registro_) registro_->jurosPercentual = valor;
}

void FinanceiroConfigController::setMultaPercentual(double valor)
{
    if (registro_) registro_->multaPercentual = valor;
}

void FinanceiroConfigController::setDiasCarencia(int dias)
{
    if (registro_) registro_->carencia = dias;
}

FinanceiroConfigDto FinanceiroConfigController::recordToSave() const { return registro_.value_or(FinanceiroConfigDto{}); }

FinanceiroConfigController::Storer FinanceiroConfigController::storer() const
{
    // Checked when the storer is requested, before any write starts.
    if (!registro_) throw AppException(QStringLiteral("Configurações financeiras não encontradas."));
    // The lambda holds its own reference to the service, so it does not depend on the controller
    // staying alive.
    return [service = service_](FinanceiroConfigDto record) { return service->saveOrUpdate(record); };
}

FinanceiroConfigController::Storer FinanceiroConfigController::remover() const
{
    return [](FinanceiroConfigDto) -> FinanceiroConfigDto {
        throw AppException(QStringLiteral("Não é permitido deletar a configuração financeira."));
    };
}

void FinanceiroConfigController::saved(const FinanceiroConfigDto& record)
{
    registro_ = record;
    formChanged = false;
    if (ui) ui->close();
}
