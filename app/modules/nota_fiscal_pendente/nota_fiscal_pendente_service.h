#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"

class INotaFiscalRepositoryLocal;
class INcmConfigRepositoryLocal;
class NotaFiscalService;

// What the pending-notes screens do to one note: the table's reads and writes and the issuing
// service's exchanges. Blocking: the stores call it through Background::run.
class INotaFiscalPendenteService {
public:
    virtual ~INotaFiscalPendenteService() = default;
    virtual std::vector<NotaFiscalDto> carregarNotasPendentes(const QString& idDispositivo, const std::optional<QDateTime>& inicio,
                                                              const std::optional<QDateTime>& fim, std::optional<bool> arquivada,
                                                              std::optional<int> serie) = 0;
    // The three exchanges: when one fails, `nota` takes what it left stored (the issuing service
    // may have written the note undefined before failing) and the failure goes on.
    virtual NotaFiscalDto transmitirNotaFiscal(NotaFiscalDto& nota) = 0;
    virtual NotaFiscalDto atualizarSituacaoBySefaz(NotaFiscalDto& nota) = 0;
    // None when the note was deleted after its number was voided.
    virtual std::optional<NotaFiscalDto> tratarNotaFiscalIndefinida(NotaFiscalDto& nota) = 0;
    virtual NotaFiscalDto arquivarNotaFiscal(NotaFiscalDto nota) = 0;
    virtual NotaFiscalDto desarquivarNotaFiscal(NotaFiscalDto nota) = 0;
    virtual std::optional<NotaFiscalDto> getById(const QString& id) = 0;
    // Refuses a note that was never stored.
    virtual void update(const NotaFiscalDto& nota) = 0;
    // Some item of the sent batch carries an NCM missing from the NCM table.
    virtual bool precisaGerarXmlPorNcm(const NotaFiscalDto& nota) = 0;
};

class NotaFiscalPendenteService final : public INotaFiscalPendenteService {
public:
    NotaFiscalPendenteService(std::shared_ptr<NotaFiscalService> notaFiscalService, std::shared_ptr<INotaFiscalRepositoryLocal> notas,
                              std::shared_ptr<INcmConfigRepositoryLocal> ncm);

    std::vector<NotaFiscalDto> carregarNotasPendentes(const QString& idDispositivo, const std::optional<QDateTime>& inicio,
                                                      const std::optional<QDateTime>& fim, std::optional<bool> arquivada,
                                                      std::optional<int> serie) override;
    NotaFiscalDto transmitirNotaFiscal(NotaFiscalDto& nota) override;
    NotaFiscalDto atualizarSituacaoBySefaz(NotaFiscalDto& nota) override;
    std::optional<NotaFiscalDto> tratarNotaFiscalIndefinida(NotaFiscalDto& nota) override;
    NotaFiscalDto arquivarNotaFiscal(NotaFiscalDto nota) override;
    NotaFiscalDto desarquivarNotaFiscal(NotaFiscalDto nota) override;
    std::optional<NotaFiscalDto> getById(const QString& id) override;
    void update(const NotaFiscalDto& nota) override;
    bool precisaGerarXmlPorNcm(const NotaFiscalDto& nota) override;

private:
    template <typename Fn>
    auto trocar(NotaFiscalDto& nota, Fn&& fn) -> decltype(fn());

    std::shared_ptr<NotaFiscalService> service_;
    std::shared_ptr<INotaFiscalRepositoryLocal> notas_;
    std::shared_ptr<INcmConfigRepositoryLocal> ncm_;
};
