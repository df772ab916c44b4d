/*
 * Builds the relative routes of the stock functions, opens them through the router and tells which
 * of them are served. The open actions and the availability tests share the same route builders,
 * so a function is tested under the path it would open.
 */
#include "modules/estoque/estoque_controller.h"

#include "shared/classes/routing.h"
#include "shared/module/router.h"

EstoqueController::EstoqueController(std::shared_ptr<Router> router, std::function<bool(const QString&)> rotaExiste, QString base)
    : router_(std::move(router)), rotaExiste_(std::move(rotaExiste)), base_(std::move(base))
{
}

QString EstoqueController::rotaEntradaManual()
{
    return route().page(QStringLiteral("entrada")).page(QStringLiteral("entrada_manual")).to();
}
QString EstoqueController::rotaNotasFiscaisCompra() { return route().page(QStringLiteral("nota_fiscal_compra")).to(); }
QString EstoqueController::rotaBalancoEstoque() { return route().page(QStringLiteral("balanco_estoque")).to(); }

QCoro::Task<void> EstoqueController::onEntradaManual() { return abrir(rotaEntradaManual()); }
QCoro::Task<void> EstoqueController::onNotasFiscaisCompra() { return abrir(rotaNotasFiscaisCompra()); }
QCoro::Task<void> EstoqueController::onBalancoEstoque() { return abrir(rotaBalancoEstoque()); }

bool EstoqueController::temEntradaManual() const { return existe(rotaEntradaManual()); }
bool EstoqueController::temNotasFiscaisCompra() const { return existe(rotaNotasFiscaisCompra()); }
bool EstoqueController::temBalancoEstoque() const { return existe(rotaBalancoEstoque()); }

// Drops the leading dot and adds the base and a final slash: "./entrada/entrada_manual" becomes
// "/estoque/entrada/entrada_manual/". Without a `rotaExiste_` callback no function is reported as
// available.
bool EstoqueController::existe(const QString& relativa) const
{
    // "./x/y" under the hub's module; its first page is "/estoque/x/y/".
    return rotaExiste_ && rotaExiste_(base_ + relativa.mid(1) + QLatin1Char('/'));
}

QCoro::Task<void> EstoqueController::abrir(QString rota)
{
    // Without a router the action completes without opening a page.
    if (!router_) co_return;
    // The page's answer is not used.
    QCoro::Task<QVariant> aberta = router_->push(rota);
    co_await std::move(aberta);
}
