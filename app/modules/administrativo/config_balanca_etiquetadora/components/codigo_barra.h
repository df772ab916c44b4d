#pragma once

#include <QPicture>
#include <QWidget>

// The sample scale label of the settings page: an EAN-13 of the code with the product-code digits
// framed in orange and the weight-or-value digits in blue, and the two legends under it. Drawn in
// a fixed 300-unit geometry and scaled down to the width it is given, never up.
class CodigoBarra : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLargura = 300;
    static constexpr int kAltura = 100;

    CodigoBarra(const QString& codigo, int tamanhoCodigo, const QString& legenda, QWidget* parent = nullptr);

    void setLegenda(const QString& legenda);
    QString legenda() const { return legenda_; }
    // Bars drawn from the encoder (false when it refused the code: the frames and legends stay).
    bool temBarras() const { return barras_; }
    // The two frames in the picture's own units.
    QRectF molduraCodigo() const;
    QRectF molduraValor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double escala() const;

    QString codigo_;
    int tamanhoCodigo_;
    QString legenda_;
    QPicture figura_;
    bool barras_ = false;
};
