#pragma once

#include "modules/operador/dtos/operador_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// A login remembered on this device: the operator and the password typed then.
struct LoginDto {
    BaseDtoFields base;
    OperadorDto operador;
    // A new row gets a random (version 4) id.
    static LoginDto novo(const OperadorDto& operador);
};

extern template class BaseRepositoryLocal<LoginDto>;
extern template class EntityRepositoryLocal<LoginDto>;
extern template class SingleTableRepositoryLocal<LoginDto>;

class ILoginRepositoryLocal : public SingleTableRepositoryLocal<LoginDto> {
public:
    // The remembered logins whose password is still the operator's: a changed password drops
    // the remembered one out of the join.
    virtual std::vector<LoginDto> buscarOperadores() const = 0;
    virtual std::optional<LoginDto> getByIdOperador(const QString& idOperador) const = 0;
};

class LoginRepositoryLocal final : public ILoginRepositoryLocal {
public:
    LoginRepositoryLocal();
    ~LoginRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("login"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const LoginDto& record) const override;
    LoginDto fromMap(const Row& row) const override;
    void validate(const LoginDto& record, bool sincronizacao) const override;
    std::vector<LoginDto> buscarOperadores() const override;
    std::optional<LoginDto> getByIdOperador(const QString& idOperador) const override;
};

// Rows stay on the device: no centralised-base hooks.
class LoginService {
public:
    explicit LoginService(std::shared_ptr<ILoginRepositoryLocal> repository = nullptr);
    std::vector<LoginDto> buscarOperadores() const { return repository_->buscarOperadores(); }
    std::optional<LoginDto> getByIdOperador(const QString& id) const { return repository_->getByIdOperador(id); }
    LoginDto saveOrUpdate(LoginDto& record);
    void deleteRecord(LoginDto& record);

private:
    std::shared_ptr<ILoginRepositoryLocal> repository_;
};
