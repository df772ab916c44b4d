/*
 * Routes fee writes meant for the centralised base through the synchronisation service, and
 * returns what that service answers. A missing service is tolerated at construction and becomes an
 * error only when a write needs it.
 */
#include "modules/integracoes/delivery/submodules/taxa/services/taxa_delivery_service.h"

#include "shared/stores/base_store_fields.h"

TaxaDeliveryService::TaxaDeliveryService(std::shared_ptr<TaxaDeliveryRepositoryLocal> repository,
                                         std::shared_ptr<ITaxaDeliverySincService> sinc)
    : BaseService<TaxaDeliveryDto>(std::move(repository)), sinc_(std::move(sinc))
{
}

ITaxaDeliverySincService& TaxaDeliveryService::sinc() const
{
    if (!sinc_) throw AppException(QStringLiteral("A sincronização das taxas de entrega com a base centralizada não está disponível."));
    return *sinc_;
}

// The base keys the fee by the id it is sent with: a record that has none gets it here.
TaxaDeliveryDto TaxaDeliveryService::onPostBaseCentralizada(const TaxaDeliveryDto& record)
{
    TaxaDeliveryDto enviado = record;
    // Only the copy gets the id, so the caller learns it from the returned record.
    if (!enviado.base.id) enviado.base.id = BaseStoreFields().id;
    return sinc().post(enviado);
}

TaxaDeliveryDto TaxaDeliveryService::onPutBaseCentralizada(const TaxaDeliveryDto& record, Transaction*) { return sinc().put(record); }

std::optional<TaxaDeliveryDto> TaxaDeliveryService::onDeleteBaseCentralizada(const TaxaDeliveryDto& record)
{
    // A deletion is sent as an ordinary update of the record.
    return sinc().put(record);
}
