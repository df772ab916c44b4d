/*
 * Holds the kind of an interval and its two limits, and turns values of that kind into Portuguese
 * text. Choosing a kind through setTipoIntervalo() resets both limits to the ends of its value
 * list. The same kind number selects the list in valoresDoTipo() and the wording in descricao(),
 * so the two must be changed together.
 */
#include "shared/components/filtros/filtro_intervalo_data_hora_controller.h"

#include <QStringList>

namespace {
// Both ends are included: faixa(1, 3) gives 1, 2, 3. It is empty if de is above ate.
std::vector<int> faixa(int de, int ate)
{
    std::vector<int> v;
    for (int i = de; i <= ate; ++i) v.push_back(i);
    return v;
}
}  // namespace

FiltroIntervaloDataHoraController::FiltroIntervaloDataHoraController()
    : intervalo([this] { return valoresDoTipo(tipoIntervalo.value()); })
{
}

const std::vector<int>& FiltroIntervaloDataHoraController::valoresDoTipo(int tipo)
{
    // Indexed by kind: hours, days of the month, weekdays from 0, months from 1. Being static, the
    // lists outlive the references returned.
    static const std::vector<int> tipos[4] = {faixa(0, 23), faixa(1, 31), faixa(0, 6), faixa(1, 12)};
    static const std::vector<int> nenhum;
    return tipo >= 0 && tipo < 4 ? tipos[tipo] : nenhum;
}

void FiltroIntervaloDataHoraController::setTipoIntervalo(int tipo)
{
    action([&] {
        tipoIntervalo = tipo;
        const std::vector<int>& valores = valoresDoTipo(tipo);
        // An unknown kind is stored all the same, but the limits keep their former values. Kind 1
        // sets them to 1 and 31.
        if (valores.empty()) return;
        intervaloInicial = valores.front();
        intervaloFinal = valores.back();
    });
}

QString FiltroIntervaloDataHoraController::descricao(int tipo, int valor)
{
    static const QStringList semana = {
        QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"), QStringLiteral("Quarta"),
        QStringLiteral("Quinta"),  QStringLiteral("Sexta"),   QStringLiteral("Sábado")};
    static const QStringList meses = {
        QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),    QStringLiteral("Abril"),
        QStringLiteral("Maio"),    QStringLiteral("Junho"),     QStringLiteral("Julho"),    QStringLiteral("Agosto"),
        QStringLiteral("Setembro"), QStringLiteral("Outubro"),  QStringLiteral("Novembro"), QStringLiteral("Dezembro")};
    switch (tipo) {
    case 0: return QString::number(valor) + QStringLiteral(" horas");
    case 1: return QStringLiteral("dia ") + QString::number(valor);
    case 2: return semana.value(valor);
    // Months count from 1 and the list from 0: 3 reads index 2, "Março". A value outside the list
    // gives an empty string.
    case 3: return meses.value(valor - 1);
    default: return QString();
    }
}

QString FiltroIntervaloDataHoraController::getDescricaoIntervalo(int valor) const
{
    return descricao(tipoIntervalo.peek(), valor);
}

QString FiltroIntervaloDataHoraController::toString() const
{
    QStringList valores;
    for (int v : intervalo.peek()) valores << QString::number(v);
    return QStringLiteral("tipoIntervalo: %1, intervaloInicial: %2, intervaloFinal: %3, intervalo: [%4]")
        .arg(tipoIntervalo.peek())
        .arg(intervaloInicial.peek())
        .arg(intervaloFinal.peek())
        .arg(valores.join(QStringLiteral(", ")));
}
