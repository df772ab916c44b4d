#pragma once

#include "modules/operador/log_autenticacao/log_autenticacao_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<LogAutenticacaoDto>;
extern template class EntityRepositoryLocal<LogAutenticacaoDto>;
extern template class SingleTableRepositoryLocal<LogAutenticacaoDto>;

class ILogAutenticacaoRepositoryLocal : public SingleTableRepositoryLocal<LogAutenticacaoDto> {
public:
    // The rows of the log page, unordered. A failing query or an unreadable row fails the call.
    virtual std::vector<RegistroAutenticacaoDto> getRegistos(const FiltroRegistrosAutenticacao& filtro) const = 0;
};

class LogAutenticacaoRepositoryLocal final : public ILogAutenticacaoRepositoryLocal {
public:
    LogAutenticacaoRepositoryLocal();
    ~LogAutenticacaoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("log_autenticacao"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const LogAutenticacaoDto& record) const override;
    LogAutenticacaoDto fromMap(const Row& row) const override;
    std::vector<RegistroAutenticacaoDto> getRegistos(const FiltroRegistrosAutenticacao& filtro) const override;
};

// Writes the rows of the authorisation dialog and reads the log page's.
class ILogAutenticacaoService {
public:
    virtual ~ILogAutenticacaoService() = default;
    // Inserts a new row, updates a stored one; gives the row as stored.
    virtual LogAutenticacaoDto saveOrUpdate(LogAutenticacaoDto& record) = 0;
    virtual std::vector<RegistroAutenticacaoDto> getRegistros(const FiltroRegistrosAutenticacao& filtro) = 0;
};

class LogAutenticacaoService : public ILogAutenticacaoService {
public:
    explicit LogAutenticacaoService(std::shared_ptr<ILogAutenticacaoRepositoryLocal> repository = nullptr);
    LogAutenticacaoDto saveOrUpdate(LogAutenticacaoDto& record) override;
    std::vector<RegistroAutenticacaoDto> getRegistros(const FiltroRegistrosAutenticacao& filtro) override;

private:
    std::shared_ptr<ILogAutenticacaoRepositoryLocal> repository_;
};
