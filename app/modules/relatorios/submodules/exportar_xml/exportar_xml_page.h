#pragma once

#include <memory>

#include <QWidget>

#include "modules/relatorios/submodules/exportar_xml/exportar_xml_controller.h"

class ButtonWidget;
class FormGroup;
class LoadWidget;
class PeriodoWidget;

// "Exportar XML das notas fiscais": the period and the button that makes and shares the archive.
class ExportarXmlPage : public QWidget, public IExportarXmlUi {
    Q_OBJECT
public:
    explicit ExportarXmlPage(std::shared_ptr<ExportarXmlController> controller, QWidget* parent = nullptr);

    PeriodoWidget* periodo() const { return periodo_; }
    ButtonWidget* botaoExportar() const { return exportar_; }
    LoadWidget* carregando() const { return carregando_; }
    // The button's flow: validate, overlay, export, error dialog, overlay closed.
    QCoro::Task<void> exportar();

    QCoro::Task<bool> confirmarIncompleto(QString texto) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<ExportarXmlController> controller_;
    FormGroup* form_ = nullptr;
    PeriodoWidget* periodo_ = nullptr;
    ButtonWidget* exportar_ = nullptr;
    LoadWidget* carregando_ = nullptr;
    bool exportando_ = false;
};
