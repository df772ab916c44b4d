/*
 * Lets the user add, select, promote and remove a product's photos, shown as a large preview above
 * a strip of thumbnails, or as a placeholder when there are none. Edits go to the product's store
 * and mark the form as changed; a reaction on the photo list and the selected index then rebuilds
 * the view through redesenhar(). Clicks and keys on the preview and placeholder arrive through
 * eventFilter(), which starts either the image picker or the photo menu. Positions in the strip
 * and the selected index both count visible photos, not deleted ones.
 */
#include "modules/produto/pages/cadastro/components/produto_fotos_cadastro_widget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/produto/components/foto_produto/foto_produto_controller.h"
#include "modules/produto/components/foto_produto/foto_produto_widget.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/services/prod_foto_service.h"
#include "shared/components/app_theme.h"
#include "shared/components/camera/crop_image_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/exceptions/app_exception.h"

namespace {
// Sides in logical pixels; caber() multiplies them by the screen's pixel ratio.
constexpr int kPreview = 160;
constexpr int kThumb = 48;

// Scaled down to fit, never enlarged.
QPixmap caber(const QByteArray& bytes, int lado, qreal dpr)
{
    // Bytes that can't be decoded fall back to the placeholder image; if that is missing too, the
    // result is an empty pixmap.
    QImage img = ProdFotoService::decodificar(bytes);
    if (img.isNull()) img = FotoProdutoWidget::placeholder();
    if (img.isNull()) return {};
    // The target is in physical pixels: side 160 at ratio 1.5 gives 240, so a 4000x3000 photo
    // becomes 240x180. Setting the ratio on the pixmap afterwards makes it show as 160x120 while
    // keeping the sharper detail.
    const int alvo = int(lado * dpr);
    if (img.width() > alvo || img.height() > alvo) img = img.scaled(alvo, alvo, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap p = QPixmap::fromImage(img);
    p.setDevicePixelRatio(dpr);
    return p;
}

// The main photo's dot at the thumbnail's bottom-end corner.
QPixmap comPonto(QPixmap p)
{
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0, 0, 0, 140));
    // Painting on a pixmap with a pixel ratio uses logical units, so the size must be logical too.
    // A 48x36 thumbnail gets its dot centred at (42, 30).
    const QSizeF s = p.deviceIndependentSize();
    g.drawEllipse(QPointF(s.width() - 6, s.height() - 6), 4, 4);
    return p;
}
}  // namespace

// Builds both pages of the stack once, the empty one and the one with photos. The preview, chip
// and strip are filled in by redesenhar().
ProdutoFotosCadastroWidget::ProdutoFotosCadastroWidget(std::shared_ptr<ProdutoCadastroController> controller, QWidget* parent)
    : QWidget(parent), c_(std::move(controller)), semFoto_(std::make_shared<FotoProdutoController>())
{
    setObjectName(QStringLiteral("ProdutoFotosCadastroWidget"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    pilha_ = new QStackedWidget;
    col->addWidget(pilha_);

    vazio_ = new QWidget;
    auto* vcol = new QVBoxLayout(vazio_);
    vcol->setContentsMargins(0, 0, 0, 0);
    vcol->setSpacing(0);
    auto* foto = new FotoProdutoWidget(semFoto_, kPreview, kPreview, QMargins(0, 0, 0, 10));
    foto->setObjectName(QStringLiteral("Foto placeholder"));
    foto->setCursor(Qt::PointingHandCursor);
    // The placeholder isn't a button, so its clicks are caught by eventFilter(), which recognises
    // it by the object name set above.
    foto->installEventFilter(this);
    vcol->addWidget(foto, 0, Qt::AlignLeft);
    addTileVazio_ = novoAddTile();
    vcol->addWidget(addTileVazio_, 0, Qt::AlignLeft);
    pilha_->addWidget(vazio_);

    comFotos_ = new QWidget;
    auto* ccol = new QVBoxLayout(comFotos_);
    ccol->setContentsMargins(0, 0, 0, 0);
    ccol->setSpacing(15);
    preview_ = new QLabel;
    preview_->setObjectName(QStringLiteral("Foto selecionada"));
    preview_->setFixedSize(kPreview, kPreview);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setCursor(Qt::PointingHandCursor);
    // A QLabel takes no keyboard focus by default; without this, Space and Enter would never reach
    // the event filter.
    preview_->setFocusPolicy(Qt::StrongFocus);
    preview_->installEventFilter(this);
    // A child of the preview outside any layout, so that it floats over the photo; redesenhar()
    // sizes and places it by hand.
    chip_ = new QLabel(QStringLiteral("Principal"), preview_);
    chip_->setObjectName(QStringLiteral("Principal"));
    chip_->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0,0,0,128); border-radius: 4px; padding: 1px 5px; "
                                        "font-size: 11px; }"));
    ccol->addWidget(preview_, 0, Qt::AlignLeft);
    auto* rolagem = new QScrollArea;
    rolagem->setFixedHeight(kThumb + 2);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rolagem->setWidgetResizable(true);
    auto* tira = new QWidget;
    faixa_ = new QHBoxLayout(tira);
    faixa_->setContentsMargins(0, 0, 0, 0);
    faixa_->setSpacing(15);
    rolagem->setWidget(tira);
    ccol->addWidget(rolagem);
    pilha_->addWidget(comFotos_);

    ProdutoCadastroController* c = c_.get();
    QPointer<ProdutoFotosCadastroWidget> self(this);
    reacao_ = std::make_unique<Reaction<QString>>(
        [c] {
            // The key joins the product's address, the selected index and, per photo, a state
            // letter with the store's address. Two live photos with the first as main read
            // ":0P…o…" after the product; promoting the second gives ":0o…P…". A deleted photo is
            // 'x' even if it is the main one. The image bytes are not in the key, so changing them
            // inside the same store doesn't redraw by itself.
            const auto& p = c->produto();
            QString chave = QString::number(quintptr(p.get())) + QLatin1Char(':') + QString::number(p->indexFotoSelecionada());
            for (const auto& f : p->fotos.items())
                chave += QLatin1Char(f->dataHoraDeletado() ? 'x' : (f->principal() ? 'P' : 'o')) +
                         QString::number(quintptr(f.get()), 36);
            return chave;
        },
        [self](const QString&) {
            if (self) self->redesenhar();
        });
    redesenhar();
}

ProdutoFotosCadastroWidget::~ProdutoFotosCadastroWidget() = default;

// Makes a new tile on each call, because the empty page keeps one for good while the strip's tile
// is recreated with every redraw.
QToolButton* ProdutoFotosCadastroWidget::novoAddTile()
{
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("Adicionar nova foto"));
    b->setToolTip(QStringLiteral("Adicionar nova foto"));
    b->setFixedSize(70, kThumb);
    // The colour is written as HexArgb below so that the style sheet keeps the transparency: alpha
    // 0.2 becomes a leading 33. The plain name() would drop it and give a solid tile.
    QColor tinta = AppTheme::primary();
    tinta.setAlphaF(0.2);
    b->setIcon(AppIcons::icon(AppIcons::Kind::add, AppTheme::primary(), 16));
    b->setIconSize(QSize(16, 16));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }")
                         .arg(tinta.name(QColor::HexArgb)));
    connect(b, &QToolButton::clicked, this, [this, b] {
        posicao_ = b->mapToGlobal(b->rect().center());
        detach(adicionarNovaImagem());
    });
    return b;
}

// Rebuilds the strip from scratch and refreshes the preview. Uses peek() because it runs as the
// reaction's effect or from the constructor, not as part of the watched key.
void ProdutoFotosCadastroWidget::redesenhar()
{
    const auto& p = *c_->produto.peek();
    const auto visiveis = p.fotosVisiveis();
    pilha_->setCurrentWidget(visiveis.empty() ? vazio_ : comFotos_);
    // A thumbnail's own click changes the selection and can lead back here, so the buttons are
    // deleted later rather than at once.
    for (QToolButton* t : thumbs_) t->deleteLater();
    thumbs_.clear();
    // Reset to null because the tile isn't recreated when the strip is full or there are no
    // photos; a stale pointer would be deleted again at the next redraw.
    if (addTile_) {
        addTile_->deleteLater();
        addTile_ = nullptr;
    }
    while (QLayoutItem* item = faixa_->takeAt(0)) delete item;
    // The placeholder page is showing by now, so the preview and chip behind it can keep their old
    // content.
    if (visiveis.empty()) return;
    const qreal dpr = devicePixelRatioF();
    const auto selecionada = p.fotoSelecionada();
    // The "Principal" chip and the dot appear only with two or more photos; a single one needs no
    // distinction.
    const bool varias = visiveis.size() > 1;
    preview_->setPixmap(selecionada ? caber(selecionada->foto.peek(), kPreview, dpr) : QPixmap());
    chip_->setVisible(selecionada && selecionada->principal.peek() && varias);
    // Must come before move(), which uses the chip's width: a 55-pixel chip lands at x = 160 - 55
    // - 5 = 100.
    chip_->adjustSize();
    chip_->move(kPreview - chip_->width() - 5, 5);
    for (int i = 0; i < int(visiveis.size()); ++i) {
        const auto& f = visiveis[size_t(i)];
        auto* t = new QToolButton;
        t->setObjectName(QStringLiteral("Miniatura %1").arg(i));
        t->setFixedSize(kThumb, kThumb);
        t->setAutoRaise(true);
        QPixmap px = caber(f->foto.peek(), kThumb, dpr);
        if (f->principal.peek() && varias) px = comPonto(px);
        t->setIcon(QIcon(px));
        t->setIconSize(QSize(kThumb, kThumb));
        t->setStyleSheet(i == p.indexFotoSelecionada.peek()
                             ? QStringLiteral("QToolButton { border: 2px solid %1; border-radius: 4px; }").arg(AppTheme::primary().name())
                             : QStringLiteral("QToolButton { border: none; }"));
        // The index is captured by value and stays right because a change in the list rebuilds
        // these buttons.
        connect(t, &QToolButton::clicked, this, [this, i] { selecionar(i); });
        faixa_->addWidget(t);
        thumbs_ << t;
    }
    // The tile goes away once the limit is reached. The picker's callback checks the limit again,
    // since several images can be chosen at once.
    if (int(visiveis.size()) < kMaximoFotos) {
        addTile_ = novoAddTile();
        faixa_->addWidget(addTile_);
    }
    // Takes up the spare width, so that a short strip stays at the left.
    faixa_->addStretch(1);
}

// Turns a mouse release, Space or Enter on the preview or placeholder into its action. Other
// widgets and events go on to the base class.
bool ProdutoFotosCadastroWidget::eventFilter(QObject* watched, QEvent* event)
{
    const bool placeholder = watched->objectName() == QStringLiteral("Foto placeholder");
    if (watched != preview_ && !placeholder) return QWidget::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    bool abrir = false;
    if (event->type() == QEvent::MouseButtonPress) {
        // Kept from the press for the menu to open at the pointer; the event itself isn't
        // consumed.
        posicao_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        abrir = true;
    } else if (event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) {
            // A key has no pointer position, so the menu opens from the middle of the widget.
            posicao_ = w->mapToGlobal(w->rect().center());
            abrir = true;
        }
    }
    if (!abrir) return QWidget::eventFilter(watched, event);
    if (placeholder) detach(adicionarNovaImagem());
    else detach(menuFotoSelecionada());
    return true;
}

// Choosing which photo to look at isn't an edit, so formChanged is left alone.
void ProdutoFotosCadastroWidget::selecionar(int indice) { c_->produto.peek()->setIndexFotoSelecionada(indice); }

// Appends the images in order, selecting each as it comes, so the last one ends up selected. Three
// images added to a product without photos get main = true, false, false and leave index 2
// selected. An empty list changes nothing.
void ProdutoFotosCadastroWidget::adicionarFotos(const QList<QByteArray>& imagens)
{
    auto p = c_->produto.peek();
    action([&] {
        for (const QByteArray& bytes : imagens) {
            const bool principal = !p->temFotos();
            auto foto = std::make_shared<ProdFotoStore>(std::nullopt, bytes, p->base.id.value_or(QString()), principal);
            p->fotos.add(foto);
            p->setIndexFotoSelecionada(int(p->fotosVisiveis().size()) - 1);
            c_->formChanged = true;
        }
    });
}

void ProdutoFotosCadastroWidget::usarComoPrincipal(const std::shared_ptr<ProdFotoStore>& foto)
{
    auto p = c_->produto.peek();
    action([&] {
        // The old mark is cleared first and the new one set last: `foto` is normally among the
        // visible photos and would otherwise lose its own mark.
        for (const auto& f : p->fotosVisiveis()) f->setPrincipal(false);
        foto->setPrincipal(true);
        c_->formChanged = true;
    });
}

void ProdutoFotosCadastroWidget::remover(const std::shared_ptr<ProdFotoStore>& foto)
{
    auto p = c_->produto.peek();
    action([&] {
        if (foto->principal.peek()) {
            foto->setPrincipal(false);
            // Read before the removal, so the list still contains `foto` when it is visible; a
            // size of 1 then means that nobody is left to promote.
            const auto visiveis = p->fotosVisiveis();
            if (visiveis.size() > 1)
                for (const auto& f : visiveis)
                    if (f->base.id != foto->base.id) {
                        f->setPrincipal(true);
                        break;
                    }
        }
        // A photo without a creation date is erased from the list outright; one that has it stays
        // in the list and is marked through deletar(). `foto` must not refer to an element of the
        // list itself, because std::erase compares against it while shifting elements; the menu
        // passes its own pointer.
        if (!foto->base.dataHoraCriado) p->fotos.modify([&](auto& v) { std::erase(v, foto); });
        else foto->deletar();
        // Removal shifts the visible positions, so the old index could point to another photo or
        // past the end. Selection goes back to the first.
        p->setIndexFotoSelecionada(0);
        c_->formChanged = true;
    });
}

QCoro::Task<void> ProdutoFotosCadastroWidget::adicionarNovaImagem()
{
    QPointer<ProdutoFotosCadastroWidget> self(this);
    // Counted before the picker opens and captured by value, so the callback doesn't need this
    // widget. With 5 photos visible and the 7 named in the message as the limit, choosing 3 more
    // throws.
    const int visiveis = int(c_->produto.peek()->fotosVisiveis().size());
    CropImageArgs args;
    args.variasImagens = true;
    args.onImagensSelecionadas = [visiveis](int n) {
        if (n + visiveis > kMaximoFotos) throw AppException(QStringLiteral("Não é possível salvar mais de 7 imagens."));
    };
    CropImageWidget::Resultado imagens;
    std::exception_ptr erro;
    try {
        imagens = co_await CropImageWidget::abrir(this, std::move(args));
    } catch (...) {
        erro = std::current_exception();
    }
    // Tested before anything else, because the widget may have been destroyed while the picker was
    // open; the images are then dropped.
    if (!self) co_return;
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    // No result and an empty list are both treated as cancelled.
    if (imagens && !imagens->isEmpty()) adicionarFotos(*imagens);
}

QCoro::Task<void> ProdutoFotosCadastroWidget::menuFotoSelecionada()
{
    // Holding the store here and in the menu actions keeps them on the photo that was selected at
    // opening, even if the selection changes meanwhile.
    auto foto = c_->produto.peek()->fotoSelecionada();
    if (!foto) co_return;
    QPointer<ProdutoFotosCadastroWidget> self(this);
    DefaultPopupMenuItem principal;
    principal.text = QStringLiteral("Usar como principal");
    principal.key = QStringLiteral("Usar como principal");
    principal.enabled = !foto->principal.peek();
    // Captures live in the lambda object, not in the coroutine's frame. The body uses them before
    // any suspension; a co_await placed ahead of them would require the lambda to outlive it.
    principal.onTap = [self, foto]() -> QCoro::Task<QVariant> {
        if (self) self->usarComoPrincipal(foto);
        co_return QVariant();
    };
    DefaultPopupMenuItem remover;
    auto* vermelho = new QLabel(QStringLiteral("Remover"));
    vermelho->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    remover.content = vermelho;
    remover.text = QStringLiteral("Remover");
    remover.key = QStringLiteral("Remover");
    remover.onTap = [self, foto]() -> QCoro::Task<QVariant> {
        if (self) self->remover(foto);
        co_return QVariant();
    };
    // posicao_ is in screen coordinates, saved by eventFilter() just before this call, while the
    // menu is given a point relative to this widget.
    co_await showPopupMenu(this, {principal, remover}, mapFromGlobal(posicao_));
}
