#pragma once

#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "shared/repositories/parent_table_repository_local.h"

extern template class BaseRepositoryLocal<FechamentoCaixaFormaPagamentoDto>;
extern template class ChildTableRepositoryLocal<FechamentoCaixaFormaPagamentoDto, FechamentoCaixaDto>;

// The per-form totals of a session, written with it.
class FechamentoCaixaFormaPagamentoRepositoryLocal final
    : public ChildTableRepositoryLocal<FechamentoCaixaFormaPagamentoDto, FechamentoCaixaDto> {
public:
    FechamentoCaixaFormaPagamentoRepositoryLocal();
    ~FechamentoCaixaFormaPagamentoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("fechamento_caixa_forma_pagamento"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const FechamentoCaixaFormaPagamentoDto& record) const override;
    // Reads a plain row and a row of the session's joined query alike.
    FechamentoCaixaFormaPagamentoDto fromMap(const Row& row) const override;
    std::vector<FechamentoCaixaFormaPagamentoDto>& getItens(FechamentoCaixaDto& parent) const override
    {
        return parent.fechamentoCaixaFormaPagamentos;
    }
    QString getParentIdColumnName() const override { return QStringLiteral("id_fechamento_caixa"); }
};

extern template class BaseRepositoryLocal<FechamentoCaixaDto>;
extern template class EntityRepositoryLocal<FechamentoCaixaDto>;
extern template class ParentTableRepositoryLocal<FechamentoCaixaDto>;

class IFechamentoCaixaRepositoryLocal : public ParentTableRepositoryLocal<FechamentoCaixaDto> {
public:
    using EntityRepositoryLocal<FechamentoCaixaDto>::getFull;
    // The sessions with their totals; `idDispositivo` restricts them to one device.
    virtual std::vector<FechamentoCaixaDto> getFull(const QueryOptions& options, const std::optional<QString>& idDispositivo,
                                                    const std::function<bool(const FechamentoCaixaDto&)>& test = {}) const = 0;
    // The device's newest session by creation time; none when that one is deleted.
    virtual std::optional<FechamentoCaixaDto> getCurrent(const std::optional<QString>& idDispositivo) const = 0;
    virtual std::optional<FechamentoCaixaDto> getPrevious(const QString& idFechamentoCaixa, const QString& idDispositivo) const = 0;
    virtual std::optional<FechamentoCaixaDto> getNext(const QString& idFechamentoCaixa, const QString& idDispositivo) const = 0;
    // The first open session of the device that is not its latest opening.
    virtual std::optional<FechamentoCaixaDto> getCaixaAberto(const QString& idDispositivo) const = 0;
    // Closes every stale open session at the opening of the device's next one.
    virtual void verificarCaixasAbertos(const QString& idDispositivo) = 0;
    // This device's latest session: the stored total once closed; while open, its sales minus change.
    virtual TotaisCaixaAtual getTotaisCaixaAtual() const = 0;
};

class FechamentoCaixaRepositoryLocal final : public IFechamentoCaixaRepositoryLocal {
public:
    ~FechamentoCaixaRepositoryLocal() override;
    FechamentoCaixaRepositoryLocal();
    QString getTableName() const override { return QStringLiteral("fechamento_caixa"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const FechamentoCaixaDto& record) const override;
    FechamentoCaixaDto fromMap(const Row& row) const override;

    std::vector<FechamentoCaixaDto> getFull(const QueryOptions& options = {},
                                            const std::function<bool(const FechamentoCaixaDto&)>& test = {}) const override
    {
        return getFull(options, std::nullopt, test);
    }
    std::vector<FechamentoCaixaDto> getFull(const QueryOptions& options, const std::optional<QString>& idDispositivo,
                                            const std::function<bool(const FechamentoCaixaDto&)>& test = {}) const override;
    std::optional<FechamentoCaixaDto> getCurrent(const std::optional<QString>& idDispositivo) const override;
    std::optional<FechamentoCaixaDto> getPrevious(const QString& idFechamentoCaixa, const QString& idDispositivo) const override;
    std::optional<FechamentoCaixaDto> getNext(const QString& idFechamentoCaixa, const QString& idDispositivo) const override;
    std::optional<FechamentoCaixaDto> getCaixaAberto(const QString& idDispositivo) const override;
    void verificarCaixasAbertos(const QString& idDispositivo) override;
    TotaisCaixaAtual getTotaisCaixaAtual() const override;
    // The same for a device, on the given connection.
    static TotaisCaixaAtual totaisCaixaAtual(Database& db, const QString& idDispositivo);

private:
    std::optional<FechamentoCaixaDto> vizinho(const QString& idFechamentoCaixa, const QString& idDispositivo, bool anterior) const;
    std::shared_ptr<FechamentoCaixaFormaPagamentoRepositoryLocal> formas_;
};
