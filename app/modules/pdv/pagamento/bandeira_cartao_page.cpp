/*
 * Builds the card brand picker from the fixed brand table. Fetching makes one entry per brand and
 * sorts them; searching filters a list it is given, and both compare descriptions through the same
 * key without accents or case. A tapped entry has its code checked against the enum before it
 * becomes the page's result.
 */
#include "modules/pdv/pagamento/bandeira_cartao_page.h"

#include <algorithm>

#include "utilvano/extensions/string_extension.h"

namespace {
// Without this key an accented capital such as "É" would sort after "z", and typing "e" would not
// find it.
QString chaveBandeira(const QString& t) { return removerAcentos(t).toLower(); }
}  // namespace

std::vector<BandeiraCartaoDto> BandeiraCartaoController::todas()
{
    std::vector<BandeiraCartaoDto> out;
    for (EnumBandeiraCartao b : BandeiraCartao::kTodas) {
        BandeiraCartaoDto d;
        d.base.id = QString::number(BandeiraCartao::value(b));
        d.descricao = BandeiraCartao::descricao(b);
        d.codigo = BandeiraCartao::value(b);
        out.push_back(std::move(d));
    }
    return out;
}

QCoro::Task<std::vector<BandeiraCartaoDto>> BandeiraCartaoController::fetch()
{
    std::vector<BandeiraCartaoDto> lista = todas();
    sort(lista);
    co_return lista;
}

void BandeiraCartaoController::sort(std::vector<BandeiraCartaoDto>& list)
{
    // Stable, so entries whose keys are equal stay in the order they came in.
    std::stable_sort(list.begin(), list.end(), [](const BandeiraCartaoDto& a, const BandeiraCartaoDto& b) {
        return chaveBandeira(a.descricao) < chaveBandeira(b.descricao);
    });
}

std::vector<BandeiraCartaoDto> BandeiraCartaoController::where(const std::vector<BandeiraCartaoDto>& list, const QString& text)
{
    // A text of blanks alone counts as no search and gives the whole list back.
    if (text.trimmed().isEmpty()) return list;
    const QString busca = chaveBandeira(text);
    std::vector<BandeiraCartaoDto> out;
    for (const auto& b : list)
        if (chaveBandeira(b.descricao).contains(busca)) out.push_back(b);
    return out;
}

DefaultList<BandeiraCartaoDto>* criarBandeiraCartaoPage(std::shared_ptr<BandeiraCartaoController> controller)
{
    DefaultListOptions o;
    o.visibilityFloatActionButton = false;
    auto item = [](const BandeiraCartaoDto& b) {
        DefaultListItem<BandeiraCartaoDto> i;
        i.listTile.title = b.descricao;
        i.value = b;
        // A code that matches no brand gives a null QVariant, so the caller sees it as nothing
        // chosen.
        i.onPop = [](const BandeiraCartaoDto& v) -> QCoro::Task<QVariant> {
            const auto bandeira = EnumBandeiraCartaoHelper::getByValue(v.codigo);
            co_return bandeira ? QVariant(BandeiraCartao::value(*bandeira)) : QVariant();
        };
        return i;
    };
    auto* page = new DefaultList<BandeiraCartaoDto>(controller, item, true, QStringLiteral("Bandeiras"), o);
    page->setObjectName(QStringLiteral("bandeira_cartao"));
    return page;
}
