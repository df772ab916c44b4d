#pragma once

#include <functional>

#include <QColor>
#include <QString>
#include <QWidget>

class QVariantAnimation;

// One number card: a box of the number's colour with a corner triangle and a white dot; when
// selected it fills with the colour and the dot moves to the opposite corner. Focusable and
// pressed by Enter or Space only when it has a tap action.
class CardConfigMesaComanda : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAltura = 80;
    static constexpr double kRaio = 14;
    static constexpr double kBorda = 2.2;
    static constexpr int kDuracaoPreenchimentoMs = 600;
    static constexpr int kDuracaoTextoMs = 200;

    // `height` is kept for the callers' sake: the box is always 80 high.
    CardConfigMesaComanda(double height, double width, double cornerSize, const QString& label, const QColor& cor,
                          std::function<void()> onTap, bool selected, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    const QColor& cor() const { return cor_; }
    bool selected() const { return selected_; }
    bool tappable() const { return static_cast<bool>(onTap_); }
    double cornerSize() const { return cornerSize_; }
    double altura() const { return height_; }
    // 22 for a label of digits only, else 15.
    int fontSize() const { return fontSize(label_); }
    static int fontSize(const QString& label);
    // The label's colour once the animation ends: white when selected.
    QColor corTexto() const;

    void setLabel(const QString& label);
    void setCor(const QColor& cor);
    void setOnTap(std::function<void()> onTap);
    // Animates towards the new look.
    void setSelected(bool selected);
    void setLargura(double width, double cornerSize);
    // Jumps to the end of the running animations (screenshots, tests).
    void concluirAnimacoes();
    // How far the fill has gone, 0 (white) to 1 (the colour).
    double progressoPreenchimento() const { return preenchimento_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void tap();
    void animar(QVariantAnimation* animacao, double alvo);

    double height_;
    double width_;
    double cornerSize_;
    QString label_;
    QColor cor_;
    std::function<void()> onTap_;
    bool selected_;
    bool pressionado_ = false;
    double preenchimento_;
    double texto_;
    QVariantAnimation* animPreenchimento_;
    QVariantAnimation* animTexto_;
};
