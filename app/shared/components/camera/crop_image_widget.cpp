/*
 * Runs the picture editor page, from choosing files to handing the finished bytes to the caller.
 * abrir() pushes the route and waits for its result; the constructor builds the controls and
 * queues init(), which asks for files, makes one store per file and mounts a view on the selected
 * one. The view answers through callbacks, and a finished cut is written to the store before a
 * fresh view is mounted. atualizarBotoes() brings the controls in line with the controller after
 * such changes. The page closes itself through fecharCom(), which lets just the first result
 * through.
 */
#include "shared/components/camera/crop_image_widget.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/camera/crop_image_codec.h"
#include "shared/components/camera/crop_view.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/app_exception.h"

namespace {

// One thumbnail: the picture as read, fitted in 42 x 42, in a 60 x 60 frame.
class CropThumbnail : public QWidget {
public:
    // Runs on a left release inside the thumbnail or on Enter or Space; while empty, taps do
    // nothing.
    std::function<void()> onTap;
    CropThumbnail(const QByteArray& bytes, QWidget* parent) : QWidget(parent)
    {
        setFixedSize(60, 60);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // Bytes that cannot be decoded leave the pixmap null; the frame is still drawn, so the
        // picture can be selected or deleted.
        const QImage img = CropImageCodec::decodificar(bytes);
        // Scaled in device pixels: at a ratio of 2 the picture fits in 84 x 84 and, once tagged
        // with the ratio, still shows within 42 x 42.
        if (!img.isNull())
            pixmap_ = QPixmap::fromImage(img.scaled(QSize(42, 42) * devicePixelRatioF(), Qt::KeepAspectRatio,
                                                    Qt::SmoothTransformation));
        pixmap_.setDevicePixelRatio(devicePixelRatioF());
    }
    void setSelecionado(bool v)
    {
        selecionado_ = v;
        setProperty("selecionado", v);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The size in logical units centres the picture: 42 x 28 is drawn at (9, 16).
        const QSizeF s = pixmap_.deviceIndependentSize();
        p.drawPixmap(QPointF((60 - s.width()) / 2, (60 - s.height()) / 2), pixmap_);
        // Four pixels off each side leave a 52 x 52 frame, with room outside it for the focus
        // line.
        const QRectF frame = QRectF(rect()).adjusted(4, 4, -4, -4);
        if (selecionado_) {
            QColor fill(0xFF616161);
            fill.setAlphaF(0.6);
            p.fillRect(frame, fill);
            p.setPen(QPen(AppTheme::primary(), 2));
            p.drawRect(frame);
            // The delete mark.
            p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
            const QPointF c = frame.center();
            p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
            p.drawLine(c + QPointF(6, -6), c + QPointF(-6, 6));
        } else {
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(frame);
        }
        if (hasFocus()) {
            p.setPen(QPen(AppTheme::secondary(), 1, Qt::DashLine));
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A press dragged off the thumbnail before release does nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Other keys go to the base class, which passes them up, so Escape still reaches the page.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap) onTap();
        else QWidget::keyPressEvent(e);
    }

private:
    QPixmap pixmap_;
    bool selecionado_ = false;
};

// Both texts are UTF-8, since they hold a circle sign and an accented letter, and must be read
// with fromUtf8.
struct ModoBotao {
    EnumCropImage modo;
    const char* texto;
    const char* dica;
};

// In the order the buttons stand.
constexpr ModoBotao kModos[] = {
    {EnumCropImage::crop_8_16, "8:16", "Retrato"},  {EnumCropImage::crop_7_5, "7:5", "7:5"},
    {EnumCropImage::crop_16_9, "16:9", "16:9"},     {EnumCropImage::crop_5_4, "5:4", "5:4"},
    {EnumCropImage::crop_square, "1:1", "Quadrado"}, {EnumCropImage::circulo, "\u25EF", "Círculo"},
    {EnumCropImage::livre, "Livre", "Livre"},
};

}  // namespace

CropImageWidget::CropImageWidget(std::shared_ptr<CropImageController> controller, CropImageArgs args, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), args_(std::move(args))
{
    setObjectName(QStringLiteral("cropImagePage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    // Closing without a result pops an invalid variant, which abrir() turns back into none. Being
    // a function member, it can be replaced by whoever hosts the page.
    fechar = [this](const Resultado& r) {
        if (Router* router = Router::of(this)) router->pop(r ? QVariant::fromValue(*r) : QVariant());
    };
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    salvar_ = AppBarWidget::action(int(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Btn salvar imagem"));
    connect(salvar_, &QToolButton::clicked, this, [this] { detach(salvar()); });
    col->addWidget(new AppBarWidget(QStringLiteral("Imagem"), {{salvar_}, nullptr, nullptr, true}, this));

    editor_ = new QWidget(this);
    auto* e = new QVBoxLayout(editor_);
    e->setContentsMargins(0, 0, 0, 16);
    e->setSpacing(0);
    stripScroll_ = new QScrollArea(editor_);
    stripScroll_->setObjectName(QStringLiteral("cropThumbnails"));
    stripScroll_->setFixedHeight(60 + 4);
    stripScroll_->setFrameShape(QFrame::NoFrame);
    stripScroll_->setWidgetResizable(true);
    stripScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_ = new QWidget;
    stripLayout_ = new QHBoxLayout(strip_);
    stripLayout_->setContentsMargins(8, 0, 8, 0);
    stripLayout_->setSpacing(0);
    // The stretch stays last because thumbnails are inserted before it by index, which packs them
    // to the left.
    stripLayout_->addStretch(1);
    stripScroll_->setWidget(strip_);
    e->addWidget(stripScroll_);

    viewHost_ = new QWidget(editor_);
    viewLayout_ = new QVBoxLayout(viewHost_);
    viewLayout_->setContentsMargins(0, 0, 0, 0);
    e->addWidget(viewHost_, 1);
    // It belongs to no layout, since it floats over the view; atualizarBotoes() centres it by hand
    // and montarCropView() raises it.
    progress_ = new CircularProgress(36, 4, viewHost_);
    progress_->hide();

    auto* modosScroll = new QScrollArea(editor_);
    modosScroll->setFrameShape(QFrame::NoFrame);
    modosScroll->setWidgetResizable(true);
    modosScroll->setFixedHeight(48 + 16);
    modosScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* modosRow = new QWidget;
    auto* mr = new QHBoxLayout(modosRow);
    mr->setContentsMargins(16, 16, 16, 0);
    mr->addStretch(1);
    for (const ModoBotao& m : kModos) {
        auto* b = new QToolButton(modosRow);
        b->setText(QString::fromUtf8(m.texto));
        b->setToolTip(QString::fromUtf8(m.dica));
        // toString() gives "EnumCropImage.livre"; dropping the first 14 characters, dot included,
        // leaves "Btn livre".
        b->setObjectName(QStringLiteral("Btn ") + toString(m.modo).mid(14));
        b->setAutoRaise(true);
        b->setMinimumSize(48, 44);
        b->setCursor(Qt::PointingHandCursor);
        const EnumCropImage modo = m.modo;
        connect(b, &QToolButton::clicked, this, [this, modo] { escolherModo(modo); });
        mr->addWidget(b);
        // The pairs let atualizarBotoes() and modoButton() find a button by its mode.
        modos_.push_back({m.modo, b});
    }
    mr->addStretch(1);
    modosScroll->setWidget(modosRow);
    e->addWidget(modosScroll);

    auto* botoes = new QHBoxLayout;
    botoes->setContentsMargins(16, 16, 16, 0);
    botoes->setSpacing(8);
    reverter_ = new QPushButton(QStringLiteral("Reverter"), editor_);
    reverter_->setObjectName(QStringLiteral("Btn reverter"));
    reverter_->setMinimumHeight(44);
    connect(reverter_, &QPushButton::clicked, this, [this] { reverter(); });
    cortar_ = new ButtonWidget([this] { cortar(); }, QStringLiteral("Cortar"),
                               ButtonOptions{{}, ButtonDefaultStyle::secondary, {}, {}, QStringLiteral("Btn cortar")},
                               editor_);
    botoes->addWidget(reverter_, 1);
    botoes->addWidget(cortar_, 1);
    e->addLayout(botoes);
    col->addWidget(editor_, 1);

    loading_ = new LoadWidget(false, controller_->mensagem(), false, this);
    setTabOrder(salvar_, stripScroll_);
    // No picture is selected yet, so this first call disables both Cortar and Reverter.
    atualizarBotoes();
    QPointer<CropImageWidget> self(this);
    // init() waits for the event loop, so the page is fully built before the file dialog takes it
    // as parent. The guarded pointer covers a page destroyed before that turn comes.
    QTimer::singleShot(0, this, [self] {
        if (self) detach(self->init());
    });
}

ModuleRoute CropImageWidget::route()
{
    // The page takes its controller from the route's injector. If the data holds no "args",
    // value() yields a default CropImageArgs.
    return ModuleRoute::child(kRota, [](const RouteArgs& a) {
        return new CropImageWidget(a.injector->get<CropImageController>(),
                                   a.data.value(QStringLiteral("args")).value<CropImageArgs>());
    });
}

QCoro::Task<CropImageWidget::Resultado> CropImageWidget::abrir(QWidget* context, CropImageArgs args)
{
    Router* router = Router::of(context);
    // Without a router there is nowhere to open the page, and the caller gets the same answer as
    // for a cancelled edit.
    if (!router) co_return std::nullopt;
    const QVariantMap dados{{QStringLiteral("args"), QVariant::fromValue(std::move(args))}};
    QCoro::Task<QVariant> aberto = router->push(router->absolute(QStringLiteral("./") + kRota), dados);
    const QVariant r = co_await std::move(aberto);
    // An invalid variant means the page was left without saving.
    if (!r.canConvert<QList<QByteArray>>() || !r.isValid()) co_return std::nullopt;
    co_return r.value<QList<QByteArray>>();
}

QToolButton* CropImageWidget::modoButton(EnumCropImage modo) const
{
    for (const auto& [m, b] : modos_)
        if (m == modo) return b;
    return nullptr;
}

QWidget* CropImageWidget::thumbnail(int index) const
{
    // The sign is tested before the cast, because a negative index would become a huge size_t.
    return index >= 0 && size_t(index) < thumbs_.size() ? thumbs_[index] : nullptr;
}

void CropImageWidget::fecharCom(const Resultado& r)
{
    // Save, cancel and a failed load can each ask to close; later requests are dropped, so the
    // route is popped once.
    if (fechada_) return;
    fechada_ = true;
    // Cleared before fechar runs, so podeSair() lets this closing through without asking again.
    controller_->confirmarSaida = false;
    if (fechar) fechar(r);
}

QCoro::Task<void> CropImageWidget::init()
{
    // The page may be destroyed during a wait, so self is tested after each one before a member is
    // touched. The local controller pointer keeps the controller alive meanwhile.
    QPointer<CropImageWidget> self(this);
    auto controller = controller_;
    controller->setLoading(true);
    loading_->setShown(true);
    // C++ does not allow co_await inside a catch block, so the failure is kept here and shown
    // after it.
    std::exception_ptr falha;
    try {
        QCoro::Task<QStringList> escolha = controller->picker().pick(
            this, QStringLiteral("Selecione o arquivo"),
            {QStringLiteral("bmp"), QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("png"),
             QStringLiteral("webp")},
            args_.variasImagens);
        const QStringList paths = co_await std::move(escolha);
        if (!self) co_return;
        if (paths.isEmpty()) {
            fecharCom(std::nullopt);
            co_return;
        }
        // The count is reported before a file is read, so it includes files that then fail to
        // open.
        if (args_.onImagensSelecionadas) args_.onImagensSelecionadas(int(paths.size()));
        // One unreadable file ends the whole load: the error is shown and the page closes with no
        // result, even if earlier files were read.
        for (const QString& path : paths) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw AppException(QFileInfo::exists(path)
                                       ? QStringLiteral("Não foi possível ler o arquivo %1.").arg(QFileInfo(path).fileName())
                                       : QStringLiteral("Arquivo não encontrado: %1.").arg(QFileInfo(path).fileName()));
            const QByteArray bytes = f.readAll();
            auto store = std::make_shared<CropImageStore>(bytes);
            // The current picture starts as a copy of the file's own (a distinct array).
            store->setImagemCortada(QByteArray(bytes.constData(), bytes.size()));
            store->getAspectRatio(bytes);
            controller->addImage(store);
        }
        // The empty choice has already returned, so there is a first picture here. It is selected
        // once all the files are in.
        controller->images.items().front()->setSelecionado(true);
        controller->setLoading(false);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self) co_return;
    if (falha) {
        QCoro::Task<void> erro = ErrorDialog::show(this, falha);
        co_await std::move(erro);
        if (self) fecharCom(std::nullopt);
        co_return;
    }
    // The thumbnails and the view come first, because atualizarBotoes() styles the thumbnails and
    // reads the status the new view may have set.
    loading_->setShown(false);
    montarThumbnails();
    montarCropView();
    atualizarBotoes();
    if (cropView_) cropView_->setFocus();
}

void CropImageWidget::montarThumbnails()
{
    // deleteLater() leaves the old thumbnails alive until the event loop runs, so a rebuild that
    // starts from a thumbnail's own tap does not destroy it in mid-call.
    for (QWidget* t : thumbs_) t->deleteLater();
    thumbs_.clear();
    const auto& imagens = controller_->images.items();
    for (size_t i = 0; i < imagens.size(); ++i) {
        auto* t = new CropThumbnail(imagens[i]->imagemOriginal(), strip_);
        t->setObjectName(QStringLiteral("thumbnail %1").arg(i));
        t->setSelecionado(imagens[i]->selecionado());
        // The index is fixed when the thumbnail is built, so the strip must be rebuilt whenever
        // pictures are removed.
        const int index = int(i);
        QPointer<CropImageWidget> self(this);
        t->onTap = [self, index] {
            if (self) detach(self->tocarThumbnail(index));
        };
        stripLayout_->insertWidget(int(i), t);
        thumbs_.push_back(t);
    }
}

void CropImageWidget::montarCropView()
{
    // This can run inside the old view's own onCropped callback, so the view is hidden now and
    // deleted later; a direct delete would destroy the object still making the call.
    if (cropView_) {
        cropView_->hide();
        cropView_->deleteLater();
        cropView_ = nullptr;
    }
    // Keeps Cortar disabled until the new view reports that it is ready.
    controller_->status = CropStatus::nothing;
    std::shared_ptr<CropImageStore> store;
    try {
        store = controller_->imagemSelecionado();
    } catch (const std::exception&) {
        // With nothing selected the page stays without a view.
        return;
    }
    CropViewOptions o;
    o.image = store->imagemCortada();
    // Free and circular modes have no ratio of their own and start from the picture's: 7:5 gives
    // 1.4, while a free frame on a 600 x 800 picture starts at 0.75.
    const std::optional<double> fixa = aspectRatioDe(store->modo());
    o.aspectRatio = fixa ? fixa : std::optional<double>(store->aspectRatio);
    o.circle = store->isCircleUi();
    o.background = palette().color(QPalette::Window);
    o.handles = AppTheme::primary();
    QPointer<CropImageWidget> self(this);
    // The view holds the store weakly, so a picture removed from the list is not kept alive by a
    // view awaiting deletion, and a late frame report is dropped.
    std::weak_ptr<CropImageStore> fraco = store;
    o.onStatusChanged = [self](CropStatus s) {
        if (!self) return;
        self->controller_->status = s;
        self->atualizarBotoes();
    };
    o.onMoved = [fraco](const QRectF& r) {
        if (auto s = fraco.lock()) s->frameMovido(r);
    };
    // The view may outlive the page's interest in it, so the callbacks test self before using the
    // page.
    o.onCropped = [self](const QByteArray& b) {
        if (self) self->aoCortar(b);
    };
    // A failed cut also ends the cropping state; otherwise the progress mark would stay and Cortar
    // would remain disabled.
    o.onError = [self](const QString& msg) {
        if (!self) return;
        self->controller_->setCropping(false);
        self->atualizarBotoes();
        detach(ErrorDialog::show(self.data(), msg));
    };
    cropView_ = new CropView(std::move(o), viewHost_);
    // Ties the store's controller to the new view, so later mode changes and cuts act on it and
    // not on the one just replaced.
    store->cropController.attach(cropView_);
    viewLayout_->addWidget(cropView_);
    // The new view is stacked above its older siblings, so the progress mark has to be brought
    // back to the top.
    progress_->raise();
}

void CropImageWidget::atualizarBotoes()
{
    std::shared_ptr<CropImageStore> store;
    // The index is asked first because imagemSelecionado() throws when nothing is selected, a
    // normal state while the page loads.
    if (controller_->indiceSelecionado() >= 0) store = controller_->imagemSelecionado();
    // Cortar needs a ready view and no cut under way, which keeps a second request from starting
    // before the first answers.
    const bool pronto = controller_->status.peek() == CropStatus::ready && !controller_->isCropping();
    cortar_->setEnabled(store && pronto);
    const bool alterada = store && store->imagemAlterada();
    reverter_->setEnabled(alterada);
    reverter_->setStyleSheet(
        alterada ? QStringLiteral("QPushButton { border: 1.5px solid %1; color: %1; border-radius: 22px; background: "
                                  "transparent; } QPushButton:focus { background: #14000000; }")
                       .arg(QColor(AppTheme::current().secondaryColor).name())
                 : QStringLiteral("QPushButton { border: 1.5px solid #bdbdbd; color: #9e9e9e; border-radius: 22px; "
                                  "background: transparent; }"));
    QColor ativo = AppTheme::secondary();
    QColor inativo = ativo;
    // Modes not in use get the same colour at half opacity. The style needs the HexArgb form, as
    // the plain name would drop the alpha.
    inativo.setAlphaF(0.5);
    for (const auto& [m, b] : modos_) {
        const bool atual = store && store->modo() == m;
        b->setProperty("atual", atual);
        b->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 600; font-size: 15px; }")
                             .arg((atual ? ativo : inativo).name(QColor::HexArgb)));
    }
    // Thumbnails and pictures are matched by position, so the strip must be rebuilt after a
    // removal and before this runs.
    for (size_t i = 0; i < thumbs_.size(); ++i)
        static_cast<CropThumbnail*>(thumbs_[i])->setSelecionado(controller_->images.items()[i]->selecionado());
    progress_->setVisible(controller_->isCropping());
    // Centred on the host's present size: a 36-wide mark in a 400-wide host goes to x = 182.
    if (progress_->isVisible())
        progress_->move((viewHost_->width() - progress_->width()) / 2, (viewHost_->height() - progress_->height()) / 2);
}

void CropImageWidget::escolherModo(EnumCropImage modo)
{
    if (controller_->indiceSelecionado() < 0) return;
    auto store = controller_->imagemSelecionado();
    // Read before the mode is written, to tell whether the circular frame is being entered or
    // left. Going from 16:9 to 5:4 keeps the view and just changes its frame.
    const bool eraCirculo = store->isCircleUi();
    store->setModoCorte(modo);
    // The view is made again when the circular frame switches.
    if (eraCirculo != store->isCircleUi()) montarCropView();
    // Taken from the store, not the view, so after a remount these commands reach the new view.
    CropController& c = store->cropController;
    if (modo == EnumCropImage::circulo) {
        c.setCircle(true);
    } else if (modo == EnumCropImage::livre) {
        // A view mounted in free mode starts with the picture's ratio; passing none is what lets
        // the sides move independently.
        c.setAspectRatio(std::nullopt);
        c.setCircle(false);
    } else {
        c.setCircle(false);
        c.setAspectRatio(aspectRatioDe(modo));
    }
    atualizarBotoes();
}

void CropImageWidget::cortar()
{
    // The state is tested here too, so a call that does not come from the enabled button cannot
    // cut before the view is ready.
    if (controller_->status.peek() != CropStatus::ready || controller_->indiceSelecionado() < 0) return;
    auto store = controller_->imagemSelecionado();
    // The result comes through a callback, so the flag stays set until aoCortar() or the view's
    // error callback clears it.
    controller_->setCropping(true);
    atualizarBotoes();
    if (store->isCircleUi()) store->cropController.cropCircle();
    else store->cropController.crop();
}

void CropImageWidget::aoCortar(const QByteArray& bytes)
{
    try {
        auto store = controller_->imagemSelecionado();
        // The new frame ratio is read from the bytes themselves, nothing goes through a file.
        store->getAspectRatio(bytes);
        // Both areas are emptied around the write, so the new view's first report becomes the
        // initial place and the finished cut does not count as a pending frame change.
        store->areaInicial.reset();
        store->setImagemCortada(bytes);
        store->areaAtual.reset();
        // Mounted last, because it reads the ratio and the bytes written just above.
        montarCropView();
    } catch (...) {
        detach(ErrorDialog::show(this, std::current_exception()));
    }
    // Reached after success and after failure alike, so the controls are released in both cases.
    controller_->setCropping(false);
    atualizarBotoes();
}

void CropImageWidget::reverter()
{
    if (controller_->indiceSelecionado() < 0) return;
    auto store = controller_->imagemSelecionado();
    // Equal bytes leave nothing to restore, and the view keeps its frame.
    if (!store->imagemAlterada()) return;
    store->areaInicial.reset();
    // With the original written over the cut, the two compare equal, so imagemAlterada() turns
    // false and Reverter is disabled.
    store->setImagemCortada(store->imagemOriginal());
    montarCropView();
    atualizarBotoes();
}

QCoro::Task<void> CropImageWidget::tocarThumbnail(int index)
{
    QPointer<CropImageWidget> self(this);
    const int s = controller_->indiceSelecionado();
    // Rejects taps with no selection or with an index outside the list, before anything is asked.
    if (s < 0 || index < 0 || size_t(index) >= controller_->images.size()) co_return;
    auto selecionada = controller_->imagemSelecionado();
    bool trocarOk = true;
    // alterado() concerns a frame moved but not yet cut. Cuts already made stay in their own
    // picture, so leaving it loses just the frame.
    if (selecionada->alterado() && index != s) {
        QCoro::Task<bool> c = ConfirmDialog::confirm(this, QStringLiteral("Descartar alterações"),
                                                     QStringLiteral("Deseja descartar as alterações?"),
                                                     QStringLiteral("DESCARTAR"));
        trocarOk = co_await std::move(c);
        if (!self) co_return;
    }
    // A tap on the selected picture means delete. If that is refused, the code goes on to trocar()
    // with the same index, which starts the view over.
    if (index == s) {
        QCoro::Task<bool> c = ConfirmDialog::confirm(this, QStringLiteral("Excluir imagem"),
                                                     QStringLiteral("Deseja excluir a imagem?"), QStringLiteral("EXCLUIR"));
        const bool excluirOk = co_await std::move(c);
        if (!self) co_return;
        if (excluirOk) {
            excluir(index);
            co_return;
        }
    }
    if (trocarOk) trocar(index);
}

void CropImageWidget::trocar(int index)
{
    auto atual = controller_->imagemSelecionado();
    // Must be read before the flags change below.
    const bool mesma = controller_->indiceSelecionado() == index;
    // Forgets the frame of the picture being left, so coming back to it does not raise the discard
    // question for an old move.
    atual->areaAtual.reset();
    atual->areaInicial.reset();
    // Clear first, then set: when both are the same picture, this order leaves it selected, while
    // the reverse would leave none.
    atual->setSelecionado(false);
    controller_->images.items()[index]->setSelecionado(true);
    auto* anim = new QPropertyAnimation(stripScroll_->horizontalScrollBar(), "value", this);
    anim->setDuration(300);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    // With no start value, the movement begins where the strip stands. Index 3 aims for 150, and
    // the scroll bar holds the value within its range.
    anim->setEndValue(index * 50);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    // The same picture again: its view starts over, so the next frame report is the initial one.
    if (!mesma || cropView_) montarCropView();
    atualizarBotoes();
}

void CropImageWidget::excluir(int index)
{
    const size_t n = controller_->images.size();
    // Deleting the last picture closes the page without a result, so the editor is not left empty.
    if (n == 1) {
        fecharCom(std::nullopt);
        return;
    }
    const auto& v = controller_->images.items();
    // The following picture takes over, or the previous one at the end of the list: of three,
    // deleting 1 selects 2 and deleting 2 selects 1. At least two pictures remain here, so the
    // subtraction cannot go below 0.
    const size_t proxima = size_t(index) + 1 < n ? size_t(index) + 1 : size_t(index) - 1;
    // The flags move before the removal, while both indexes still point at the right pictures. The
    // selection then follows its picture as it shifts down one place.
    v[index]->setSelecionado(false);
    v[proxima]->setSelecionado(true);
    controller_->images.removeAt(size_t(index));
    montarThumbnails();
    montarCropView();
    atualizarBotoes();
}

QCoro::Task<void> CropImageWidget::salvar()
{
    if (fechada_) co_return;
    QList<QByteArray> saida;
    std::exception_ptr falha;
    try {
        // Pictures are compressed in list order with no wait between them, so the list cannot
        // change midway. One that fails discards the whole output; nothing is returned in part.
        for (const auto& i : controller_->images.items()) saida << i->imagemComprimida();
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        // The page stays, still asking before it is left.
        QCoro::Task<void> erro = ErrorDialog::show(this, falha);
        co_await std::move(erro);
        co_return;
    }
    fecharCom(saida);
}

bool CropImageWidget::podeSair()
{
    // The answer is needed at once but the question takes time, so leaving is refused for now and
    // voltar() closes the page itself if the user agrees.
    if (!controller_->confirmarSaida || fechada_) return true;
    detach(voltar());
    return false;
}

QCoro::Task<void> CropImageWidget::voltar()
{
    // Repeated Escape presses while the sheet is open would otherwise stack further sheets.
    if (fechada_ || perguntando_) co_return;
    if (!controller_->confirmarSaida) {
        fecharCom(std::nullopt);
        co_return;
    }
    QPointer<CropImageWidget> self(this);
    perguntando_ = true;
    // Set by the save action and held on the heap, so the callback has a valid flag to write
    // however long it is kept.
    auto salvarEscolhido = std::make_shared<bool>(false);
    // The sheet lives in the coroutine's frame, so it lasts through the wait below.
    FormConfirmationWidget sheet;
    sheet.onSave = [salvarEscolhido]() -> QCoro::Task<void> {
        *salvarEscolhido = true;
        co_return;
    };
    QCoro::Task<bool> pergunta = sheet.show(this);
    const bool descartar = co_await std::move(pergunta);
    if (!self) co_return;
    // Cleared before acting on the answer, so the question can be asked again if saving fails and
    // the page stays.
    perguntando_ = false;
    // Save is looked at first, whatever show() returned. With neither save nor discard chosen, the
    // page stays as it was.
    if (*salvarEscolhido) {
        QCoro::Task<void> s = salvar();
        co_await std::move(s);
    } else if (descartar) {
        fecharCom(std::nullopt);
    }
}

void CropImageWidget::keyPressEvent(QKeyEvent* e)
{
    // Escape asks to leave in the same way as podeSair() and is not passed on to the parent.
    if (e->key() == Qt::Key_Escape) {
        detach(voltar());
        return;
    }
    QWidget::keyPressEvent(e);
}
