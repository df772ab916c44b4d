#include "modules/administrativo/autorizacao_obter_xml/services/autorizacao_obter_xml_service.h"

AutorizacaoObterXmlService::AutorizacaoObterXmlService(std::shared_ptr<IAutorizacaoObterXmlRepositoryLocal> repository,
                                                       std::shared_ptr<IAutorizacaoObterXmlSincService> sinc)
    : BaseService<AutorizacaoObterXmlDto>(std::move(repository)), sinc_(std::move(sinc))
{
}

// With the centralised base active and no way to it the write is refused, never made local only.
IAutorizacaoObterXmlSincService& AutorizacaoObterXmlService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral(
            "A sincronização dos CPF/CNPJ autorizados a obter o XML com a base centralizada não está disponível."));
    return *sinc_;
}

AutorizacaoObterXmlDto AutorizacaoObterXmlService::onPostBaseCentralizada(const AutorizacaoObterXmlDto& record)
{
    return sinc().post(record);
}

AutorizacaoObterXmlDto AutorizacaoObterXmlService::onPutBaseCentralizada(const AutorizacaoObterXmlDto& record, Transaction*)
{
    return sinc().put(record);
}
