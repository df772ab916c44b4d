#pragma once

#include <memory>

#include <QWidget>

class FiscalController;
class QListWidget;

// "Configurações fiscais": one entry per tax settings page.
class FiscalPage : public QWidget {
    Q_OBJECT
public:
    explicit FiscalPage(std::shared_ptr<FiscalController> controller, QWidget* parent = nullptr);
    QListWidget* lista() const { return lista_; }

private:
    std::shared_ptr<FiscalController> c_;
    QListWidget* lista_;
};
