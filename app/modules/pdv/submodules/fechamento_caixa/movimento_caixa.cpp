/*
 * Gives a withdrawal or deposit its creation time from whichever form it holds: the zoned time in
 * its base, or the listing's wall-clock date and time, converted on demand.
 */
#include "modules/pdv/submodules/fechamento_caixa/movimento_caixa.h"

#include "utilvano/utils/local_time.h"

std::optional<QDateTime> MovimentoCaixaDto::dataHoraCriado() const
{
    if (base.dataHoraCriado || !dataCriado.isValid()) return base.dataHoraCriado;
    return LocalTime::at(dataCriado, horaCriado);
}

std::optional<qint64> MovimentoCaixaDto::msecsCriado() const
{
    // Same choice as in dataHoraCriado: an existing base time wins over the wall-clock pair.
    if (base.dataHoraCriado || !dataCriado.isValid())
        return base.dataHoraCriado ? std::optional<qint64>(base.dataHoraCriado->toMSecsSinceEpoch()) : std::nullopt;
    return LocalTime::msecsAt(dataCriado, horaCriado);
}

void MovimentoCaixaDto::completarDataHoraCriado()
{
    if (!dataCriado.isValid()) return;
    if (!base.dataHoraCriado) base.dataHoraCriado = LocalTime::at(dataCriado, horaCriado);
    // Cleared so that base.dataHoraCriado is the only creation time left; a second call then
    // returns at once.
    dataCriado = QDate();
    horaCriado = QTime();
}

QString StatusOperacoesFiltradas::descricao(EnumStatusOperacoesFiltradas status)
{
    switch (status) {
    case EnumStatusOperacoesFiltradas::concluidas: return QStringLiteral("Concluídas");
    case EnumStatusOperacoesFiltradas::canceladas: return QStringLiteral("Canceladas");
    case EnumStatusOperacoesFiltradas::qualquer: return QStringLiteral("Qualquer");
    }
    return {};
}
