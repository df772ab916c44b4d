#pragma once

#include <functional>
#include <memory>

#include <QPoint>
#include <QWidget>

#include "shared/stores/observable.h"

class CircularProgress;
class MesaComandaStore;
class QLabel;

// One card of the grid, keyed "MesaComanda" and the identifier: the status colour as border and
// corner flag, the identifier, the elapsed time, the note and the payment marks. A click opens
// the entry (not while blocked or busy); the right button asks for its menu (not while busy).
class CardMesaComanda : public QWidget {
    Q_OBJECT
public:
    CardMesaComanda(std::shared_ptr<MesaComandaStore> entrada, bool compacto, QWidget* parent = nullptr);
    ~CardMesaComanda() override;

    const std::shared_ptr<MesaComandaStore>& entrada() const { return entrada_; }
    void setCompacto(bool compacto);
    bool podeAbrir() const;
    bool podeAbrirMenu() const;
    // The marks' tooltips, empty when not shown.
    QString tooltipOrdemPagamento() const;
    QString tooltipPagamentoParcial() const;

    std::function<void()> onTap;
    // The point on the screen where the right button went down.
    std::function<void(QPoint)> onMenu;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void atualizar();
    void posicionar();

    std::shared_ptr<MesaComandaStore> entrada_;
    bool compacto_;
    bool pressionado_ = false;
    QLabel* identificador_;
    QLabel* tempo_;
    QLabel* observacao_;
    QLabel* ordem_;
    QLabel* parcial_;
    CircularProgress* ocupado_;
    std::unique_ptr<Reaction<QString>> reacao_;
};
