#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/nota_fiscal/nota_fiscal_erros.h"

class QWidget;

// "<model> será transmitida em ambiente de homologação.": true only when confirmed.
class DialogConfirmarHomologacao {
public:
    static QCoro::Task<bool> show(QWidget* context, EnumModelo modelo);
};

// The production warning: "CONFIRMAR" (and Enter) only after a five-second countdown.
class DialogConfirmarProducao {
public:
    static constexpr int kSegundos = 5;
    static QCoro::Task<bool> show(QWidget* context, EnumModelo modelo);
    // The clock of the countdown, in milliseconds; tests move their own.
    static std::function<qint64()>& relogio();
    // Seconds left at `decorridoMs` of the countdown, rounded up: 5, 4, 3, 2, 1, then 0.
    static int segundosRestantes(qint64 decorridoMs);
};

// "Habilitar contingência offline": the justification, at least 15 characters, or none.
class InformarJustificativaNfceOfflineDialog {
public:
    static QCoro::Task<std::optional<QString>> show(QWidget* context, const QString& textoInicial);
    // The message of the first rule the text breaks, or none.
    static std::optional<QString> validar(const QString& texto);
};
