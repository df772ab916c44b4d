#include "modules/operador/services/permissoes_service.h"

#include "modules/operador/repositories/permissoes_repository_local.h"
#include "shared/repositories/base_service.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace operador_detail {
bool tabelaExiste(Database& db, const QString& tabela);
}  // namespace operador_detail

PermissoesService::PermissoesService(std::shared_ptr<IPermissoesRepositoryLocal> repository)
    : repository_(repository ? std::move(repository) : std::make_shared<PermissoesRepositoryLocal>())
{
}

PermissoesService::~PermissoesService() = default;

std::optional<PermissoesDto> PermissoesService::getFirst()
{
    auto db = SQFLiteHelper::getDb();
    if (!operador_detail::tabelaExiste(*db, repository_->getTableName())) return std::nullopt;
    return repository_->getFirst();
}

PermissoesDto PermissoesService::saveOrUpdate(PermissoesDto& record)
{
    BaseService<PermissoesDto> base(repository_);
    return base.saveOrUpdate(record);
}
