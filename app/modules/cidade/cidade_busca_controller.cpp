/*
 * Loads, sorts and searches the cities and opens their form. Reading and the first sort run in the
 * background; searching uses a per-position cache of folded texts that where() fills as it walks
 * the list. Taps and additions go through the router and do nothing without one.
 */
#include "modules/cidade/cidade_busca_controller.h"

#include <algorithm>

#include "shared/classes/background.h"
#include "shared/module/router.h"
#include "utilvano/extensions/ordenar_por_chave.h"
#include "utilvano/extensions/string_extension.h"

CidadeBuscaController::CidadeBuscaController(std::shared_ptr<CidadeService> service, std::shared_ptr<Router> router)
    : service_(std::move(service)), router_(std::move(router))
{
}

void CidadeBuscaController::ordenar(std::vector<CidadeDto>& list)
{
    // A city without a name sorts as an empty text.
    ordenarPorChave(list, [](const CidadeDto& c) { return dobrarTexto(c.descricao.value_or(QString())); });
}

QCoro::Task<std::vector<CidadeDto>> CidadeBuscaController::fetch()
{
    // The job captures this copy and not the controller, so it does not depend on the controller's
    // lifetime.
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

namespace {

// Returns a reference to avoid copying a text per city on every search; a missing text gives the
// shared empty one. The reference is good only while the optional lives.
const QString& textoDe(const std::optional<QString>& texto)
{
    static const QString vazio;
    return texto ? *texto : vazio;
}

}  // namespace

// Returns the search key for this position, rebuilding it if the name or state there differs from
// the cached one, as after a new sort. The reference holds until the next call, which may resize
// the cache.
const CidadeBuscaController::Chave& CidadeBuscaController::chave(size_t posicao, const CidadeDto& c)
{
    const QString& descricao = textoDe(c.descricao);
    const QString& sigla = textoDe(c.siglaEstado);
    if (posicao >= chaves_.size()) chaves_.resize(posicao + 1);
    Chave& k = chaves_[posicao];
    if (!mesmoTexto(k.descricao, descricao) || !mesmoTexto(k.sigla, sigla)) {
        QString dobrada = dobrarTexto(descricao);
        // Taken after folding, since folding may change the length. If "Recife" folds to "recife",
        // corte is 6 and "pe" starts there.
        const qsizetype corte = dobrada.size();
        dobrada += sigla.toLower();
        k = Chave{descricao, sigla, std::move(dobrada), corte};
    }
    return k;
}

std::vector<CidadeDto> CidadeBuscaController::where(const std::vector<CidadeDto>& list, const QString& text)
{
    // The text as typed, spaces included.
    const QString procurado = text.trimmed().isEmpty() ? text.toLower() : dobrarTexto(text);
    std::vector<CidadeDto> out;
    for (size_t i = 0; i < list.size(); ++i) {
        const Chave& k = chave(i, list[i]);
        const QStringView dobrada(k.dobrada);
        // The two parts are searched apart so a match cannot straddle them: "epe" would be found
        // in "recifepe" but is in neither the name nor the state. An empty search text matches
        // every city.
        if (dobrada.first(k.corte).contains(procurado) || dobrada.sliced(k.corte).contains(procurado)) out.push_back(list[i]);
    }
    return out;
}

void CidadeBuscaController::sort(std::vector<CidadeDto>& list) { ordenar(list); }

QCoro::Task<void> CidadeBuscaController::onTap(const CidadeDto& record)
{
    if (!router_) co_return;
    // The form receives the whole record under the key "cidade"; what the route returns is
    // dropped.
    const QVariantMap args{{QStringLiteral("cidade"), QVariant::fromValue(record)}};
    QCoro::Task<QVariant> opening = router_->push(QStringLiteral("/configuracoes/cidade/atualizar"), args);
    co_await std::move(opening);
}

QCoro::Task<void> CidadeBuscaController::addItem()
{
    if (!router_) co_return;
    // Empty arguments: there is no record to edit.
    QCoro::Task<QVariant> opening = router_->push(QStringLiteral("/configuracoes/cidade/adicionar"), QVariantMap());
    co_await std::move(opening);
}
