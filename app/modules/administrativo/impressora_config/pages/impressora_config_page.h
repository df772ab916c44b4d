#pragma once

#include <memory>
#include <optional>

#include "imprilo/src/enums/enum_printer.h"
#include "shared/components/scaffolds/scaffold_form.h"

class ImpressoraCampoTexto;
class ImpressoraConfigController;
class ImpressoraConfiguracaoBluetoothWidget;
class ImpressoraConfiguracaoRedeWidget;
class ImpressoraConfiguracaoUSBWidget;
class LoadWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QVBoxLayout;
class TamanhoBobinaImpressoraWidget;

// "Impressora": the receipt printer and its cash drawer, with a test print of the values shown.
class ImpressoraConfigPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit ImpressoraConfigPage(std::shared_ptr<ImpressoraConfigController> controller, QWidget* parent = nullptr);
    ~ImpressoraConfigPage() override;

    // The test print of the values on the screen; a failure opens the printer error dialog.
    QCoro::Task<void> imprimirTeste();

    // The connection field of the chosen type, when that type is the one shown.
    ImpressoraConfiguracaoRedeWidget* campoRede() const;
    ImpressoraConfiguracaoUSBWidget* campoUsb() const;
    ImpressoraConfiguracaoBluetoothWidget* campoBluetooth() const;

    QCheckBox* habilitar = nullptr;
    QRadioButton* usb = nullptr;
    QRadioButton* rede = nullptr;
    TamanhoBobinaImpressoraWidget* bobina = nullptr;
    QComboBox* modo = nullptr;
    QLabel* dicaModo = nullptr;
    QCheckBox* fonte = nullptr;
    QSlider* colunas = nullptr;
    QLabel* colunasTexto = nullptr;
    QCheckBox* gaveta = nullptr;
    QComboBox* modelo = nullptr;
    ImpressoraCampoTexto* comando = nullptr;
    QPushButton* teste = nullptr;
    LoadWidget* overlay = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void atualizar();
    void montarConexao();
    QCoro::Task<void> salvar();

    std::shared_ptr<ImpressoraConfigController> c_;
    std::vector<std::shared_ptr<void>> reactions_;
    QVBoxLayout* conexao_ = nullptr;
    QWidget* campoConexao_ = nullptr;
    std::optional<EnumPrinterType> tipoMontado_;
    std::optional<bool> habilitadaMontada_;
    // The Bluetooth field's name and the chosen model's default command, set after every load.
    QString nomeBluetooth_;
    QString comandoPadrao_;
    bool atualizando_ = false;
};
