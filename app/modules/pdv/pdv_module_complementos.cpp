/*
 * Connects the sale controller to the add-on and flavour dialogs and to the catalogue services
 * behind them. Services bound in the injector are preferred, and local ones are built for the four
 * catalogue services when they are not. The controller asks for a dialog through an interface that
 * a child object of the page implements, and the awaited answer returns to the controller's
 * command. Session, central base and iFood synchronisation are held weakly and looked up on each
 * call.
 */
#include "modules/pdv/pdv_module_complementos.h"

#include <QObject>
#include <QPointer>

#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/integracoes/delivery/submodules/ifood/services/sincronizacao_ifood.h"
#include "modules/operador/sessao_operador.h"
#include "modules/pdv/components/complementos_dialog.h"
#include "modules/pdv/components/multissabor_dialog.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "modules/produto/services/prod_composicao_service.h"
#include "shared/module/injector.h"
#include "shared/repositories/query_options.h"

namespace pdv_complementos_modulo {

// Asks whether the type is bound before getting it, so an optional dependency comes back as null.
template <typename I>
std::shared_ptr<I> seLigado(Injector& inj)
{
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

// The sale page's side of the add-on and flavour commands; a child of the page that leaves the
// controller when the page goes.
class PdvComplementosTela : public QObject, public IPdvComplementosUi {
public:
    // The page becomes the QObject parent and so owns this object. The controller receives a plain
    // pointer, which the destructor has to withdraw.
    PdvComplementosTela(QWidget* pagina, const std::shared_ptr<PdvController>& controller)
        : QObject(pagina), pagina_(pagina), c_(controller)
    {
        controller->setComplementosUi(this);
    }
    ~PdvComplementosTela() override
    {
        // Clears the registration only if it is still this object's. If page B registers before
        // page A is destroyed, A's destructor finds B's pointer and leaves it in place.
        if (auto c = c_.lock(); c && c->complementosUi() == this) c->setComplementosUi(nullptr);
    }

    QCoro::Task<bool> informarComplementos(VendaItemPtr item, std::vector<ComplementoItemPtr> candidatos) override
    {
        // The locked pointer lives in the coroutine's frame, so the controller stays alive while
        // the dialog is open.
        auto c = c_.lock();
        // A controller or page that is already gone counts as a dialog that was not confirmed.
        if (!c || !pagina_) co_return false;
        auto dialogo = InformarComplementoDialog::show(pagina_, c, std::move(item), std::move(candidatos));
        const bool ok = co_await std::move(dialogo);
        co_return ok;
    }

    QCoro::Task<void> informarSabores(std::shared_ptr<const ProdutoDto> produto, std::vector<VendaItemPtr> candidatos) override
    {
        auto c = c_.lock();
        if (!c || !pagina_) co_return;
        auto dialogo = InformarProdutosMultissabor::show(pagina_, c, std::move(produto), std::move(candidatos));
        co_await std::move(dialogo);
    }

private:
    // Becomes null by itself when the widget is destroyed, which the checks before opening a
    // dialog rely on.
    QPointer<QWidget> pagina_;
    std::weak_ptr<PdvController> c_;
};

// The weak pointer is a parameter by value, so it is copied into the coroutine's frame and stays
// valid even if the callback that started it is destroyed. The permissions are awaited first
// because the check that follows comes after their loading.
QCoro::Task<void> verificarCadastroItemComplemento(std::weak_ptr<ISessaoOperador> app)
{
    auto a = app.lock();
    if (!a) co_return;
    auto carga = a->loadPermissoes();
    co_await std::move(carga);
    a->verificaOperadorPodeCadastrarItemComplemento();
}

// The add-on service must be settled first, because the fallback composition service is built over
// it. The synchronisation services passed to the fallbacks may be null when they are not bound.
PdvComplementosServicos servicos(Injector& inj)
{
    PdvComplementosServicos s;
    s.complementos = seLigado<IProdComplementoService>(inj);
    if (!s.complementos)
        s.complementos = std::make_shared<ProdComplementoService>(std::make_shared<ProdComplementoRepositoryLocal>(),
                                                                  seLigado<IComplementoSincService>(inj));
    s.composicao = seLigado<ProdComposicaoService>(inj);
    if (!s.composicao) s.composicao = std::make_shared<ProdComposicaoService>(s.complementos);
    s.composicaoItens = seLigado<ProdComposicaoItemService>(inj);
    if (!s.composicaoItens)
        s.composicaoItens = std::make_shared<ProdComposicaoItemService>(
            std::make_shared<ProdComposicaoItemRepositoryLocal>(std::make_shared<ProdutoRepositoryLocal>()),
            seLigado<IProdComposicaoItemSincService>(inj));
    s.complementoItens = seLigado<ProdComplementoItemService>(inj);
    if (!s.complementoItens)
        s.complementoItens = std::make_shared<ProdComplementoItemService>(std::make_shared<ProdComplementoItemRepositoryLocal>(),
                                                                          seLigado<IComplementoItemSincService>(inj));
    // Reads through a temporary repository on each call, so no product is kept between calls. An
    // id with no row gives none; otherwise the first row is moved out of the result.
    s.produto = [](const QString& id) -> std::optional<ProdutoDto> {
        QueryOptions o;
        o.where = QStringLiteral("produto.id_produto = ?");
        o.whereArgs = {id};
        std::vector<ProdutoDto> lidos = ProdutoRepositoryLocal().getFull(o);
        if (lidos.empty()) return std::nullopt;
        return std::move(lidos.front());
    };
    std::weak_ptr<ISessaoOperador> app = seLigado<ISessaoOperador>(inj);
    std::weak_ptr<BaseCentralizadaStore> base = seLigado<BaseCentralizadaStore>(inj);
    std::weak_ptr<ISincronizacaoIFood> ifood = seLigado<ISincronizacaoIFood>(inj);
    s.verificaOperadorPodeCadastrarItemComplemento = [app] { return verificarCadastroItemComplemento(app); };
    // False when the store is not bound or no longer exists.
    s.baseCentralizadaAtiva = [base] {
        auto a = base.lock();
        return a && a->ativada.peek();
    };
    // Without a live iFood service the request is dropped silently.
    s.gerarSincronizacaoIFood = [ifood](const QString& entidade, const QString& id) {
        if (auto a = ifood.lock()) a->gerarSincronizacaoIFood(entidade, id);
    };
    return s;
}

}  // namespace pdv_complementos_modulo

// The services are set before the screen side registers itself. The raw new needs no matching
// delete here, since the page deletes its children.
void ligarComplementosPdv(Injector& inj, const std::shared_ptr<PdvController>& controller, PdvPage* page)
{
    controller->setComplementos(pdv_complementos_modulo::servicos(inj));
    new pdv_complementos_modulo::PdvComplementosTela(page, controller);
}
