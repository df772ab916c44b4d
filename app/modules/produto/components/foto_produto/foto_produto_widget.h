#pragma once

#include <memory>
#include <optional>

#include <QByteArray>

#include <QImage>
#include <QMargins>
#include <QWidget>

#include "shared/stores/observable.h"

class FotoProdutoController;
class QVariantAnimation;

// Draws a FotoProdutoController: a rounded shimmer while it loads, else the picture fitted whole
// in the box, or the "image not found" picture when there is none or it does not decode.
class FotoProdutoWidget : public QWidget {
    Q_OBJECT
public:
    explicit FotoProdutoWidget(std::shared_ptr<FotoProdutoController> controller, int width = 150, int height = 150,
                               QMargins margin = {}, QWidget* parent = nullptr);
    ~FotoProdutoWidget() override;

    FotoProdutoController& controller() const { return *controller_; }
    // What is drawn now: "loading", "foto" or "placeholder".
    QString estado() const;
    static const QImage& placeholder();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void atualizar();
    std::shared_ptr<FotoProdutoController> controller_;
    QMargins margin_;
    QImage imagem_;
    QVariantAnimation* brilho_ = nullptr;
    std::unique_ptr<Reaction<bool>> reacaoLoading_;
    std::unique_ptr<Reaction<std::optional<QByteArray>>> reacaoFoto_;
};
