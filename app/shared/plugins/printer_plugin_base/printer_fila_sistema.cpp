/*
 * Prints receipt pictures through the system's print queues and offers those queues beside the USB
 * device paths. A queue travels as an ordinary connection string with a prefix: the listing adds
 * it, `isFila` recognises it and `print` strips it. PrinterUsbOuFila joins both worlds, merging
 * the two lists and sending each job by its prefix.
 */
#include "shared/plugins/printer_plugin_base/printer_fila_sistema.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
// The printable width of a receipt roll; the queue's driver fits it to its paper.
constexpr double kLarguraMm = 72.0;
}  // namespace

bool PrinterFilaSistema::isFila(const std::optional<QString>& conexao)
{
    return conexao && conexao->startsWith(prefixo());
}

// Returns a reference to the stored function, so assigning to it replaces the listing for the
// whole process; `criarPrinter` works the same way.
std::function<QStringList()>& PrinterFilaSistema::filas()
{
    static std::function<QStringList()> f = [] { return QPrinterInfo::availablePrinterNames(); };
    return f;
}

std::function<std::unique_ptr<QPrinter>(const QString&)>& PrinterFilaSistema::criarPrinter()
{
    static std::function<std::unique_ptr<QPrinter>(const QString&)> f = [](const QString& fila) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(fila);
        if (info.isNull()) throw PrinterException(QStringLiteral("A fila de impressão \"%1\" não foi encontrada.").arg(fila));
        return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    };
    return f;
}

void PrinterFilaSistema::print(const PrintParams& params)
{
    // Cuts the prefix by length without comparing it, so callers test `isFila` first. "fila: Caixa
    // " gives "Caixa"; a missing connection gives an empty name and the exception below.
    const QString fila = params.conexao.value_or(QString()).mid(prefixo().size()).trimmed();
    if (fila.isEmpty()) throw PrinterException(QStringLiteral("A porta serial não foi informada."));
    const QImage imagem = QImage::fromData(params.bytes);
    // Bytes that Qt cannot decode as a picture, such as raw printer commands, give a null image.
    // The width test also protects the division below.
    if (imagem.isNull() || imagem.width() == 0)
        throw PrinterException(QStringLiteral("Para imprimir pela fila do sistema, selecione o modo POS."));
    std::unique_ptr<QPrinter> printer = criarPrinter()(fila);
    // The page is as long as the picture needs: 576 by 1152 pixels at 72 mm wide gives 144 mm.
    const double alturaMm = kLarguraMm * imagem.height() / imagem.width();
    printer->setFullPage(true);
    printer->setPageSize(QPageSize(QSizeF(kLarguraMm, alturaMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer->setDocName(QStringLiteral("Comprovante"));
    QPainter painter;
    if (!painter.begin(printer.get()))
        throw PrinterException(QStringLiteral("Não foi possível enviar a impressão para a fila \"%1\".").arg(fila));
    const QRect area = painter.viewport();
    // The driver may settle on another page size, so the picture is fitted to the real area: 576
    // by 1152 into 600 by 800 becomes 400 by 800, at the top left.
    const QSize alvo = imagem.size().scaled(area.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(area.topLeft(), alvo), imagem);
    if (!painter.end())
        throw PrinterException(QStringLiteral("Não foi possível enviar a impressão para a fila \"%1\".").arg(fila));
}

std::vector<PrinterDevice> PrinterFilaSistema::getPrintersDevices()
{
    std::vector<PrinterDevice> lista;
    for (const QString& nome : filas()()) lista.push_back({nome, prefixo() + nome, EnumPrinterType::usbSerial});
    return lista;
}

// The USB driver is fetched even if only queues will be used, so it must be registered by now or
// `getPrinter` throws.
PrinterUsbOuFila::PrinterUsbOuFila() : usb_(IPrinterPlugin::getPrinter(EnumPrinterType::usbSerial)) {}
PrinterUsbOuFila::~PrinterUsbOuFila() = default;

void PrinterUsbOuFila::print(const PrintParams& params)
{
    if (PrinterFilaSistema::isFila(params.conexao)) fila_.print(params);
    else usb_->print(params);
}

std::vector<PrinterDevice> PrinterUsbOuFila::getPrintersDevices()
{
    std::vector<PrinterDevice> lista = usb_->getPrintersDevices();
    for (PrinterDevice& d : fila_.getPrintersDevices()) lista.push_back(std::move(d));
    return lista;
}
