/*
 * Splits one sale line among the chosen flavours and makes its cents add up. The main calculation
 * edits the given items in place, in a fixed order: unit price, fraction, add-on correction, cents
 * correction, each step working on what the earlier ones wrote. The line total runs the same
 * calculation on detached copies, so a preview follows the same rules as the real line without
 * touching it. Validation and the gathering of add-on groups are separate paths that leave the
 * items unchanged.
 */
#include "modules/produto/services/prod_composicao_service.h"

#include <algorithm>
#include <cmath>

#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "utilvano/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

double r2Sabor(double x) { return DoubleExtension::toRound(x, 2); }
// Cuts instead of rounding so that the equal fractions cannot exceed one whole: six flavours get
// 0.16 each, where rounding would give 0.17 and 1.02 in all.
double trunc2Sabor(double x) { return DoubleExtension::truncateFractionalDigits(x, 2); }
// Binary noise off a price after adding or taking cents; far below any stored decimal place.
double limpoSabor(double x) { return DoubleExtension::toRound(x, 10); }

double somaLiquidos(const ProdComposicaoService::Itens& itens)
{
    // Each net is rounded before it is added, as separately priced items would be: three nets of
    // 16.666 give 50.01 here, though their exact sum rounds to 50.00. That gap is what the cents
    // correction works on.
    double b = 0;
    for (const auto& i : itens) b += r2Sabor(i->valorTotalLiquido());
    return r2Sabor(b);
}

// A copy that belongs to no composition, with its own add-on entries.
std::shared_ptr<VendaItemStore> copiaSolta(const VendaItemStore& i)
{
    // Cloned because the calculation may rewrite an entry's price, which must not reach the item
    // copied from.
    std::vector<ComplementoItemPtr> entradas;
    for (const auto& c : i.complementoItensAll.items()) entradas.push_back(c->clone());
    return std::make_shared<VendaItemStore>(VendaItemStore::Campos{
        .base = i.base.peek().clone(),
        .casasDecimaisUnidade = i.casasDecimaisUnidade.peek(),
        .complementoItens = std::move(entradas),
        .descontoPercentual = i.descontoPercentual.peek(),
        .descricao = i.descricao.peek(),
        .descricaoUnidade = i.descricaoUnidade.peek(),
        .idProduto = i.idProduto,
        .qtd = i.qtd.peek(),
        .valorUnitario = i.valorUnitario.peek(),
    });
}

}  // namespace

ProdComposicaoService::ProdComposicaoService(std::shared_ptr<IProdComplementoService> complementos)
    : complementos_(std::move(complementos))
{
}

void ProdComposicaoService::calcularValorQtdItensMultissabor(const ProdMultissaborDto& multissabor, Itens& itens) const
{
    // Everything below needs at least one item: the count is a divisor, and the first and last
    // items are dereferenced.
    if (itens.empty()) return;
    const auto n = static_cast<double>(itens.size());
    const bool proporcional = multissabor.formaCalculoMultissabor == EnumFormaCalculoMultissabor::proporcional;

    if (!proporcional) {
        // The dearest flavour prices them all (on a tie the later one: the value is the same).
        double maior = itens.front()->valorTotalBruto();
        for (const auto& i : itens) maior = std::max(maior, i->valorTotalBruto());
        // With grosses of 40 and 60 both flavours are priced 60, so two halves still cost 60.
        for (const auto& i : itens) i->setValorUnitario(maior);
    }

    double soma = 0;
    for (const auto& i : itens) soma += i->valorUnitario();
    // Used only to order the flavours in the proportional mode; the other mode keeps the caller's
    // order.
    const double media = r2Sabor(soma / n);

    // Three flavours get 0.33 each, and the missing 0.01 is added to the first one below.
    const double fracao = trunc2Sabor(1.0 / n);
    for (const auto& i : itens) {
        i->setQtd(fracao);
        i->setCasasDecimaisUnidade();
    }

    if (proporcional) {
        // The flavour priced nearest the average takes the rest of the fraction.
        std::stable_sort(itens.begin(), itens.end(), [media](const auto& a, const auto& b) {
            // Prices of 40, 50 and 60 average 50, so the 50 goes first and takes 0.34: 17.00 +
            // 13.20 + 19.80 = 50.00. Giving the rest to the 60 would make it 50.10. The stable
            // sort keeps equally near flavours in their given order.
            return std::abs(media - a->valorUnitario()) < std::abs(media - b->valorUnitario());
        });
        for (const auto& i : itens) {
            // Each item gets its own entries before the add-on correction below changes the price
            // of one of them.
            std::vector<ComplementoItemPtr> copias;
            for (const auto& c : i->complementoItensAll.items()) copias.push_back(c->clone());
            i->setComplementoItens(std::move(copias));
        }
    }

    VendaItemStore& primeiro = *itens.front();
    // Must follow the sort, since the item at the front is the one that receives the rest. The
    // inner rounding recovers the exact hundredths and the outer one clears the noise of the
    // addition.
    primeiro.setQtd(limpoSabor(primeiro.qtd() + r2Sabor(1.0 - fracao * n)));

    // The add-ons of the line add up to the add-ons' own prices.
    if (!primeiro.complementoItens().empty()) {
        double s = 0;
        for (const auto& i : itens) s += i->valorComplementosTotal();
        double p = 0;
        for (const auto& c : primeiro.complementoItens()) p += c->preco().value_or(0);
        // What the fractions' add-ons come to in excess of the first item's add-on prices;
        // negative when they fall short.
        const double delta = r2Sabor(s - p);
        VendaItemStore& ultimo = *itens.back();
        if (delta != 0 && !ultimo.complementoItens().empty() && ultimo.qtd() != 0) {
            const ComplementoItemPtr entrada = ultimo.complementoItens().back();
            const double preco = entrada->preco().value_or(0);
            // The whole difference goes into the last entry of the last flavour, scaled up by its
            // fraction: 0.01 too much at a quantity of 0.33 lowers a price of 10.00 by about 0.03,
            // to 9.97.
            action([&] { entrada->preco = r2Sabor(preco - delta / ultimo.qtd()); });
        }
    }

    // Cents: the rounded nets of the flavours against the line's exact total.
    double exato = 0;
    for (const auto& i : itens) {
        const double a = i->valorComplementosTotal();
        // Taken after the add-on correction, so the target already contains the corrected add-on
        // price. Only the discount is rounded per flavour; the gross keeps its full precision
        // until the sum is complete.
        const double bruto = i->valorUnitario() * i->qtd() + a;
        exato += bruto - r2Sabor(bruto * i->descontoPercentual() / 100);
    }
    exato = r2Sabor(exato);
    double d = r2Sabor(somaLiquidos(itens) - exato);
    // Bounds the passes, so the loop ends even if no price step brings the difference to zero.
    const int limite = std::max(3, static_cast<int>(std::trunc(d)));
    for (int passe = 0; d != 0 && passe < limite; ++passe) {
        for (const auto& i : itens) {
            const int casas = i->casasDecimaisUnidade() < 1 ? 2 : i->casasDecimaisUnidade();
            const double passo = DoubleExtension::truncateFractionalDigits(d > 0 ? 0.01 : -0.01, casas);
            // A positive difference means the rounded nets are too high, so prices go down,
            // otherwise up. One cent on the price of a 0.33 fraction moves its net by only 0.0033,
            // which may not change the rounded value, hence the retry over all flavours and
            // passes. The target stays fixed meanwhile.
            i->setValorUnitario(limpoSabor(i->valorUnitario() - passo));
            d = r2Sabor(somaLiquidos(itens) - exato);
            if (d == 0) break;
        }
    }
}

double ProdComposicaoService::calcularValorTotalMultissabor(const ProdMultissaborDto& multissabor, const Itens& itens) const
{
    if (itens.empty()) return 0;
    Itens copias;
    copias.reserve(itens.size());
    // Copying the pointers alone would let the calculation change the caller's items.
    for (const auto& i : itens) copias.push_back(copiaSolta(*i));
    calcularValorQtdItensMultissabor(multissabor, copias);
    double total = 0;
    for (const auto& c : copias) total += r2Sabor(c->qtd() * c->valorUnitario());
    return total;
}

std::vector<ProdComplementoDto> ProdComposicaoService::montarComplementosMultissabor(const ProdMultissaborDto& multissabor,
                                                                                     const Itens& itens) const
{
    std::vector<ProdSubgrupoDto> subgrupos;
    for (const auto& item : itens) {
        const ProdComposicaoItemDto* link = nullptr;
        for (const ProdComposicaoItemDto& l : multissabor.produtosComposicao)
            if (l.produtoItem && l.produtoItem->base.id == item->idProduto) {
                link = &l;
                break;
            }
        // A flavour that is not linked to this product stops the whole listing.
        if (!link) throw AppException(QStringLiteral("Produto não encontrado."));
        const ProdSubgrupoDto& subgrupo = *link->produtoItem->prodSubgrupo;
        const bool visto = std::any_of(subgrupos.begin(), subgrupos.end(),
                                       [&](const ProdSubgrupoDto& s) { return s.base.id == subgrupo.base.id; });
        // Kept once per subgroup, otherwise two flavours of one subgroup would list its add-on
        // groups twice.
        if (!visto) subgrupos.push_back(subgrupo);
    }

    std::vector<ProdComplementoDto> lidos;
    for (const ProdSubgrupoDto& s : subgrupos) {
        if (!s.base.id) continue;
        for (ProdComplementoDto& c : complementos_->getByIdSubgrupo(*s.base.id)) lidos.push_back(std::move(c));
    }

    // By name, names in order of first appearance.
    std::vector<QString> nomes;
    for (const ProdComplementoDto& c : lidos) {
        const QString nome = c.nome.value_or(QString());
        if (std::find(nomes.begin(), nomes.end(), nome) == nomes.end()) nomes.push_back(nome);
    }
    std::vector<ProdComplementoDto> out;
    for (const QString& nome : nomes) {
        std::vector<ProdComplementoDto> mesmos;
        // Gathers equal names side by side, so names read as A, B, A come out as A, A, B. A
        // missing name counts as an empty one.
        for (const ProdComplementoDto& c : lidos)
            if (c.nome.value_or(QString()) == nome) mesmos.push_back(c);
        // A name that occurs once stays as it is; only repeated names need the subgroup's
        // description to tell them apart.
        if (mesmos.size() > 1)
            for (ProdComplementoDto& c : mesmos) {
                QString descricao;
                for (const ProdSubgrupoDto& s : subgrupos)
                    if (s.base.id == c.idProdSubgrupo) descricao = s.descricao.value_or(QString());
                c.nome = nome + QStringLiteral(" - ") + descricao;
            }
        for (ProdComplementoDto& c : mesmos) out.push_back(std::move(c));
    }
    return out;
}

void ProdComposicaoService::validarSabores(const ProdMultissaborDto& multissabor, const Itens& itens)
{
    if (itens.empty()) throw AppException(QStringLiteral("Nenhum sabor informado."));
    for (const auto& i : itens)
        if (i->valorTotalBruto() <= 0) throw AppException(QStringLiteral("Os sabores devem ter o preço maior que zero."));
    // A missing, zero or negative limit means no limit. With a limit of 3, three flavours pass and
    // four are refused.
    const int limite = multissabor.limiteSabores.value_or(0);
    if (limite > 0 && static_cast<qsizetype>(itens.size()) > limite)
        throw AppException(QStringLiteral("A quantidade de sabores excedeu o limite do multissabor."));
}
