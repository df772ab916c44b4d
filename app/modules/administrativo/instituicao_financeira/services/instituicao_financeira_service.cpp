/*
 * Saves an edited list of institutions in two phases, the remote calls first and the local writes
 * after them in one transaction. RemoteSave entries carry the records from one phase to the other,
 * with a flag that tells new ones from known ones. The post and put hooks forward to the optional
 * synchronisation service.
 */
#include "modules/administrativo/instituicao_financeira/services/instituicao_financeira_service.h"

#include <algorithm>

InstituicaoFinanceiraService::InstituicaoFinanceiraService(std::shared_ptr<IInstituicaoFinanceiraRepositoryLocal> repository,
                                                           std::shared_ptr<IInstituicaoFinanceiraSincService> sinc)
    : BaseService<InstituicaoFinanceiraDto>(std::move(repository)), sinc_(std::move(sinc))
{
}

IInstituicaoFinanceiraSincService& InstituicaoFinanceiraService::sinc() const
{
    // The constructor accepts a null service, so its absence comes to light here, at the first
    // remote call that needs it.
    if (!sinc_)
        throw AppException(
            QStringLiteral("A sincronização das instituições financeiras com a base centralizada não está disponível."));
    return *sinc_;
}

InstituicaoFinanceiraDto InstituicaoFinanceiraService::onPostBaseCentralizada(const InstituicaoFinanceiraDto& record)
{
    return sinc().post(record);
}

// The transaction is left unnamed because the remote put takes no part in it.
InstituicaoFinanceiraDto InstituicaoFinanceiraService::onPutBaseCentralizada(const InstituicaoFinanceiraDto& record, Transaction*)
{
    return sinc().put(record);
}

std::vector<InstituicaoFinanceiraService::RemoteSave> InstituicaoFinanceiraService::salvarListaRemoto(
    std::vector<InstituicaoFinanceiraDto> lista)
{
    // Removed before listed; an entry added and removed in the same edit was never stored.
    std::erase_if(lista, [](const InstituicaoFinanceiraDto& i) { return i.base.isNew() && i.base.isDeleted(); });
    // Stable, so the order inside both groups is kept: A, B (deleted), C becomes B, A, C.
    std::stable_partition(lista.begin(), lista.end(), [](const InstituicaoFinanceiraDto& i) { return i.base.isDeleted(); });
    std::vector<RemoteSave> out;
    out.reserve(lista.size());
    for (const auto& i : lista) out.push_back(saveRemote(i));
    return out;
}

std::vector<InstituicaoFinanceiraDto> InstituicaoFinanceiraService::salvarListaInTransaction(std::vector<RemoteSave>& respostas,
                                                                                               Transaction& txn)
{
    // Written in place: a rollback puts the common fields of these very records back.
    const bool ativada = BaseCentralizadaContext::ativada();
    std::vector<InstituicaoFinanceiraDto> out;
    out.reserve(respostas.size());
    for (auto& r : respostas) {
        // A new record takes the id its insert returns. With the centralised base on, a known
        // record may still be missing locally, so it is looked up inside the same transaction and
        // inserted when absent. With it off, the lookup is skipped and the record is updated
        // directly.
        if (r.novo) r.record.base.id = repository->saveInTransaction(r.record, txn, ativada);
        else if (!ativada || repository->dataExists(r.record.base.id, &txn)) repository->updateInTransaction(r.record, txn, ativada);
        else repository->saveInTransaction(r.record, txn, ativada);
        // Copied after the save, so the result already holds the id of a new record.
        out.push_back(r.record);
    }
    return out;
}

std::vector<InstituicaoFinanceiraDto> InstituicaoFinanceiraService::salvarLista(std::vector<InstituicaoFinanceiraDto> lista)
{
    // Declared before the transaction and so destroyed after it: if an exception unwinds this
    // method, the records are still there while the transaction ends.
    auto respostas = salvarListaRemoto(std::move(lista));
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    auto out = salvarListaInTransaction(respostas, txn);
    txn.commit();
    return out;
}
