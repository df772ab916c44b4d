#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

enum class CropStatus { nothing, loading, ready, cropping };

class CropView;

// Drives the crop view of one picture; settings given before the view exists wait for it.
class CropController {
public:
    void crop();
    void cropCircle();
    // None: a free frame.
    void setAspectRatio(std::optional<double> ratio);
    void setCircle(bool circle);
    void attach(CropView* view);
    CropView* view() const { return view_; }

private:
    QPointer<CropView> view_;
};

struct CropViewOptions {
    QByteArray image;
    std::optional<double> aspectRatio;
    bool circle = false;
    QColor background = Qt::white;
    QColor handles = Qt::black;
    std::function<void(CropStatus)> onStatusChanged;
    std::function<void(const QRectF&)> onMoved;
    std::function<void(const QByteArray&)> onCropped;
    // A crop that could not be made.
    std::function<void(const QString&)> onError;
};

// The picture fitted in the view with a frame that moves and resizes (free, of a fixed ratio or
// circular); frames are reported in the picture's pixels; a crop is handed back as PNG bytes.
// Keyboard: arrows move the frame, Shift+arrows resize it.
class CropView : public QWidget {
    Q_OBJECT
public:
    explicit CropView(CropViewOptions options, QWidget* parent = nullptr);
    CropStatus status() const { return status_; }
    QRectF frame() const { return frame_; }
    QSize imageSize() const { return image_.size(); }
    std::optional<double> aspectRatio() const { return ratio_; }
    bool circle() const { return circle_; }

    void setAspectRatio(std::optional<double> ratio);
    void setCircle(bool circle);
    // Moves the frame to `frame` (picture pixels), kept inside the picture and to the ratio.
    void setFrame(const QRectF& frame);
    void crop(bool circle);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void load();
    void setStatus(CropStatus s);
    void placeInitial();
    QRectF fitted(QRectF r, int anchorCorner) const;
    QRectF target() const;
    QPointF toImage(QPointF p) const;
    QRectF toView(const QRectF& r) const;
    void report();

    CropViewOptions options_;
    QImage image_;
    CropStatus status_ = CropStatus::nothing;
    std::optional<double> ratio_;
    bool circle_ = false;
    QRectF frame_;
    int drag_ = -1;  // -1 none, 0..3 corners, 4 move
    QPointF dragStart_;
    QRectF frameStart_;
    bool loaded_ = false;
};
