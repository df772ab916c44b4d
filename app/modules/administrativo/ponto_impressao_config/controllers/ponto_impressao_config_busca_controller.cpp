/*
 * Feeds the print point list: it fetches the points, orders them and names the texts to search.
 * The fetcher already returns a sorted list, and ordenar, shared with sort, keeps both paths in
 * the same order. Its key must stay equal to sortKey, or the two would disagree on where a record
 * belongs.
 */
#include "modules/administrativo/ponto_impressao_config/controllers/ponto_impressao_config_busca_controller.h"

#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "utilvano/extensions/ordenar_por_chave.h"

PontoImpressaoConfigBuscaController::PontoImpressaoConfigBuscaController(std::shared_ptr<PontoImpressaoConfigService> service,
                                                                         std::shared_ptr<Router> router, const QString& base)
    : RecordListController(std::move(router), base + QStringLiteral("/atualizar"), base + QStringLiteral("/adicionar")),
      service_(std::move(service))
{
}

void PontoImpressaoConfigBuscaController::ordenar(std::vector<PontoImpressaoConfigDto>& list)
{
    // A point without a name sorts as an empty text.
    ordenarPorChave(list, [](const PontoImpressaoConfigDto& p) { return folded(p.descricao.value_or(QString())); });
}

void PontoImpressaoConfigBuscaController::sort(std::vector<PontoImpressaoConfigDto>& list) { ordenar(list); }

PontoImpressaoConfigBuscaController::Fetcher PontoImpressaoConfigBuscaController::fetcher() const
{
    auto service = service_;
    // Captures the service pointer and not this, so the worker does not depend on the controller's
    // lifetime.
    return [service] {
        std::vector<PontoImpressaoConfigDto> all = service->getAll();
        ordenar(all);
        return all;
    };
}

QStringList PontoImpressaoConfigBuscaController::searchTexts(const PontoImpressaoConfigDto& p) const
{
    return {p.descricao.value_or(QString()), p.servidor.value_or(QString()), p.porta.value_or(QString())};
}

QString PontoImpressaoConfigBuscaController::sortKey(const PontoImpressaoConfigDto& p) const
{
    return folded(p.descricao.value_or(QString()));
}
