#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class FiltroOpcoesChipController;
class FiltroOrdenacaoController;
class FiltroPeriodoController;
class NotasFiscaisRelController;
class RelatorioFrame;
struct NotaFiscalLinhaDto;

// "Notas fiscais de vendas": the fiscal notes report screen.
class NotasFiscaisRelPage : public QWidget {
    Q_OBJECT
public:
    struct Ambiente {
        std::function<QDateTime()> agora;
        // The dashboard's flag: read at opening, cleared when the filtering it asked for ends.
        std::function<bool()> abertoPeloDashboard;
        std::function<void()> limparAbertoPeloDashboard;
    };
    NotasFiscaisRelPage(std::shared_ptr<NotasFiscaisRelController> controller, std::optional<int> filtroPeriodo, Ambiente ambiente,
                        QWidget* parent = nullptr);
    ~NotasFiscaisRelPage() override;

    NotasFiscaisRelController& controller() const { return *controller_; }
    RelatorioFrame* frame() const { return frame_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    FiltroOpcoesChipController& situacao() const { return *situacao_; }
    FiltroOpcoesChipController& modelo() const { return *modelo_; }
    FiltroOrdenacaoController& ordenacao() const { return *ordenacao_; }
    // What "Filtrar" does; a failure goes to the error dialog and the rows stay.
    QCoro::Task<void> aplicarFiltros();

private:
    QList<QWidget*> construirFiltros();
    void mostrar();

    std::shared_ptr<NotasFiscaisRelController> controller_;
    Ambiente amb_;
    RelatorioFrame* frame_ = nullptr;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::unique_ptr<FiltroOpcoesChipController> situacao_;
    std::unique_ptr<FiltroOpcoesChipController> modelo_;
    std::unique_ptr<FiltroOrdenacaoController> ordenacao_;
    std::unique_ptr<Reaction<int>> reacao_;
    std::shared_ptr<const std::vector<NotaFiscalLinhaDto>> mostradas_;
};
