#include "modules/dashboard/dashboard_service.h"

#include <algorithm>

#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/relatorios/submodules/contas_receber/contas_receber_repository_local.h"
#include "shared/classes/background.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

DashboardService::DashboardService(DbSource db, std::function<QString()> idDispositivo, std::function<QDateTime()> agora)
    : db_(db ? std::move(db) : DbSource([] { return SQFLiteHelper::getDb(); })),
      idDispositivo_(idDispositivo ? std::move(idDispositivo) : std::function<QString()>([] { return BaseCentralizadaContext::idDispositivo(); })),
      agora_(agora ? std::move(agora) : std::function<QDateTime()>([] { return QDateTime::currentDateTime(); }))
{
}

QString DashboardService::sqlTotalVendasHoje()
{
    return QStringLiteral("SELECT COALESCE(SUM(valor_total_liquido), 0.0) AS valor_total, COUNT(*) AS quantidade "
                          "FROM venda WHERE valor_total_bruto_itens > 0 AND data_hora_finalizada IS NOT NULL "
                          "AND +data_hora_deletado IS NULL AND venda.data_hora_criado BETWEEN ? AND ?");
}

TotalVendasHoje DashboardService::totalVendasHoje() const
{
    // The whole local day, to the last millisecond of the stored text. The day's bounds pick the
    // rows through the creation-time index; "+" keeps the planner off the deletion index, which
    // holds nearly every sale under NULL.
    const QDate hoje = agora_().date();
    const QString inicio = DbTime::toText(QDateTime(hoje, QTime(0, 0, 0)));
    const QString fim = DbTime::toText(QDateTime(hoje, QTime(23, 59, 59, 999)));
    const auto rows = db_()->query(sqlTotalVendasHoje(), {inicio, fim});
    TotalVendasHoje r;
    if (!rows.empty()) {
        r.valorTotal = rows.front().value(QStringLiteral("valor_total")).toDouble();
        r.quantidade = rows.front().value(QStringLiteral("quantidade")).toInt();
    }
    return r;
}

TotaisCaixaAtual DashboardService::totaisCaixaAtual() const
{
    auto db = db_();
    return FechamentoCaixaRepositoryLocal::totaisCaixaAtual(*db, idDispositivo_());
}

TotalAReceber DashboardService::totalAReceber() const
{
    auto db = db_();
    return ContasReceberRepositoryLocal::getTotalAReceber(*db);
}

int DashboardService::qtdProdutosComEstoqueMenorMinimo() const
{
    return db_()->scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE data_hora_deletado IS NULL "
                                        "AND COALESCE(qtd_estoque, 0) < qtd_estoque_minimo AND qtd_estoque_minimo > 0"))
        .toInt();
}

int DashboardService::qtdNotasContingenciaOffline(const QString& idDispositivo) const
{
    return db_()->scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal WHERE data_hora_deletado IS NULL AND is_offline = 1 "
                                        "AND COALESCE(is_arquivada, 0) = 0 AND id_dispositivo = ? AND situacao IN (9, 0)"),
                         {idDispositivo})
        .toInt();
}

QCoro::Task<TotalVendasHoje> DashboardService::getTotalVendasHoje()
{
    co_return co_await Background::run([this] { return totalVendasHoje(); });
}

QCoro::Task<TotaisCaixaAtual> DashboardService::getTotaisCaixaAtual()
{
    co_return co_await Background::run([this] { return totaisCaixaAtual(); });
}

QCoro::Task<TotalAReceber> DashboardService::getTotalAReceber()
{
    co_return co_await Background::run([this] { return totalAReceber(); });
}

QCoro::Task<int> DashboardService::getQtdProdutosComEstoqueMenorMinimo()
{
    co_return co_await Background::run([this] { return qtdProdutosComEstoqueMenorMinimo(); });
}

QCoro::Task<int> DashboardService::getQtdNotasContingenciaOffline(QString idDispositivo)
{
    auto contagem = Background::run([this, idDispositivo] { return qtdNotasContingenciaOffline(idDispositivo); });
    co_return co_await std::move(contagem);
}

namespace DashboardLayout {

int colunasGrade(int largura) { return std::max(1, largura / kLarguraModulo); }

int colunasCards(int largura, int quantidade)
{
    if (quantidade <= 0) return 1;
    if (cardsEmDuasColunas(largura)) return std::min(2, quantidade);
    const int cabem = (largura - 32 + 12) / (160 + 12);
    return std::clamp(cabem, 1, quantidade);
}

int espacamentoGrade(int largura)
{
    const int n = colunasGrade(largura);
    if (n <= 1) return 0;
    return (largura - kLarguraModulo * n) / (n - 1);
}

}  // namespace DashboardLayout
