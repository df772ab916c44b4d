#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

class DispositivoBuscaWidgetController;
class FiltroPeriodoController;
class FiltrosHost;
class Injector;
class LogAutenticacaoController;
class NenhumRegistroWidget;
class OperadorBuscaWidgetController;
class QStackedWidget;
class QVBoxLayout;

// "Registro de autorizações": the granted (and, on request, the denied) authorisations of a
// period. Nothing is read before "Filtrar".
class LogAutenticacaoPage : public QWidget {
    Q_OBJECT
public:
    // The device lookup is offered only when `injector` has the device services.
    LogAutenticacaoPage(std::shared_ptr<LogAutenticacaoController> controller, Injector* injector, QWidget* parent = nullptr);
    ~LogAutenticacaoPage() override;

    FiltrosHost* filtros() const { return host_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    OperadorBuscaWidgetController& operador() const { return *operador_; }
    OperadorBuscaWidgetController& autorizador() const { return *autorizador_; }
    bool temDispositivo() const { return dispositivo_ != nullptr; }
    // Rows shown (0 while the empty state shows).
    int linhas() const;
    QCoro::Task<void> filtrar();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QWidget*> construirFiltros();
    void mostrar();

    std::shared_ptr<LogAutenticacaoController> controller_;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::shared_ptr<OperadorBuscaWidgetController> operador_;
    std::shared_ptr<OperadorBuscaWidgetController> autorizador_;
    std::shared_ptr<DispositivoBuscaWidgetController> dispositivo_;
    FiltrosHost* host_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    NenhumRegistroWidget* vazio_ = nullptr;
    QWidget* lista_ = nullptr;
    QVBoxLayout* itens_ = nullptr;
    bool aberta_ = false;
};
