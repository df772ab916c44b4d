#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "shared/stores/observable.h"

// The grouped sums of one filtering.
class IEvolucaoVendasService {
public:
    virtual ~IEvolucaoVendasService() = default;
    virtual std::vector<EvolucaoVendaDto> getEvolucaoVendas(const VendasFiltroRelatorio& filtro, int agrupamento, int tipoIntervalo,
                                                            int intervaloInicial, int intervaloFinal) = 0;
};

class EvolucaoVendasService final : public IEvolucaoVendasService {
public:
    explicit EvolucaoVendasService(std::shared_ptr<VendaRepositoryLocal> repository) : repository_(std::move(repository)) {}
    std::vector<EvolucaoVendaDto> getEvolucaoVendas(const VendasFiltroRelatorio& filtro, int agrupamento, int tipoIntervalo,
                                                    int intervaloInicial, int intervaloFinal) override
    {
        return repository_->getEvolucaoVendas(filtro, agrupamento, tipoIntervalo, intervaloInicial, intervaloFinal);
    }

private:
    std::shared_ptr<VendaRepositoryLocal> repository_;
};

// "Evolução de vendas": the value sold per hour, day of month, weekday and month. The four
// queries run in turn off the UI thread and the four lists are replaced together: a failure
// keeps every list as it was and is passed on.
class EvolucaoVendasController {
public:
    using Serie = std::vector<EvolucaoVendaDto>;
    explicit EvolucaoVendasController(std::shared_ptr<IEvolucaoVendasService> service);

    Observable<bool> filtrando{false};
    Observable<bool> evolucaoDasVendasFiltrada{false};
    Observable<int> agrupador{0};

    // Grouping 0 hour, 1 day of month, 2 weekday, 3 month.
    const Serie& vendas(int agrupamento) const { return (*series_())[static_cast<size_t>(agrupamento)]; }
    const Serie& vendasPorHora() const { return vendas(0); }
    const Serie& vendasPorDiaMes() const { return vendas(1); }
    const Serie& vendasPorDiaSemana() const { return vendas(2); }
    const Serie& vendasPorMes() const { return vendas(3); }
    bool temItens() const { return !vendasPorHora().empty(); }
    // The hour grouping's sum: it covers the same sales as the others.
    double valorTotal() const;
    static const QStringList& titulo();

    QCoro::Task<void> filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, int tipoIntervalo, int intervaloInicial,
                              int intervaloFinal, std::optional<QString> idGrupo = std::nullopt,
                              std::optional<QString> idSubgrupo = std::nullopt, std::optional<QString> idDispositivo = std::nullopt,
                              std::optional<QString> idOperador = std::nullopt);
    void setAgrupador(int value);
    // "07:00", "5", "Domingo", "Janeiro"; empty for another grouping or key.
    static QString getDescricaoAgrupador(int agrupamento, int chave);
    QString toString() const;

private:
    std::shared_ptr<IEvolucaoVendasService> service_;
    // Replaced whole: the four lists of one filtering.
    Observable<std::shared_ptr<const std::array<Serie, 4>>> series_{std::make_shared<const std::array<Serie, 4>>()};
};
