#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/cliente/dtos/cliente_dto.h"
#include "shared/stores/observable.h"

// The choice of the customer lookup field. It lives as long as its owner (a filter or a page)
// keeps it, also after its widget is gone; nothing is stored in the database. Selecting opens the
// customer search page and takes the record it closes with; closing it without one keeps the choice,
// and a record of another type is an error.
class ClienteBuscaWidgetController {
public:
    Observable<std::optional<ClienteDto>> cliente;

    void setCliente(std::optional<ClienteDto> value);
    QCoro::Task<void> selecionarCliente();
    QString toString() const;
};
