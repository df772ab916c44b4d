#pragma once

#include <vector>

#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_schema.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<NotaFiscalInutilizacaoDto>;
extern template class EntityRepositoryLocal<NotaFiscalInutilizacaoDto>;
extern template class SingleTableRepositoryLocal<NotaFiscalInutilizacaoDto>;

// The stored number voids. Every outside value travels as a bound argument.
class INotaFiscalInutilizacaoRepositoryLocal : public SingleTableRepositoryLocal<NotaFiscalInutilizacaoDto> {
public:
    // The live voids requested between the two times; with `fimExclusivo` strictly before `fim`.
    virtual std::vector<NotaFiscalInutilizacaoDto> getByFilters(const QDateTime& inicio, const QDateTime& fim,
                                                                bool fimExclusivo = false) const = 0;
    // The numbers from `inicial` to `final` (only `inicial` when it is not below `final`) that
    // are neither a note nor a live void of that model, series and environment; ascending.
    virtual std::vector<int> numeracoesNaoUtilizadas(EnumModelo modelo, int serie, int inicial, int final, bool producao) const = 0;
    // Whether the range meets a live void of that model and series, or shares a first or last
    // number with any stored one (whatever its environment: the unique keys know none).
    virtual bool jaInutilizada(EnumModelo modelo, int serie, int inicial, int final) const = 0;
    // Voids sent whose answer is not stored yet (the signed request without the authority's answer),
    // of one device, or of that exact range when given.
    std::vector<NotaFiscalInutilizacaoDto> pendentes(const QString& idDispositivo) const;
    std::optional<NotaFiscalInutilizacaoDto> pendente(EnumModelo modelo, int serie, int inicial, int final) const;
    // A pending void the authority refused: it never stood for a void, so its row goes for good
    // (the range may be voided again).
    void apagarPendente(const NotaFiscalInutilizacaoDto& record) const;
};

class NotaFiscalInutilizacaoRepositoryLocal final : public INotaFiscalInutilizacaoRepositoryLocal {
public:
    NotaFiscalInutilizacaoRepositoryLocal();
    ~NotaFiscalInutilizacaoRepositoryLocal() override;
    const schema::Bound<NotaFiscalInutilizacaoDto>* boundTable() const override { return &NotaFiscalInutilizacaoSchema::table(); }
    void validate(const NotaFiscalInutilizacaoDto& record, bool sincronizacao) const override;

    std::vector<NotaFiscalInutilizacaoDto> getByFilters(const QDateTime& inicio, const QDateTime& fim,
                                                        bool fimExclusivo = false) const override;
    std::vector<int> numeracoesNaoUtilizadas(EnumModelo modelo, int serie, int inicial, int final, bool producao) const override;
    bool jaInutilizada(EnumModelo modelo, int serie, int inicial, int final) const override;
    // The same query over a given connection.
    static std::vector<int> numeracoesNaoUtilizadas(Database& db, EnumModelo modelo, int serie, int inicial, int final, bool producao);
};
