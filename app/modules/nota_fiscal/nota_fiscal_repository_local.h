#pragma once

#include <functional>
#include <vector>

#include "modules/nota_fiscal/dtos/nota_fiscal_linha_dto.h"
#include "modules/nota_fiscal/nota_fiscal_schema.h"
#include "shared/repositories/single_table_repository_local.h"

enum class EnumOrdenacaoNotaFiscal { porData, porNumSerie };

extern template class BaseRepositoryLocal<NotaFiscalDto>;
extern template class EntityRepositoryLocal<NotaFiscalDto>;
extern template class SingleTableRepositoryLocal<NotaFiscalDto>;

// The "nota_fiscal" rows. Every outside value travels as a bound argument.
class INotaFiscalRepositoryLocal : public SingleTableRepositoryLocal<NotaFiscalDto> {
public:
    using Progresso = std::function<void(const QString& mensagem)>;

    // `fimExclusivo`: the end bound is strict, for a period given as [start, next day 00:00:00.000)
    // so that no fraction of the last second is left out.
    virtual std::vector<NotaFiscalDto> getByFilters(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                    const std::vector<EnumSituacaoNotaFiscal>& situacoes,
                                                    std::optional<EnumModelo> modelo = std::nullopt,
                                                    EnumOrdenacaoNotaFiscal ordenacao = EnumOrdenacaoNotaFiscal::porData,
                                                    bool ascendente = false, bool ignorarXmlsExcluidos = false,
                                                    bool fimExclusivo = false) const = 0;
    // The same notes with only what a list of them shows (model, series, number, issue time,
    // value, state): no XML, which a year of notes would read for nothing.
    virtual std::vector<NotaFiscalDto> getResumoByFilters(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                          const std::vector<EnumSituacaoNotaFiscal>& situacoes,
                                                          std::optional<EnumModelo> modelo, EnumOrdenacaoNotaFiscal ordenacao,
                                                          bool ascendente) const
    {
        return getByFilters(inicio, fim, situacoes, modelo, ordenacao, ascendente);
    }
    // The same notes as the rows of a list of them.
    virtual std::vector<NotaFiscalLinhaDto> getLinhasByFilters(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                               const std::vector<EnumSituacaoNotaFiscal>& situacoes,
                                                               std::optional<EnumModelo> modelo, EnumOrdenacaoNotaFiscal ordenacao,
                                                               bool ascendente) const
    {
        std::vector<NotaFiscalLinhaDto> out;
        for (const NotaFiscalDto& n : getResumoByFilters(inicio, fim, situacoes, modelo, ordenacao, ascendente))
            out.push_back(NotaFiscalLinhaDto::daNota(n));
        return out;
    }
    // This device's pending notes (undefined or not sent), by creation time.
    virtual std::vector<NotaFiscalDto> getPendentes(const QString& idDispositivo, const std::optional<QDateTime>& fim,
                                                    const std::optional<QDateTime>& inicio, std::optional<bool> arquivada,
                                                    std::optional<int> serie) const = 0;
    virtual std::vector<NotaFiscalSerieDto> getSeriesComNotasPendentes(const QString& idDispositivo) const = 0;
    virtual std::vector<NotaFiscalSerieDto> getSeriesComNotasEmitidas() const = 0;
    // The largest number of the live notes of that series and model, 0 when none.
    virtual int getUltimoNumeroBySerieModelo(int serie, EnumModelo modelo, Transaction* txn = nullptr) const = 0;
    virtual std::optional<NotaFiscalDto> getByIdNotaFiscalReferenciada(const QString& id) const = 0;
    // The live note of that access key.
    virtual std::optional<NotaFiscalDto> getByChaveAcesso(const QString& chave) const = 0;
    virtual int getQuantidadeNotasOfflines(const QString& idDispositivo) const = 0;
    virtual void vincularNotaSubstituta(const QString& id, const QString& idSubstituta) = 0;
    // Clears the XML of finished notes in batches; the number of notes cleared.
    virtual int limparXmls(const Progresso& progresso) = 0;
};

class NotaFiscalRepositoryLocal final : public INotaFiscalRepositoryLocal {
public:
    NotaFiscalRepositoryLocal();
    ~NotaFiscalRepositoryLocal() override;
    const schema::Bound<NotaFiscalDto>* boundTable() const override { return &NotaFiscalSchema::table(); }

    std::vector<NotaFiscalDto> getByFilters(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                            const std::vector<EnumSituacaoNotaFiscal>& situacoes,
                                            std::optional<EnumModelo> modelo = std::nullopt,
                                            EnumOrdenacaoNotaFiscal ordenacao = EnumOrdenacaoNotaFiscal::porData,
                                            bool ascendente = false, bool ignorarXmlsExcluidos = false,
                                            bool fimExclusivo = false) const override;
    std::vector<NotaFiscalDto> getResumoByFilters(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                  const std::vector<EnumSituacaoNotaFiscal>& situacoes, std::optional<EnumModelo> modelo,
                                                  EnumOrdenacaoNotaFiscal ordenacao, bool ascendente) const override;
    std::vector<NotaFiscalLinhaDto> getLinhasByFilters(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                       const std::vector<EnumSituacaoNotaFiscal>& situacoes, std::optional<EnumModelo> modelo,
                                                       EnumOrdenacaoNotaFiscal ordenacao, bool ascendente) const override;
    std::vector<NotaFiscalDto> getPendentes(const QString& idDispositivo, const std::optional<QDateTime>& fim,
                                            const std::optional<QDateTime>& inicio, std::optional<bool> arquivada,
                                            std::optional<int> serie) const override;
    std::vector<NotaFiscalSerieDto> getSeriesComNotasPendentes(const QString& idDispositivo) const override;
    std::vector<NotaFiscalSerieDto> getSeriesComNotasEmitidas() const override;
    int getUltimoNumeroBySerieModelo(int serie, EnumModelo modelo, Transaction* txn = nullptr) const override;
    std::optional<NotaFiscalDto> getByIdNotaFiscalReferenciada(const QString& id) const override;
    std::optional<NotaFiscalDto> getByChaveAcesso(const QString& chave) const override;
    // Every sale linked to that note loses the link (the note is being deleted in `txn`).
    static void desvincularVendas(const QString& idNotaFiscal, Transaction& txn);
    int getQuantidadeNotasOfflines(const QString& idDispositivo) const override;
    void vincularNotaSubstituta(const QString& id, const QString& idSubstituta) override;
    int limparXmls(const Progresso& progresso) override;
    // The purge over a given connection, in batches of `lote` notes.
    static int limparXmls(Database& db, const Progresso& progresso, int lote = 200);
};

namespace NotaFiscalLeitura {
// The live note with that id; none when it does not exist.
std::optional<NotaFiscalDto> getById(const QString& id);
}  // namespace NotaFiscalLeitura
