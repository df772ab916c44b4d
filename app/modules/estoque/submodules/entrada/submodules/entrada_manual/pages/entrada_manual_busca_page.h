/*
 * Ties a filter host, a stacked body, a list and an add button to one shared controller, with two
 * reactions between them: one carries a bare tick, the other a bool. The accessors lend out
 * objects the page holds, so callers use them only while the page lives.
 */
#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class EntradaManualBuscaController;
class FiltroPeriodoController;
class FiltrosHost;
class FornecedorBuscaWidgetController;
class LoadWidget;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// "Entradas manuais": the manual entries of a period (the last 90 days at first), optionally of
// one supplier, newest first. A row opens the entry; "Adicionar" starts a new one.
class EntradaManualBuscaPage : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    EntradaManualBuscaPage(std::shared_ptr<EntradaManualBuscaController> controller, Clock agora = {}, QWidget* parent = nullptr);
    // Defined out of line because unique_ptr can delete FiltroPeriodoController only where that
    // type is complete, and here it is just forward declared.
    ~EntradaManualBuscaPage() override;

    FiltrosHost* filtros() const { return host_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    FornecedorBuscaWidgetController& fornecedor() const { return *fornecedor_; }
    QToolButton* adicionarButton() const { return fab_; }
    LoadWidget* loadWidget() const { return loading_; }
    // Rows shown (0 while the empty state shows).
    int linhas() const;
    QWidget* linha(int i) const;
    QCoro::Task<void> onAplicarFiltros();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void mostrar();
    void abrir(const QString& path, const QVariantMap& args);

    std::shared_ptr<EntradaManualBuscaController> controller_;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::shared_ptr<FornecedorBuscaWidgetController> fornecedor_;
    FiltrosHost* host_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    QWidget* lista_ = nullptr;
    QVBoxLayout* itens_ = nullptr;
    QToolButton* fab_ = nullptr;
    LoadWidget* loading_ = nullptr;
    struct Tick {};
    // Both reactions stand after the controllers and members are destroyed in reverse order, so
    // they are gone before the page lets go of the controllers. Keep them below whatever they
    // observe.
    std::unique_ptr<Reaction<Tick>> linhasReaction_;
    std::unique_ptr<Reaction<bool>> loadingReaction_;
    bool aberta_ = false;
};
