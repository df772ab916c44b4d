#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_dispositivo/config_dispositivo_controller.h"
#include "shared/components/dialogs/default_dialog.h"

class LoadWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// "Configurações do dispositivo": the screen-on option and, under "Zona de risco", the XML purge.
class ConfigDispositivoPage : public QWidget {
    Q_OBJECT
public:
    explicit ConfigDispositivoPage(std::shared_ptr<ConfigDispositivoController> controller, QWidget* parent = nullptr);
    ~ConfigDispositivoPage() override;

    ConfigDispositivoController& controller() const { return *controller_; }
    QCheckBox* manterTelaSwitch() const { return switch_; }
    QPushButton* apagarButton() const { return apagar_; }
    bool carregando() const;

private:
    QCoro::Task<void> carregar();
    QCoro::Task<void> alterarManterTela(bool value);

    std::shared_ptr<ConfigDispositivoController> controller_;
    QStackedWidget* body_ = nullptr;
    LoadWidget* loading_ = nullptr;
    QCheckBox* switch_ = nullptr;
    QPushButton* apagar_ = nullptr;
    std::unique_ptr<Reaction<bool>> loadingReaction_;
    std::unique_ptr<Reaction<bool>> switchReaction_;
};

// "Limpar XMLs": asks for the company's document before the irreversible purge.
class LimparXmlsDialog : public DefaultDialog {
    Q_OBJECT
public:
    LimparXmlsDialog(QWidget* context, std::shared_ptr<ConfigDispositivoController> controller);
    ~LimparXmlsDialog() override;

    QLineEdit* campo() const { return campo_; }
    QPushButton* confirmar() const { return confirmar_; }
    QLabel* banner() const { return banner_; }
    // The banner's text for a number of pending changes.
    static QString textoPendentes(int qtd);
    // The result message for a number of cleared notes.
    static QString textoResultado(int qtd);

private:
    static Options opcoes(LimparXmlsDialog* self);
    void atualizarConfirmar();
    QCoro::Task<void> confirmarLimpeza();

    std::shared_ptr<ConfigDispositivoController> controller_;
    QLineEdit* campo_ = nullptr;
    QPushButton* confirmar_ = nullptr;
    QLabel* banner_ = nullptr;
    QWidget* bannerBox_ = nullptr;
    bool executando_ = false;
    std::unique_ptr<Reaction<int>> pendentesReaction_;
};
