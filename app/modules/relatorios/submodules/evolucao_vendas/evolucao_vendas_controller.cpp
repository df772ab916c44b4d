/*
 * Holds the state of the sales evolution report and runs its filtering. filtrar() raises the
 * flags, runs the four grouped queries in the background, publishes their lists as one shared
 * array and lowers the busy flag. The total, the accessors and toString() all read that array, so
 * they reflect the last filtering that succeeded. Choosing a grouping changes only agrupador and
 * runs no query.
 */
#include "modules/relatorios/submodules/evolucao_vendas/evolucao_vendas_controller.h"

#include <exception>

#include "shared/classes/background.h"

EvolucaoVendasController::EvolucaoVendasController(std::shared_ptr<IEvolucaoVendasService> service) : service_(std::move(service)) {}

// The position is the grouping number that vendas() takes: titulo()[2] names the weekday list,
// vendas(2).
const QStringList& EvolucaoVendasController::titulo()
{
    static const QStringList t{QStringLiteral("Hora"), QStringLiteral("Dia do mês"), QStringLiteral("Dia da semana"), QStringLiteral("Mês")};
    return t;
}

double EvolucaoVendasController::valorTotal() const
{
    double total = 0.0;
    for (const EvolucaoVendaDto& e : vendasPorHora()) total += e.valorTotal;
    return total;
}

void EvolucaoVendasController::setAgrupador(int value)
{
    action([&] { agrupador = value; });
}

QCoro::Task<void> EvolucaoVendasController::filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, int tipoIntervalo,
                                                    int intervaloInicial, int intervaloFinal, std::optional<QString> idGrupo,
                                                    std::optional<QString> idSubgrupo, std::optional<QString> idDispositivo,
                                                    std::optional<QString> idOperador)
{
    action([&] {
        filtrando = true;
        // Set before the queries run and not lowered on failure, so it records that a filtering
        // was asked for, not that it succeeded.
        evolucaoDasVendasFiltrada = true;
    });
    VendasFiltroRelatorio f;
    f.inicio = inicio;
    f.fim = fim;
    f.idGrupo = idGrupo;
    f.idSubgrupo = idSubgrupo;
    f.idDispositivo = idDispositivo;
    f.idOperador = idOperador;
    std::exception_ptr erro;
    try {
        auto service = service_;
        // Captures the service and the filter by value and leaves the controller out, so the
        // background thread never touches observable state.
        std::function<std::shared_ptr<const std::array<Serie, 4>>()> consultas = [service, f, tipoIntervalo, intervaloInicial, intervaloFinal] {
            auto out = std::make_shared<std::array<Serie, 4>>();
            for (int g = 0; g < 4; ++g) (*out)[static_cast<size_t>(g)] = service->getEvolucaoVendas(f, g, tipoIntervalo, intervaloInicial, intervaloFinal);
            return std::shared_ptr<const std::array<Serie, 4>>(out);
        };
        QCoro::Task<std::shared_ptr<const std::array<Serie, 4>>> rodando = Background::run(consultas);
        // A failed query throws here and skips the assignment below. The coroutine uses the
        // controller again after this point, so it must stay alive until the task ends.
        std::shared_ptr<const std::array<Serie, 4>> series = co_await std::move(rodando);
        action([&] { series_ = std::move(series); });
    } catch (...) {
        erro = std::current_exception();
    }
    action([&] { filtrando = false; });
    // The error is kept and thrown again only after filtrando is lowered, so a failure does not
    // leave the report marked as busy.
    if (erro) std::rethrow_exception(erro);
}

// Weekday keys count from 0 and month keys from 1: key 0 in grouping 2 is "Domingo", while key 3
// in grouping 3 reads meses[2], "Março". Those two are range-checked because they index a list;
// hours and days are formatted as they come.
QString EvolucaoVendasController::getDescricaoAgrupador(int agrupamento, int chave)
{
    static const QStringList semana{QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"), QStringLiteral("Quarta"),
                                    QStringLiteral("Quinta"),  QStringLiteral("Sexta"),   QStringLiteral("Sábado")};
    static const QStringList meses{QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),
                                   QStringLiteral("Abril"),   QStringLiteral("Maio"),      QStringLiteral("Junho"),
                                   QStringLiteral("Julho"),   QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
                                   QStringLiteral("Outubro"), QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};
    switch (agrupamento) {
    case 0: return QStringLiteral("%1:00").arg(chave, 2, 10, QLatin1Char('0'));
    case 1: return QString::number(chave);
    case 2: return chave >= 0 && chave < 7 ? semana[chave] : QString();
    case 3: return chave >= 1 && chave <= 12 ? meses[chave - 1] : QString();
    default: return {};
    }
}

QString EvolucaoVendasController::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // Each later arg() fills the lowest-numbered marker left, so the calls must stay in the order
    // of the labels.
    return QStringLiteral("filtrando: %1,\nevolucaoDasVendasFiltrada: %2,\nvendasPorHora: %3,\nvendasPorDiaMes: %4,\nvendasPorDiaSemana: %5,\n"
                          "vendasPorMes: %6,\nagrupador: %7,\ntemItens: %8,\nvalorTotal: %9")
        .arg(b(filtrando.peek()), b(evolucaoDasVendasFiltrada.peek()))
        .arg((*series_.peek())[0].size())
        .arg((*series_.peek())[1].size())
        .arg((*series_.peek())[2].size())
        .arg((*series_.peek())[3].size())
        .arg(agrupador.peek())
        .arg(b(!(*series_.peek())[0].empty()))
        .arg(valorTotal());
}
