#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "shared/stores/observable.h"

class AppBarController;
class MenuGrupoWidget;
class QVBoxLayout;
class RelatoriosController;
class SearchBarWidget;

// "Relatórios": the report menu as cards, with a search that takes typing anywhere on the page.
class RelatoriosPage : public QWidget {
    Q_OBJECT
public:
    explicit RelatoriosPage(std::shared_ptr<RelatoriosController> controller, QWidget* parent = nullptr);
    ~RelatoriosPage() override;

    RelatoriosController& controller() const { return *c_; }
    SearchBarWidget* searchBar() const { return bar_; }
    AppBarController* appBarController() const { return appBar_; }
    std::vector<MenuGrupoWidget*> cards() const { return cards_; }
    // The tile of an item by its route, null when not drawn.
    QWidget* entrada(const QString& rota) const;
    void handleKeyEvent(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reconstruirCards();

    std::shared_ptr<RelatoriosController> c_;
    AppBarController* appBar_ = nullptr;
    SearchBarWidget* bar_ = nullptr;
    QVBoxLayout* colunaCards_ = nullptr;
    std::vector<MenuGrupoWidget*> cards_;
    std::unique_ptr<Reaction<QString>> reacaoBusca_;
};
