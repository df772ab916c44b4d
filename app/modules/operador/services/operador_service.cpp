#include "modules/operador/services/operador_service.h"

#include "modules/operador/services/i_operador_sinc_service.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace operador_detail {
// True when the shared database has the table.
bool tabelaExiste(Database& db, const QString& tabela)
{
    return !db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {tabela}).empty();
}

std::shared_ptr<IOperadorRepositoryLocal> repositorioOperador(std::shared_ptr<IOperadorRepositoryLocal> r)
{
    return r ? std::move(r) : std::make_shared<OperadorRepositoryLocal>();
}
}  // namespace operador_detail

bool IOperadorService::permitirAcesso(const QString& login, const QString& senha)
{
    const std::optional<OperadorDto> operador = getByLoginAndSenha(login, senha);
    if (!operador) throw AppException(QStringLiteral("Login ou senha inválidos."));
    return operador->funcao == EnumFuncaoOperador::admin;
}

OperadorService::OperadorService(std::shared_ptr<IOperadorRepositoryLocal> repository,
                                 std::shared_ptr<IOperadorSincService> sinc)
    : BaseService<OperadorDto>(operador_detail::repositorioOperador(repository)),
      operadores_(std::static_pointer_cast<IOperadorRepositoryLocal>(BaseService<OperadorDto>::repository)),
      sinc_(std::move(sinc))
{
}

OperadorService::~OperadorService() = default;

std::vector<OperadorDto> OperadorService::getAll()
{
    auto db = SQFLiteHelper::getDb();
    if (!operador_detail::tabelaExiste(*db, operadores_->getTableName())) return {};
    return operadores_->getAll();
}

std::optional<OperadorDto> OperadorService::getByLoginAndSenha(const QString& login, const QString& senha)
{
    return operadores_->getByLoginAndSenha(login, senha);
}

std::optional<OperadorDto> OperadorService::getByLogin(const QString& login) { return operadores_->getByLogin(login); }

std::optional<OperadorDto> OperadorService::getById(const std::optional<QString>& id) { return operadores_->getById(id); }

void OperadorService::redefinirSenha(OperadorDto& operador) { operadores_->redefinirSenha(operador); }

IOperadorSincService& OperadorService::sinc() const
{
    if (!sinc_) throw AppException(QStringLiteral("A sincronização de usuários com a base centralizada não está disponível."));
    return *sinc_;
}

// The local rules first: a record the database would refuse is not sent.
OperadorDto OperadorService::onPostBaseCentralizada(const OperadorDto& record)
{
    operadores_->validate(record, false);
    return sinc().post(record);
}

OperadorDto OperadorService::onPutBaseCentralizada(const OperadorDto& record, Transaction*)
{
    operadores_->validate(record, false);
    return sinc().put(record);
}

// The deletion time is already stamped: a deletion goes as an update.
std::optional<OperadorDto> OperadorService::onDeleteBaseCentralizada(const OperadorDto& record) { return sinc().put(record); }
