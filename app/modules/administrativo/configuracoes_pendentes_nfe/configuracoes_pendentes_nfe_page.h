#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ConfiguracoesPendentesNFeController;
class QLabel;
class QListWidget;
class QStackedWidget;

// "Pendências NFC-e": the heading with the count and the four rows, each a shortcut to the
// screen that completes it (arrows and Return, or a tap).
class ConfiguracoesPendentesNFePage : public QWidget {
    Q_OBJECT
public:
    explicit ConfiguracoesPendentesNFePage(std::shared_ptr<ConfiguracoesPendentesNFeController> controller, QWidget* parent = nullptr);
    ~ConfiguracoesPendentesNFePage() override;

    QListWidget* lista() const { return lista_; }
    QLabel* titulo() const { return titulo_; }
    // Runs the row's shortcut: 0 and 1 the company, 2 the tax page, 3 the NF-e settings.
    QCoro::Task<void> abrirLinha(int linha);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void atualizar();
    QCoro::Task<void> analisar();
    std::shared_ptr<ConfiguracoesPendentesNFeController> c_;
    QStackedWidget* corpo_;
    QLabel* titulo_;
    QListWidget* lista_;
    bool iniciada_ = false;
    std::unique_ptr<Reaction<int>> reacao_;
};
