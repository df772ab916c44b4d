#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/operador/dtos/operador_dto.h"
#include "shared/stores/observable.h"

// The choice of the operator lookup field. It lives as long as its owner (a filter or a page)
// keeps it, also after its widget is gone; nothing is stored in the database. Selecting opens the
// operator search page and takes the record it closes with; closing it without one keeps the choice,
// and a record of another type is an error.
class OperadorBuscaWidgetController {
public:
    Observable<std::optional<OperadorDto>> operador;
    // False on pages that restrict the choice to the logged-in operator.
    Observable<bool> operadorAdmin{true};

    void setOperador(std::optional<OperadorDto> value);
    void setOperadorAdmin(bool value);
    QCoro::Task<void> selecionarOperador();
    std::optional<QString> idOperador() const;
    QString toString() const;
};
