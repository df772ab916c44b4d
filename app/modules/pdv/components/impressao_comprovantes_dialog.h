#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "modules/pdv/services/tipo_comprovante.h"
#include "shared/stores/observable.h"

class ISolicitarPermissaoAdmin;
class QWidget;

// One printable kind and its tick.
class ImpressaoComprovanteStore {
public:
    explicit ImpressaoComprovanteStore(EnumTipoComprovante tipo) : tipo(tipo), nomeComprovante(TipoComprovante::nome(tipo)) {}
    const EnumTipoComprovante tipo;
    Observable<QString> nomeComprovante;
    Observable<bool> selecionado{false};
    void setSelecionado(std::optional<bool> v) { selecionado = v.value_or(false); }
};

// "Impressão de comprovantes": ticks the kinds to print (or prints at once when only one
// applies) and prints them in order; a printer failure stops there with its retry.
class ImpressaoComprovantesDialog {
public:
    struct Dependencias {
        std::shared_ptr<IReimpressaoComprovantes> comprovantes;
        // Throws OperadorNaoPodeReimprimirTicket when the operator needs authorisation.
        std::function<void()> verificaReimpressaoTicket;
        std::shared_ptr<ISolicitarPermissaoAdmin> autorizacao;
    };
    static QCoro::Task<void> show(QWidget* context, std::vector<EnumTipoComprovante> tipos, Dependencias dependencias);
};
