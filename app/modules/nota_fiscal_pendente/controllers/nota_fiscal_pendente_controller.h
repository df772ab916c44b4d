#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/stores/observable.h"

class INotaFiscalPendenteService;
class INfeConfigRepositoryLocal;
class NotaFiscalStore;
namespace fiskaro {
class Ide;
class NFe;
}  // namespace fiskaro

enum class FiltroExibicaoNotas { Todas, SomenteArquivadas, SomenteNaoArquivadas };

// The pending-notes screen: loads this device's pending notes, reconciles the undefined online
// ones once, keeps the selection and runs the per-note and batch actions.
class NotaFiscalPendenteController {
public:
    using Store = std::shared_ptr<NotaFiscalStore>;
    // The note's document built again from its sale's current data around the given
    // identification (number, series, key fields and time kept), signed when built. Blocking;
    // fails when no sale holds the note.
    using GerarNFeDaVenda = std::function<fiskaro::NFe(const QString& idNotaFiscal, const fiskaro::Ide& ide)>;

    struct Dependencias {
        std::shared_ptr<INotaFiscalPendenteService> service;
        std::shared_ptr<INfeConfigRepositoryLocal> configs;
        GerarNFeDaVenda gerarNFeDaVenda;
        std::function<QString()> idDispositivo;  // the centralised-base state's device id by default
        std::function<void(const QString&)> console;
        // Queries of a batch "Consultar" running at once.
        int consultasSimultaneas = 4;
    };
    explicit NotaFiscalPendenteController(Dependencias d);
    ~NotaFiscalPendenteController();
    NotaFiscalPendenteController(const NotaFiscalPendenteController&) = delete;
    NotaFiscalPendenteController& operator=(const NotaFiscalPendenteController&) = delete;

    Observable<bool> isLoading{false};
    Observable<QString> loadingMessage;
    ObservableList<Store> notasFiscaisPendentes;
    Observable<FiltroExibicaoNotas> filtro{FiltroExibicaoNotas::SomenteNaoArquivadas};
    Observable<bool> notaFiscalFiltrada{false};
    bool primeiroCarregamento = true;
    FiltroPeriodoController filtroPeriodo;
    FiltroNumericoController filtroSerie;

    Computed<std::vector<Store>> notasFiscaisOfflines;
    Computed<bool> nenhumRegistroEncontrado;
    Computed<bool> temItensSelecionados;
    Computed<bool> todosItensSelecionados;
    Computed<bool> temItensArquivadosSelecionados;
    Computed<bool> mostrarTodas;
    Computed<bool> mostrarSomenteArquivadas;
    Computed<bool> mostrarSomenteNaoArquivadas;
    bool temItensNaoArquivadosSelecionados() const;

    void setLoading(bool value, const QString& mensagem = {});
    void setFiltro(FiltroExibicaoNotas value) { filtro = value; }
    void selecionarDesselecionarTodos();

    QCoro::Task<void> carregarNotasFiscais();
    QCoro::Task<void> tratarSituacaoIndefinidaNotasNaoOfflines();
    QCoro::Task<bool> transmitirNotaFiscal(Store store);
    QCoro::Task<bool> transmitirNotasSelecionadas();
    // Both start every selected note's action and end at once.
    QCoro::Task<void> consultarNotasSelecionadas();
    QCoro::Task<void> arquivarDesarquivarNotasSelecionadas();
    QCoro::Task<bool> gerarNovoXml(Store store);

    QString toString() const;

private:
    std::vector<Store> selecionadas() const;
    QCoro::Task<bool> transmitirSemPrefixo(Store store);
    QCoro::Task<void> gerarNovoXmlSemPrefixo(Store store);

    Dependencias d_;
    // The number of the last load asked for, and the loads still reading.
    int ultimaLeitura_ = 0;
    int leiturasAbertas_ = 0;
};

// The rebuild of a note's document from its sale, bound by the sale module that can build it;
// without it a note whose XML must be rebuilt fails with a clear message.
struct GeradorNFeDaVenda {
    NotaFiscalPendenteController::GerarNFeDaVenda gerar;
};
