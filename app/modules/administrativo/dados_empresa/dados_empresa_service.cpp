/*
 * Routes saves of the company record to the synchronisation service through the two hooks that
 * BaseService calls. A post returns the remote answer directly, while a put first completes the
 * answer's city from the local database and then hands it on to the base class.
 */
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"

DadosEmpresaService::DadosEmpresaService(std::shared_ptr<IDadosEmpresaRepositoryLocal> repository,
                                         std::shared_ptr<IDadosEmpresaSincService> sinc)
    : BaseService<DadosEmpresaDto>(repository), empresas_(std::move(repository)), sinc_(std::move(sinc))
{
}

// Throws before post or put is reached, so a missing service ends the save with a message instead
// of a null dereference.
IDadosEmpresaSincService& DadosEmpresaService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A base centralizada está ativa, mas a sincronização dos dados da empresa não está "
                                          "disponível. Os dados não foram salvos."));
    return *sinc_;
}

DadosEmpresaDto DadosEmpresaService::onPostBaseCentralizada(const DadosEmpresaDto& record)
{
    return sinc().post(record);
}

DadosEmpresaDto DadosEmpresaService::onPutBaseCentralizada(const DadosEmpresaDto& record, Transaction* txn)
{
    DadosEmpresaDto answer = sinc().put(record);
    if (answer.endereco.cidade) {
        // The answer names the city by id; the local row must exist.
        if (txn) {
            // Reading through the caller's transaction lets the lookup see rows that transaction
            // has written but not yet committed.
            answer.endereco.cidade = empresas_->cidades().getByIdInTransaction(*answer.endereco.cidade, *txn);
        } else {
            auto db = SQFLiteHelper::getDb();
            // The lookup needs a transaction, so without a caller's one a short one is opened for
            // this read alone.
            Transaction leitura(*db);
            answer.endereco.cidade = empresas_->cidades().getByIdInTransaction(*answer.endereco.cidade, leitura);
            leitura.commit();
        }
    }
    return BaseService::onPutBaseCentralizada(answer, txn);
}
