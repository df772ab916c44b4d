#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/nota_fiscal_inutilizacao/dtos/nota_fiscal_inutilizacao_dto.h"
#include "shared/stores/observable.h"

class INotaFiscalInutilizacaoService;

// The search of the numbers of one issued series that are neither a note nor a void.
class NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController {
public:
    explicit NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController(std::shared_ptr<INotaFiscalInutilizacaoService> service);

    Observable<std::optional<EnumModelo>> modelo;
    Observable<int> indexSerieUtilizada{0};
    ObservableList<NotaFiscalSerieDto> seriesUtilizadas;
    Observable<bool> loading{false};
    Observable<bool> filtrando{false};
    ObservableList<int> numeracoes;
    Observable<bool> considerarPrimeiraNotaEmitida{true};

    void setModelo(std::optional<EnumModelo> v) { modelo = v; }
    void setIndexSerieUtilizada(int v) { indexSerieUtilizada = v; }
    void setConsiderarNotasEmitidas(bool v) { considerarPrimeiraNotaEmitida = v; }
    // The chosen series, none while the list is empty.
    std::optional<NotaFiscalSerieDto> serieEscolhida() const;

    // The series of the chosen model that have notes; fails "Modelo não selecionado." without one.
    QCoro::Task<void> carregarSeries();
    // Fails "Nenhuma nota emitida." without a series.
    QCoro::Task<void> filtrar();

private:
    std::shared_ptr<INotaFiscalInutilizacaoService> service_;
};
