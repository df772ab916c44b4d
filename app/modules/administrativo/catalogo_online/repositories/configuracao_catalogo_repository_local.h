#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/catalogo_online/dtos/configuracao_catalogo_dto.h"
#include "modules/administrativo/catalogo_online/dtos/configuracao_catalogo_formas_pagamento_dto.h"
#include "shared/repositories/child_table_repository_local.h"
#include "shared/repositories/parent_table_repository_local.h"

extern template class BaseRepositoryLocal<CatalogoHorarioAtendimentoDto>;
extern template class ChildTableRepositoryLocal<CatalogoHorarioAtendimentoDto, ConfiguracaoCatalogoDto>;

// The opening hours, written and soft-deleted with their settings row.
class ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal final
    : public ChildTableRepositoryLocal<CatalogoHorarioAtendimentoDto, ConfiguracaoCatalogoDto> {
public:
    ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal();
    ~ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("config_catalogo_horario_atendimento"); }
    QString getParentIdColumnName() const override { return QStringLiteral("id_config_catalogo"); }
    std::vector<CatalogoHorarioAtendimentoDto>& getItens(ConfiguracaoCatalogoDto& parent) const override { return parent.horarios; }
    void create(Batch& batch) const override;
    ColumnValues toMap(const CatalogoHorarioAtendimentoDto& record) const override;
    CatalogoHorarioAtendimentoDto fromMap(const Row& row) const override;
    void validate(const CatalogoHorarioAtendimentoDto& record, bool sincronizacao) const override;
};

extern template class BaseRepositoryLocal<ConfiguracaoCatalogoDto>;
extern template class EntityRepositoryLocal<ConfiguracaoCatalogoDto>;
extern template class ParentTableRepositoryLocal<ConfiguracaoCatalogoDto>;

// The one settings row of the online catalogue and the digital menu, with its opening hours.
class ConfiguracaoCatalogoRepositoryLocal : public ParentTableRepositoryLocal<ConfiguracaoCatalogoDto> {
public:
    ~ConfiguracaoCatalogoRepositoryLocal() override;
    ConfiguracaoCatalogoRepositoryLocal();

    QString getTableName() const override { return QStringLiteral("config_catalogo"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ConfiguracaoCatalogoDto& record) const override;
    // A row of config_catalogo; with the "horarios" column of getFull, its hours too.
    ConfiguracaoCatalogoDto fromMap(const Row& row) const override;
    void validate(const ConfiguracaoCatalogoDto& record, bool sincronizacao) const override;

    // One query: each row with its live hours (all hours with `deleted`), hours by start time.
    std::vector<ConfiguracaoCatalogoDto> getFull(const QueryOptions& options = {},
                                                 const std::function<bool(const ConfiguracaoCatalogoDto&)>& test = {}) const override;

    // The payment methods the catalogue offers through its own list, PIX and the digital account.
    virtual ConfiguracaoCatalogoFormasPagamentoDto getConfigCatalogoFormasPagamento() const;

    // The pointer of the order intake alone: one column of the live row, nothing else.
    virtual void salvarUltimoIdPedidoImportado(const QString& idConfiguracao, qint64 ultimoId) const;

    // Colour digits as the record keeps them: every "#" removed.
    static QString corSemCerquilha(const QString& texto);
    // Eight hex digits at most (ARGB).
    static bool corValida(const QString& digitos);

private:
    std::shared_ptr<ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal> horarios_;
};
using IConfiguracaoCatalogoRepositoryLocal = ConfiguracaoCatalogoRepositoryLocal;
