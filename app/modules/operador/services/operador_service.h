#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "modules/operador/dtos/operador_dto.h"

class IOperadorRepositoryLocal;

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
// no operators.
class OperadorService : public IOperadorService {
public:
    explicit OperadorService(std::shared_ptr<IOperadorRepositoryLocal> repository = nullptr);
    ~OperadorService() override;

    std::vector<OperadorDto> getAll() override;
    std::optional<OperadorDto> getByLoginAndSenha(const QString& login, const QString& senha) override;
    std::optional<OperadorDto> getByLogin(const QString& login) override;
    std::optional<OperadorDto> getById(const std::optional<QString>& id);
    // Inserts a new record or updates it; validation and triggers decide, nothing is written on
    // a refusal.
    OperadorDto saveOrUpdate(OperadorDto& record);
    void deleteRecord(OperadorDto& record);

    std::shared_ptr<IOperadorRepositoryLocal> repository() const { return repository_; }

private:
    std::shared_ptr<IOperadorRepositoryLocal> repository_;
};
