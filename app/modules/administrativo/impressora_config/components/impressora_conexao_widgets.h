#pragma once

#include <functional>
#include <optional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/impressora_config/impressora_config_enums.h"
#include "shared/components/form/line_edit_form_field.h"

class BuscaWidget;
class ImpressoraConfigController;
class QComboBox;
class QLabel;

// A text field of the printer settings whose label, check and state follow printing on or off.
class ImpressoraCampoTexto : public LineEditFormField {
    Q_OBJECT
public:
    ImpressoraCampoTexto(const QString& key, const QString& text, QWidget* parent = nullptr);
    using LineEditFormField::setCheck;
    using LineEditFormField::setLabel;
    void save() override {}
    std::function<void(const QString&)> onEdited;

protected:
    void userEdited(const QString& text) override;
};

// Server ":" port. Reads the store's address once, when created; every keystroke writes
// "server:port" back.
class ImpressoraConfiguracaoRedeWidget : public QWidget {
    Q_OBJECT
public:
    explicit ImpressoraConfiguracaoRedeWidget(ImpressoraConfigController& controller, QWidget* parent = nullptr);
    ImpressoraCampoTexto* servidor() const { return servidor_; }
    ImpressoraCampoTexto* porta() const { return porta_; }
    // Labels, required marks and editing follow printing on or off.
    void setHabilitada(bool habilitada);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ImpressoraConfigController& c_;
    ImpressoraCampoTexto* servidor_;
    ImpressoraCampoTexto* porta_;
    QLabel* separador_;
    bool habilitada_ = false;
};

// The port of a USB or serial printer, chosen from the listed devices or typed. Made again
// whenever printing is switched, so its label follows.
class ImpressoraConfiguracaoUSBWidget : public QWidget {
    Q_OBJECT
public:
    explicit ImpressoraConfiguracaoUSBWidget(ImpressoraConfigController& controller, QWidget* parent = nullptr);
    BuscaWidget* campo() const { return campo_; }
    // Lists the printers behind the progress dialog, then the choice; a failed listing is only logged.
    QCoro::Task<void> escolher();

private:
    ImpressoraConfigController& c_;
    BuscaWidget* campo_;
};

// "Impressoras USB conectadas": the port chosen or typed, nothing when cancelled.
namespace DispositivosUsbWidget {
QCoro::Task<std::optional<QString>> show(QWidget* context, ImpressoraConfigController& controller);
// Lists again behind "Carregando a lista de portas de comunicação..."; false when it failed (logged).
QCoro::Task<bool> listar(QWidget* context, ImpressoraConfigController& controller);
}  // namespace DispositivosUsbWidget

// The paired Bluetooth device of a stored Bluetooth row. `nome` is the screen's name text.
class ImpressoraConfiguracaoBluetoothWidget : public QWidget {
    Q_OBJECT
public:
    ImpressoraConfiguracaoBluetoothWidget(ImpressoraConfigController& controller, QString& nome, QWidget* parent = nullptr);
    BuscaWidget* campo() const { return campo_; }
    QCoro::Task<void> escolher();

private:
    ImpressoraConfigController& c_;
    QString& nome_;
    BuscaWidget* campo_;
};

// "Dispositivos pareados": a tap writes the device into the store and closes the dialog.
namespace DispositivosPareadosWidget {
QCoro::Task<void> show(QWidget* context, ImpressoraConfigController& controller);
// How long to wait for the system's Bluetooth settings before listing again.
int& esperaConfiguracaoMs();
}  // namespace DispositivosPareadosWidget

// "Tamanho bobina". Keeps the width it was made with until the user chooses another one.
class TamanhoBobinaImpressoraWidget : public FormField {
    Q_OBJECT
public:
    TamanhoBobinaImpressoraWidget(EnumTamanhoBobinaImpressora tamanho, bool enabled,
                                  std::function<void(EnumTamanhoBobinaImpressora)> onChanged,
                                  std::function<void(EnumTamanhoBobinaImpressora)> onSaved, QWidget* parent = nullptr);
    QComboBox* combo() const { return combo_; }
    EnumTamanhoBobinaImpressora tamanho() const;
    void setHabilitado(bool enabled);
    bool validate() override { return true; }
    void save() override;
    std::optional<QString> errorText() const override { return std::nullopt; }

private:
    QComboBox* combo_;
    std::function<void(EnumTamanhoBobinaImpressora)> onChanged_;
    std::function<void(EnumTamanhoBobinaImpressora)> onSaved_;
};
