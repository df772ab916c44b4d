/*
 * Opens the outgoing tax page through a navigation function passed in at construction, so the
 * controller needs no knowledge of the router.
 */
#pragma once

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

// The tax settings index: its entries open their pages.
class FiscalController {
public:
    using Abrir = std::function<QCoro::Task<void>(const QString& path)>;
    explicit FiscalController(Abrir abrir) : abrir_(std::move(abrir)) {}

    static inline const QString rotaSaida = QStringLiteral("/configuracoes/fiscal/fiscal_saida");
    QCoro::Task<void> configuracoesFiscaisSaida() { return abrir_ ? abrir_(rotaSaida) : nada(); }

private:
    // Gives callers a finished task to await when no function was supplied.
    static QCoro::Task<void> nada() { co_return; }
    Abrir abrir_;
};
