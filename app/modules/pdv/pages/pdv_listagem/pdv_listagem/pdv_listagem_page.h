#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/operador/dtos/operador_dto.h"

class BuscarMesasComandasWidgetController;
class ClienteBuscaWidgetController;
class DispositivoBuscaWidgetController;
class ExportarButtonWidget;
class FiltroOpcoesChipController;
class FiltroPeriodoController;
class FiltrosHost;
class ListagemFiltrada;
class LoadWidget;
class NenhumRegistroWidget;
class OperadorBuscaWidgetController;
class PdvListagemController;
class QAbstractItemModel;
class QLabel;
class QListView;
struct VendaSimpleDto;
template <typename T>
class Reaction;

// One line of a sales list row: the left column's entry (icon and text) beside the right one.
struct PdvListagemLinha {
    QString icone;  // the icon font's name; empty for none
    QString esquerda;
    QString direita;
};

// What a sales list row shows, built once per row.
struct PdvListagemLinhaVenda {
    QString numero;       // "Nº 001.57"
    QString tipo;         // "(iFood)", "(delivery)", "(mesa 4)" or empty
    bool cancelada = false;
    QString total;
    std::vector<PdvListagemLinha> linhas;
    static PdvListagemLinhaVenda of(const VendaSimpleDto& venda);
};

// "Negociações": the finished sales of the filters (period, customer, user, device, table or
// tab, situation), their total and the report export. A tapped row opens the sale's summary.
class PdvListagemPage : public QWidget {
    Q_OBJECT
public:
    struct Ambiente {
        // The logged-in operator and whether he may see everybody's sales.
        bool operadorAdmin = true;
        std::optional<OperadorDto> operador;
        // Opens the summary of a sale and completes when it closes; rows open nothing without it.
        std::function<QCoro::Task<void>(QString idVenda)> abrirResumo;
        // "Today"; the local clock when empty.
        std::function<QDateTime()> agora;
    };

    PdvListagemPage(std::shared_ptr<PdvListagemController> controller, Ambiente ambiente, QWidget* parent = nullptr);
    ~PdvListagemPage() override;

    PdvListagemController& controller() const { return *controller_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    OperadorBuscaWidgetController& operador() const { return *operador_; }
    FiltroOpcoesChipController& situacao() const { return *situacao_; }
    ClienteBuscaWidgetController& cliente() const { return *cliente_; }
    FiltrosHost* filtros() const;
    QListView* lista() const;
    QAbstractItemModel* model() const;
    NenhumRegistroWidget* vazio() const;
    // The overlay shown now ("Buscando negociações" or "Gerando relatório"), or null.
    LoadWidget* carregando() const;
    ExportarButtonWidget* exportar() const;
    QLabel* total() const;
    QWidget* rodape() const;

    // Searches with the fields' current values; a failure goes to the error dialog.
    QCoro::Task<void> aplicarFiltros();
    // What a tap on row `row` does.
    QCoro::Task<void> abrirVenda(int row);

private:
    QList<QWidget*> construirFiltros();
    void mostrar();

    std::shared_ptr<PdvListagemController> controller_;
    Ambiente amb_;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::shared_ptr<ClienteBuscaWidgetController> cliente_;
    std::shared_ptr<OperadorBuscaWidgetController> operador_;
    std::shared_ptr<DispositivoBuscaWidgetController> dispositivo_;
    std::shared_ptr<BuscarMesasComandasWidgetController> mesasComandas_;
    std::unique_ptr<FiltroOpcoesChipController> situacao_;
    class Model;
    Model* model_;
    ListagemFiltrada* frame_;
    std::unique_ptr<Reaction<int>> ocupado_;
    bool abrindo_ = false;
};
