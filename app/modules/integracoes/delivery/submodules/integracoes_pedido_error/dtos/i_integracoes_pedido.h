#pragma once

#include <QByteArray>
#include <QString>

// An order from outside as the import error log keeps it.
class IIntegracoesPedido {
public:
    virtual ~IIntegracoesPedido() = default;
    // The order as the JSON text stored in the log.
    virtual QByteArray toJson() const = 0;
    // What the error list shows of it.
    virtual QString descricao() const = 0;
    virtual int qtdItens() const = 0;
};
