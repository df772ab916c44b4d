/*
 * Carries the PIX settings between the services and the stores that the page edits. Loading fills
 * the stores, and saving writes the whole PIX store and then takes in the record the service
 * returns, so loading has to come first for the existing values to be kept.
 */
#include "modules/administrativo/pix_config/pix_config_controller.h"

#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/administrativo/pix_config/services/pix_config_service.h"
#include "shared/classes/background.h"

PixConfigController::PixConfigController(std::shared_ptr<PixConfigService> pix, std::shared_ptr<IContaDigitalConfigService> contaDigital,
                                         AbrirRota abrir)
    : pix_(std::move(pix)), contaDigital_(std::move(contaDigital)), abrir_(std::move(abrir))
{
    isLoading = true;
}

QCoro::Task<void> PixConfigController::load()
{
    isLoading = true;
    try {
        if (const auto dto = pix_->getFirst()) pixConfigStore->fromDto(*dto);
        if (contaDigital_)
            if (const auto conta = contaDigital_->getFirst()) contaDigitalConfigStore->fromDto(*conta);
    } catch (...) {
        // Cleared on failure too, since PixConfigPage::podeSair refuses to leave while it is true.
        isLoading = false;
        throw;
    }
    isLoading = false;
    co_return;
}

QCoro::Task<void> PixConfigController::save()
{
    // The record is copied before the background work starts, so edits made meanwhile do not reach
    // the worker.
    const PixConfigDto record = pixConfigStore->toDto();
    auto service = pix_;
    auto work = [service, record] { return service->saveOrUpdate(record); };
    QCoro::Task<PixConfigDto> running = Background::run(work);
    const PixConfigDto saved = co_await std::move(running);
    pixConfigStore->fromDto(saved);
    // Reached only after a successful save; an exception leaves the form marked as changed.
    formChanged = false;
}

QCoro::Task<void> PixConfigController::goToConfigContaDigital()
{
    if (!abrir_) co_return;
    QVariantMap args;
    args.insert(QStringLiteral("contaDigital"), QVariant::fromValue(contaDigitalConfigStore));
    args.insert(QStringLiteral("pixConfig"), QVariant::fromValue(pixConfigStore));
    const QString caminho = ContaDigitalConfigRota::caminho({});
    QCoro::Task<QVariant> aberta = abrir_(caminho, args);
    const QVariant volta = co_await std::move(aberta);
    // A page closed without a result gives a null pointer here, and the present store is kept.
    if (auto salvo = volta.value<std::shared_ptr<ContaDigitalConfigStore>>()) contaDigitalConfigStore = salvo;
}

namespace ContaDigitalConfigRota {
QString caminho(const std::function<bool(const QString&)>& existe)
{
    const QString catalogo = QString::fromLatin1(kCatalogo);
    if (existe ? existe(catalogo) : Router::resolvesInApplication(catalogo)) return catalogo;
    return QString::fromLatin1(kConfiguracoes);
}
}  // namespace ContaDigitalConfigRota
