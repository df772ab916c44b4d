#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/cidade/cidade_store.h"
#include "shared/stores/observable.h"

namespace components {

// The city chosen in a city lookup field (the address form's). Not the city list's controller
// of the same name (modules/cidade/cidade_busca_controller.h).
class CidadeBuscaController {
public:
    CidadeBuscaController();

    Observable<std::shared_ptr<CidadeStore>> cidade;
    Computed<std::optional<QString>> id;

    void set(std::shared_ptr<CidadeStore> value);
    // Opens the city search; its record becomes a new city store.
    // `pesquisa`: what was typed in the field, the search the list opens with.
    QCoro::Task<void> select(QString pesquisa = QString());
    QString toString() const;
};

}  // namespace components
