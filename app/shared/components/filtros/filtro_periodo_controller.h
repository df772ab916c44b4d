#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>

#include "shared/stores/observable.h"

// The date range of a list or report, with the preset it matches (0 "Hoje" to 5 "1A", 6 for
// any other range, absent before the first change). "Today" comes from the clock given at
// creation, the local time by default.
class FiltroPeriodoController {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kPersonalizado = 6;
    // Days subtracted from today's start by each preset, in preset order.
    static constexpr int kDias[6] = {0, 7, 30, 90, 180, 360};

    explicit FiltroPeriodoController(Clock agora = {});
    FiltroPeriodoController(const FiltroPeriodoController&) = delete;
    FiltroPeriodoController& operator=(const FiltroPeriodoController&) = delete;

    Observable<std::optional<QDateTime>> dataHoraInicial;
    Observable<std::optional<QDateTime>> dataHoraFinal;
    Observable<std::optional<int>> periodoSelecionado;

    void setHoje() { setPreset(0); }
    void set7D() { setPreset(1); }
    void set1M() { setPreset(2); }
    void set3M() { setPreset(3); }
    void set6M() { setPreset(4); }
    void set1A() { setPreset(5); }
    // The preset of that index (0 to 5): its start, then today's end.
    void setPreset(int indice);
    void setDataHoraInicial(std::optional<QDateTime> value);
    void setDataHoraFinal(std::optional<QDateTime> value);

    // The first instant after the period, for queries on stamps that carry milliseconds: the
    // end plus one second; absent with the end.
    std::optional<QDateTime> fimExclusivo() const;

    QDateTime agora() const { return agora_(); }
    QDateTime inicioDeHoje() const;
    QDateTime fimDeHoje() const;
    QString toString() const;

private:
    bool ehFimDeHoje(const QDateTime& value) const;
    int presetDoInicio(const QDateTime& inicio) const;

    Clock agora_;
};
