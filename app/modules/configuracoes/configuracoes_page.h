#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class AppBarController;
class ConfiguracoesController;
class MenuGrupoWidget;
class QPushButton;
class QVBoxLayout;
class SearchBarWidget;

// "Configurações": the settings menu as cards, a search that takes typing anywhere on the page,
// and the running version, which opens the version history.
class ConfiguracoesPage : public QWidget {
    Q_OBJECT
public:
    ConfiguracoesPage(std::shared_ptr<ConfiguracoesController> controller, const QString& versao,
                      std::function<QCoro::Task<void>()> historicoVersoes, QWidget* parent = nullptr);
    ~ConfiguracoesPage() override;

    ConfiguracoesController& controller() const { return *c_; }
    SearchBarWidget* searchBar() const { return bar_; }
    AppBarController* appBarController() const { return appBar_; }
    QPushButton* versao() const { return versao_; }
    // The cards shown now, in order.
    std::vector<MenuGrupoWidget*> cards() const;
    // The tile of an entry by its key, null when not shown.
    QWidget* entrada(const QString& key) const;
    // A key pressed on the page: Backspace drops the last character, a character appends.
    void handleKeyEvent(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reconstruirCards();
    void aplicarBusca();
    QCoro::Task<void> abrirHistorico();

    std::shared_ptr<ConfiguracoesController> c_;
    std::function<QCoro::Task<void>()> historicoVersoes_;
    AppBarController* appBar_ = nullptr;
    SearchBarWidget* bar_ = nullptr;
    QVBoxLayout* colunaCards_ = nullptr;
    QPushButton* versao_ = nullptr;
    std::vector<MenuGrupoWidget*> cards_;
    std::unique_ptr<Reaction<int>> reacaoMenu_;
    std::unique_ptr<Reaction<QString>> reacaoBusca_;
};
