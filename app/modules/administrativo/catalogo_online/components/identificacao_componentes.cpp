/*
 * Provides a subdomain field, a logo picker, a colour swatch and a colour dialog. The subdomain
 * field waits for a pause in typing, runs the supplied check and drops answers that a later edit
 * has overtaken. The logo widget keeps the encoded bytes beside the decoded image and reports
 * changes through its callback. In the colour dialog the ARGB value cor_ is the shared state:
 * area, sliders and text fields turn their input into a colour and pass it to setCor, which brings
 * the other controls into line. The flag preenchendo_ keeps those updates from coming back as user
 * input.
 */
#include "modules/administrativo/catalogo_online/components/identificacao_componentes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/administrativo/catalogo_online/components/catalogo_componentes.h"
#include "modules/administrativo/catalogo_online/utils/endereco_catalogo.h"
#include "shared/components/app_theme.h"
#include "shared/components/camera/crop_image_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/observable.h"

// --- subdomain ---

namespace {
// Milliseconds without typing before the check runs. Fields share it and read it at each edit, so
// open fields follow a change from their next edit.
int esperaSubdominio = 1000;

// Every typed letter lower case, the cursor kept.
class MinusculasValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the input and refuses nothing. QLineEdit takes over the changed string, so a typed
    // ABC is already abc when textEdited is emitted.
    State validate(QString& input, int&) const override
    {
        input = input.toLower();
        return Acceptable;
    }
};
}  // namespace

void SubdominioTextField::setEspera(int ms) { esperaSubdominio = ms; }

SubdominioTextField::SubdominioTextField(const QString& inicial, Checagem checagem, bool catalogo, std::function<void()> onChanged,
                                         QWidget* parent)
    : QWidget(parent), checagem_(std::move(checagem)), catalogo_(catalogo), onChanged_(std::move(onChanged))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* rotulo = new QLabel(QStringLiteral("Subdomínio *"), this);
    col->addWidget(rotulo);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Subdomínio"));
    edit_->setAccessibleName(QStringLiteral("Subdomínio"));
    edit_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhLowercaseOnly);
    edit_->setValidator(new MinusculasValidator(edit_));
    edit_->setMinimumHeight(40);
    edit_->setText(inicial.toLower());
    rotulo->setBuddy(edit_);
    col->addWidget(edit_);
    auto* linha = new QHBoxLayout;
    endereco_ = new QLabel(this);
    endereco_->setObjectName(QStringLiteral("enderecoSubdominio"));
    endereco_->setTextFormat(Qt::RichText);
    endereco_->setWordWrap(true);
    mensagem_ = new QLabel(this);
    mensagem_->setObjectName(QStringLiteral("mensagemSubdominio"));
    mensagem_->setWordWrap(true);
    mensagem_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    linha->addWidget(endereco_, 1);
    linha->addWidget(mensagem_, 1);
    col->addLayout(linha);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // textEdited comes from the user's edits and not from setText, so filling the field by code
    // starts no check.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) { mudou(t); });
    // The text is read when the timer fires, so the check gets what the field holds at that
    // moment.
    connect(timer_, &QTimer::timeout, this, [this] { detach(checar(edit_->text())); });
    // The starting text is displayed without a check being run for it.
    mostrar();
}

QString SubdominioTextField::texto() const { return edit_->text(); }

// msg_ holds the reason for a refusal; when it is empty, any non-empty text counts as available.
QString SubdominioTextField::mensagem() const
{
    if (msg_) return *msg_;
    return edit_->text().isEmpty() ? QString() : QStringLiteral("Disponível");
}

// Each edit restarts the wait: three letters typed 300 ms apart lead to one check, 1000 ms after
// the last of them.
void SubdominioTextField::mudou(const QString& texto)
{
    // Done before the test for empty text, so that an answer still on its way can't replace the
    // message about the required field.
    ++geracao_;
    timer_->stop();
    if (texto.isEmpty()) {
        // An empty field is judged on the spot and schedules no check.
        msg_ = QStringLiteral("Campo obrigatório");
        mostrar();
        return;
    }
    if (onChanged_) onChanged_();
    mostrar();
    timer_->start(esperaSubdominio);
}

// The text is taken by value because the coroutine still compares it after the suspension, when a
// reference could have gone stale.
QCoro::Task<void> SubdominioTextField::checar(QString texto)
{
    if (!checagem_) co_return;
    QPointer<SubdominioTextField> self(this);
    // The text alone isn't enough to spot an old answer: after ab, abc and ab again it matches,
    // but the counter has moved on by two.
    const quint64 geracao = geracao_;
    QCoro::Task<std::optional<QString>> checando = checagem_(texto);
    const std::optional<QString> r = co_await std::move(checando);
    // An answer about an older text is not shown.
    if (!self || geracao != geracao_ || edit_->text() != texto) co_return;
    // An empty optional means the name is free and clears an earlier message; a value is the
    // reason to show.
    msg_ = r;
    mostrar();
}

// Redraws address and message from the present state, so it has to follow each change of the text
// or of msg_. The name is escaped by negrito, as the label shows rich text.
void SubdominioTextField::mostrar()
{
    endereco_->setText(QStringLiteral("https://") + negrito(edit_->text()) + QStringLiteral(".") +
                       EnderecoCatalogo::host(catalogo_).toHtmlEscaped());
    const QString m = mensagem();
    mensagem_->setText(m);
    mensagem_->setStyleSheet(msg_ ? QStringLiteral("color: #d32f2f;") : QStringLiteral("color: #2e7d32;"));
}

// --- logo ---

LogoEmpresaWidget::LogoEmpresaWidget(std::optional<QByteArray> logo, std::function<void(std::optional<QByteArray>)> onChanged,
                                     QWidget* parent)
    : QWidget(parent), logo_(std::move(logo)), onChanged_(std::move(onChanged))
{
    setObjectName(QStringLiteral("LogoEmpresaWidget"));
    setAccessibleName(QStringLiteral("Logo da empresa"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(100);
    // Bytes that can't be decoded leave imagem_ null: the placeholder is painted, but logo_ keeps
    // the bytes and the menu still offers to remove them.
    if (logo_) imagem_.loadFromData(*logo_);
}

void LogoEmpresaWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), QColor(0xee, 0xee, 0xee));
    if (hasFocus()) {
        p.setPen(QPen(AppTheme::primary(), 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    if (logo_ && !imagem_.isNull()) {
        // Fits the image inside a 4 px margin, which leaves the focus frame visible. In a widget
        // 308 wide and 100 high, a square image is scaled to 92 by 92 and drawn at x 108, y 4.
        const QSize s = imagem_.size().scaled(rect().adjusted(4, 4, -4, -4).size(), Qt::KeepAspectRatio);
        const QRect alvo(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        p.drawImage(alvo, imagem_);
        return;
    }
    QIcon fotoIcone = AppIcons::named(QStringLiteral("photo"), QColor(0x75, 0x75, 0x75));
    const QPixmap foto = fotoIcone.isNull() ? AppIcons::pixmap(AppIcons::Kind::description, QColor(0x75, 0x75, 0x75), 32) : fotoIcone.pixmap(32, 32);
    // The placeholder's fixed positions rely on the height of 100: the icon ends at 44, the title
    // runs from 46 to 68 and the hint from 68 to 88.
    p.drawPixmap((width() - 32) / 2, 12, foto);
    p.setPen(QColor(0x42, 0x42, 0x42));
    p.drawText(QRect(0, 46, width(), 22), Qt::AlignCenter, QStringLiteral("Logo da empresa"));
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(QColor(0x75, 0x75, 0x75));
    p.drawText(QRect(0, 68, width(), 20), Qt::AlignCenter, QStringLiteral("Clique sobre a imagem para editá-la"));
}

void LogoEmpresaWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) detach(abrirMenu(e->globalPosition().toPoint()));
}

void LogoEmpresaWidget::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        // There is no pointer position for a key press, so the menu opens at the centre of the
        // widget.
        detach(abrirMenu(mapToGlobal(rect().center())));
        return;
    }
    QWidget::keyPressEvent(e);
}

QCoro::Task<void> LogoEmpresaWidget::abrirMenu(QPoint global)
{
    // The menu entries capture this guarded pointer instead of the widget, which may be gone when
    // one of them is chosen.
    QPointer<LogoEmpresaWidget> self(this);
    QList<DefaultPopupMenuItem> itens;
    DefaultPopupMenuItem g;
    g.text = QStringLiteral("Galeria");
    g.key = QStringLiteral("Galeria");
    g.onTap = [self]() -> QCoro::Task<QVariant> {
        if (self) co_await self->galeria();
        co_return QVariant();
    };
    itens << g;
    // Removal is offered only when there is a logo to remove.
    if (logo_) {
        DefaultPopupMenuItem r;
        r.text = QStringLiteral("Remover Imagem");
        r.key = QStringLiteral("Remover Imagem");
        r.onTap = [self]() -> QCoro::Task<QVariant> {
            if (self) self->remover();
            co_return QVariant();
        };
        itens << r;
    }
    QCoro::Task<QVariant> menu = showPopupMenu(this, itens, global);
    co_await std::move(menu);
}

// Opens the image editor and takes the first picture it returns. Cancelling or an empty result
// leaves the logo as it was and doesn't call onChanged_.
QCoro::Task<void> LogoEmpresaWidget::galeria()
{
    QPointer<LogoEmpresaWidget> self(this);
    try {
        QCoro::Task<CropImageWidget::Resultado> editor = CropImageWidget::abrir(this, CropImageArgs{});
        const CropImageWidget::Resultado r = co_await std::move(editor);
        if (!self || !r || r->isEmpty()) co_return;
        logo_ = r->first();
        // Drops the old picture first, so the display depends on the new bytes alone.
        imagem_ = QImage();
        imagem_.loadFromData(*logo_);
        update();
        if (onChanged_) onChanged_(logo_);
    } catch (...) {
        // The dialog is detached because co_await isn't allowed in a catch block.
        if (self) detach(ErrorDialog::show(self, std::current_exception()));
    }
}

void LogoEmpresaWidget::remover()
{
    logo_.reset();
    imagem_ = QImage();
    update();
    // Called after the widget's own state is cleared, so a callback that looks back at it finds no
    // logo. The empty optional stands for removal.
    if (onChanged_) onChanged_(std::nullopt);
}

// --- colour sample ---

AmostraCorWidget::AmostraCorWidget(quint32 cor, QWidget* parent) : QWidget(parent), cor_(cor)
{
    setFixedSize(44, 44);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// Repaints only; acionada is reserved for clicks and keys.
void AmostraCorWidget::setCor(quint32 cor)
{
    cor_ = cor;
    update();
}

void AmostraCorWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A grey ground goes under the sample, so a translucent colour shows as a mix with grey: alpha
    // 0 leaves plain grey, alpha 255 covers it.
    p.fillRect(rect(), QColor(0xe0, 0xe0, 0xe0));
    p.fillRect(rect(), QColor::fromRgba(cor_));
    p.setPen(hasFocus() ? QPen(AppTheme::primary(), 3) : QPen(QColor(0xbd, 0xbd, 0xbd), 1));
    // One pixel less on the right and bottom, since drawRect with a thin pen draws its far edges
    // just beyond the rectangle.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void AmostraCorWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) emit acionada();
}

void AmostraCorWidget::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        emit acionada();
        return;
    }
    QWidget::keyPressEvent(e);
}

// --- colour dialog ---

class AreaSv : public QWidget {
public:
    // The callback receives saturation and value, each from 0 to 1. The widget doesn't move its
    // own marker; that happens when the owner calls setValores.
    explicit AreaSv(std::function<void(double, double)> onPick, QWidget* parent = nullptr) : QWidget(parent), onPick_(std::move(onPick))
    {
        // 300 wide where it fits, its area 0.8 times as high as wide.
        setMinimumSize(200, 160);
        setMaximumWidth(300);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::CrossCursor);
    }
    void setValores(int matiz, double s, double v)
    {
        matiz_ = matiz;
        s_ = s;
        v_ = v;
        update();
    }

    QSize sizeHint() const override { return {300, 240}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return int(w * 0.8); }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // Ties the height to the width, so 300 wide gives 240 high. The comparison stops the
        // recursion, because setting the height causes another resize event.
        if (height() != heightForWidth(width())) setFixedHeight(heightForWidth(width()));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Two layers make up the area: white to the full hue from left to right, then transparent
        // to black from top to bottom. The pure hue is therefore at the top right.
        QLinearGradient h(0, 0, width(), 0);
        h.setColorAt(0, Qt::white);
        h.setColorAt(1, QColor::fromHsv(matiz_, 255, 255));
        p.fillRect(rect(), h);
        QLinearGradient v(0, 0, 0, height());
        v.setColorAt(0, QColor(0, 0, 0, 0));
        v.setColorAt(1, Qt::black);
        p.fillRect(rect(), v);
        p.setPen(QPen(Qt::white, 2));
        // The inverse of escolher: s 0.5 and v 0.75 in a 300 by 240 area put the marker at x 150,
        // y 60.
        p.drawEllipse(QPointF(s_ * width(), (1 - v_) * height()), 6, 6);
    }
    void mousePressEvent(QMouseEvent* e) override { escolher(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override { escolher(e->position()); }

private:
    void escolher(QPointF pt)
    {
        // Dragging with the button held reports positions outside the widget too; clamping pins
        // them to the nearest edge. In a 300 by 240 area, x 150 and y 60 give s 0.5 and v 0.75.
        const double s = std::clamp(pt.x() / width(), 0.0, 1.0);
        const double v = std::clamp(1.0 - pt.y() / height(), 0.0, 1.0);
        if (onPick_) onPick_(s, v);
    }
    std::function<void(double, double)> onPick_;
    int matiz_ = 0;
    double s_ = 0, v_ = 0;
};

namespace {
QPushButton* botaoModo(const QString& texto)
{
    auto* b = new QPushButton(texto);
    b->setObjectName(texto);
    b->setCheckable(true);
    b->setProperty("variant", "text");
    return b;
}

QLineEdit* campoRgb(const QString& rotulo, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(rotulo);
    e->setAccessibleName(rotulo);
    e->setPlaceholderText(QStringLiteral("0"));
    e->setInputMethodHints(Qt::ImhDigitsOnly);
    e->setFixedWidth(52);
    return e;
}
}  // namespace

ColorPickerDialog::ColorPickerDialog(QWidget* context, quint32 cor, const QString& titulo)
    : DefaultDialog(context, new QWidget, [&] {
          DefaultDialog::Options o;
          o.title = titulo;
          o.width = 380;
          // The cast holds because these options are handed only to a ColorPickerDialog. The
          // colour is read at the click, so it includes the last edit.
          o.actions = {DialogAction::text(QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) {
              d.closeWith(QVariant::fromValue(static_cast<ColorPickerDialog&>(d).cor()));
          }, QStringLiteral("confirmar"))};
          return o;
      }()),
      cor_(cor)
{
    setObjectName(QStringLiteral("ColorPickerDialog"));
    QWidget* corpo = content();
    auto* col = new QVBoxLayout(corpo);
    col->setSpacing(8);
    // The callback uses matiz_, which is created further down; that works because it runs only on
    // mouse events, after construction.
    area_ = new AreaSv([this](double s, double v) {
        QColor c = QColor::fromRgba(cor_);
        // The hue comes from the slider and not from the colour: a grey has no hue, so a pick
        // starting from the grey edge would otherwise lose the chosen one.
        const int h = matiz_->value();
        QColor n = QColor::fromHsvF(h / 359.0, s, v, c.alphaF());
        setCor(n.rgba(), true);
    }, corpo);
    col->addWidget(area_);
    matiz_ = new QSlider(Qt::Horizontal, corpo);
    matiz_->setObjectName(QStringLiteral("matiz"));
    matiz_->setRange(0, 359);
    opacidade_ = new QSlider(Qt::Horizontal, corpo);
    opacidade_->setObjectName(QStringLiteral("opacidade"));
    opacidade_->setRange(0, 255);
    col->addWidget(matiz_);
    col->addWidget(opacidade_);
    auto* modos = new QHBoxLayout;
    modoHexB_ = botaoModo(QStringLiteral("HEX"));
    modoRgbB_ = botaoModo(QStringLiteral("RGB"));
    modos->addWidget(modoHexB_);
    modos->addWidget(modoRgbB_);
    modos->addStretch(1);
    col->addLayout(modos);
    hexHost_ = new QWidget(corpo);
    auto* hl = new QHBoxLayout(hexHost_);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(new QLabel(QStringLiteral("# "), hexHost_));
    hexEdit_ = new QLineEdit(hexHost_);
    hexEdit_->setObjectName(QStringLiteral("hex"));
    hexEdit_->setAccessibleName(QStringLiteral("HEX"));
    hl->addWidget(hexEdit_, 1);
    col->addWidget(hexHost_);
    rgbHost_ = new QWidget(corpo);
    auto* rl = new QHBoxLayout(rgbHost_);
    rl->setContentsMargins(0, 0, 0, 0);
    // Up to three digits or none, so a field can be emptied while typing. One validator serves
    // three fields and belongs to their host.
    const auto digitos = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), rgbHost_);
    // Each label is paired with the address of a member pointer, so the loop stores the created
    // field directly in r_, g_, b_ or a_.
    for (auto [rotulo, campo] : {std::pair{QStringLiteral("R"), &r_}, {QStringLiteral("G"), &g_}, {QStringLiteral("B"), &b_}, {QStringLiteral("A"), &a_}}) {
        rl->addWidget(new QLabel(rotulo, rgbHost_));
        *campo = campoRgb(rotulo, rgbHost_);
        rl->addWidget(*campo);
    }
    r_->setValidator(digitos);
    g_->setValidator(digitos);
    b_->setValidator(digitos);
    // At most one digit, then optionally a point and up to two decimals: 1, 0.5 and .25 pass, 12
    // doesn't.
    a_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d?(\\.\\d{0,2})?")), a_));
    rl->addStretch(1);
    col->addWidget(rgbHost_);
    connect(modoHexB_, &QPushButton::clicked, this, [this] { setModoHex(true); });
    connect(modoRgbB_, &QPushButton::clicked, this, [this] { setModoHex(false); });
    connect(hexEdit_, &QLineEdit::textEdited, this, [this] { lerHex(); });
    for (QLineEdit* e : {r_, g_, b_, a_}) connect(e, &QLineEdit::textEdited, this, [this] { lerRgb(); });
    connect(matiz_, &QSlider::valueChanged, this, [this](int h) {
        // setCor moves this slider itself; without the test that move would start another setCor
        // in the middle of the first.
        if (preenchendo_) return;
        QColor c = QColor::fromRgba(cor_);
        // A grey has saturation 0, so turning the hue leaves its colour unchanged, but setCor
        // still repaints the area in the new hue.
        setCor(QColor::fromHsv(h, c.hsvSaturation(), c.value(), c.alpha()).rgba(), true);
    });
    connect(opacidade_, &QSlider::valueChanged, this, [this](int a) {
        if (preenchendo_) return;
        // Replaces the top byte and keeps the rest: 0xFF336699 with the slider at 128 becomes
        // 0x80336699.
        setCor((cor_ & 0x00FFFFFFu) | (quint32(a) << 24), true);
    });
    // Fills the text fields only; the setCor call after it places the sliders and the marker. Both
    // need all the controls to exist, so they come last.
    setModoHex(true);
    setCor(cor, true);
}

// Any letter other than R, G or B gives the alpha field.
QLineEdit* ColorPickerDialog::campo(char canal) const
{
    switch (canal) {
    case 'R': return r_;
    case 'G': return g_;
    case 'B': return b_;
    default: return a_;
    }
}

void ColorPickerDialog::setModoHex(bool hex)
{
    hex_ = hex;
    // A click toggles a checkable button before clicked is emitted, so clicking the active mode
    // would uncheck it; setting both buttons restores the pair.
    modoHexB_->setChecked(hex);
    modoRgbB_->setChecked(!hex);
    hexHost_->setVisible(hex);
    rgbHost_->setVisible(!hex);
    // The colour stays; only the new mode's fields are filled from it.
    preencher();
}

// Callers pass false for preencherCampos when the colour comes from the text fields, which would
// otherwise be rewritten under the user's cursor.
void ColorPickerDialog::setCor(quint32 cor, bool preencherCampos)
{
    cor_ = cor;
    // setValue emits valueChanged before it returns, so the flag has to cover both slider updates.
    preenchendo_ = true;
    const QColor c = QColor::fromRgba(cor);
    // A grey such as 0xFF808080 reports hue -1; the slider then keeps its last position, and the
    // user's hue survives a pass through grey.
    if (c.hsvHue() >= 0) matiz_->setValue(c.hsvHue());
    opacidade_->setValue(c.alpha());
    // Takes the hue from the slider, which must be up to date by now, so that a grey still gets a
    // coloured area.
    area_->setValores(matiz_->value(), c.hsvSaturationF(), c.valueF());
    preenchendo_ = false;
    if (preencherCampos) preencher();
}

// Writes only the fields of the visible mode; the hidden ones are brought up to date when
// setModoHex switches to them. setText doesn't emit textEdited, so lerHex and lerRgb aren't
// triggered.
void ColorPickerDialog::preencher()
{
    if (hex_) {
        hexEdit_->setText(CorCatalogo::hexDeCor(cor_));
        return;
    }
    const CorCatalogo::CamposRgba c = CorCatalogo::camposDeCor(cor_);
    r_->setText(c.r);
    g_->setText(c.g);
    b_->setText(c.b);
    a_->setText(c.a);
}

// Runs at each edit, so the sliders and the area follow while the user types.
void ColorPickerDialog::lerHex() { setCor(CorCatalogo::corDeHex(hexEdit_->text()), false); }

// All four fields are read together, because a change in one of them still needs the other three
// to form the colour.
void ColorPickerDialog::lerRgb() { setCor(CorCatalogo::corDeCampos({r_->text(), g_->text(), b_->text(), a_->text()}), false); }

QCoro::Task<std::optional<quint32>> ColorPickerDialog::show(QWidget* context, quint32 cor, const QString& titulo)
{
    auto* d = new ColorPickerDialog(context, cor, titulo);
    QCoro::Task<QVariant> aberto = d->showAndWait();
    const QVariant r = co_await std::move(aberto);
    // Validity, not the number, separates a dismissal from a choice: fully transparent black is 0
    // and is still a valid answer.
    if (!r.isValid()) co_return std::nullopt;
    co_return r.value<quint32>();
}
