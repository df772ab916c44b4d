/*
 * Supplies the discount code with what it reads from the application: the operator's role and
 * limit, and the highlight colour. The values are callbacks over weak pointers, so each call sees
 * the current state and none keeps the session or application state alive.
 */
#include "modules/pdv/pdv_module_desconto.h"

#include "modules/app_config/estado_aplicacao.h"
#include "modules/operador/sessao_operador.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/components/desconto_dialog.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/pdv_controller_desconto.h"
#include "shared/module/injector.h"

namespace {

template <typename I>
std::shared_ptr<I> seLigadoDesconto(Injector& inj)
{
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

}  // namespace

PdvDescontoServicos servicosDescontoPdv(Injector& inj)
{
    std::weak_ptr<ISessaoOperador> app = seLigadoDesconto<ISessaoOperador>(inj);
    PdvDescontoServicos s;
    s.operadorAdmin = [app] {
        auto c = app.lock();
        return !c || c->operadorAdmin();
    };
    s.descontoMaximo = [app]() -> QCoro::Task<double> {
        auto c = app.lock();
        if (!c) co_return 100.0;
        // The limit is read asynchronously, and the local pointer keeps the session alive until
        // the answer arrives.
        auto leitura = c->descontoMaximoPorOperadorCaixa();
        const double maximo = co_await std::move(leitura);
        co_return maximo;
    };
    return s;
}

std::function<QColor()> corDestaqueDescontoPdv(Injector& inj)
{
    std::weak_ptr<IEstadoAplicacao> app = seLigadoDesconto<IEstadoAplicacao>(inj);
    return [app] {
        auto c = app.lock();
        // QColor::fromRgb ignores the alpha of the packed value, so 0x801976D2 gives opaque 25,
        // 118, 210. That is also the fallback colour without application state.
        return c ? QColor::fromRgb(c->customizacaoApp.peek().primaryColor) : QColor(0x19, 0x76, 0xd2);
    };
}

void ligarDescontoPdv(Injector& inj, const std::shared_ptr<PdvController>& controller, QWidget* pagina)
{
    new PdvDescontoTela(pagina, controller, seLigadoDesconto<ISolicitarPermissaoAdmin>(inj), corDestaqueDescontoPdv(inj));
}
