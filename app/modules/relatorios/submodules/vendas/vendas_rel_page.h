#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ClienteBuscaWidgetController;
class DispositivoBuscaWidgetController;
class FiltroOpcoesChipController;
class FiltroPeriodoController;
class OperadorBuscaWidgetController;
class RelatorioFrame;
class VendasRelController;
struct VendaSimpleDto;

// "Vendas": the sales report screen.
class VendasRelPage : public QWidget {
    Q_OBJECT
public:
    struct Ambiente {
        std::function<QDateTime()> agora;
        // The dashboard's flag: read at opening, cleared when the filtering it asked for ends.
        std::function<bool()> abertoPeloDashboard;
        std::function<void()> limparAbertoPeloDashboard;
        // Builds the device lookup; none: the field is left out.
        std::function<std::shared_ptr<DispositivoBuscaWidgetController>()> dispositivo;
    };

    VendasRelPage(std::shared_ptr<VendasRelController> controller, std::optional<int> filtroPeriodo, Ambiente ambiente,
                  QWidget* parent = nullptr);
    ~VendasRelPage() override;

    VendasRelController& controller() const { return *controller_; }
    RelatorioFrame* frame() const { return frame_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    FiltroOpcoesChipController& tipoVenda() const { return *tipo_; }
    FiltroOpcoesChipController& situacao() const { return *situacao_; }
    // What "Filtrar" does; a failure goes to the error dialog and the rows stay.
    QCoro::Task<void> aplicarFiltros();

private:
    QList<QWidget*> construirFiltros();
    void mostrar();

    std::shared_ptr<VendasRelController> controller_;
    Ambiente amb_;
    RelatorioFrame* frame_ = nullptr;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::shared_ptr<ClienteBuscaWidgetController> cliente_;
    std::shared_ptr<OperadorBuscaWidgetController> operador_;
    std::shared_ptr<DispositivoBuscaWidgetController> dispositivo_;
    std::unique_ptr<FiltroOpcoesChipController> tipo_;
    std::unique_ptr<FiltroOpcoesChipController> situacao_;
    std::unique_ptr<Reaction<int>> reacao_;
    std::shared_ptr<const std::vector<VendaSimpleDto>> mostradas_;
};
