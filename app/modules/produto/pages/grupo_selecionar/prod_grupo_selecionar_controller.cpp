/*
 * Loads the product groups through a background task, then searches and ticks them in memory.
 * load() hands copies of its inputs to ler(), which merges the preselected groups, sorts the rows
 * and computes their search keys; the result fills grupos_ and chaves_, two vectors that must stay
 * parallel. filter() walks both by position and only changes which row objects gruposDisplayed
 * holds. The select-all and confirmation methods work on that displayed list, so an active search
 * narrows what they touch.
 */
#include "modules/produto/pages/grupo_selecionar/prod_grupo_selecionar_controller.h"

#include <algorithm>
#include <numeric>

#include <QSet>

#include "modules/produto/services/i_prod_grupo_service.h"
#include "shared/classes/background.h"
#include "utilvano/extensions/string_extension.h"

namespace {
// Lower-cased, then without accents, compared as plain text.
QString chaveOrdem(const std::optional<QString>& t) { return ::removerAcentos(t.value_or(QString()).toLower()); }

// Both vectors are filled in the same loop, so chaves[i] is the search key of linhas[i].
struct Carga {
    GrupoSelecionarLista linhas;
    std::vector<QString> chaves;
};

// Works on its arguments alone and touches no controller member, because load() runs it through
// Background::run.
Carga ler(const std::shared_ptr<IProdGrupoService>& service, const std::vector<ProdGrupoDto>& ignorados,
          const std::vector<std::optional<QString>>& idsPre)
{
    // Plain rows first: the observable rows are made once, with their final ticks.
    struct Linha {
        ProdGrupoDto grupo;
        bool original = false;
        bool marcado = false;
    };
    QSet<QString> fora;
    for (const ProdGrupoDto& g : ignorados)
        if (g.base.id) fora.insert(*g.base.id);
    std::vector<Linha> linhas;
    for (ProdGrupoDto& g : service->getGrupos()) {
        if (g.base.id && fora.contains(*g.base.id)) continue;
        // With no preselection every group starts ticked; with at least one, rows start unticked
        // and the loop below ticks the chosen ones.
        linhas.push_back({std::move(g), false, idsPre.empty()});
    }
    for (const std::optional<QString>& id : idsPre) {
        // Points into linhas, which may reallocate on push_back, so it is taken again from back()
        // after an insertion and is not kept beyond one iteration.
        Linha* achada = nullptr;
        for (Linha& l : linhas)
            if (l.grupo.base.id == id) {
                achada = &l;
                break;
            }
        if (!achada) {
            // A group deleted since the caller chose it is still listed.
            std::optional<ProdGrupoDto> lido = service->getById(id, true);
            // An id the service can't find either is dropped silently.
            if (!lido) continue;
            linhas.push_back({std::move(*lido), false, false});
            achada = &linhas.back();
        }
        achada->original = true;
        achada->marcado = true;
    }
    std::vector<QString> ordem;
    ordem.reserve(linhas.size());
    for (const Linha& l : linhas) ordem.push_back(chaveOrdem(l.grupo.descricao));
    // Positions are sorted instead of rows, so each key is computed once and each row moves once.
    // The stable sort leaves equal keys in their earlier order: "Óleo", "abc", "Oleo" have the
    // keys "oleo", "abc", "oleo" and give the positions 1, 0, 2.
    std::vector<size_t> idx(linhas.size());
    std::iota(idx.begin(), idx.end(), size_t(0));
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return ordem[a] < ordem[b]; });
    Carga c;
    c.linhas.reserve(idx.size());
    c.chaves.reserve(idx.size());
    for (size_t i : idx) {
        // The key has to be read before the next line moves the group out of linhas[i].
        c.chaves.push_back(ProdGrupoSelecionarController::chaveBusca(linhas[i].grupo.descricao));
        c.linhas.push_back(std::make_shared<GrupoSelecionarStore>(std::move(linhas[i].grupo), linhas[i].original, linhas[i].marcado));
    }
    return c;
}
}  // namespace

ProdGrupoSelecionarController::ProdGrupoSelecionarController(std::shared_ptr<IProdGrupoService> service) : service_(std::move(service)) {}

QString ProdGrupoSelecionarController::chaveBusca(const std::optional<QString>& descricao)
{
    return ::removerAcentos(descricao.value_or(QString())).toLower();
}

QCoro::Task<void> ProdGrupoSelecionarController::load(GrupoSelecionarLista preSelecionados)
{
    isLoading = true;
    // The failure is held back so that isLoading returns to false before the caller sees the
    // exception.
    std::exception_ptr falha;
    try {
        std::vector<std::optional<QString>> ids;
        for (const auto& p : preSelecionados)
            if (p) ids.push_back(p->grupo.base.id);
        // The task captures local copies, not the controller, so it doesn't read members while it
        // runs.
        auto service = service_;
        const std::vector<ProdGrupoDto> fora = ignorados;
        QCoro::Task<Carga> lendo = Background::run([service, fora, ids] { return ler(service, fora, ids); });
        Carga carga = co_await std::move(lendo);
        // Reached only when the read succeeded, so a failed load leaves the former rows and keys
        // in place. The full list is then displayed, whatever searchValue holds.
        grupos_ = std::move(carga.linhas);
        chaves_ = std::move(carga.chaves);
        gruposDisplayed.set(grupos_);
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

void ProdGrupoSelecionarController::search(const QString& texto)
{
    setSearchValue(texto);
    filter(texto);
}

void ProdGrupoSelecionarController::filter(const std::optional<QString>& texto)
{
    isLoading = true;
    const QString limpo = ::removerAcentos(texto.value_or(QString()));
    if (limpo.trimmed().isEmpty()) {
        gruposDisplayed.set(grupos_);
        isLoading = false;
        return;
    }
    QStringList palavras;
    // Every word must occur somewhere in the key, in any order: "ref lat" finds "latas de
    // refrigerante".
    for (const QString& p : limpo.split(QLatin1Char(' ')))
        if (!p.trimmed().isEmpty()) palavras << p.toLower();
    GrupoSelecionarLista achados;
    for (size_t i = 0; i < grupos_.size(); ++i) {
        bool todas = true;
        for (const QString& p : palavras)
            if (!chaves_[i].contains(p)) {
                todas = false;
                break;
            }
        if (todas) achados.push_back(grupos_[i]);
    }
    gruposDisplayed.set(std::move(achados));
    isLoading = false;
}

bool ProdGrupoSelecionarController::todosSelecionados() const
{
    const auto& itens = gruposDisplayed.items();
    // all_of is true for an empty range, which would report a tick with nothing shown.
    if (itens.empty()) return false;
    return std::all_of(itens.begin(), itens.end(), [](const auto& l) { return l->selecionado.peek(); });
}

void ProdGrupoSelecionarController::selecionarTodos(bool valor)
{
    action([&] {
        for (const auto& l : gruposDisplayed.items()) l->setSelecionado(valor);
    });
}

GrupoSelecionarLista ProdGrupoSelecionarController::escolhidos() const
{
    GrupoSelecionarLista r;
    for (const auto& l : gruposDisplayed.items())
        if (l->selecionado.peek() || l->modificado()) r.push_back(l);
    return r;
}
