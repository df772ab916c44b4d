#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/fornecedor/dtos/fornecedor_dto.h"
#include "shared/stores/observable.h"

// The choice of the supplier lookup field. It lives as long as its owner (a filter or a page)
// keeps it, also after its widget is gone; nothing is stored in the database. Selecting opens the
// supplier search page and takes the record it closes with; closing it without one keeps the choice,
// and a record of another type is an error.
class FornecedorBuscaWidgetController {
public:
    Observable<std::optional<FornecedorDto>> fornecedor;

    void setFornecedor(std::optional<FornecedorDto> value);
    QCoro::Task<void> selecionarFornecedor();
    QString toString() const;
};
