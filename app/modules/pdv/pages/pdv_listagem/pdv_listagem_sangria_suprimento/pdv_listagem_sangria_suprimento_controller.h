#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/impressora_config/impressora_config_dto.h"
#include "modules/operador/dtos/operador_dto.h"
#include "modules/pdv/submodules/fechamento_caixa/movimento_caixa.h"
#include "shared/reports/report.h"
#include "shared/stores/observable.h"

class IComprovanteService;
class IConfigComprovantesService;
class IFechamentoCaixaService;
class SangriaService;
class SuprimentoService;

// Which kinds of cash movement a search lists.
enum class EnumTipoOperacoesFiltradas { sangrias = 0, suprimentos = 1, qualquer = 2 };

namespace TipoOperacoesFiltradas {
QString descricao(EnumTipoOperacoesFiltradas tipo);
std::optional<EnumTipoOperacoesFiltradas> getByValue(int value);
}  // namespace TipoOperacoesFiltradas

namespace StatusOperacoesFiltradas {
std::optional<EnumStatusOperacoesFiltradas> getByValue(int value);
}

namespace MovimentoCaixaDisplay {
bool sangria(const MovimentoCaixa& m);
const MovimentoCaixaDto& dados(const MovimentoCaixa& m);
MovimentoCaixaDto& dados(MovimentoCaixa& m);
// "Sangria" or "Suprimento".
QString tipo(const MovimentoCaixa& m);
// "sangria" or "suprimento".
QString palavra(const MovimentoCaixa& m);
// "uma sangria" or "um suprimento".
QString comArtigo(const MovimentoCaixa& m);
}  // namespace MovimentoCaixaDisplay

// The store of the withdrawals and deposits list: search, balance, the cancellation with its
// checks, receipt and drawer, and the report.
class PdvListagemSangriaSuprimentoController {
public:
    struct Servicos {
        std::shared_ptr<SangriaService> sangrias;
        std::shared_ptr<SuprimentoService> suprimentos;
        std::shared_ptr<IFechamentoCaixaService> fechamentoCaixa;
        std::shared_ptr<IComprovanteService> comprovantes;
        std::shared_ptr<IConfigComprovantesService> configComprovantes;
        // This device's id.
        std::function<QString()> idDispositivo;
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        // The printer settings row, or none.
        std::function<std::optional<ImpressoraConfigDto>()> impressoraConfig;
        // The print dispatch's drawer; the real one when empty.
        std::function<QCoro::Task<void>(ImpressoraConfigDto, std::optional<QString>)> abrirGaveta;
        ReportEnvironment report;
    };

    explicit PdvListagemSangriaSuprimentoController(Servicos servicos);
    PdvListagemSangriaSuprimentoController(const PdvListagemSangriaSuprimentoController&) = delete;
    PdvListagemSangriaSuprimentoController& operator=(const PdvListagemSangriaSuprimentoController&) = delete;

    Observable<bool> filtrando{false};
    Observable<bool> gerandoRelatorio{false};
    // Both kinds, newest first.
    ObservableList<MovimentoCaixa> operacoes;
    Observable<EnumTipoOperacoesFiltradas> filtroAtual{EnumTipoOperacoesFiltradas::qualquer};

    double valorTotalSangrias() const { return totalSangrias_; }
    double valorTotalSuprimentos() const { return totalSuprimentos_; }
    double valorTotalOperacoes() const { return valorTotalOperacoes_(); }

    // Reads on the worker; the rows shown stay until the new ones replace them. A failure leaves
    // the list empty and reaches the caller; a search superseded by a later one changes nothing.
    QCoro::Task<void> filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, std::optional<OperadorDto> operador,
                              EnumStatusOperacoesFiltradas status, EnumTipoOperacoesFiltradas tipo,
                              std::optional<DispositivoClienteDto> dispositivo);
    // Fails with AppException, the reason, when the movement may not be cancelled here; the
    // current session is read on the worker.
    QCoro::Task<void> validarExclusao(MovimentoCaixa movimento);
    void excluir(MovimentoCaixa& movimento);
    QCoro::Task<void> imprimirCancelamentoSangriaSuprimento(double valor, std::optional<QString> motivo, ConfigComprovantesDto config);
    // Never fails: a failure only reaches the log.
    QCoro::Task<void> abrirGavetaSemExibirErro();
    ConfigComprovantesDto getConfigComprovantes();
    bool verificaImpressoraHabilitada();

    std::shared_ptr<Report<MovimentoCaixa>> gerarReport() const;
    std::vector<ReportFilter> filtros() const;
    QCoro::Task<void> exportarParaCsv();
    QCoro::Task<void> exportarParaPdf();

    void setFiltrando(bool value);
    void setGerandoRelatorio(bool value);
    QString toString() const;

    // Date, operation text and signed amount of one report row.
    static std::vector<QVariant> linhaRelatorio(const MovimentoCaixa& movimento);

private:
    QCoro::Task<void> exportar(bool pdf);

    Servicos s_;
    quint64 buscas_ = 0;  // searches started
    Observable<int> versao_{0};  // bumps with each search: the totals follow it
    Computed<double> valorTotalOperacoes_;
    // Of the last search, each kind summed in its table's order.
    double totalSangrias_ = 0, totalSuprimentos_ = 0;
    size_t qtdSangrias_ = 0, qtdSuprimentos_ = 0;
    std::optional<QDateTime> inicio_, fim_;
    std::optional<OperadorDto> operador_;
    std::optional<DispositivoClienteDto> dispositivoFiltrado_;
    EnumTipoOperacoesFiltradas tipoOperacaoFiltrado_ = EnumTipoOperacoesFiltradas::qualquer;
    QString situacao_;
};
