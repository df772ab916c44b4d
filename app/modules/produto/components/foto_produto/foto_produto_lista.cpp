/*
 * Wraps the list view's current delegate in one that keeps a strip on the left of the row for the
 * product's photo and hands the rest to the wrapped delegate. Painting asks a cache by product id.
 * A miss draws a grey disc and starts one background read, whose result goes into the cache and
 * triggers a repaint that finds it. Cache and pending set are touched only on the painting side;
 * the worker gets copies of what it needs.
 */
#include "modules/produto/components/foto_produto/foto_produto_lista.h"

#include <QHash>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include "modules/produto/components/foto_produto/foto_produto_widget.h"
#include "modules/produto/services/prod_foto_service.h"
#include "shared/classes/background.h"
#include "shared/components/app_theme.h"
#include "shared/services/logger.h"

namespace {
constexpr int kLado = 40;
constexpr int kRecuo = 20;

// Parented to the list view, which therefore destroys it. The wrapped delegate is held weakly
// because it belongs to someone else.
class FotoListaDelegate : public QStyledItemDelegate {
public:
    FotoListaDelegate(DefaultList<ProdutoDto>* lista, QAbstractItemDelegate* base,
                      std::function<std::shared_ptr<ProdFotoService>()> servico)
        : QStyledItemDelegate(lista->listView()), lista_(lista), base_(base), servico_(std::move(servico))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return base_ ? base_->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const int margem = kRecuo + kLado;
        QStyleOptionViewItem resto = option;
        // The wrapped delegate starts 60 pixels further right (20 of indent plus 40 of photo), so
        // its texts never run under the circle.
        resto.rect.setLeft(r.left() + margem);
        p->save();
        // The wrapped delegate no longer covers those 60 pixels, so the highlight is painted here.
        // When a row is both selected and hovered, the selected alpha of 26 wins over 14.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
            QColor hover = AppTheme::primary();
            hover.setAlpha(option.state & QStyle::State_Selected ? 26 : 14);
            p->fillRect(QRect(r.left(), r.top(), margem, r.height()), hover);
        }
        const QRect circulo(r.left() + kRecuo, r.top() + (r.height() - kLado) / 2, kLado, kLado);
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        const QPixmap* foto = fotoDaLinha(index.row());
        QPainterPath caminho;
        caminho.addEllipse(QRectF(circulo));
        if (foto && !foto->isNull()) {
            p->setClipPath(caminho);
            // Fits the whole photo inside the 40 pixel square, and the clip then cuts its corners.
            // QRect::center() rounds down for even sizes: a circle from x 20 to 59 has centre 39,
            // and 39 - 20 + 1 puts a 40 wide photo back at 20.
            const QSize s = foto->deviceIndependentSize().toSize().scaled(circulo.size(), Qt::KeepAspectRatio);
            p->drawPixmap(QRect(circulo.center().x() - s.width() / 2 + 1, circulo.center().y() - s.height() / 2 + 1, s.width(),
                                s.height()),
                          *foto);
        } else {
            // Still on its way: a grey disc.
            p->fillPath(caminho, QColor(0xE0, 0xE0, 0xE0));
        }
        p->restore();
        if (base_) base_->paint(p, resto, index);
    }

private:
    // The pointer leads into the cache, so use it before anything else is inserted. Null means
    // there is no such row, no id, or a read still running.
    const QPixmap* fotoDaLinha(int row) const
    {
        const auto& shown = lista_->shown();
        if (row < 0 || size_t(row) >= shown.size() || !shown[size_t(row)].base.id) return nullptr;
        const QString id = *shown[size_t(row)].base.id;
        const auto it = cache_.constFind(id);
        if (it != cache_.constEnd()) return &*it;
        // A row repaints many times while its photo is being read; the pending set keeps that to
        // one read per id.
        if (!pedindo_.contains(id)) {
            pedindo_.insert(id);
            detach(carregar(const_cast<FotoListaDelegate*>(this), id));
        }
        return nullptr;
    }

    static QCoro::Task<void> carregar(FotoListaDelegate* self, QString id)
    {
        // The delegate may be destroyed during the await. From there on only this pointer is used,
        // never self.
        QPointer<FotoListaDelegate> vivo(self);
        std::shared_ptr<ProdFotoService> servico = self->servico_ ? self->servico_() : nullptr;
        QImage imagem;
        if (servico) {
            try {
                // Captures by value, so the read does not depend on the delegate. It yields a
                // QImage because QPixmap belongs to the UI thread.
                auto ler = [servico, id] {
                    const std::optional<ProdFotoDto> f = servico->getFotoPrincipalByIdProduto(id);
                    QImage img = f && f->foto ? ProdFotoService::decodificar(*f->foto) : QImage();
                    return img.isNull() ? img : img.scaled(kLado * 2, kLado * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                };
                QCoro::Task<QImage> lendo = Background::run(ler);
                imagem = co_await std::move(lendo);
            } catch (const std::exception& e) {
                Logger::saveLogFile(e);
            }
        }
        if (!vivo) co_return;
        // A missing photo and a failed read both end as the cached placeholder, so neither is
        // asked for again at the next paint.
        if (imagem.isNull()) imagem = FotoProdutoWidget::placeholder();
        QPixmap px = QPixmap::fromImage(imagem);
        // Makes the pixmap 40 logical pixels wide. A 400 by 600 photo was reduced to 53 by 80, so
        // the ratio is 1.325 and the logical size about 40 by 60.
        if (!px.isNull()) px.setDevicePixelRatio(qMax<qreal>(1, px.width() / qreal(kLado)));
        vivo->cache_.insert(id, px);
        vivo->pedindo_.remove(id);
        if (vivo->lista_ && vivo->lista_->listView()) vivo->lista_->listView()->viewport()->update();
    }

    DefaultList<ProdutoDto>* lista_;
    QPointer<QAbstractItemDelegate> base_;
    std::function<std::shared_ptr<ProdFotoService>()> servico_;
    // Mutable because paint() is const yet fills both containers.
    mutable QHash<QString, QPixmap> cache_;
    mutable QSet<QString> pedindo_;
};
}  // namespace

void mostrarFotosNaLista(DefaultList<ProdutoDto>* lista, std::function<std::shared_ptr<ProdFotoService>()> servico)
{
    if (!lista || !lista->listView()) return;
    // Read the current delegate before replacing it, as it becomes the base. Call this once per
    // list: a second call would wrap the photo delegate itself and indent the row twice.
    QAbstractItemDelegate* base = lista->listView()->itemDelegate();
    lista->listView()->setItemDelegate(new FotoListaDelegate(lista, base, std::move(servico)));
}
