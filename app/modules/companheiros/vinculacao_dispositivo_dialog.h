#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/companheiros/vinculacao_companheiro.h"

class QWidget;

// What the operator typed in the linking dialog.
struct VinculacaoDigitada {
    QString codigo;
    QString nome;
};

// The linking dialog of a companion app: "Código de vinculação" (upper case while typed) and
// "Nome do dispositivo", "VINCULAR". Not closed by a tap outside it. Precivo validates on every
// change once a field changed; Pesavio only on "VINCULAR". None when cancelled.
class VinculacaoDispositivoDialog {
public:
    static QCoro::Task<std::optional<VinculacaoDigitada>> show(QWidget* context, AppCompanheiro app);
};
