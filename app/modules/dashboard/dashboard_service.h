#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "modules/relatorios/submodules/contas_receber/contas_receber_repository_local.h"

class Database;

struct TotalVendasHoje {
    int quantidade = 0;
    double valorTotal = 0.0;
};

// The figures of the home screen's cards and alerts, one query each. Failures pass unchanged.
class IDashboardService {
public:
    virtual ~IDashboardService() = default;
    virtual QCoro::Task<TotalVendasHoje> getTotalVendasHoje() = 0;
    virtual QCoro::Task<TotaisCaixaAtual> getTotaisCaixaAtual() = 0;
    virtual QCoro::Task<TotalAReceber> getTotalAReceber() = 0;
    virtual QCoro::Task<int> getQtdProdutosComEstoqueMenorMinimo() = 0;
    virtual QCoro::Task<int> getQtdNotasContingenciaOffline(QString idDispositivo) = 0;
};

class DashboardService : public IDashboardService {
public:
    using DbSource = std::function<std::shared_ptr<Database>()>;
    // Defaults: the process's connection, this device's id and the clock.
    explicit DashboardService(DbSource db = {}, std::function<QString()> idDispositivo = {},
                              std::function<QDateTime()> agora = {});

    QCoro::Task<TotalVendasHoje> getTotalVendasHoje() override;
    QCoro::Task<TotaisCaixaAtual> getTotaisCaixaAtual() override;
    QCoro::Task<TotalAReceber> getTotalAReceber() override;
    QCoro::Task<int> getQtdProdutosComEstoqueMenorMinimo() override;
    QCoro::Task<int> getQtdNotasContingenciaOffline(QString idDispositivo) override;

    // Today's sales: the statement, its two parameters the day's bounds.
    static QString sqlTotalVendasHoje();

    // The same reads, blocking on the calling thread.
    TotalVendasHoje totalVendasHoje() const;
    TotaisCaixaAtual totaisCaixaAtual() const;
    TotalAReceber totalAReceber() const;
    int qtdProdutosComEstoqueMenorMinimo() const;
    int qtdNotasContingenciaOffline(const QString& idDispositivo) const;

private:
    DbSource db_;
    std::function<QString()> idDispositivo_;
    std::function<QDateTime()> agora_;
};

// The arithmetic of the home screen's layout.
namespace DashboardLayout {
constexpr int kLarguraModulo = 80;
// Tiles per row for a width: floor(W / 80), never below one.
int colunasGrade(int largura);
// Space between tiles: trunc((W - 80n) / (n - 1)); none with a single column.
int espacamentoGrade(int largura);
// Two-column cards above 800 px.
inline bool cardsEmDuasColunas(int largura) { return largura > 800; }
// Columns of `quantidade` cards: two above 800 px; below, as many of at least 160 px as fit
// (one row when all fit), so no card is pushed out of view.
int colunasCards(int largura, int quantidade);
}  // namespace DashboardLayout
