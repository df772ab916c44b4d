#include "modules/administrativo/ponto_impressao_config/controllers/ponto_impressao_config_busca_controller.h"

#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"

PontoImpressaoConfigBuscaController::PontoImpressaoConfigBuscaController(std::shared_ptr<PontoImpressaoConfigService> service,
                                                                         std::shared_ptr<Router> router, const QString& base)
    : RecordListController(std::move(router), base + QStringLiteral("/atualizar"), base + QStringLiteral("/adicionar")),
      service_(std::move(service))
{
}

void PontoImpressaoConfigBuscaController::ordenar(std::vector<PontoImpressaoConfigDto>& list)
{
    // Each key folded once, then compared code unit by code unit.
    std::vector<std::pair<QString, size_t>> chaves;
    chaves.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) chaves.emplace_back(folded(list[i].descricao.value_or(QString())), i);
    std::stable_sort(chaves.begin(), chaves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PontoImpressaoConfigDto> out;
    out.reserve(list.size());
    for (const auto& c : chaves) out.push_back(std::move(list[c.second]));
    list = std::move(out);
}

void PontoImpressaoConfigBuscaController::sort(std::vector<PontoImpressaoConfigDto>& list) { ordenar(list); }

PontoImpressaoConfigBuscaController::Fetcher PontoImpressaoConfigBuscaController::fetcher() const
{
    auto service = service_;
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
