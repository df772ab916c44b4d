/*
 * Supplies a list screen with the stored voids of note numbers, newest first, and formats each as
 * a tile. The whole list is read and sorted on a worker; the search text filters nothing and
 * tapping a row does nothing. Adding is handed to a callback given at construction.
 */
#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_busca_controller.h"

#include <algorithm>

#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"
#include "shared/classes/background.h"

NotaFiscalInutilizacaoBuscaController::NotaFiscalInutilizacaoBuscaController(std::shared_ptr<INotaFiscalInutilizacaoService> service,
                                                                             std::function<QCoro::Task<void>()> abrirCadastro)
    : service_(std::move(service)), abrirCadastro_(std::move(abrirCadastro))
{
}

void NotaFiscalInutilizacaoBuscaController::ordenar(std::vector<NotaFiscalInutilizacaoDto>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const NotaFiscalInutilizacaoDto& a, const NotaFiscalInutilizacaoDto& b) {
        // A missing date becomes an invalid QDateTime, which compares below valid ones, so undated
        // records go last; equal dates keep their incoming order.
        return a.dataInutilizacao.value_or(QDateTime()) > b.dataInutilizacao.value_or(QDateTime());
    });
}

ListTile NotaFiscalInutilizacaoBuscaController::tile(const NotaFiscalInutilizacaoDto& r)
{
    const QString data = r.dataInutilizacao ? r.dataInutilizacao->date().toString(QStringLiteral("dd/MM/yyyy")) : QString();
    // With serie 1 and numbers 10 to 15 the title ends in "série 1 - faixa Nº 10 até 15".
    return {Modelo::descricao(r.modelo) + QStringLiteral(" - série %1 - faixa Nº %2 até %3").arg(r.serie).arg(r.numeracaoInicial).arg(r.numeracaoFinal),
            data + QStringLiteral(" - ") + r.justificativa,
            {}};
}

QCoro::Task<std::vector<NotaFiscalInutilizacaoDto>> NotaFiscalInutilizacaoBuscaController::fetch()
{
    // The job holds its own shared_ptr instead of `this`, so the service outlives a controller
    // destroyed during the read.
    auto service = service_;
    // Read and sorted on a worker, over its own copy of the list.
    auto job = [service] {
        std::vector<NotaFiscalInutilizacaoDto> todas = service->getAll();
        ordenar(todas);
        return todas;
    };
    QCoro::Task<std::vector<NotaFiscalInutilizacaoDto>> leitura = Background::run(job);
    std::vector<NotaFiscalInutilizacaoDto> todas = co_await std::move(leitura);
    co_return todas;
}

std::vector<NotaFiscalInutilizacaoDto> NotaFiscalInutilizacaoBuscaController::where(const std::vector<NotaFiscalInutilizacaoDto>& list,
                                                                                    const QString&)
{
    return list;
}

void NotaFiscalInutilizacaoBuscaController::sort(std::vector<NotaFiscalInutilizacaoDto>& list) { ordenar(list); }

QCoro::Task<void> NotaFiscalInutilizacaoBuscaController::onTap(const NotaFiscalInutilizacaoDto&) { co_return; }

QCoro::Task<void> NotaFiscalInutilizacaoBuscaController::addItem()
{
    // Without a callback adding does nothing; calling an empty std::function would throw.
    if (!abrirCadastro_) co_return;
    QCoro::Task<void> aberta = abrirCadastro_();
    co_await std::move(aberta);
}
