/*
 * Shows the state of a shared controller. Reactions to its loading flag and photo bytes call
 * atualizar(), which decodes the bytes once, starts or stops the shimmer animation and asks for a
 * repaint. Painting then only reads the decoded image and the animation's current value, so
 * repeated paints do not decode again.
 */
#include "modules/produto/components/foto_produto/foto_produto_widget.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include "modules/produto/components/foto_produto/foto_produto_controller.h"
#include "modules/produto/services/prod_foto_service.h"
#include "shared/data_loader/asset_file.h"

namespace {
const QColor kCinza300(0xE0, 0xE0, 0xE0);
const QColor kCinza200(0xEE, 0xEE, 0xEE);
}  // namespace

// Loaded on the first call and kept for the whole run. If the asset cannot be read a null image is
// kept instead, so callers must be ready for one.
const QImage& FotoProdutoWidget::placeholder()
{
    static const QImage imagem = [] {
        try {
            return QImage::fromData(AssetFile::read(QStringLiteral("icons/image_not_found.png"), QStringLiteral("da imagem padrão")));
        } catch (const std::exception&) {
            return QImage();
        }
    }();
    return imagem;
}

FotoProdutoWidget::FotoProdutoWidget(std::shared_ptr<FotoProdutoController> controller, int width, int height, QMargins margin,
                                     QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), margin_(margin)
{
    // The margin is added outside the picture box: 160 by 160 with a bottom margin of 10 gives a
    // widget of 160 by 170.
    setFixedSize(width + margin.left() + margin.right(), height + margin.top() + margin.bottom());
    brilho_ = new QVariantAnimation(this);
    brilho_->setStartValue(0.0);
    brilho_->setEndValue(1.0);
    brilho_->setDuration(1200);
    brilho_->setLoopCount(-1);
    connect(brilho_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Loads the shared picture now, so the first paint does not have to read the file.
    placeholder();
    FotoProdutoController* c = controller_.get();
    QPointer<FotoProdutoWidget> self(this);
    // The reactions hold a QPointer, which becomes null with the widget, so a late change does
    // nothing.
    reacaoLoading_ = std::make_unique<Reaction<bool>>([c] { return c->loading(); }, [self](const bool&) {
        if (self) self->atualizar();
    });
    reacaoFoto_ = std::make_unique<Reaction<std::optional<QByteArray>>>([c] { return c->foto(); },
                                                                        [self](const std::optional<QByteArray>&) {
                                                                            if (self) self->atualizar();
                                                                        });
    // Takes over whatever the controller already holds at construction.
    atualizar();
}

FotoProdutoWidget::~FotoProdutoWidget() = default;

void FotoProdutoWidget::atualizar()
{
    const auto& f = controller_->foto.peek();
    // No bytes, empty bytes and bytes that do not decode all leave a null image, which
    // paintEvent() turns into the placeholder.
    imagem_ = f && !f->isEmpty() ? ProdFotoService::decodificar(*f) : QImage();
    if (controller_->loading.peek()) {
        if (brilho_->state() != QAbstractAnimation::Running) brilho_->start();
    } else {
        brilho_->stop();
    }
    update();
}

QString FotoProdutoWidget::estado() const
{
    // Loading wins even when an earlier picture is still held, the same order paintEvent() uses.
    if (controller_->loading.peek()) return QStringLiteral("loading");
    return imagem_.isNull() ? QStringLiteral("placeholder") : QStringLiteral("foto");
}

void FotoProdutoWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect caixa = rect().marginsRemoved(margin_);
    if (controller_->loading.peek()) {
        const double t = brilho_->currentValue().toDouble();
        QLinearGradient g(caixa.topLeft(), caixa.topRight());
        g.setColorAt(0, kCinza300);
        // The light stop moves from left to right as t goes from 0 to 1. It is kept off both ends
        // because a stop set at exactly 0 or 1 would replace the grey one there.
        g.setColorAt(qBound(0.01, t, 0.99), kCinza200);
        g.setColorAt(1, kCinza300);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        // Half the shorter side, at most 100: a 150 by 150 box gets 75 and becomes a circle, a 400
        // by 300 box gets 100.
        const qreal raio = qMin<qreal>(100, qMin(caixa.width(), caixa.height()) / 2.0);
        p.drawRoundedRect(caixa, raio, raio);
        return;
    }
    const QImage& img = imagem_.isNull() ? placeholder() : imagem_;
    if (img.isNull()) return;
    // Smaller pictures are enlarged too. A 300 by 200 picture in a 150 by 150 box becomes 150 by
    // 100, drawn 25 pixels down.
    QSize alvo = img.size().scaled(caixa.size(), Qt::KeepAspectRatio);
    const QRect destino(caixa.x() + (caixa.width() - alvo.width()) / 2, caixa.y() + (caixa.height() - alvo.height()) / 2,
                        alvo.width(), alvo.height());
    p.drawImage(destino, img);
}
