#pragma once

#include "modules/operador/dtos/operador_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<OperadorDto>;
extern template class EntityRepositoryLocal<OperadorDto>;
extern template class SingleTableRepositoryLocal<OperadorDto>;

// The lookups of login, password recovery and the administrator's authorisation. Deleted
// operators are invisible to all of them.
class IOperadorRepositoryLocal : public SingleTableRepositoryLocal<OperadorDto> {
public:
    // Exact comparisons of the login and of the stored (encrypted) password.
    virtual std::optional<OperadorDto> getByLoginAndSenha(const QString& login, const QString& senha) const = 0;
    virtual std::optional<OperadorDto> getByLogin(const QString& login) const = 0;
    // Stores a new password in one transaction of its own, without the centralised base's
    // hooks; while that base is active the change is queued for the synchronisation instead.
    virtual void redefinirSenha(OperadorDto& operador) = 0;
};

class OperadorRepositoryLocal final : public IOperadorRepositoryLocal {
public:
    OperadorRepositoryLocal();
    ~OperadorRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("operador"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const OperadorDto& record) const override;
    OperadorDto fromMap(const Row& row) const override;
    void validate(const OperadorDto& record, bool sincronizacao) const override;

    // Always by name: an ordering given by the caller is ignored.
    std::vector<OperadorDto> getAll(const QueryOptions& options = {},
                                    const std::function<bool(const OperadorDto&)>& test = {}) const override;
    std::optional<OperadorDto> getByLoginAndSenha(const QString& login, const QString& senha) const override;
    std::optional<OperadorDto> getByLogin(const QString& login) const override;
    void redefinirSenha(OperadorDto& operador) override;
};
