#include "modules/operador/services/operador_service.h"

#include "modules/operador/repositories/operador_repository_local.h"
#include "shared/repositories/base_service.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace operador_detail {
// True when the shared database has the table.
bool tabelaExiste(Database& db, const QString& tabela)
{
    return !db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {tabela}).empty();
}
}  // namespace operador_detail

bool IOperadorService::permitirAcesso(const QString& login, const QString& senha)
{
    const std::optional<OperadorDto> operador = getByLoginAndSenha(login, senha);
    if (!operador) throw AppException(QStringLiteral("Login ou senha inválidos."));
    return operador->funcao == EnumFuncaoOperador::admin;
}

OperadorService::OperadorService(std::shared_ptr<IOperadorRepositoryLocal> repository)
    : repository_(repository ? std::move(repository) : std::make_shared<OperadorRepositoryLocal>())
{
}

OperadorService::~OperadorService() = default;

std::vector<OperadorDto> OperadorService::getAll()
{
    auto db = SQFLiteHelper::getDb();
    if (!operador_detail::tabelaExiste(*db, repository_->getTableName())) return {};
    return repository_->getAll();
}

std::optional<OperadorDto> OperadorService::getByLoginAndSenha(const QString& login, const QString& senha)
{
    return repository_->getByLoginAndSenha(login, senha);
}

std::optional<OperadorDto> OperadorService::getByLogin(const QString& login) { return repository_->getByLogin(login); }

std::optional<OperadorDto> OperadorService::getById(const std::optional<QString>& id) { return repository_->getById(id); }

// The centralised base's hooks keep the record as it is until the operators' synchronisation
// exists: nothing is sent.
OperadorDto OperadorService::saveOrUpdate(OperadorDto& record)
{
    BaseService<OperadorDto> base(repository_);
    return base.saveOrUpdate(record);
}

void OperadorService::deleteRecord(OperadorDto& record)
{
    BaseService<OperadorDto> base(repository_);
    base.deleteRecord(record);
}
