/*
 * Builds the Portuguese texts for a delivery's scheduled window and for the time elapsed since a
 * given moment. The iFood display methods only pass their own fields to the shared functions,
 * where a missing start or end leaves a blank in the sentence.
 */
#include "modules/pdv/submodules/venda/dtos/venda_delivery_dto.h"

#include "utilvano/extensions/date_time_extension.h"

namespace {
QString horaMinutoDelivery(const std::optional<QDateTime>& t)
{
    return t ? t->toString(QStringLiteral("HH:mm")) : QString();
}
}  // namespace

QString VendaDeliveryTextos::agendamento(bool agendado, const std::optional<QDateTime>& inicio,
                                         const std::optional<QDateTime>& fim)
{
    if (!agendado) return QStringLiteral("Sem agendamento.");
    // The weekday comes from the start alone, so a window that crosses midnight shows the day it
    // begins.
    return QStringLiteral("Agendado: ") + (inicio ? DateTimeExtension::shortWeekdayDescription(*inicio) : QString()) +
           QStringLiteral(". ") + horaMinutoDelivery(inicio) + QStringLiteral(" - ") + horaMinutoDelivery(fim);
}

QString VendaDeliveryTextos::agendamentoCompleto(bool agendado, const std::optional<QDateTime>& inicio,
                                                 const std::optional<QDateTime>& fim)
{
    if (!agendado) return QStringLiteral("Sem agendamento.");
    // A window on the 5th from 18:00 to 18:30 ends in ", dia 5 das 18:00 às 18:30".
    return QStringLiteral("Agendado para: ") +
           (inicio ? DateTimeExtension::longWeekdayDescription(*inicio) : QString()) + QStringLiteral(", dia ") +
           (inicio ? QString::number(inicio->date().day()) : QString()) + QStringLiteral(" das ") +
           horaMinutoDelivery(inicio) + QStringLiteral(" às ") + horaMinutoDelivery(fim);
}

QString VendaDeliveryTextos::tempoDecorrido(const std::optional<QDateTime>& desde, const QDateTime& agora)
{
    // No starting moment gives an empty text, not "Agora".
    if (!desde) return {};
    // Division drops the fraction: 59999 ms is 59 seconds and still reads "Agora", while 60000 ms
    // goes on to the elapsed text.
    const qint64 segundos = desde->msecsTo(agora) / 1000;
    if (segundos < 60) return QStringLiteral("Agora");
    return DateTimeExtension::elapsedTimeDisplay(*desde, agora);
}

QString VendaDeliveryIFood::agendamentoDisplay() const
{
    return VendaDeliveryTextos::agendamento(agendado, dataHoraInicioAgendamento, dataHoraFinalAgendamento);
}

QString VendaDeliveryIFood::agendamentoDisplayCompleto() const
{
    return VendaDeliveryTextos::agendamentoCompleto(agendado, dataHoraInicioAgendamento, dataHoraFinalAgendamento);
}
