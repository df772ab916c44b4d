#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class LoadWidget;
class ButtonWidget;
class Router;

// The welcome screen of an installation without a company: register it, or restore a backup
// made elsewhere.
class ApresentacaoAplicativoController {
public:
    explicit ApresentacaoAplicativoController(std::shared_ptr<Router> router) : router_(std::move(router)) {}
    Observable<bool> isLoading{false};
    Observable<QString> loadingText;
    // Opens the restore page and completes when it is closed.
    QCoro::Task<void> restaurarBackup();
    // Opens the company data page of the first run, document and e-mail editable.
    QCoro::Task<void> cadastrarEmpresa();
    QString toString() const;

private:
    std::shared_ptr<Router> router_;
};

class ApresentacaoAplicativoPage : public QWidget {
    Q_OBJECT
public:
    explicit ApresentacaoAplicativoPage(std::shared_ptr<Router> router, QWidget* parent = nullptr);
    ApresentacaoAplicativoController& controller() { return controller_; }

private:
    QCoro::Task<void> onRestaurar();
    QCoro::Task<void> onCadastrar();
    ApresentacaoAplicativoController controller_;
    LoadWidget* load_ = nullptr;
    std::unique_ptr<Reaction<bool>> loadingReaction_;
};
