#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

class Router;

// The stock hub's actions: each opens a function of the stock area relative to the hub's module.
class EstoqueController {
public:
    // `rotaExiste` tells whether an absolute route is served; `base` is where the hub is mounted.
    EstoqueController(std::shared_ptr<Router> router, std::function<bool(const QString&)> rotaExiste,
                      QString base = QStringLiteral("/estoque"));

    QCoro::Task<void> onEntradaManual();
    QCoro::Task<void> onNotasFiscaisCompra();
    QCoro::Task<void> onBalancoEstoque();

    // Only functions whose module is routed are offered.
    bool temEntradaManual() const;
    bool temNotasFiscaisCompra() const;
    bool temBalancoEstoque() const;

    static QString rotaEntradaManual();
    static QString rotaNotasFiscaisCompra();
    static QString rotaBalancoEstoque();

private:
    QCoro::Task<void> abrir(QString rota);
    bool existe(const QString& relativa) const;

    std::shared_ptr<Router> router_;
    std::function<bool(const QString&)> rotaExiste_;
    QString base_;
};
