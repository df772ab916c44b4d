/*
 * Saves authorisation entries both to the centralised base and to the local table. A list save has
 * two steps: the remote calls run first and return their results, then those results are written
 * locally inside the caller's transaction. Single posts and puts are forwarded to the
 * synchronisation service, which must be present by the time one is needed.
 */
#include "modules/administrativo/autorizacao_obter_xml/services/autorizacao_obter_xml_service.h"

#include <algorithm>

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

std::vector<AutorizacaoObterXmlService::RemoteSave> AutorizacaoObterXmlService::salvarListaRemoto(std::vector<AutorizacaoObterXmlDto> lista)
{
    // An entry added and removed in the same edit exists nowhere yet, so there is nothing to send
    // or delete.
    std::erase_if(lista, [](const AutorizacaoObterXmlDto& a) { return a.base.isNew() && a.base.isDeleted(); });
    // Deletions move to the front and the rest keep their order: A, B (deleted), C becomes B, A,
    // C. If C reuses B's number, writing it before B's deletion would trip the uniqueness trigger.
    std::stable_partition(lista.begin(), lista.end(), [](const AutorizacaoObterXmlDto& a) { return a.base.isDeleted(); });
    std::vector<RemoteSave> out;
    out.reserve(lista.size());
    // An exception here ends the loop, so later entries are not attempted and no results reach the
    // local step.
    for (const auto& a : lista) out.push_back(saveRemote(a));
    return out;
}

std::vector<AutorizacaoObterXmlDto> AutorizacaoObterXmlService::salvarListaInTransaction(std::vector<RemoteSave>& respostas,
                                                                                         Transaction& txn)
{
    std::vector<AutorizacaoObterXmlDto> out;
    out.reserve(respostas.size());
    // Follows the order of the remote results, so deletions are written first here too.
    for (auto& r : respostas) out.push_back(BaseService::saveOrUpdateInTransaction(r, txn));
    return out;
}
