// Product search and entry of the sale screen.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>
#include <utility>

#include <QSet>

#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/pdv_complementos_tipos.h"
#include "modules/pdv/services/pdv_produto_service.h"
#include "modules/pdv/services/tratar_codigo_balanca_etiquetadora.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/exceptions/valor_maximo_exception.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Gives both the sort key and the text the search runs over, so "Água" becomes "agua". A missing
// description becomes an empty key, which sorts first.
QString chaveOrdenacao(const std::optional<QString>& texto) { return removerAcentos(texto.value_or(QString())).toLower(); }

ProdutoVenda produtoVenda(const ProdutoDto& p, std::optional<double> precoVenda)
{
    ProdutoVenda v = pdv_complementos::produtoVenda(p);
    // The price replaces only the one in the returned copy; the catalogue record is const and
    // keeps its own.
    if (precoVenda) v.precoVenda = *precoVenda;
    return v;
}

}  // namespace

// ---- search text and debounce ----

void PdvController::setTextoPesquisa(const QString& texto)
{
    // Each change cancels the waiting timer, so a run of keystrokes leads to one search,
    // kDebounceMs after the last of them.
    if (debounceTimer_) debounceTimer_->cancel();
    textoPesquisa = texto;
    std::weak_ptr<bool> vivo = vivo_;
    debounceTimer_ = iniciarTimer(kDebounceMs, [this, vivo] {
        // The timer may fire after the controller is gone. The weak pointer then fails to lock, or
        // the flag is false, and no member is touched.
        auto v = vivo.lock();
        if (!v || !*v) return;
        detach(pesquisarTexto());
    });
}

bool PdvController::pesquisaPendente() const { return debounceTimer_ && debounceTimer_->isActive(); }

QCoro::Task<void> PdvController::pesquisarTexto()
{
    // Unchanged text is not filtered again. Changes of group or catalogue therefore call
    // filtrarProdutos() directly.
    if (ultimoTextoPesquisado.peek() == textoPesquisa.peek()) co_return;
    // Must be set before filtering, because aplicarFiltro() reads ultimoTextoPesquisado and not
    // textoPesquisa.
    ultimoTextoPesquisado = textoPesquisa.peek();
    auto filtro = filtrarProdutos();
    co_await filtro;
}

// ---- catalogue and filter ----

PdvController::Catalogo PdvController::indexarCatalogo(std::vector<ProdutoPtr> lista)
{
    // Runs on a background thread and works only on its argument and locals. Keys are built once
    // per product, and an index list is sorted instead of the products: keys "suco", "agua" give
    // the order 1, 0. Equal keys keep their incoming order.
    std::vector<QString> chaves;
    chaves.reserve(lista.size());
    for (const ProdutoPtr& p : lista) chaves.push_back(chaveOrdenacao(p->descricao));
    std::vector<size_t> ordem(lista.size());
    std::iota(ordem.begin(), ordem.end(), size_t{0});
    std::stable_sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) { return chaves[a] < chaves[b]; });

    Catalogo c;
    c.produtos.reserve(lista.size());
    std::size_t bytes = 0;
    // Counts one extra per key to reserve the room in one go: "agua" and "suco" need 4 + 1 + 4 + 1
    // = 10.
    for (const QString& k : chaves) bytes += static_cast<std::size_t>(k.size()) + 1;
    c.chaves.reservar(lista.size(), bytes);
    c.porCodigoBarras.reserve(static_cast<qsizetype>(lista.size() * 2));
    QSet<QString> vistos;
    for (size_t k : ordem) {
        // Position in the sorted list. Products, search keys and barcode entries are all numbered
        // by it, so the three must be filled in this same order.
        const int pos = static_cast<int>(c.produtos.size());
        // Leaves lista[k] null, which is why the keys were computed beforehand.
        c.produtos.push_back(std::move(lista[k]));
        c.chaves.adicionar(chaves[k]);
        const ProdutoDto& p = *c.produtos.back();
        for (const ProdCodBarrasDto& cb : p.codigosBarras) {
            // Codes that are absent or carry a deletion time are left out, so scanning them finds
            // nothing.
            if (!cb.codigoBarra || cb.base.dataHoraDeletado) continue;
            // A product carrying one code twice is still one product with that code.
            const qsizetype antes = c.porCodigoBarras.size();
            // A new entry starts as 0, which is also a valid position, so growth of the hash tells
            // new from existing. If products 0 and 3 share a code, the first stores 0, then 0
            // differs from 3 and the entry becomes kVariosProdutos.
            int& lugar = c.porCodigoBarras[*cb.codigoBarra];
            if (c.porCodigoBarras.size() > antes) lugar = pos;
            else if (lugar != pos) lugar = kVariosProdutos;
        }
        // The group list is gathered from the products, so a group without products does not
        // appear. Groups without an id share one key, and only the first of them is kept.
        const QString id = p.prodGrupo->base.id.value_or(QString());
        if (vistos.contains(id)) continue;
        vistos.insert(id);
        c.grupos.push_back(*p.prodGrupo);
    }
    std::stable_sort(c.grupos.begin(), c.grupos.end(),
                     [](const ProdGrupoDto& a, const ProdGrupoDto& b) { return chaveOrdenacao(a.descricao) < chaveOrdenacao(b.descricao); });
    std::tie(c.normais, c.multissabores) = dividirPorTipo(c.produtos);
    c.primeiraLista = c.produtos;
    return c;
}

std::pair<ListaProdutos, ListaProdutos> PdvController::dividirPorTipo(const std::vector<ProdutoPtr>& lista)
{
    auto normais = std::make_shared<std::vector<ProdutoPtr>>();
    auto multissabores = std::make_shared<std::vector<ProdutoPtr>>();
    for (const ProdutoPtr& p : lista) {
        // Products of another composition type enter neither list, though they remain in the full
        // one.
        if (p->tipoProdutoComposicao == EnumTipoProdutoComposicao::normal) normais->push_back(p);
        else if (p->tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) multissabores->push_back(p);
    }
    return {std::move(normais), std::move(multissabores)};
}

void PdvController::mostrarFiltrados(std::vector<ProdutoPtr> lista, std::optional<std::pair<ListaProdutos, ListaProdutos>> divididos)
{
    // The split has to happen before lista is moved below. The whole-catalogue caller passes its
    // ready-made pair and avoids this pass.
    if (!divididos) divididos = dividirPorTipo(lista);
    std::vector<ProdutoPtr> anterior;
    // The views read the split lists when the list below notifies them.
    std::tie(filtradosNormais_, filtradosMultissabores_) = std::move(*divididos);
    // The old list is taken out rather than overwritten, so its destruction happens after the
    // change and can be handed to the pool.
    produtosFiltrados.modify([&](std::vector<ProdutoPtr>& v) { anterior = std::exchange(v, std::move(lista)); });
    versaoFiltro = versaoFiltro.peek() + 1;
    // A whole catalogue's list is let go on the pool, as the catalogue itself is.
    if (anterior.size() > 1000) Background::soltar(std::make_shared<std::vector<ProdutoPtr>>(std::move(anterior)));
}

void PdvController::atualizaGrupos(std::vector<ProdGrupoDto> lista)
{
    ProdGrupoDto todos;
    // A group without an id is what aplicarFiltro() takes as no group restriction.
    todos.base.id = std::nullopt;
    todos.descricao = QStringLiteral("Todos");
    lista.insert(lista.begin(), todos);
    const std::optional<ProdGrupoDto> atual = grupoSelecionado.peek();
    std::optional<ProdGrupoDto> novo = lista.front();
    if (atual)
        for (const ProdGrupoDto& g : lista)
            if (g == *atual) novo = g;
    action([&] {
        grupos.set(std::move(lista));
        grupoSelecionado = novo;
    });
}

void PdvController::aplicarFiltro()
{
    const std::optional<ProdGrupoDto>& grupo = grupoSelecionado.peek();
    const std::optional<QString> idGrupo = grupo ? grupo->base.id : std::nullopt;
    std::vector<ProdutoPtr> out;
    if (!isNullOrWhiteSpace(ultimoTextoPesquisado.peek())) {
        const QString texto = removerAcentos(ultimoTextoPesquisado.peek());
        // The accent-free form is stored back, so later filterings, such as one after a group
        // change, start from it.
        ultimoTextoPesquisado = texto;
        // A whole barcode of exactly one product lists it alone, whatever the group.
        const auto it = porCodigoBarras_.constFind(texto);
        // A code shared by several products does not stop here: it goes on to the word search,
        // which runs over the description keys.
        if (it != porCodigoBarras_.constEnd() && *it != kVariosProdutos) {
            mostrarFiltrados({produtos_[static_cast<size_t>(*it)]});
            return;
        }
        QStringList palavras;
        // Empty pieces are dropped, so "coca  2l" with two spaces gives "coca" and "2l". Lower
        // case is needed to match the keys.
        for (const QString& w : texto.split(QLatin1Char(' ')))
            if (!w.trimmed().isEmpty()) palavras << w.toLower();
        // The index handed back is a position in produtos_, as the keys were added in that order.
        // The group restriction is applied on top of the text.
        chaves_.procurar(palavras, [&](size_t i) {
            if (!idGrupo || produtos_[i]->prodGrupo->base.id == idGrupo) out.push_back(produtos_[i]);
        });
    } else if (idGrupo) {
        for (const ProdutoPtr& p : produtos_)
            if (p->prodGrupo->base.id == idGrupo) out.push_back(p);
    } else {
        // The whole catalogue: its split was made with it on the pool, and so was the copy the
        // first filtering takes.
        if (primeiraLista_.size() == produtos_.size()) out = std::exchange(primeiraLista_, {});
        else out = produtos_;
        mostrarFiltrados(std::move(out), std::pair{catalogoNormais_, catalogoMultissabores_});
        return;
    }
    // produtos_ is kept in the list's order, so the result already is.
    mostrarFiltrados(std::move(out));
}

QCoro::Task<void> PdvController::filtrarProdutos(bool forcarCarregamentoProdutos)
{
    // This copy keeps the flag readable after the controller is destroyed. It must be tested after
    // every co_await before a member is used.
    auto vivo = vivo_;
    filtrando = true;
    try {
        // Loads when there is no catalogue or when forced, but never twice at once. A call made
        // during a load filters what is already there, and the load filters again when it ends,
        // with the text and group of that moment.
        if ((produtos_.empty() || forcarCarregamentoProdutos) && !carregando_) {
            carregando_ = true;
            // The worker receives copies of the service pointer and the switch, so it needs
            // nothing from the controller, which may disappear meanwhile.
            auto servico = s_.produtos;
            const bool apenas = apenasProdutosComEstoque;
            Catalogo catalogo;
            try {
                auto leitura = Background::run(
                    [servico, apenas] { return indexarCatalogo(apenas ? servico->getApenasProdutosComEstoque() : servico->getAll()); });
                catalogo = co_await leitura;
            } catch (...) {
                // Without this reset a failed read would block every later load.
                if (*vivo) carregando_ = false;
                throw;
            }
            if (!*vivo) co_return;
            carregando_ = false;
            // The catalogue replaced, with the lists and views that showed it, is freed on the
            // pool: tens of thousands of records would stall the UI thread.
            auto anterior = std::make_shared<Catalogo>();
            // Products, keys and barcode positions are swapped together with no suspension between
            // them, since the positions are valid only for the list they were built with.
            anterior->produtos = std::exchange(produtos_, std::move(catalogo.produtos));
            anterior->chaves = std::exchange(chaves_, std::move(catalogo.chaves));
            anterior->porCodigoBarras = std::exchange(porCodigoBarras_, std::move(catalogo.porCodigoBarras));
            anterior->normais = std::exchange(catalogoNormais_, std::move(catalogo.normais));
            anterior->multissabores = std::exchange(catalogoMultissabores_, std::move(catalogo.multissabores));
            anterior->primeiraLista = std::exchange(primeiraLista_, std::move(catalogo.primeiraLista));
            action([&] {
                versaoCatalogo = versaoCatalogo.peek() + 1;
                // Must come before aplicarFiltro(), which reads the group selected here.
                atualizaGrupos(std::move(catalogo.grupos));
                aplicarFiltro();
            });
            Background::soltar(std::move(anterior));
        } else {
            action([&] { aplicarFiltro(); });
        }
    } catch (...) {
        if (*vivo) filtrando = false;
        throw;
    }
    // Reached only while the controller lives: the loading path has already returned if it was
    // destroyed, and the other path does not suspend.
    filtrando = false;
}

QCoro::Task<void> PdvController::selecionarGrupo(ProdGrupoDto grupo)
{
    grupoSelecionado = grupo;
    auto filtro = filtrarProdutos();
    co_await filtro;
}

// ---- Enter and barcodes ----

QCoro::Task<void> PdvController::enterPressed()
{
    // Enter acts at once, so the waiting search is dropped.
    if (debounceTimer_) debounceTimer_->cancel();
    const QString texto = textoPesquisa.peek();
    if (isNullOrWhiteSpace(texto)) co_return;
    // Text made only of digits is treated as a barcode and never as part of a description.
    if (StringExtension::isOnlyNumber(texto)) {
        auto entrada = adicionarItemCodigoBarras(texto);
        co_await entrada;
        co_return;
    }
    auto vivo = vivo_;
    // The filtered list must match the typed text before a product is taken from it. If that text
    // was already searched, this returns at once and the present list is used.
    auto pesquisa = pesquisarTexto();
    co_await pesquisa;
    if (!*vivo) co_return;
    auto adicao = adicionarProdutoFiltrado();
    co_await adicao;
}

QCoro::Task<bool> PdvController::adicionarProdutoFiltrado()
{
    // Works on a copy. The product is added only when the filter left exactly one; none or several
    // raise a message for the operator.
    const std::vector<ProdutoPtr> lista = produtosFiltrados.items();
    if (lista.empty()) throw AppException(QStringLiteral("Nenhum produto encontrado."));
    if (lista.size() > 1) throw AppException(QStringLiteral("Mais de um produto encontrado.\nSelecione qual deseja inserir."));
    auto vivo = vivo_;
    auto adicao = adicionarProduto(lista.front());
    co_await adicao;
    if (!*vivo) co_return true;
    // Also reached when a prompt of the addition was dismissed. The immediate search restores the
    // list without waiting for the timer, which then finds the text unchanged and does nothing.
    setTextoPesquisa(QString());
    auto pesquisa = pesquisarTexto();
    co_await pesquisa;
    co_return true;
}

double PdvController::getQuantidadeProdutoBalancaEtiquetadora(const QString& codigo, const ConfigBalancaEtiquetadoraDto& config) const
{
    const double numero = TratarCodigoBalancaEtiquetadoraUtils::getPesoOuValor(codigo);
    // The label's number is a whole figure: 1500 means a quantity of 1.5 in weight mode, and 1250
    // means an amount of 12.50 in value mode.
    return config.modoUtilizacao == EnumModoUtilizacaoBalancaEtiquetadora::Peso ? numero / 1000.0 : numero / 100.0;
}

QCoro::Task<void> PdvController::adicionarItemCodigoBarras(QString codigo)
{
    // The text is emptied before anything can wait, so keys of the next scan that arrive while
    // this one is still at a prompt start a text of their own.
    setTextoPesquisa(QString());
    // Thirteen characters starting with 2 are always read as a scale label, so such a code never
    // reaches the barcode lookup below.
    if (codigo.startsWith(QLatin1Char('2')) && codigo.size() == 13) {
        const std::optional<ConfigBalancaEtiquetadoraDto> config =
            s_.configBalancaEtiquetadora ? s_.configBalancaEtiquetadora->getFirst() : std::nullopt;
        if (!config || !config->habilitadoBalancaEtiquetadora)
            throw AppException(QStringLiteral("Balança etiquetadora não habilitada nas configurações."));
        double numero = getQuantidadeProdutoBalancaEtiquetadora(codigo, *config);
        const int codigoBalanca = TratarCodigoBalancaEtiquetadoraUtils::getCodigoProdutoBalancaEtiquetadora(codigo);
        ProdutoPtr produto;
        // Searches the whole catalogue, not the filtered list. If several products share the scale
        // code, the first in description order is taken.
        for (const ProdutoPtr& p : produtos_)
            if (p->codigoProdutoBalancaEtiquetadora == codigoBalanca) {
                produto = p;
                break;
            }
        if (!produto)
            throw AppException(QStringLiteral("Produto não encontrado com o código de barras: '") + codigo + QStringLiteral("'"));
        std::optional<double> preco;
        // In value mode the label carries the amount to pay, so the quantity is derived from it:
        // 12.50 at a unit price of 5.00 gives 2.5.
        if (config->modoUtilizacao == EnumModoUtilizacaoBalancaEtiquetadora::Valor) {
            double unitario = produto->precoVenda;
            if (!(unitario > 0)) {
                // This item exists only to feed the price prompt and is never added to the sale.
                VendaItemPtr provisorio = VendaItemStoreFactory::novo(produtoVenda(*produto, std::nullopt), 1,
                                                                      venda.peek()->base.peek().id.value_or(QString()));
                auto vivo = vivo_;
                auto pergunta = showDialogConfirmarPrecoVenda(provisorio);
                const std::optional<double> informado = co_await pergunta;
                if (!*vivo) co_return;
                // Also guards the division below. Dismissing the prompt is an error here, whereas
                // adicionarProduto() just stops.
                if (!informado || !(*informado > 0)) throw AppException(QStringLiteral("Preço do produto deve ser informado."));
                // The typed price is this item's: the catalogue keeps its 0, so the next label
                // of the same product asks again instead of silently reusing it.
                unitario = *informado;
                preco = unitario;
            }
            numero = numero / unitario;
        }
        // Passing the quantity spares the operator the quantity prompt. preco is set only when the
        // price was typed, and then the price is not asked a second time.
        auto adicao = adicionarProduto(produto, numero, preco);
        co_await adicao;
        co_return;
    }
    const auto it = porCodigoBarras_.constFind(codigo);
    // The index records only that a code is shared, not by how many, so 2 here stands for two or
    // more.
    const size_t encontrados = it == porCodigoBarras_.constEnd() ? 0 : *it == kVariosProdutos ? 2 : 1;
    if (encontrados == 0)
        throw AppException(QStringLiteral("Nenhum produto encontrado com o código de barras: '") + codigo + QStringLiteral("'"));
    if (encontrados > 1)
        throw AppException(QStringLiteral("Mais de um produto foi encontrado com o mesmo código de barras: '") + codigo +
                           QStringLiteral("'"));
    // The position is resolved before anything suspends, so a reload during the prompts cannot
    // shift it to another product.
    auto adicao = adicionarProduto(produtos_[static_cast<size_t>(*it)]);
    co_await adicao;
}

// ---- adding a product ----

QCoro::Task<void> PdvController::adicionarProduto(ProdutoPtr produto, std::optional<double> peso, std::optional<double> precoVenda)
{
    // The checks come before any prompt, so a refused addition does not first ask for quantity or
    // price.
    validarAlteracaoVenda();
    if (isNegociacao()) validarCaixaAberto();
    auto vivo = vivo_;
    // Products of this type have their own flow, in which peso and precoVenda are not used.
    if (produto->tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) {
        std::exception_ptr falhaSabores;
        try {
            auto sabores = adicionarMultissabor(produto);
            co_await std::move(sabores);
        } catch (...) {
            // The failure is held back so the pending quantity returns to 1 on success and failure
            // alike, then it is rethrown.
            falhaSabores = std::current_exception();
        }
        if (*vivo) setQuantidadeItemAInserir(1);
        if (falhaSabores) std::rethrow_exception(falhaSabores);
        co_return;
    }
    // Kept to compare with the current sale once the prompts are over.
    const VendaStorePtr vendaAberta = venda.peek();
    VendaItemPtr item = VendaItemStoreFactory::novo(produtoVenda(*produto, precoVenda), 1, vendaAberta->base.peek().id.value_or(QString()));
    const int casas = produto->prodUnidade->numeroCasasDecimais.value_or(0);
    // A label's quantity wins whatever the unit. Otherwise a unit without decimals takes the
    // pending quantity, say 3, and a unit with decimals has its quantity read from the scale or
    // asked.
    if (casas < 1 && !peso) {
        item->setQtd(quantidadeItemAInserir.peek());
    } else if (peso) {
        item->setQtd(*peso);
    } else {
        const std::optional<BalancaCheckoutConfigDto> balanca =
            s_.balancaCheckoutConfig ? s_.balancaCheckoutConfig->getFirst() : std::nullopt;
        std::optional<double> qtd;
        // The scale is read only if the unit is marked for it, the scale is enabled and a UI is
        // bound; in other cases the quantity is typed.
        if (produto->prodUnidade->pesadaNoCaixa.value_or(false) && balanca && balanca->habilitada && ui_) {
            auto leitura = ui_->lerPesoBalanca(*balanca, item);
            qtd = co_await leitura;
        } else {
            auto pergunta = showDialogInformarQuantidade(item);
            qtd = co_await pergunta;
        }
        // Giving up at a prompt leaves the sale untouched and keeps the pending quantity for the
        // next product.
        if (!*vivo || !qtd) co_return;
        item->setQtd(*qtd);
    }
    // A price typed for a label counts here in place of the catalogue's zero. The prompt receives
    // the item itself, and its result is used only to tell an answer from a dismissal.
    if (precoVenda.value_or(produto->precoVenda) == 0) {
        auto pergunta = showDialogConfirmarPrecoVenda(item);
        const std::optional<double> preco = co_await pergunta;
        if (!*vivo || !preco) co_return;
    }
    {
        auto leitura = getComplementoItens(produto->prodSubgrupo->base.id);
        std::vector<ComplementoItemPtr> complementos = co_await std::move(leitura);
        if (!*vivo) co_return;
        // Complements are offered only if at least one has a minimum above zero, and then the
        // whole list is shown. With none required, the item goes in without asking.
        const bool obrigatorio = std::any_of(complementos.begin(), complementos.end(),
                                             [](const ComplementoItemPtr& c) { return c->limiteMinimo.peek() > 0; });
        if (obrigatorio) {
            item->setComplementoItens(complementos);
            auto dialogo = showDialogInformarComplementos(item, std::move(complementos));
            const bool escolhidos = co_await std::move(dialogo);
            if (!*vivo || !escolhidos) co_return;
        }
    }
    if (venda.peek() != vendaAberta) co_return;  // the sale was replaced while a prompt was open
    // The only place where this flow changes the sale, after every prompt was answered, so earlier
    // exits need nothing undone.
    vendaAberta->adicionarItem(item);
    if (ui_) {
        ui_->desfocarBusca();
        ui_->rolarAteUltimoItem();
    }
    // The pending quantity serves a single addition.
    setQuantidadeItemAInserir(1);
}

// ---- quantities and prices on entry ----

QCoro::Task<std::optional<double>> PdvController::showDialogInformarQuantidade(VendaItemPtr item)
{
    // An item with a creation time counts as saved, and its quantity is fixed.
    if (item->base.peek().dataHoraCriado)
        throw AppException(QStringLiteral("Não é possível alterar a quantidade do produto salvo."));
    if (!ui_) co_return std::nullopt;
    // The prompt works on a clone, so dismissing it leaves the item as it was; the caller applies
    // the returned quantity.
    VendaItemPtr copia = item->clone();
    // The argument is ignored: the check judges the total of the quantity copia holds at that
    // moment. Items without a price pass, as their total says nothing about the quantity.
    std::function<void(double)> validar = [copia](double) {
        if (copia->valorUnitario.peek() > 0 && !(copia->valorTotalLiquido() > 0))
            throw AppException(QStringLiteral("Quantidade muito baixa.\nValor em reais deve ser maior ou igual a 1 centavo."));
    };
    auto pergunta = ui_->informarQuantidade(copia, validar);
    const std::optional<double> qtd = co_await pergunta;
    co_return qtd;
}

QCoro::Task<void> PdvController::informarQuantidadeComAtalho(QString texto)
{
    double qtd = 0;
    try {
        qtd = StringExtension::convertToDouble(texto);
    } catch (const std::exception&) {
        throw AppException(QStringLiteral("Quantidade deve ser maior que zero."));
    }
    // Written as a negation so that NaN is refused along with zero and negative numbers.
    if (!(qtd > 0)) throw AppException(QStringLiteral("Quantidade deve ser maior que zero."));
    if (qtd > 9'999'999'999.99) throw utilvano::ValorMaximoException();
    // Large quantities need a confirmation: 999 passes straight through, 1000 asks. Dismissing it
    // leaves the pending quantity and the search text as they were.
    if (qtd > 999) {
        if (!ui_) co_return;
        auto vivo = vivo_;
        auto pergunta = ui_->confirmarQuantidade(0, qtd);
        const std::optional<double> confirmada = co_await pergunta;
        if (!*vivo || !confirmada) co_return;
        qtd = *confirmada;
    }
    // Tested after the confirmation, which may return another number. The conversion to int below
    // is undefined for values beyond its range.
    if (qtd > std::numeric_limits<int>::max()) throw utilvano::ValorMaximoException(std::numeric_limits<int>::max());
    action([&] {
        // The fraction is cut, not rounded: 2.9 becomes 2.
        setQuantidadeItemAInserir(static_cast<int>(std::trunc(qtd)));
        setTextoPesquisa(QString());
        setShowTextFieldBuscaProduto(false);
    });
}

QCoro::Task<std::optional<double>> PdvController::showDialogConfirmarPrecoVenda(VendaItemPtr item)
{
    // Having no UI looks the same to the caller as a dismissed prompt.
    if (!ui_) co_return std::nullopt;
    auto pergunta = ui_->informarPrecoVenda(item);
    const std::optional<double> preco = co_await pergunta;
    co_return preco;
}
