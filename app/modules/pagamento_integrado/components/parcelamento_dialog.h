#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/pagamento_integrado/dtos/pagamento_hub_dtos.h"

class QWidget;

struct ParcelamentoEscolhido {
    int numeroParcelas = 1;
    EnumTipoParcelamentoPos tipoParcelamento = EnumTipoParcelamentoPos::aVista;
};

// "Parcelamento": the instalment type of a credit payment and, when it is split, how many
// instalments (2 to 99). Keys: "1"-"3" choose a type, "+"/"-" change the number, digits type it,
// Enter saves. None when cancelled.
namespace ParcelamentoDialog {
QCoro::Task<std::optional<ParcelamentoEscolhido>> show(QWidget* context, int numero, int total);
}
