#include "modules/fornecedor/services/fornecedor_service.h"

FornecedorService::FornecedorService(std::shared_ptr<IFornecedorRepositoryLocal> repository,
                                     std::shared_ptr<IFornecedorSincService> sinc)
    : IFornecedorService(repository), fornecedores_(std::move(repository)), sinc_(std::move(sinc))
{
}

IFornecedorSincService& FornecedorService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização de fornecedores com a base centralizada não está disponível."));
    return *sinc_;
}

// Checked before the call: a record the local rules refuse never reaches the server.
FornecedorDto FornecedorService::onPostBaseCentralizada(const FornecedorDto& record)
{
    fornecedores_->validate(record, false);
    return sinc().post(record);
}

FornecedorDto FornecedorService::onPutBaseCentralizada(const FornecedorDto& record, Transaction*)
{
    fornecedores_->validate(record, false);
    return sinc().put(record);
}

// The deletion time is already set: a deletion goes as an update.
std::optional<FornecedorDto> FornecedorService::onDeleteBaseCentralizada(const FornecedorDto& record)
{
    return sinc().put(record);
}
