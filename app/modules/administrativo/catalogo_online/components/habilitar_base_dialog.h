#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// Asks to switch the cloud synchronisation on before a feature that needs it.
class HabilitarBaseDialog {
public:
    // True when, after "HABILITAR" led to the centralised-base settings and they closed, the
    // centralised base is active; false otherwise (also when that page is not available).
    static QCoro::Task<bool> show(QWidget* context, QString funcionalidade);
    static QString rotaBaseCentralizada();
};
