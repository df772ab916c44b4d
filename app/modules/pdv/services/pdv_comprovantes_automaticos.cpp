/*
 * Prints a finished sale's receipts without asking the user: the NF-e switches and the fiscal note
 * come in through two narrow readers, and the receipt service does the printing. A progress object
 * kept between calls and tied to the sale's id carries the state of a run that broke off; it is
 * dropped once a run ends without an exception.
 */
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/pdv/services/pdv_comprovantes_automaticos.h"

#include <QCoro/QCoroTask>

#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/conta_pagar_receber/dtos/conta_pagar_receber_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

std::optional<NotaFiscalDto> NotaFiscalImpressaoLeituraLocal::getById(const QString& id) { return NotaFiscalLeitura::getById(id); }

std::optional<NfeConfigImpressao> NfeConfigImpressaoLeituraLocal::getConfig()
{
    // A missing service and a missing settings row give the same answer, nullopt, which the
    // receipt service can tell apart from both switches being off.
    const std::optional<NfeConfigDto> c = nfe_ ? nfe_->getFirst() : std::nullopt;
    if (!c) return std::nullopt;
    NfeConfigImpressao r;
    r.isNfcHabilitada = c->habilitada();
    r.imprimirComprovanteNaoFiscal = c->imprimirComprovanteNaoFiscal.value_or(false);
    return r;
}

PdvComprovantesAutomaticos::PdvComprovantesAutomaticos(std::shared_ptr<IComprovanteService> comprovantes,
                                                       std::shared_ptr<INotaFiscalImpressaoLeitura> notas,
                                                       std::shared_ptr<INfeConfigImpressaoLeitura> nfe)
    : comprovantes_(std::move(comprovantes)), notas_(std::move(notas)), nfe_(std::move(nfe))
{
}

bool PdvComprovantesAutomaticos::temImpressoesAutomaticas(EnumModelo modelo, bool emitirNota, const VendaDto& venda)
{
    // Before the save the sale and the order are the same record.
    return comprovantes_->temImpressoesAutomaticas(modelo, nfe_ ? nfe_->getConfig() : std::nullopt, emitirNota, venda, venda);
}

QCoro::Task<void> PdvComprovantesAutomaticos::impressoesAutomaticas(std::optional<QString> idNotaFiscal,
                                                                    std::vector<ContaPagarReceberDto> contas, VendaDto salva,
                                                                    VendaDto finalizada)
{
    // Progress left by a failed run serves the same sale only; a different id starts from nothing,
    // so one sale's printed steps are not taken for another's.
    if (!progresso_ || idVendaEmCurso_ != salva.base.id) {
        progresso_ = std::make_shared<ImpressoesAutomaticasProgresso>();
        idVendaEmCurso_ = salva.base.id;
    }
    // This share keeps the run's progress alive across the await, even if the member is replaced
    // meanwhile.
    std::shared_ptr<ImpressoesAutomaticasProgresso> progresso = progresso_;
    // The id passed in wins over the one in the saved sale, and is written back below so that the
    // sale and the note handed over agree.
    const std::optional<QString> id = idNotaFiscal ? idNotaFiscal : salva.idNotaFiscal;
    std::optional<NotaFiscalDto> nota = id && notas_ ? notas_->getById(*id) : std::nullopt;
    if (id) salva.idNotaFiscal = id;
    QList<ContaPagarReceberDto> lista(contas.begin(), contas.end());
    QCoro::Task<void> t = comprovantes_->impressoesAutomaticas(nfe_ ? nfe_->getConfig() : std::nullopt, std::move(nota), std::move(lista),
                                                              std::move(salva), std::move(finalizada), progresso);
    co_await std::move(t);
    // Not reached when printing throws, which is what leaves the progress for a retry. The
    // comparison spares a progress another run may have put in place during the await.
    if (progresso_ == progresso) progresso_.reset();
}
