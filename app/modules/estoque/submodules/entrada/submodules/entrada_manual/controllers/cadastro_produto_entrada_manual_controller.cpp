/*
 * Builds a new product from a text typed in a search, lets the user change its group, subgroup and
 * unit through lookups, and stores it. The work goes through one store held in `produto`: load
 * fills it with the text and the base values, the lookups and aplicarFormulario change it in
 * place, and salvarProduto turns it into a record and then swaps the store for one made from the
 * saved record. aplicarFormulario has to run before salvarProduto, which reads the store and knows
 * nothing of the form. The lookups are functions handed in by the caller, with default pages for
 * those left empty.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/cadastro_produto_entrada_manual_controller.h"

#include "modules/produto/components/busca/produto_busca_widget_controller.h"
#include "modules/produto/services/i_prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/services/produto_service.h"
#include "modules/produto/services/valores_base_produto.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/produto/stores/prod_unidade_store.h"
#include "modules/produto/stores/produto_child_stores.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/classes/background.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Adds without looking at the codes already there, so a caller that wants a single barcode clears
// the list first. Both callers pass text that is trimmed and not empty.
void novoCodigo(ProdutoStore& p, const QString& codigo)
{
    auto c = std::make_shared<ProdCodBarrasStore>();
    c->codigoBarra = std::optional<QString>(codigo);
    c->idProduto = p.base.id;
    p.codigosBarras->add(std::move(c));
}

}  // namespace

CadastroProdutoEntradaManualController::CadastroProdutoEntradaManualController(std::shared_ptr<IProdUnidadeService> unidades,
                                                                               std::shared_ptr<IProdGrupoService> grupos,
                                                                               std::shared_ptr<ProdutoService> produtos, Buscas buscas)
    : produto(ProdutoStoreFactory::novo()),
      unidades_(std::move(unidades)),
      grupos_(std::move(grupos)),
      produtos_(std::move(produtos)),
      buscas_(std::move(buscas))
{
    // Each function is checked by itself, so a caller can replace one lookup and keep the default
    // pages for the others.
    if (!buscas_.grupo) buscas_.grupo = [] { return ProdutoBusca::buscarGrupo(); };
    if (!buscas_.unidade) buscas_.unidade = [] { return ProdutoBusca::buscarUnidade(); };
    if (!buscas_.subgrupo)
        buscas_.subgrupo = [grupos = grupos_](std::shared_ptr<ProdGrupoStore> grupo) -> QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> {
            // The module's own subgroup page, relative to the registration page under the dialog.
            const QVariantList lista{grupo ? QVariant::fromValue(grupo->toDto()) : QVariant(), QVariant::fromValue(grupos)};
            // The page gets its arguments by position: the group first, the service second. A null
            // group still takes its place as an empty QVariant, so the service stays second.
            const QVariantMap argumentos{{QStringLiteral("arguments"), lista}};
            const QString path = QStringLiteral("./buscar_subgrupo");
            const std::optional<ProdSubgrupoDto> escolhido = co_await BuscaRota::selecionar<ProdSubgrupoDto>(path, argumentos);
            co_return escolhido ? ProdSubgrupoStoreFactory::fromDto(*escolhido) : nullptr;
        };
}

CadastroProdutoEntradaManualController::~CadastroProdutoEntradaManualController() = default;

void CadastroProdutoEntradaManualController::setLoading(bool value)
{
    action([&] { loading = value; });
}

QCoro::Task<void> CadastroProdutoEntradaManualController::load(QString texto)
{
    setLoading(true);
    // The exception is kept until after setLoading(false), so the loading state ends on failure
    // too, and the caller still receives the error.
    std::exception_ptr erro;
    try {
        auto p = produto.peek();
        const QString t = texto.trimmed();
        if (!t.isEmpty()) {
            // Digits alone are taken as a barcode and other text as the description: " 7891 "
            // becomes the barcode "7891" with no description set, while "Café 500" becomes the
            // description. Blank text sets neither.
            if (StringExtension::isOnlyNumber(t)) novoCodigo(*p, t);
            else p->setDescricao(t);
        }
        // The same base values as "Novo produto", without a reference product.
        co_await ValoresBaseProduto::atribuir(p, ProdutoDto::novo(), unidades_, grupos_);
    } catch (...) {
        erro = std::current_exception();
    }
    setLoading(false);
    if (erro) std::rethrow_exception(erro);
}

QCoro::Task<bool> CadastroProdutoEntradaManualController::selecionarGrupo()
{
    QCoro::Task<std::shared_ptr<ProdGrupoStore>> buscando = buscas_.grupo();
    std::shared_ptr<ProdGrupoStore> grupo = co_await std::move(buscando);
    // Leaving the lookup without a choice keeps both the group and the subgroup as they were.
    if (!grupo) co_return false;
    // The subgroup rule of "Novo produto"; with several to choose from, the lookup opens.
    if (ValoresBaseProduto::aplicarGrupo(*produto.peek(), std::move(grupo))) co_await selecionarSubgrupo();
    // True even when the subgroup lookup ended without a choice, because the new group is already
    // applied by then.
    co_return true;
}

QCoro::Task<void> CadastroProdutoEntradaManualController::selecionarSubgrupo()
{
    auto p = produto.peek();
    QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> buscando = buscas_.subgrupo(p->prodGrupo.peek());
    std::shared_ptr<ProdSubgrupoStore> subgrupo = co_await std::move(buscando);
    if (!subgrupo) co_return;
    // The group is read again after the wait, so the choice is checked against the group the
    // product has now. A refusal throws before the store is touched and the earlier subgroup
    // stays.
    if (subgrupo->idProdGrupo != p->prodGrupo.peek()->base.id) throw AppException(QStringLiteral("Subgrupo não está associado ao grupo"));
    p->setProdSubgrupo(subgrupo);
}

QCoro::Task<void> CadastroProdutoEntradaManualController::selecionarUnidade()
{
    QCoro::Task<std::shared_ptr<ProdUnidadeStore>> buscando = buscas_.unidade();
    std::shared_ptr<ProdUnidadeStore> unidade = co_await std::move(buscando);
    auto p = produto.peek();
    // Choosing the unit the product already has counts as no change and skips the setter.
    if (!unidade || unidade->base.id == p->prodUnidade.peek()->base.id) co_return;
    p->setProdUnidade(unidade);
}

void CadastroProdutoEntradaManualController::aplicarFormulario(const QString& descricao, const QString& codigoBarras)
{
    auto p = produto.peek();
    p->setDescricao(descricao);
    // Emptied first so that the form's barcode replaces the loaded one: with "789" loaded and
    // "790" in the form, only "790" remains.
    p->codigosBarras->set({});
    if (!codigoBarras.trimmed().isEmpty()) novoCodigo(*p, codigoBarras.trimmed());
}

QCoro::Task<ProdutoDto> CadastroProdutoEntradaManualController::salvarProduto()
{
    // The job works on its own copy of the record and its own pointer to the service, so it never
    // reads the store or this controller while it runs.
    ProdutoDto registro = produto.peek()->toDto();
    auto produtos = produtos_;
    QCoro::Task<ProdutoDto> gravando = Background::run([produtos, registro]() mutable { return produtos->saveOrUpdate(registro); });
    ProdutoDto salvo = co_await std::move(gravando);
    // Reached only when the save succeeded. If it throws, the edited store stays in place and the
    // user can correct it and save again.
    action([&] { produto = ProdutoStoreFactory::fromDto(salvo); });
    co_return salvo;
}

QString CadastroProdutoEntradaManualController::toString() const
{
    return QStringLiteral("loading: %1,\nproduto: %2\n    ").arg(loading.peek() ? QStringLiteral("true") : QStringLiteral("false"),
                                                             produto.peek()->descricao.peek());
}
