#include "modules/cidade/cidade_busca_controller.h"

#include <algorithm>

#include "shared/classes/background.h"
#include "shared/module/router.h"

namespace {

QString semAcentos(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) out.append(c);
    return out;
}

QString chave(const CidadeDto& c) { return semAcentos(c.descricao.value_or(QString()).toLower()); }

}  // namespace

CidadeBuscaController::CidadeBuscaController(std::shared_ptr<CidadeService> service, std::shared_ptr<Router> router)
    : service_(std::move(service)), router_(std::move(router))
{
}

void CidadeBuscaController::ordenar(std::vector<CidadeDto>& list)
{
    std::vector<std::pair<QString, CidadeDto>> keyed;
    keyed.reserve(list.size());
    for (CidadeDto& c : list) keyed.emplace_back(chave(c), std::move(c));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return QString::compare(a.first, b.first) < 0; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = std::move(keyed[i].second);
}

QCoro::Task<std::vector<CidadeDto>> CidadeBuscaController::fetch()
{
    auto service = service_;
    // 5,571 rows: read and sorted off the UI thread.
    auto job = [service] {
        std::vector<CidadeDto> all = service->getAll();
        ordenar(all);
        return all;
    };
    QCoro::Task<std::vector<CidadeDto>> reading = Background::run(job);
    std::vector<CidadeDto> all = co_await std::move(reading);
    co_return all;
}

std::vector<CidadeDto> CidadeBuscaController::where(const std::vector<CidadeDto>& list, const QString& text)
{
    const QString procurado = (text.trimmed().isEmpty() ? text : semAcentos(text)).toLower();
    std::vector<CidadeDto> out;
    for (const CidadeDto& c : list) {
        if (chave(c).contains(procurado) || c.siglaEstado.value_or(QString()).toLower().contains(procurado))
            out.push_back(c);
    }
    return out;
}

void CidadeBuscaController::sort(std::vector<CidadeDto>& list) { ordenar(list); }

QCoro::Task<void> CidadeBuscaController::onTap(const CidadeDto& record)
{
    if (!router_) co_return;
    const QVariantMap args{{QStringLiteral("cidade"), QVariant::fromValue(record)}};
    QCoro::Task<QVariant> opening = router_->push(QStringLiteral("/configuracoes/cidade/atualizar"), args);
    co_await std::move(opening);
}

QCoro::Task<void> CidadeBuscaController::addItem()
{
    if (!router_) co_return;
    QCoro::Task<QVariant> opening = router_->push(QStringLiteral("/configuracoes/cidade/adicionar"), QVariantMap());
    co_await std::move(opening);
}
