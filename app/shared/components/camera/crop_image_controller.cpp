/*
 * Keeps the state of one editing session: the picked pictures, each with its original bytes, its
 * current cut and its frame positions, and the picker that supplies the files. Selection is a flag
 * on each picture, not an index in the controller, which finds the selected one by scanning; code
 * that moves the selection must clear the old flag as well as set the new one. A cut replaces the
 * current bytes and leaves the original alone, so the two can be compared and the original
 * restored.
 */
#include "shared/components/camera/crop_image_controller.h"

#include <QFileDialog>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include "shared/components/camera/crop_image_codec.h"
#include "shared/exceptions/app_exception.h"

QString toString(EnumCropImage mode)
{
    // Indexed by the enum's value, so the names must stay in the enum's order.
    static const char* nomes[] = {"livre", "circulo", "crop_square", "crop_5_4", "crop_16_9", "crop_7_5", "crop_8_16"};
    return QStringLiteral("EnumCropImage.") + QLatin1String(nomes[int(mode)]);
}

std::optional<double> aspectRatioDe(EnumCropImage mode)
{
    switch (mode) {
    case EnumCropImage::crop_8_16: return 8.0 / 16.0;
    case EnumCropImage::crop_7_5: return 7.0 / 5.0;
    case EnumCropImage::crop_16_9: return 16.0 / 9.0;
    case EnumCropImage::crop_5_4: return 5.0 / 4.0;
    case EnumCropImage::crop_square: return 1.0;
    case EnumCropImage::circulo:
    case EnumCropImage::livre: return std::nullopt;
    }
    return std::nullopt;
}

CropImageStore::CropImageStore(const QByteArray& bytes)
    : imagemAlterada_([this] {
          // The value is dropped; reading it ties this result to the write counter.
          versao_();
          return !CropImageCodec::compararImagens(imagemCortada(), imagem_());
      })
{
    setImage(bytes);
}

const QByteArray& CropImageStore::imagemCortada() const
{
    // Until a cut is set, the original stands in for it, so a new store counts as unchanged.
    const std::optional<QByteArray>& c = imagemCortada_.value();
    return c ? *c : imagem_.value();
}

void CropImageStore::setImagemCortada(const QByteArray& bytes)
{
    // Both writes sit in one action, so the bytes and the counter change together.
    action([&] {
        imagemCortada_ = bytes;
        versao_ = versao_.peek() + 1;
    });
}

QByteArray CropImageStore::imagemComprimida() const { return CropImageCodec::comprimirImagemEmMemoria(imagemCortada()); }

void CropImageStore::getAspectRatio(const QByteArray& bytes) { aspectRatio = CropImageCodec::aspectRatio(bytes); }

void CropImageStore::frameMovido(const QRectF& r)
{
    // Two reports are needed before alterado() can be true, and a frame moved back to its first
    // place counts as unaltered again.
    if (!areaInicial) areaInicial = r;
    else areaAtual = r;
}

QString CropImageStore::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // Each arg() call fills the lowest markers left: seven strings take %1 to %7, the sizes %8 and
    // %9, the last pair %10 and %11. Reordering the calls would shift the values.
    return QStringLiteral("isCircleUi: %1\nisLivre: %2\nisCrop_5_4: %3\nisCrop_7_5: %4\nisCrop_16_9: %5\nisCrop_1_1: "
                          "%6\nisCrop_8_16: %7\nimagemOriginal: %8 bytes\nimagemCortada: %9 bytes\nimagemAlterada: "
                          "%10\nselecionado: %11")
        .arg(b(isCircleUi()), b(isLivre()), b(isCrop_5_4()), b(isCrop_7_5()), b(isCrop_16_9()), b(isCrop_1_1()),
             b(isCrop_8_16()))
        .arg(imagemOriginal().size())
        .arg(imagemCortada().size())
        .arg(b(imagemAlterada()), b(selecionado()));
}

QCoro::Task<QStringList> SystemImagemFilePicker::pick(QWidget* parent, QString title, QStringList extensions,
                                                      bool multiple)
{
    // "png" becomes "*.png", and the patterns are joined by spaces inside one filter.
    QStringList padroes;
    for (const QString& e : extensions) padroes << QStringLiteral("*.") + e;
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, title);
    // Deleted once its answer is read: deleted on close, it took the queued "finished" with it.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Imagens (%1)").arg(padroes.join(QLatin1Char(' '))));
    // The dialog can go away with its parent window during the wait; a null pointer then counts as
    // a cancelled choice.
    QPointer<QFileDialog> d(dialog);
    // open() returns at once, so the answer has to be awaited through the finished signal.
    dialog->open();
    auto fim = qCoro(dialog, &QDialog::finished);
    const int resultado = co_await std::move(fim);
    if (!d) co_return QStringList();
    const QStringList escolhidos = resultado == QDialog::Accepted ? d->selectedFiles() : QStringList();
    d->deleteLater();
    co_return escolhidos;
}

CropImageController::CropImageController(std::shared_ptr<IImagemFilePicker> picker)
    : picker_(picker ? std::move(picker) : std::make_shared<SystemImagemFilePicker>())
{
}

std::shared_ptr<CropImageStore> CropImageController::imagemSelecionado() const
{
    // The first flagged picture wins. The shared pointer keeps it alive for the caller even if it
    // leaves the list.
    for (const auto& i : images.items())
        if (i->selecionado()) return i;
    throw AppException(QStringLiteral("Nenhuma imagem selecionada."));
}

int CropImageController::indiceSelecionado() const
{
    // Gives -1 for an empty list or no selection, so callers can test this before the throwing
    // imagemSelecionado().
    const auto& v = images.items();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]->selecionado()) return int(i);
    return -1;
}

bool CropImageController::ultimaImagemSelecionada() const
{
    const int i = indiceSelecionado();
    // The sign test must come first: -1 cast to size_t plus 1 wraps to 0, which would match an
    // empty list.
    return i >= 0 && size_t(i) + 1 == images.size();
}

QString CropImageController::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // Uses the index because the text must also work with nothing selected.
    const int sel = indiceSelecionado();
    return QStringLiteral("status: %1\nimages: %2\nisSumbnail: %3\nisCropping: %4\nloading: %5\nultimaImagemSelecionada: "
                          "%6\nimagemSelecionado: %7\nmensagem: %8")
        .arg(int(status.peek()))
        .arg(images.size())
        .arg(b(isSumbnail()), b(isCropping()), b(loading()), b(ultimaImagemSelecionada()),
             sel < 0 ? QStringLiteral("nenhuma") : QString::number(sel), mensagem());
}
