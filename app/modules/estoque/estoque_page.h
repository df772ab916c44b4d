#pragma once

#include <memory>
#include <vector>

#include <QWidget>

class EstoqueController;
class QPushButton;

// "Estoque": the menu of the stock area. Arrows move between the rows, Return opens one.
class EstoquePage : public QWidget {
    Q_OBJECT
public:
    explicit EstoquePage(std::shared_ptr<EstoqueController> controller, QWidget* parent = nullptr);
    ~EstoquePage() override;
    // The rows shown, in order.
    const std::vector<QPushButton*>& linhas() const { return linhas_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<EstoqueController> controller_;
    std::vector<QPushButton*> linhas_;
    int linhaAberta_ = 0;
};
