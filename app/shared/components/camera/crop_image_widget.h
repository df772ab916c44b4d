#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QMetaType>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/components/camera/crop_image_controller.h"
#include "shared/module/module.h"
#include "shared/module/router.h"

class CropView;
class LoadWidget;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

struct CropImageArgs {
    bool variasImagens = false;
    // Told how many files were chosen, before they are read; raises to refuse them.
    std::function<void(int)> onImagensSelecionadas;
};

// "Imagem": picks picture files, crops each with a free, circular or fixed-ratio frame and
// closes with the pictures reduced for storage (none when left, cancelled or failed).
class CropImageWidget : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    using Resultado = std::optional<QList<QByteArray>>;
    CropImageWidget(std::shared_ptr<CropImageController> controller, CropImageArgs args, QWidget* parent = nullptr);

    // The page's route in a feature module that binds CropImageController.
    static inline const QString kRota = QStringLiteral("crop_image");
    static ModuleRoute route();
    // Opens the editor over the page of `context` (in a module with the route) and waits.
    static QCoro::Task<Resultado> abrir(QWidget* context, CropImageArgs args);

    // How the page closes; the router's pop by default.
    std::function<void(const Resultado&)> fechar;

    CropImageController& controller() const { return *controller_; }
    CropView* cropView() const { return cropView_; }
    QToolButton* salvarButton() const { return salvar_; }
    QPushButton* reverterButton() const { return reverter_; }
    QPushButton* cortarButton() const { return cortar_; }
    QToolButton* modoButton(EnumCropImage modo) const;
    QWidget* thumbnail(int index) const;
    bool fechada() const { return fechada_; }

    // The back request: asks about unsaved changes.
    bool podeSair() override;
    QCoro::Task<void> voltar();
    QCoro::Task<void> tocarThumbnail(int index);
    void escolherModo(EnumCropImage modo);
    void cortar();
    void reverter();
    QCoro::Task<void> salvar();

protected:
    void keyPressEvent(QKeyEvent*) override;

private:
    QCoro::Task<void> init();
    void fecharCom(const Resultado& r);
    void montarThumbnails();
    void montarCropView();
    void atualizarBotoes();
    void aoCortar(const QByteArray& bytes);
    void trocar(int index);
    void excluir(int index);

    std::shared_ptr<CropImageController> controller_;
    CropImageArgs args_;
    LoadWidget* loading_ = nullptr;
    QWidget* editor_ = nullptr;
    QWidget* strip_ = nullptr;
    QHBoxLayout* stripLayout_ = nullptr;
    QScrollArea* stripScroll_ = nullptr;
    QWidget* viewHost_ = nullptr;
    QVBoxLayout* viewLayout_ = nullptr;
    CropView* cropView_ = nullptr;
    QWidget* progress_ = nullptr;
    QToolButton* salvar_ = nullptr;
    QPushButton* reverter_ = nullptr;
    QPushButton* cortar_ = nullptr;
    std::vector<std::pair<EnumCropImage, QToolButton*>> modos_;
    std::vector<QWidget*> thumbs_;
    bool fechada_ = false;
    bool perguntando_ = false;
};
