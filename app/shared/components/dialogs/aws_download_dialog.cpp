/*
 * Offers a download link in a modal dialog as a QR code, through the clipboard and as a WhatsApp
 * message. The constructor builds and connects all the widgets; after that copiado_ drives the
 * look of the copy button, and validarSempre_ decides whether typing a phone number also checks
 * it. Sending goes from the phone check to the message text, the address and then the opener in
 * deps_. The empresa and urls members of deps_ are references, so both objects must outlive the
 * dialog.
 */
#include "shared/components/dialogs/aws_download_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>

#include "shared/components/widgets/app_icons.h"
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <qrencode.h>

#include "shared/aws/whatsapp_message.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/dados_empresa_source.h"
#include "shared/plugins/share_services.h"

// The margin is counted in pixels and is a minimum as long as the modules fit, since the code is
// centred in whatever space whole modules leave over. With size 220, margin 5 and a code 29
// modules wide, a cell is 210 / 29 = 7 pixels and the offset is (220 - 203) / 2 = 8.
QImage qrCodeImage(const QString& text, int size, int margin)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QByteArray data = text.toUtf8();
    // Version 0 lets the library pick the smallest version that holds the data. It returns null
    // when it cannot encode the text, and the caller then gets a plain white image.
    QRcode* code = QRcode_encodeString8bit(data.constData(), 0, QR_ECLEVEL_M);
    if (!code) return image;
    const int modules = code->width;
    // Whole pixels per module keep every module the same size; the rest widens the margin.
    const int cell = std::max(1, (size - 2 * margin) / modules);
    const int offset = (size - cell * modules) / 2;
    QPainter p(&image);
    // An outline would make each rectangle a pixel larger than its cell and spill into the light
    // modules beside it.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Modules are stored row by row, one byte each, and only the lowest bit tells dark from light.
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (code->data[y * modules + x] & 1) p.drawRect(offset + x * cell, offset + y * cell, cell, cell);
    QRcode_free(code);
    return image;
}

namespace {

QPixmap drawnIcon(bool check, const QColor& color)
{
    QPixmap pix(20, 20);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (check) {
        p.drawPolyline(QPolygonF({QPointF(4, 10.5), QPointF(8.5, 15), QPointF(16, 5.5)}));
    } else {
        p.drawRoundedRect(QRectF(7, 3, 10, 11), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(13, 17), QPointF(3, 17), QPointF(3, 7)}));
    }
    return pix;
}

}  // namespace

AwsDownloadDialog::AwsDownloadDialog(const QString& link, const QString& documentName, Deps deps, QWidget* parent)
    : QDialog(parent), link_(link), documentName_(documentName), deps_(std::move(deps))
{
    // Filling in a default here lets enviarLinkWhatsApp call showError without testing it first.
    if (!deps_.showError)
        deps_.showError = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Ops!"), text); };
    setWindowTitle(QStringLiteral("Link de download"));
    setModal(true);
    setFixedWidth(500);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("Link de download"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    layout->addWidget(title);

    auto* qr = new QLabel;
    qr->setObjectName(QStringLiteral("qrCode"));
    qr->setPixmap(QPixmap::fromImage(qrCodeImage(link_, 220, 5)));
    qr->setAlignment(Qt::AlignCenter);
    layout->addWidget(qr, 0, Qt::AlignHCenter);

    copiar_ = new QToolButton;
    copiar_->setObjectName(QStringLiteral("copiarLink"));
    copiar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    copiar_->setAutoRaise(true);
    copiar_->setCursor(Qt::PointingHandCursor);
    // The effect has to exist before a fade runs, because atualizarBotaoCopiar animates the
    // opacity of whatever graphicsEffect() returns.
    copiar_->setGraphicsEffect(new QGraphicsOpacityEffect(copiar_));
    connect(copiar_, &QToolButton::clicked, this, &AwsDownloadDialog::copiarLink);
    layout->addWidget(copiar_, 0, Qt::AlignHCenter);
    atualizarBotaoCopiar(false);

    auto* separator = new QHBoxLayout;
    auto line = [] {
        auto* f = new QFrame;
        f->setFrameShape(QFrame::HLine);
        f->setStyleSheet(QStringLiteral("color: #D0D0D0;"));
        return f;
    };
    separator->addWidget(line(), 1);
    auto* ou = new QLabel(QStringLiteral("ou"));
    ou->setStyleSheet(QStringLiteral("color: #757575;"));
    separator->addWidget(ou);
    separator->addWidget(line(), 1);
    layout->addLayout(separator);

    auto* enviarLabel = new QLabel(QStringLiteral("Enviar pelo WhatsApp"));
    enviarLabel->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(enviarLabel);

    auto* campoLabel = new QLabel(QStringLiteral("Telefone"));
    campoLabel->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
    layout->addWidget(campoLabel);
    auto* row = new QHBoxLayout;
    telefone_ = new QLineEdit;
    telefone_->setObjectName(QStringLiteral("telefone"));
    telefone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    telefone_->setPlaceholderText(QStringLiteral("(00) 000000000"));
    telefone_->addAction(AppIcons::svg(QStringLiteral("icons/phone_icon.svg"), 18, QColor(0x75, 0x75, 0x75)),
                         QLineEdit::LeadingPosition);
    telefone_->setMinimumHeight(36);
    // textEdited fires for the user's typing but not for setText, so writing the masked number
    // back does not call this again. The error is refreshed while typing only after a send has
    // been refused, so a half-typed first number raises no message.
    connect(telefone_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString masked = WhatsappMessage::mascaraTelefone(text);
        if (masked != text) telefone_->setText(masked);
        if (validarSempre_) validar();
    });
    connect(telefone_, &QLineEdit::returnPressed, this, &AwsDownloadDialog::enviarLinkWhatsApp);
    row->addWidget(telefone_, 1);
    enviar_ = new QPushButton(QStringLiteral("Enviar"));
    enviar_->setObjectName(QStringLiteral("enviar"));
    enviar_->setIcon(AppIcons::svg(QStringLiteral("icons/whatsapp_icon.svg"), 20, deps_.primaryColor));
    enviar_->setMinimumHeight(36);
    enviar_->setCursor(Qt::PointingHandCursor);
    enviar_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; padding: 0 12px; }")
                               .arg(deps_.primaryColor.name()));
    connect(enviar_, &QPushButton::clicked, this, &AwsDownloadDialog::enviarLinkWhatsApp);
    row->addWidget(enviar_);
    layout->addLayout(row);
    erro_ = new QLabel;
    erro_->setObjectName(QStringLiteral("erroTelefone"));
    erro_->setStyleSheet(QStringLiteral("color: #D32F2F; font-size: 12px;"));
    erro_->hide();
    layout->addWidget(erro_);

    auto* buttons = new QDialogButtonBox;
    auto* fechar = buttons->addButton(QStringLiteral("FECHAR"), QDialogButtonBox::AcceptRole);
    fechar->setObjectName(QStringLiteral("fechar"));
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// Icon, text and colour all follow copiado_, so callers set the flag first. The constructor passes
// false to skip the fade while the dialog is being built.
void AwsDownloadDialog::atualizarBotaoCopiar(bool animar)
{
    const QColor verde(0x2E, 0x7D, 0x32);
    copiar_->setIcon(QIcon(drawnIcon(copiado_, copiado_ ? verde : deps_.primaryColor)));
    copiar_->setText(copiado_ ? QStringLiteral("Código copiado!") : QStringLiteral("Copiar link de download"));
    copiar_->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 600; border: none; }")
                               .arg((copiado_ ? verde : deps_.primaryColor).name()));
    if (!animar) return;
    auto* fade = new QPropertyAnimation(copiar_->graphicsEffect(), "opacity", copiar_);
    fade->setDuration(300);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(0.25);
    fade->setEndValue(1.0);
    // The animation deletes itself when it ends, so a new one can be created for each change
    // without keeping a pointer.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void AwsDownloadDialog::copiarLink()
{
    QGuiApplication::clipboard()->setText(link_);
    copiado_ = true;
    atualizarBotaoCopiar(true);
    // Each copy starts its own delay; the first to end clears the flag.
    QTimer::singleShot(2000, this, [this] {
        // Copies at 0 s and 1.5 s turn the label back at 2 s; the second timer, at 3.5 s, finds
        // the flag down and leaves without another fade.
        if (!copiado_) return;
        copiado_ = false;
        atualizarBotaoCopiar(true);
    });
}

// isHidden() reads the label's own hide state rather than whether it is on screen, so the message
// can be read even before the dialog is shown.
QString AwsDownloadDialog::erroTelefone() const { return erro_->isHidden() ? QString() : erro_->text(); }

void AwsDownloadDialog::validar()
{
    const std::optional<QString> erro = WhatsappMessage::validarTelefone(telefone_->text());
    erro_->setText(erro.value_or(QString()));
    erro_->setVisible(erro.has_value());
}

void AwsDownloadDialog::enviarLinkWhatsApp()
{
    // A refused number switches on checking at each edit, so the message disappears as soon as the
    // number becomes valid.
    if (WhatsappMessage::validarTelefone(telefone_->text())) {
        validarSempre_ = true;
        validar();
        return;
    }
    validar();
    // Reading the company data and building the message stay inside the try, so a std::exception
    // from either is shown just like a failed opening.
    try {
        const QString mensagem =
            WhatsappMessage::montarMensagemWhatsApp(documentName_, link_, deps_.empresa.dadosEmpresa());
        const QUrl url = WhatsappMessage::enderecoEnvio(telefone_->text(), mensagem);
        if (!url.isValid() || !deps_.urls.open(url))
            throw AppException(QStringLiteral("Não foi possível abrir o Whatsapp"));
    } catch (const AppException& e) {
        deps_.showError(e.message());
    } catch (const std::exception& e) {
        deps_.showError(QString::fromUtf8(e.what()));
    }
}
