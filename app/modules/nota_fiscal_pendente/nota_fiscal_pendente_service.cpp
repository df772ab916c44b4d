/*
 * Runs the blocking operations on one pending note by joining the local note table, the issuing
 * service and the NCM table. The three exchanges with the authority pass through one wrapper,
 * which refreshes the caller's note from the table when an exchange fails and lets the failure go
 * on. Archiving and plain updates go straight to the table.
 */
#include "modules/nota_fiscal_pendente/nota_fiscal_pendente_service.h"

#include "fiskaro/src/nfe/envi_nfe.h"
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "shared/exceptions/app_exception.h"

NotaFiscalPendenteService::NotaFiscalPendenteService(std::shared_ptr<NotaFiscalService> notaFiscalService,
                                                     std::shared_ptr<INotaFiscalRepositoryLocal> notas,
                                                     std::shared_ptr<INcmConfigRepositoryLocal> ncm)
    : service_(std::move(notaFiscalService)), notas_(std::move(notas)), ncm_(std::move(ncm))
{
}

// The period arrives as start then end, but the repository takes the end first. Both have the same
// type, so the compiler would not notice an exchanged pair.
std::vector<NotaFiscalDto> NotaFiscalPendenteService::carregarNotasPendentes(const QString& idDispositivo,
                                                                             const std::optional<QDateTime>& inicio,
                                                                             const std::optional<QDateTime>& fim,
                                                                             std::optional<bool> arquivada, std::optional<int> serie)
{
    return notas_->getPendentes(idDispositivo, fim, inicio, arquivada, serie);
}

// Returns what `fn` returns, leaving `nota` as `fn` left it on success. On failure `nota` is
// replaced by the stored row, provided it has been saved before and the row still exists;
// otherwise it stays as it was.
template <typename Fn>
auto NotaFiscalPendenteService::trocar(NotaFiscalDto& nota, Fn&& fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (...) {
        // The issuing service works on its own copy: what it stored before failing is the row.
        if (!nota.base.isNew()) {
            try {
                if (std::optional<NotaFiscalDto> gravada = notas_->getById(nota.base.id)) nota = std::move(*gravada);
            } catch (...) {  // the first failure is the one to report
            }
        }
        // The inner handler has already ended here, so this rethrows the exchange's own exception,
        // not one from reading the row.
        throw;
    }
}

NotaFiscalDto NotaFiscalPendenteService::transmitirNotaFiscal(NotaFiscalDto& nota)
{
    return trocar(nota, [&] { return service_->transmitir(nota); });
}

NotaFiscalDto NotaFiscalPendenteService::atualizarSituacaoBySefaz(NotaFiscalDto& nota)
{
    return trocar(nota, [&] { return service_->atualizarSituacaoBySefaz(nota); });
}

std::optional<NotaFiscalDto> NotaFiscalPendenteService::tratarNotaFiscalIndefinida(NotaFiscalDto& nota)
{
    // A batch the authority still holds is only queried: cancelling or voiding is for a note of
    // unknown fate.
    if (nota.situacao == EnumSituacaoNotaFiscal::loteEmProcessamento)
        return std::optional<NotaFiscalDto>(atualizarSituacaoBySefaz(nota));
    return trocar(nota, [&] { return service_->tratarNotaFiscalIndefinida(nota); });
}

// Works on its own copy: if the update throws, the caller's note keeps its old flag. Callers must
// take the returned note to see the change.
NotaFiscalDto NotaFiscalPendenteService::arquivarNotaFiscal(NotaFiscalDto nota)
{
    nota.arquivada = true;
    notas_->update(nota);
    return nota;
}

NotaFiscalDto NotaFiscalPendenteService::desarquivarNotaFiscal(NotaFiscalDto nota)
{
    nota.arquivada = false;
    notas_->update(nota);
    return nota;
}

std::optional<NotaFiscalDto> NotaFiscalPendenteService::getById(const QString& id)
{
    return notas_->getById(id);
}

void NotaFiscalPendenteService::update(const NotaFiscalDto& nota)
{
    if (nota.base.isNew()) throw AppException(QStringLiteral("Nota fiscal não está salva."));
    // The caller's note is const, so whatever the repository writes into its argument stays in
    // this copy.
    NotaFiscalDto copia = nota;
    notas_->update(copia);
}

bool NotaFiscalPendenteService::precisaGerarXmlPorNcm(const NotaFiscalDto& nota)
{
    // A note with no sent batch answers false without touching the NCM table.
    const std::optional<fiskaro::EnviNFe> envi = nota.autorizacao.getEnviNFe();
    return envi && NotaFiscalService::precisaGerarXmlPorNcm(*envi, *ncm_);
}
