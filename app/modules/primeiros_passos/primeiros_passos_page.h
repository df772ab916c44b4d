#pragma once

#include <memory>

#include <QWidget>

#include "modules/primeiros_passos/primeiros_passos_controller.h"

class QLabel;
class Router;

// The first screen of every start: the icon and one line of progress, then the first screen.
class PrimeirosPassosPage : public QWidget {
    Q_OBJECT
public:
    PrimeirosPassosPage(std::shared_ptr<PrimeirosPassosController> controller, std::shared_ptr<Router> router,
                        QWidget* parent = nullptr);
    QString statusText() const;

private:
    QCoro::Task<void> runInitTasks();
    std::shared_ptr<PrimeirosPassosController> controller_;
    std::shared_ptr<Router> router_;
    QLabel* status_ = nullptr;
    std::unique_ptr<Reaction<QString>> statusReaction_;
};
