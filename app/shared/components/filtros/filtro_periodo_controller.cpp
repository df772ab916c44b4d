/*
 * Keeps the two ends of a date range and works out which preset they match. Presets pass through
 * the same two setters as manual edits, and each setter compares its new value with the stored
 * other end. Every notion of today goes through the injected clock, so a fixed clock gives
 * repeatable results.
 */
#include "shared/components/filtros/filtro_periodo_controller.h"

namespace {
QString texto(const std::optional<QDateTime>& d)
{
    return d ? d->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QStringLiteral("null");
}
}  // namespace

FiltroPeriodoController::FiltroPeriodoController(Clock agora)
    : agora_(agora ? std::move(agora) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

QDateTime FiltroPeriodoController::inicioDeHoje() const { return QDateTime(agora_().date(), QTime(0, 0, 0)); }
QDateTime FiltroPeriodoController::fimDeHoje() const { return QDateTime(agora_().date(), QTime(23, 59, 59)); }

// Takes both 23:59:59 and 23:59:00 as the end of today; the comparison is exact, so 23:59:58 is
// not.
bool FiltroPeriodoController::ehFimDeHoje(const QDateTime& value) const
{
    const QDate hoje = agora_().date();
    return value == QDateTime(hoje, QTime(23, 59, 59)) || value == QDateTime(hoje, QTime(23, 59, 0));
}

// Must subtract fixed 86400-second days just as setPreset does, or a start set by a preset would
// not be recognised. With today at 10 March, a start of 3 March 00:00:00 matches i = 1.
int FiltroPeriodoController::presetDoInicio(const QDateTime& inicio) const
{
    const QDateTime base = inicioDeHoje();
    for (int i = 0; i < 6; ++i)
        if (inicio == base.addSecs(-qint64(kDias[i]) * 86400)) return i;
    return kPersonalizado;
}

void FiltroPeriodoController::setPreset(int indice)
{
    if (indice < 0 || indice > 5) return;
    // The start goes first so that the end's setter finds it in place: for index 1 it sees today's
    // end with a start 7 days back and selects 1.
    action([&] {
        setDataHoraInicial(inicioDeHoje().addSecs(-qint64(kDias[indice]) * 86400));
        setDataHoraFinal(fimDeHoje());
    });
}

void FiltroPeriodoController::setDataHoraFinal(std::optional<QDateTime> value)
{
    action([&] {
        const std::optional<QDateTime>& inicio = dataHoraInicial.peek();
        if (!value || !inicio) {
            periodoSelecionado = kPersonalizado;
        } else if (ehFimDeHoje(*value)) {
            periodoSelecionado = presetDoInicio(*inicio);
        }
        // Stored last, because the checks above still read value and the move leaves its content
        // unspecified.
        dataHoraFinal = std::move(value);
    });
}

void FiltroPeriodoController::setDataHoraInicial(std::optional<QDateTime> value)
{
    action([&] {
        // Mirror of setDataHoraFinal: the new start is judged against the stored end.
        const std::optional<QDateTime>& fim = dataHoraFinal.peek();
        if (!fim || !value) {
            periodoSelecionado = kPersonalizado;
        } else if (ehFimDeHoje(*fim)) {
            periodoSelecionado = presetDoInicio(*value);
        }
        dataHoraInicial = std::move(value);
    });
}

std::optional<QDateTime> FiltroPeriodoController::fimExclusivo() const
{
    const std::optional<QDateTime>& fim = dataHoraFinal.peek();
    if (!fim) return std::nullopt;
    // An end of 10 March 23:59:59 gives 11 March 00:00:00, so a stamp at 23:59:59.500 still falls
    // before the limit.
    return fim->addSecs(1);
}

QString FiltroPeriodoController::toString() const
{
    const std::optional<int>& p = periodoSelecionado.peek();
    return QStringLiteral("dataHoraInicial: %1, dataHoraFinal: %2, periodoSelecionado: %3")
        .arg(texto(dataHoraInicial.peek()), texto(dataHoraFinal.peek()), p ? QString::number(*p) : QStringLiteral("null"));
}
