// Add-ons and multi-flavour items of the sale screen.
#include <algorithm>

#include "modules/pdv/pdv_controller.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "modules/produto/services/prod_composicao_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

// Builds the add-on lists of a sale item and writes chosen entries back onto it. complementosItem
// loads candidates through carregarComplementos, from the product's subgroup or, for a
// multi-flavour composition, from the composition service; they are merged with the entries
// already selected, sorted, and handed to the dialog as clones. aplicarComplementosNoItem puts a
// selection on the item itself or on its live flavours. adicionarMultissabor reads the flavours,
// leaves them on the product and opens the flavour dialog. Those flavours on the product are what
// carregarComplementos and recalcularItensMultissabor pass to the composition service later.
ProdutoVenda pdv_complementos::produtoVenda(const ProdutoDto& p)
{
    ProdutoVenda v = VendaItemStoreFactory::produtoVenda(p);
    // The counter sells a product read without description or unit as an empty text.
    if (!v.descricao) v.descricao = QString();
    if (!v.unidadeDescricao) v.unidadeDescricao = QString();
    return v;
}

namespace {

bool mesmoComplemento(const VendaItemComplementoItemStore& a, const VendaItemComplementoItemStore& b)
{
    // Ids play no part: a catalogue candidate and an entry of the sale are the same add-on when
    // both texts agree.
    return a.descricaoComplemento.peek() == b.descricaoComplemento.peek() && a.descricao.peek() == b.descricao.peek();
}

// The selected entries, then every candidate no entry stands for yet.
std::vector<ComplementoItemPtr> juntarComCandidatos(const std::vector<ComplementoItemPtr>& atuais,
                                                    const std::vector<ComplementoItemPtr>& candidatos)
{
    std::vector<ComplementoItemPtr> lista;
    // An unselected current entry is dropped here and comes back only when a candidate has the
    // same texts.
    for (const auto& c : atuais)
        if (c->selecionado.peek()) lista.push_back(c);
    for (const auto& c : candidatos) {
        // The search covers the growing list, so repeated candidates are reduced as well: with X
        // selected and candidates X, Y, Y the result is X, Y.
        const bool presente = std::any_of(lista.begin(), lista.end(), [&](const ComplementoItemPtr& l) { return mesmoComplemento(*l, *c); });
        if (!presente) lista.push_back(c);
    }
    return lista;
}

}  // namespace

namespace pdv_complementos {

void ordenarComplementoItens(std::vector<ComplementoItemPtr>& lista)
{
    // Stable, so a selected entry stays ahead of a later candidate with an equal description. A
    // missing description sorts as empty text, and QString compares code units, so capitals come
    // before small letters.
    std::stable_sort(lista.begin(), lista.end(), [](const ComplementoItemPtr& a, const ComplementoItemPtr& b) {
        return a->descricao.peek().value_or(QString()) < b->descricao.peek().value_or(QString());
    });
}

// Replaces the item's add-ons by clones of the selection without losing track of stored entries.
// With A and B stored and B and C selected, B's clone takes over the stored base, C gets a new one
// and A stays marked deleted: the list becomes B, C, A.
void aplicarComplementos(VendaItemStore& alvo, const std::vector<ComplementoItemPtr>& selecionados, const QDateTime& agora)
{
    std::vector<ComplementoItemPtr> novos;
    novos.reserve(selecionados.size());
    for (const auto& s : selecionados) {
        ComplementoItemPtr n = s->clone();
        // A fresh base for the clone, so flavours given the same selection do not share one
        // record. It is replaced below when the clone matches a stored entry.
        n->base = std::make_shared<BaseStoreFields>();
        n->idVendaItem = alvo.base.peek().id;
        novos.push_back(std::move(n));
    }
    const std::vector<ComplementoItemPtr> existentes = alvo.complementoItensAll.items();
    // Runs whenever the item holds entries, deleted ones included: a stored entry already marked
    // deleted must reach the database as such even when nothing live is left beside it.
    std::vector<ComplementoItemPtr> mantidos;
    // Marks clones already paired, so two existing entries with equal texts cannot both hand their
    // base to the same clone.
    std::vector<bool> assumido(novos.size(), false);
    for (const auto& e : existentes) {
        // Deleted entries are set aside before the matching: selecting the same add-on again makes
        // a new record and does not revive the old one.
        if (e->deletado()) {
            mantidos.push_back(e);
            continue;
        }
        const std::shared_ptr<BaseStoreFields> base = e->base.peek();
        const bool gravado = base && base->dataHoraCriado.has_value();
        size_t k = 0;
        while (k < novos.size() && (assumido[k] || !mesmoComplemento(*novos[k], *e))) ++k;
        if (k < novos.size()) {
            assumido[k] = true;
            // With the stored base the clone keeps the id and creation time, and so continues the
            // existing record. An unsaved match is simply replaced by the clone.
            if (gravado) novos[k]->base = base;
            continue;
        }
        // An entry that was never stored can vanish without leaving a deletion behind.
        if (!gravado) continue;
        // The base is held through a shared pointer, so the deletion is stamped on a copy that
        // other holders do not see.
        auto deletado = std::make_shared<BaseStoreFields>(*base);
        deletado->dataHoraDeletado = agora;
        e->base = deletado;
        mantidos.push_back(e);
    }
    std::vector<ComplementoItemPtr> lista = std::move(novos);
    lista.insert(lista.end(), mantidos.begin(), mantidos.end());
    alvo.setComplementoItens(std::move(lista));
}

void aplicarComplementosNoItem(VendaItemStore& item, const std::vector<ComplementoItemPtr>& candidatos, const QDateTime& agora)
{
    std::vector<ComplementoItemPtr> selecionados;
    for (const auto& c : candidatos)
        if (c->selecionado.peek()) selecionados.push_back(c);
    action([&] {
        if (item.composicao) {
            // aplicarComplementos clones the selection at every call, so each live flavour ends up
            // with entries of its own.
            for (const VendaItemPtr& sabor : item.composicao->itensVivos()) aplicarComplementos(*sabor, selecionados, agora);
        } else {
            aplicarComplementos(item, selecionados, agora);
        }
    });
}

}  // namespace pdv_complementos

void PdvController::setComplementos(PdvComplementosServicos servicos)
{
    complementos_ = std::make_shared<PdvComplementosServicos>(std::move(servicos));
}

QCoro::Task<std::vector<ComplementoItemPtr>> PdvController::getComplementoItens(std::optional<QString> idSubgrupo)
{
    // A missing subgroup or service gives an empty list and no error; when nothing is selected
    // either, complementosItem reports that the product has no add-ons.
    if (!idSubgrupo || idSubgrupo->isEmpty() || !complementos_->complementos) co_return std::vector<ComplementoItemPtr>();
    std::vector<ComplementoItemPtr> lista =
        VendaItemComplementoItemStoreFactory::fromComplementosDto(complementos_->complementos->getByIdSubgrupo(*idSubgrupo));
    pdv_complementos::ordenarComplementoItens(lista);
    co_return lista;
}

// Looks through the loaded products and throws when the id is not among them. A subgroup without
// id comes back as empty text, which getComplementoItens takes as no add-ons.
QString PdvController::getIdSubGrupo(const QString& idProduto) const
{
    for (const ProdutoPtr& p : produtos_)
        if (p->base.id == idProduto) return p->prodSubgrupo->base.id.value_or(QString());
    throw AppException(QStringLiteral("Produto não encontrado."));
}

ProdutoPtr PdvController::produtoMultissabor(const std::optional<QString>& idProduto) const
{
    for (const ProdutoPtr& p : *produtosMultissabores())
        if (p->base.id == idProduto) return p;
    // Hidden by the search or the group chosen: nothing to price it by.
    throw AppException(QStringLiteral("Produto multissabor não encontrado entre os produtos listados."));
}

QCoro::Task<std::vector<ComplementoItemPtr>> PdvController::carregarComplementos(VendaItemPtr item)
{
    std::vector<ComplementoItemPtr> lista;
    const ComposicaoPtr composicao = item->composicao;
    // A composition of another type follows the path of a plain product, with the add-ons of its
    // subgroup.
    if (!composicao || composicao->tipoProdutoComposicao != EnumTipoProdutoComposicao::multissabor) {
        auto vivo = vivo_;
        auto leitura = getComplementoItens(getIdSubGrupo(item->idProduto));
        const std::vector<ComplementoItemPtr> candidatos = co_await leitura;
        // The empty list here means the controller is gone; complementosItem tests its own flag
        // before it reads an empty list as missing add-ons.
        if (!*vivo) co_return std::vector<ComplementoItemPtr>();
        lista = juntarComCandidatos(item->complementoItens(), candidatos);
    } else {
        const ProdutoPtr produto = produtoMultissabor(composicao->idProduto);
        if (!produto->prodMultissabor) throw AppException(QStringLiteral("Multissabor não informado."));
        // Flavours left on the product by adicionarMultissabor or an earlier call are reused, and
        // the service is asked only when there are none.
        if (produto->prodMultissabor->produtosComposicao.empty()) {
            auto vivo = vivo_;
            auto leitura = buscarProdutosMultissabor(produto);
            std::vector<ProdComposicaoItemDto> sabores = co_await leitura;
            if (!*vivo) co_return std::vector<ComplementoItemPtr>();
            produto->prodMultissabor->produtosComposicao.items() = std::move(sabores);
        }
        std::vector<ComplementoItemPtr> candidatos;
        // Without the composition service there are no candidates, and the dialog gets just the
        // entries already selected.
        if (complementos_->composicao)
            candidatos = VendaItemComplementoItemStoreFactory::fromComplementosDto(
                complementos_->composicao->montarComplementosMultissabor(*produto->prodMultissabor, composicao->itensVivos()));
        lista = juntarComCandidatos(composicao->complementosItens(), candidatos);
    }
    pdv_complementos::ordenarComplementoItens(lista);
    // The dialog works on copies: the item changes only when it confirms.
    std::vector<ComplementoItemPtr> copias;
    copias.reserve(lista.size());
    for (const auto& c : lista) copias.push_back(c->clone());
    co_return copias;
}

QCoro::Task<bool> PdvController::showDialogInformarComplementos(VendaItemPtr item, std::vector<ComplementoItemPtr> lista)
{
    if (!complementosUi_) co_return false;
    auto dialogo = complementosUi_->informarComplementos(std::move(item), std::move(lista));
    const bool ok = co_await std::move(dialogo);
    co_return ok;
}

QCoro::Task<std::vector<ProdComposicaoItemDto>> PdvController::buscarProdutosMultissabor(ProdutoPtr produto)
{
    auto servico = complementos_->composicaoItens;
    if (!servico) co_return std::vector<ProdComposicaoItemDto>();
    const QString id = produto->base.id.value_or(QString());
    // Service and id are captured by value, so the background read does not go through the
    // controller.
    auto leitura = Background::run([servico, id] { return servico->getByProdutoComposicao(id); });
    std::vector<ProdComposicaoItemDto> sabores = co_await std::move(leitura);
    co_return sabores;
}

QCoro::Task<void> PdvController::adicionarMultissabor(ProdutoPtr produto)
{
    auto vivo = vivo_;
    auto leitura = buscarProdutosMultissabor(produto);
    std::vector<ProdComposicaoItemDto> sabores = co_await std::move(leitura);
    if (!*vivo) co_return;
    // A missing service also arrives here as an empty list. The error is shown, not thrown, and
    // the flavour dialog does not open.
    if (sabores.empty()) {
        if (ui_) {
            auto erro = ui_->showError(std::make_exception_ptr(AppException(QStringLiteral("Nenhum sabor cadastrado para este multissabor."))));
            co_await std::move(erro);
        }
        co_return;
    }
    // Shared with the catalogue entry, so later look-ups of the item's add-ons see it.
    if (produto->prodMultissabor) produto->prodMultissabor->produtosComposicao.items() = sabores;
    const QString idVenda = venda.peek()->base.peek().id.value_or(QString());
    std::vector<VendaItemPtr> candidatos;
    // Flavours without a product are skipped; the others become new items of quantity 1 that carry
    // the id of the open sale.
    for (const ProdComposicaoItemDto& s : sabores)
        if (s.produtoItem) candidatos.push_back(VendaItemStoreFactory::novo(pdv_complementos::produtoVenda(*s.produtoItem), 1, idVenda));
    if (!complementosUi_) co_return;
    auto dialogo = complementosUi_->informarSabores(produto, std::move(candidatos));
    co_await std::move(dialogo);
}

void PdvController::recalcularItensMultissabor(VendaItemComposicaoStore& composicao)
{
    // Throws for a product that is not listed, before a quantity has been touched.
    const ProdutoPtr produto = produtoMultissabor(composicao.idProduto);
    if (!produto->prodMultissabor || !complementos_->composicao) return;
    std::vector<VendaItemPtr> itens = composicao.itensVivos();
    action([&] {
        // Back to 1 first, so the service starts from the same quantities however often the split
        // is repeated.
        for (const VendaItemPtr& i : itens) i->setQtd(1);
        complementos_->composicao->calcularValorQtdItensMultissabor(*produto->prodMultissabor, itens);
    });
}

QCoro::Task<void> PdvController::complementosItem(VendaItemPtr item)
{
    validarAlteracaoVenda();
    auto vivo = vivo_;
    auto leitura = carregarComplementos(item);
    std::vector<ComplementoItemPtr> lista = co_await std::move(leitura);
    if (!*vivo) co_return;
    if (lista.empty()) throw AppException(QStringLiteral("Este produto não possui complementos."));
    auto dialogo = showDialogInformarComplementos(item, std::move(lista));
    co_await std::move(dialogo);
}
