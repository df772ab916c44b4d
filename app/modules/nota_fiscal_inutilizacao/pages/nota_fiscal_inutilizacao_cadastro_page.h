#pragma once

#include <memory>

#include "shared/components/scaffolds/scaffold_form.h"

class DropDownButtonWidget;
class JustificativaFormField;
class NotaFiscalInutilizacaoCadastroController;
class QGridLayout;
class TextFormField;

// "Inutilização de nota fiscal": model, series, the two numbers and the justification, with a
// search of the unused numbers. Narrower than 450 px the four fields take two rows.
class NotaFiscalInutilizacaoCadastroPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit NotaFiscalInutilizacaoCadastroPage(std::shared_ptr<NotaFiscalInutilizacaoCadastroController> controller,
                                                QWidget* parent = nullptr);

    DropDownButtonWidget* modeloField() const { return modelo_; }
    TextFormField* serieField() const { return serie_; }
    TextFormField* inicialField() const { return inicial_; }
    TextFormField* finalField() const { return final_; }
    JustificativaFormField* justificativaField() const { return justificativa_; }
    // "Nº de caracteres: <n>" while the justification has the focus, empty otherwise.
    QString contadorJustificativa() const;
    QToolButton* buscarButton() const { return buscar_; }
    bool duasLinhas() const { return duasLinhas_; }
    // What the search button does.
    void buscar();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    NotaFiscalInutilizacaoCadastroPage(std::shared_ptr<NotaFiscalInutilizacaoCadastroController> controller, QToolButton* botao,
                                       QWidget* parent);
    void preencher();
    void dispor();

    std::shared_ptr<NotaFiscalInutilizacaoCadastroController> controller_;
    QToolButton* buscar_;
    DropDownButtonWidget* modelo_;
    TextFormField* serie_;
    TextFormField* inicial_;
    TextFormField* final_;
    JustificativaFormField* justificativa_;
    QGridLayout* grade_;
    bool duasLinhas_ = false;
    bool dispostos_ = false;
};
