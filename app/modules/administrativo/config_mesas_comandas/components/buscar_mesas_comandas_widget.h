#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "modules/administrativo/config_mesas_comandas/components/buscar_mesas_comandas_widget_controller.h"

class QLabel;
class QLineEdit;

// The table or tab number of a filter: a plain text field, shown only while tables and tabs are
// enabled, captioned "Comanda" or "Mesa" by the settings.
class BuscarMesasComandasWidget : public QWidget {
    Q_OBJECT
public:
    explicit BuscarMesasComandasWidget(std::shared_ptr<BuscarMesasComandasWidgetController> controller,
                                       QWidget* parent = nullptr);

    QLabel* caption() const { return caption_; }
    QLineEdit* edit() const { return edit_; }
    bool contentShown() const;

private:
    std::shared_ptr<BuscarMesasComandasWidgetController> controller_;
    QWidget* content_;
    QLabel* caption_;
    QLineEdit* edit_;
    std::vector<std::shared_ptr<void>> reactions_;
};
