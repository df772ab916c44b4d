#pragma once

#include <vector>

#include <QString>

#include "shared/stores/observable.h"

// A slice of the clock or of the calendar: kind 0 hours (0 to 23), 1 days of the month (1 to
// 31), 2 weekdays (0 Sunday to 6 Saturday), 3 months (1 to 12). No rule relates the two ends.
class FiltroIntervaloDataHoraController {
public:
    FiltroIntervaloDataHoraController();
    FiltroIntervaloDataHoraController(const FiltroIntervaloDataHoraController&) = delete;
    FiltroIntervaloDataHoraController& operator=(const FiltroIntervaloDataHoraController&) = delete;

    Observable<int> tipoIntervalo{0};
    Observable<int> intervaloInicial{0};
    Observable<int> intervaloFinal{23};
    // The values of the current kind, in order.
    Computed<std::vector<int>> intervalo;

    // Sets the kind and resets both ends to its first and last value.
    void setTipoIntervalo(int tipo);
    void setIntervaloInicial(int valor) { intervaloInicial = valor; }
    void setIntervaloFinal(int valor) { intervaloFinal = valor; }
    // "<v> horas", "dia <v>", the weekday or the month of `valor` in the current kind.
    QString getDescricaoIntervalo(int valor) const;
    QString toString() const;

    static const std::vector<int>& valoresDoTipo(int tipo);
    static QString descricao(int tipo, int valor);
};
