#pragma once

#include <QToolButton>

class QLabel;

// The amber warning button of failed order imports, with their count on a red badge; hidden
// while there is none. Enter and Space press it, as every other button.
class PedidoErroIconButton : public QToolButton {
    Q_OBJECT
public:
    explicit PedidoErroIconButton(const QString& key, QWidget* parent = nullptr);
    void setQuantidade(int n);
    int quantidade() const { return quantidade_; }
    QLabel* contador() const { return contador_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void posicionar();
    QLabel* contador_;
    int quantidade_ = 0;
};
