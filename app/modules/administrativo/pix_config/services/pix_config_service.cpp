/*
 * Puts checks in front of saving the Pix settings, both locally and through the centralised base.
 * A save first consults the catalogue's payment methods, and the two remote calls validate the
 * record before sending it.
 */
#include "modules/administrativo/pix_config/services/pix_config_service.h"

#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"

// The base class is initialised first and copies the pointer, so moving it into configs_
// afterwards is harmless.
PixConfigService::PixConfigService(std::shared_ptr<IPixConfigRepositoryLocal> repository,
                                   std::shared_ptr<ConfiguracaoCatalogoFormasPagamentoService> formasPagamento,
                                   std::shared_ptr<IPixConfigSincService> sinc)
    : BaseService<PixConfigDto>(repository), configs_(std::move(repository)), formasPagamento_(std::move(formasPagamento)),
      sinc_(std::move(sinc))
{
}

PixConfigDto PixConfigService::saveOrUpdate(PixConfigDto record)
{
    // Runs before the write, so an exception here leaves the row untouched. Without the payment
    // service this check is skipped.
    if (formasPagamento_) {
        ConfiguracaoCatalogoFormasPagamentoService::Mudancas m;
        m.pixCatalogoHabilitado = record.catalogoHabilitado;
        formasPagamento_->validarFormasPagamento(m);
    }
    return BaseService<PixConfigDto>::saveOrUpdate(record);
}

IPixConfigSincService& PixConfigService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização das configurações do pix com a base centralizada não está disponível."));
    return *sinc_;
}

PixConfigDto PixConfigService::onPostBaseCentralizada(const PixConfigDto& record)
{
    configs_->validate(record, false);
    return sinc().post(record);
}

PixConfigDto PixConfigService::onPutBaseCentralizada(const PixConfigDto& record, Transaction*)
{
    configs_->validate(record, false);
    return sinc().put(record);
}
