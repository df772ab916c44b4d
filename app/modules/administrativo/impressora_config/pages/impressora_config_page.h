#pragma once

#include <memory>

#include "shared/components/scaffolds/scaffold_form.h"

class ImpressoraConfigController;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// "Impressora": the receipt printer and its cash drawer, with a test print of the values shown.
class ImpressoraConfigPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit ImpressoraConfigPage(std::shared_ptr<ImpressoraConfigController> controller, QWidget* parent = nullptr);
    ~ImpressoraConfigPage() override;

    QCoro::Task<void> imprimirTeste();
    // Chooses a port as the USB dialog would.
    void escolherPorta(const QString& porta);

    QCheckBox* habilitar = nullptr;
    QRadioButton* usb = nullptr;
    QRadioButton* rede = nullptr;
    QLineEdit* servidor = nullptr;
    QLineEdit* porta = nullptr;
    QPushButton* portaUsb = nullptr;
    QComboBox* bobina = nullptr;
    QComboBox* modo = nullptr;
    QCheckBox* fonte = nullptr;
    QSlider* colunas = nullptr;
    QLabel* colunasTexto = nullptr;
    QCheckBox* gaveta = nullptr;
    QComboBox* modelo = nullptr;
    QLineEdit* comando = nullptr;
    QPushButton* teste = nullptr;
    QLabel* overlay = nullptr;

private:
    void atualizar();
    QCoro::Task<void> abrirDispositivos();

    std::shared_ptr<ImpressoraConfigController> c_;
    std::vector<std::unique_ptr<Reaction<int>>> reactions_;
    bool atualizando_ = false;
};
