/*
 * Fetching, searching and ordering for the lists of groups, units, subgroups and products.
 * Searches split the text into folded words and require every word to match, though what counts as
 * a match differs by list. Groups, units and subgroups are ordered by their plain names, products
 * by folded ones. The subgroup list also stores new subgroups, by saving a changed copy of their
 * whole group.
 */
#include "modules/produto/controllers/catalogo_list_controllers.h"

#include <algorithm>

#include "shared/classes/background.h"
#include "shared/module/router.h"
#include "utilvano/extensions/string_extension.h"

namespace catalogo_busca {
QString dobrar(const QString& text) { return ::removerAcentos(text).toLower(); }

// Splits at plain spaces and drops blank pieces: "Café  com Leite" gives "cafe", "com", "leite".
// An empty result means there is no filter.
QStringList palavras(const QString& text)
{
    QStringList out;
    for (const QString& w : ::removerAcentos(text).split(QLatin1Char(' ')))
        if (!w.trimmed().isEmpty()) out << w.toLower();
    return out;
}

// Two missing texts are equal, so neither comes before the other; `std::stable_sort` needs such a
// consistent order.
bool antes(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (!a) return b.has_value();
    if (!b) return false;
    return *a < *b;
}
}  // namespace catalogo_busca

using namespace catalogo_busca;

namespace {
template <typename T>
void ordenarPorDescricao(std::vector<T>& list)
{
    // Compares the names as they are, so upper case comes first: "Z" sorts before "a". Equal names
    // keep their incoming order.
    std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return antes(a.descricao, b.descricao); });
}

// Products, unlike groups and units, ignore case and accents in their order (plain code units
// of the folded names). Each name is folded once, not at every comparison.
void ordenarProdutos(std::vector<ProdutoDto>& list)
{
    // Sorts pairs of folded name and old position, then moves the records into place. For "Água",
    // "abacaxi" the keys are ("agua", 0) and ("abacaxi", 1), sorted to positions 1, 0. Each
    // position occurs once, so no record is moved from twice.
    std::vector<std::pair<QString, size_t>> chaves;
    chaves.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) chaves.emplace_back(dobrar(list[i].descricao.value_or(QString())), i);
    std::stable_sort(chaves.begin(), chaves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ProdutoDto> ordenados;
    ordenados.reserve(list.size());
    for (const auto& c : chaves) ordenados.push_back(std::move(list[c.second]));
    list = std::move(ordenados);
}
}  // namespace

ProdGrupoController::Fetcher ProdGrupoController::fetcher() const
{
    // The returned function holds the service itself and not the controller, so it does not need
    // `this` when it runs.
    auto service = service_;
    return [service] { return service->getAll(); };
}

const ProdGrupoController::Dobrado& ProdGrupoController::dobrado(const ProdGrupoDto& g)
{
    const QString id = g.base.id.value_or(QString());
    auto it = cache_.find(id);
    // An entry is renewed when the name differs, when the group carries another list object, or
    // when the size differs. The size test catches a subgroup added to the same shared list, which
    // the object test would miss.
    if (it == cache_.end() || it->origem != g.descricao || !it->listaOrigem.sameObject(g.prodSubgrupos) ||
        it->subgrupos.size() != g.prodSubgrupos.size()) {
        Dobrado d{dobrar(g.descricao.value_or(QString())), {}, g.descricao, g.prodSubgrupos};
        for (const ProdSubgrupoDto& s : g.prodSubgrupos) d.subgrupos << dobrar(s.descricao.value_or(QString()));
        it = cache_.insert(id, d);
    }
    // The reference points into the cache and must not be kept across another call, which may
    // insert and move entries.
    return *it;
}

std::vector<ProdGrupoDto> ProdGrupoController::where(const std::vector<ProdGrupoDto>& list, const QString& text)
{
    const QStringList ws = palavras(text);
    if (ws.isEmpty()) return list;
    std::vector<ProdGrupoDto> out;
    for (const ProdGrupoDto& g : list) {
        const Dobrado& d = dobrado(g);
        const bool todas = std::all_of(ws.begin(), ws.end(), [&](const QString& w) {
            // The first `contains` looks for part of the name, the second for a whole entry of the
            // list. With group "Bebidas" and subgroup "Sucos", "beb sucos" matches but "beb suc"
            // does not.
            return d.descricao.contains(w) || d.subgrupos.contains(w);
        });
        if (todas) out.push_back(g);
    }
    return out;
}

void ProdGrupoController::sort(std::vector<ProdGrupoDto>& list) { ordenarPorDescricao(list); }

ProdUnidadeController::Fetcher ProdUnidadeController::fetcher() const
{
    auto service = service_;
    return [service] { return service->getAll(); };
}

QStringList ProdUnidadeController::searchTexts(const ProdUnidadeDto& u) const
{
    // A unit without a number of decimals is found under "0".
    return {u.descricao.value_or(QString()), QString::number(u.numeroCasasDecimais.value_or(0))};
}

void ProdUnidadeController::sort(std::vector<ProdUnidadeDto>& list) { ordenarPorDescricao(list); }

QCoro::Task<std::vector<ProdSubgrupoDto>> ProdSubgrupoController::fetch()
{
    // Reads the group afresh through the service rather than listing `grupo.prodSubgrupos`. The
    // service and id are copied first, so the worker does not touch the controller. A group
    // without an id, or no longer found, gives an empty list.
    auto service = service_;
    const std::optional<QString> id = grupo.base.id;
    auto ler = [service, id] {
        std::vector<ProdSubgrupoDto> out;
        if (!id) return out;
        const std::optional<ProdGrupoDto> g = service->getById(id);
        if (g)
            for (const ProdSubgrupoDto& s : g->prodSubgrupos)
                if (!s.base.dataHoraDeletado) out.push_back(s);
        return out;
    };
    QCoro::Task<std::vector<ProdSubgrupoDto>> lendo = Background::run(ler);
    std::vector<ProdSubgrupoDto> subgrupos = co_await std::move(lendo);
    co_return subgrupos;
}

std::vector<ProdSubgrupoDto> ProdSubgrupoController::where(const std::vector<ProdSubgrupoDto>& list, const QString& text)
{
    const QStringList ws = palavras(text);
    if (ws.isEmpty()) return list;
    std::vector<ProdSubgrupoDto> out;
    for (const ProdSubgrupoDto& s : list) {
        const QString d = dobrar(s.descricao.value_or(QString()));
        // Here a part of the subgroup's name is enough for each word, unlike in the group list.
        if (std::all_of(ws.begin(), ws.end(), [&](const QString& w) { return d.contains(w); })) out.push_back(s);
    }
    return out;
}

void ProdSubgrupoController::sort(std::vector<ProdSubgrupoDto>& list) { ordenarPorDescricao(list); }

void ProdSubgrupoController::validaDescricao(const QString& descricao) const
{
    const QString u = descricao.trimmed().toUpper();
    for (const ProdSubgrupoDto& s : grupo.prodSubgrupos)
        if (!s.base.dataHoraDeletado && s.descricao.value_or(QString()).trimmed().toUpper() == u)
            throw AppException(QStringLiteral("Já existe um subgrupo com esta descrição."));
}

ProdSubgrupoDto ProdSubgrupoController::saveOrUpdate(const ProdSubgrupoDto& subgrupo)
{
    // Storing needs the full `ProdGrupoService`; with any other implementation this throws, and
    // `podeAdicionar()` tells so beforehand.
    auto service = std::dynamic_pointer_cast<ProdGrupoService>(service_);
    if (!service) throw AppException(QStringLiteral("Não é possível adicionar subgrupos por esta busca."));
    // A copy of the group is stored: on failure `grupo` is untouched, and a retry is no duplicate.
    ProdGrupoDto copia = grupo;
    // Copying the record alone would still share the subgroup list, and the append below would
    // reach `grupo`. A new list built from the items prevents that.
    copia.prodSubgrupos = SharedList<ProdSubgrupoDto>(grupo.prodSubgrupos.items());
    ProdSubgrupoDto novo = subgrupo;
    novo.idProdGrupo = grupo.base.id;
    copia.prodSubgrupos.append(novo);
    ProdGrupoDto salvo = service->saveOrUpdate(copia);
    grupo = salvo;
    // Finds the new subgroup in the stored group by its description, to return it as the service
    // gave it back. If no description matches, the unsaved version is returned.
    for (const ProdSubgrupoDto& s : grupo.prodSubgrupos)
        if (s.descricao == subgrupo.descricao) return s;
    return novo;
}

ProdutoBuscaController::Fetcher ProdutoBuscaController::fetcher() const
{
    auto service = service_;
    return [service] {
        std::vector<ProdutoDto> produtos = service->getAll();
        ordenarProdutos(produtos);
        return produtos;
    };
}

std::vector<ProdutoDto> ProdutoBuscaController::where(const std::vector<ProdutoDto>& list, const QString& text)
{
    const QString semAcentos = ::removerAcentos(text);
    if (!semAcentos.trimmed().isEmpty()) {
        std::vector<ProdutoDto> porCodigo;
        for (const ProdutoDto& p : list)
            for (const ProdCodBarrasDto& c : p.codigosBarras)
                if (!c.base.dataHoraDeletado && c.codigoBarra == semAcentos) {
                    porCodigo.push_back(p);
                    // A product that has the code on two rows must count once, or the test for a
                    // single hit would fail.
                    break;
                }
        // Several products with the same code do not settle the search; it then goes on by words,
        // as it does with no hit.
        if (porCodigo.size() == 1) return porCodigo;
    }
    return RecordListController::where(list, text);
}

// The same order as the one `fetcher()` applies on the worker, so both ways of sorting agree.
void ProdutoBuscaController::sort(std::vector<ProdutoDto>& list) { ordenarProdutos(list); }
