#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QRectF>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "shared/components/camera/crop_view.h"
#include "shared/stores/observable.h"

class QWidget;

enum class EnumCropImage { livre, circulo, crop_square, crop_5_4, crop_16_9, crop_7_5, crop_8_16 };
QString toString(EnumCropImage mode);
// The frame ratio of a mode; none for the free and the circular frame.
std::optional<double> aspectRatioDe(EnumCropImage mode);

// One picked picture.
class CropImageStore {
public:
    explicit CropImageStore(const QByteArray& bytes);

    CropController cropController;
    std::optional<QRectF> areaInicial;
    std::optional<QRectF> areaAtual;
    double aspectRatio = 1.0;

    const QByteArray& imagemOriginal() const { return imagem_.value(); }
    const QByteArray& imagemCortada() const;
    bool isCircleUi() const { return cropImage_() == EnumCropImage::circulo; }
    bool isLivre() const { return cropImage_() == EnumCropImage::livre; }
    bool isCrop_1_1() const { return cropImage_() == EnumCropImage::crop_square; }
    bool isCrop_5_4() const { return cropImage_() == EnumCropImage::crop_5_4; }
    bool isCrop_16_9() const { return cropImage_() == EnumCropImage::crop_16_9; }
    bool isCrop_7_5() const { return cropImage_() == EnumCropImage::crop_7_5; }
    bool isCrop_8_16() const { return cropImage_() == EnumCropImage::crop_8_16; }
    EnumCropImage modo() const { return cropImage_(); }
    // Recomputed only when the bytes change.
    bool imagemAlterada() const { return imagemAlterada_(); }
    bool selecionado() const { return selecionado_(); }
    bool alterado() const { return areaAtual && areaAtual != areaInicial; }
    QByteArray imagemComprimida() const;

    void setImage(const QByteArray& bytes) { imagem_ = bytes; }
    void setImagemCortada(const QByteArray& bytes);
    void setModoCorte(EnumCropImage mode) { cropImage_ = mode; }
    void setSelecionado(bool v) { selecionado_ = v; }
    // The frame ratio from a picture's bytes.
    void getAspectRatio(const QByteArray& bytes);
    // Frame bookkeeping: the first report after a reset is the frame's initial place.
    void frameMovido(const QRectF& r);
    QString toString() const;

private:
    Observable<EnumCropImage> cropImage_{EnumCropImage::livre};
    Observable<QByteArray> imagem_;
    Observable<std::optional<QByteArray>> imagemCortada_;
    // Bumped on every write, so equal bytes written again still count as a change.
    Observable<int> versao_{0};
    Observable<bool> selecionado_{false};
    Computed<bool> imagemAlterada_;
};

// Picks the files of one opening; the system dialog in the application, a script in tests.
class IImagemFilePicker {
public:
    virtual ~IImagemFilePicker() = default;
    // Empty when cancelled.
    virtual QCoro::Task<QStringList> pick(QWidget* parent, QString title, QStringList extensions, bool multiple) = 0;
};

class SystemImagemFilePicker : public IImagemFilePicker {
public:
    QCoro::Task<QStringList> pick(QWidget* parent, QString title, QStringList extensions, bool multiple) override;
};

// One opening of the editor: the picked pictures and the view's state.
class CropImageController {
public:
    explicit CropImageController(std::shared_ptr<IImagemFilePicker> picker = nullptr);

    ObservableList<std::shared_ptr<CropImageStore>> images;
    Observable<CropStatus> status{CropStatus::nothing};
    bool confirmarSaida = true;

    bool loading() const { return loading_(); }
    bool isCropping() const { return isCropping_(); }
    QString mensagem() const { return QStringLiteral("Processando imagem..."); }
    bool isSumbnail() const { return false; }
    // Raises when none is selected.
    std::shared_ptr<CropImageStore> imagemSelecionado() const;
    int indiceSelecionado() const;
    bool ultimaImagemSelecionada() const;
    void setLoading(bool v) { loading_ = v; }
    void setCropping(bool v) { isCropping_ = v; }
    void addImage(std::shared_ptr<CropImageStore> image) { images.add(std::move(image)); }
    IImagemFilePicker& picker() const { return *picker_; }
    QString toString() const;

private:
    std::shared_ptr<IImagemFilePicker> picker_;
    Observable<bool> loading_{false};
    Observable<bool> isCropping_{false};
};
