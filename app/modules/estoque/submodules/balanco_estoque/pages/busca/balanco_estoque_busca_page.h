/*
 * Declares the page that lists stock counts, joining two filter controllers and a stacked body to
 * a shared list controller. The filters and reactions are owned here through unique_ptr, while the
 * raw widget pointers are not deleted by this class.
 */
#pragma once

#include <memory>

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BalancoEstoqueBuscaController;
class FiltroPeriodoController;
class FiltroVariasOpcoesController;
class FiltrosHost;
class LoadWidget;
class NenhumRegistroWidget;
class QStackedWidget;
class QVBoxLayout;
template <typename T>
class Reaction;

// "Balanços de estoque": the counts of a period by state; a row opens its count, "+" a new one.
class BalancoEstoqueBuscaPage : public QWidget {
    Q_OBJECT
public:
    explicit BalancoEstoqueBuscaPage(std::shared_ptr<BalancoEstoqueBuscaController> controller, QWidget* parent = nullptr);
    ~BalancoEstoqueBuscaPage() override;

    FiltroPeriodoController& periodo() const { return *periodo_; }
    FiltroVariasOpcoesController& status() const { return *status_; }
    FiltrosHost* filtros() const { return host_; }
    // Rows shown (0 while the empty state or the loading view shows).
    int linhas() const;
    // Completes after the load and, if it failed, after the error dialog.
    QCoro::Task<void> filtrar();
    QCoro::Task<void> abrir(int linha);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void mostrar();
    void posicionarBotao();

    std::shared_ptr<BalancoEstoqueBuscaController> controller_;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::unique_ptr<FiltroVariasOpcoesController> status_;
    FiltrosHost* host_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    NenhumRegistroWidget* vazio_ = nullptr;
    QVBoxLayout* itens_ = nullptr;
    LoadWidget* carregando_ = nullptr;
    // Members die before the QWidget base deletes its children, so both reactions end before the
    // widgets they redraw, and before controller_, declared above them.
    std::unique_ptr<Reaction<QStringList>> lista_;
    std::unique_ptr<Reaction<bool>> loading_;
    // Set by the first show, so the initial load happens once.
    bool aberta_ = false;
};
