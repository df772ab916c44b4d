#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "modules/operador/dtos/operador_dto.h"
#include "modules/operador/repositories/operador_repository_local.h"
#include "shared/repositories/base_service.h"

class IOperadorSincService;

// What the global state and the screens ask of the operators' service. The lookups that need
// a database fail closed in the base form: no operator matches.
class IOperadorService {
public:
    virtual ~IOperadorService() = default;
    // Every operator that is not deleted, ordered by name.
    virtual std::vector<OperadorDto> getAll() = 0;
    // The active operator with exactly this login and password (no trimming, case-sensitive).
    virtual std::optional<OperadorDto> getByLoginAndSenha(const QString& /*login*/, const QString& /*senha*/)
    {
        return std::nullopt;
    }
    virtual std::optional<OperadorDto> getByLogin(const QString& /*login*/) { return std::nullopt; }
    // True when the credentials are an administrator's; "Login ou senha inválidos." when they
    // match no active operator (without telling which part was wrong).
    virtual bool permitirAcesso(const QString& login, const QString& senha);
};

// The operators of table "operador" of the shared database. A database without that table has
// no operators. While the centralised base is active a save goes to it first through the sync
// service and the server's copy is stored; without a sync service bound such a save is refused
// and nothing is written.
class OperadorService : public BaseService<OperadorDto>, public IOperadorService {
public:
    explicit OperadorService(std::shared_ptr<IOperadorRepositoryLocal> repository = nullptr,
                             std::shared_ptr<IOperadorSincService> sinc = nullptr);
    ~OperadorService() override;

    std::vector<OperadorDto> getAll() override;
    std::optional<OperadorDto> getByLoginAndSenha(const QString& login, const QString& senha) override;
    std::optional<OperadorDto> getByLogin(const QString& login) override;
    std::optional<OperadorDto> getById(const std::optional<QString>& id);
    // The password-recovery write: one local transaction, queued for the synchronisation while
    // the centralised base is active.
    void redefinirSenha(OperadorDto& operador);

    OperadorDto onPostBaseCentralizada(const OperadorDto& record) override;
    OperadorDto onPutBaseCentralizada(const OperadorDto& record, Transaction* txn) override;
    std::optional<OperadorDto> onDeleteBaseCentralizada(const OperadorDto& record) override;

    std::shared_ptr<IOperadorRepositoryLocal> operadorRepository() const { return operadores_; }

private:
    IOperadorSincService& sinc() const;

    std::shared_ptr<IOperadorRepositoryLocal> operadores_;
    std::shared_ptr<IOperadorSincService> sinc_;
};
