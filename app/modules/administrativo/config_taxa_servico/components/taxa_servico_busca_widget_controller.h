#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"
#include "shared/stores/observable.h"

// The choice of the service fee lookup field. It lives as long as its owner (a filter or a page)
// keeps it, also after its widget is gone; nothing is stored in the database. Selecting opens the
// service fee search page and takes the record it closes with; closing it without one keeps the choice,
// and a record of another type is an error.
class TaxaServicoBuscaWidgetController {
public:
    Observable<std::optional<TaxaServicoDto>> taxaServico;

    void setTaxaServico(std::optional<TaxaServicoDto> value);
    QCoro::Task<void> selecionarTaxaServico();
    QString toString() const;
};
