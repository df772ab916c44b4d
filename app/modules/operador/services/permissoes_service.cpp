#include "modules/operador/services/permissoes_service.h"

#include "modules/operador/services/i_permissoes_sinc_service.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace operador_detail {
bool tabelaExiste(Database& db, const QString& tabela);

std::shared_ptr<IPermissoesRepositoryLocal> repositorioPermissoes(std::shared_ptr<IPermissoesRepositoryLocal> r)
{
    return r ? std::move(r) : std::make_shared<PermissoesRepositoryLocal>();
}
}  // namespace operador_detail

PermissoesService::PermissoesService(std::shared_ptr<IPermissoesRepositoryLocal> repository,
                                     std::shared_ptr<IPermissoesSincService> sinc)
    : BaseService<PermissoesDto>(operador_detail::repositorioPermissoes(repository)),
      permissoes_(std::static_pointer_cast<IPermissoesRepositoryLocal>(BaseService<PermissoesDto>::repository)),
      sinc_(std::move(sinc))
{
}

PermissoesService::~PermissoesService() = default;

std::optional<PermissoesDto> PermissoesService::getFirst()
{
    auto db = SQFLiteHelper::getDb();
    if (!operador_detail::tabelaExiste(*db, permissoes_->getTableName())) return std::nullopt;
    return permissoes_->getFirst();
}

IPermissoesSincService& PermissoesService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização das permissões com a base centralizada não está disponível."));
    return *sinc_;
}

PermissoesDto PermissoesService::onPostBaseCentralizada(const PermissoesDto& record)
{
    permissoes_->validate(record, false);
    return sinc().post(record);
}

PermissoesDto PermissoesService::onPutBaseCentralizada(const PermissoesDto& record, Transaction*)
{
    permissoes_->validate(record, false);
    return sinc().put(record);
}

std::optional<PermissoesDto> PermissoesService::onDeleteBaseCentralizada(const PermissoesDto&)
{
    throw AppException(QStringLiteral("As permissões não podem ser excluídas."));
}
