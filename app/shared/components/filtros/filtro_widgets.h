#pragma once

#include <memory>

#include <QList>
#include <QWidget>

class DropDownButtonWidget;
class FiltroChip;
class FiltroIntervaloDataHoraController;
class FiltroNumericoController;
class FiltroOpcoesChipController;
class FiltroOrdenacaoController;
class FiltroVariasOpcoesController;
class NumericUpDownFormFieldWidget;
class QLabel;
class QToolButton;

// Keeps a widget's store watchers for as long as the widget lives.
struct FiltroWatches;

// "Intervalo": the kind chips ("Hora", "Dia", "Semana", "Mês") and the "Inicial" and "Final"
// drop-downs over the kind's values.
class FiltroIntervaloDataHoraWidget : public QWidget {
    Q_OBJECT
public:
    explicit FiltroIntervaloDataHoraWidget(FiltroIntervaloDataHoraController& controller, QWidget* parent = nullptr);
    ~FiltroIntervaloDataHoraWidget() override;
    const QList<FiltroChip*>& chips() const { return chips_; }
    DropDownButtonWidget* inicial() const { return inicial_; }
    DropDownButtonWidget* finalField() const { return fim_; }

private:
    void refresh();
    FiltroIntervaloDataHoraController& c_;
    QList<FiltroChip*> chips_;
    DropDownButtonWidget* inicial_;
    DropDownButtonWidget* fim_;
    int tipoMostrado_ = -1;
    std::unique_ptr<FiltroWatches> watches_;
};

// "Ordenação" with the "A-Z"/"Z-A" menu button, and one chip per option.
class FiltroOrdenacaoWidget : public QWidget {
    Q_OBJECT
public:
    explicit FiltroOrdenacaoWidget(FiltroOrdenacaoController& controller, QWidget* parent = nullptr);
    ~FiltroOrdenacaoWidget() override;
    QToolButton* direcao() const { return direcao_; }
    const QList<FiltroChip*>& chips() const { return chips_; }

private:
    FiltroOrdenacaoController& c_;
    QToolButton* direcao_;
    QList<FiltroChip*> chips_;
    std::unique_ptr<FiltroWatches> watches_;
};

// One option of several, as chips under the title ("Custo" without one).
class FiltroOpcoesChipWidget : public QWidget {
    Q_OBJECT
public:
    FiltroOpcoesChipWidget(FiltroOpcoesChipController& controller, const QString& titulo = QString(),
                           QWidget* parent = nullptr);
    ~FiltroOpcoesChipWidget() override;
    const QList<FiltroChip*>& chips() const { return chips_; }

private:
    FiltroOpcoesChipController& c_;
    QList<FiltroChip*> chips_;
    std::unique_ptr<FiltroWatches> watches_;
};

// Any number of options, as selectable chips under the title.
class FiltroVariasOpcoesChipWidget : public QWidget {
    Q_OBJECT
public:
    FiltroVariasOpcoesChipWidget(FiltroVariasOpcoesController& controller, const QString& titulo,
                                 QWidget* parent = nullptr);
    ~FiltroVariasOpcoesChipWidget() override;
    const QList<FiltroChip*>& chips() const { return chips_; }

private:
    FiltroVariasOpcoesController& c_;
    QList<FiltroChip*> chips_;
    std::unique_ptr<FiltroWatches> watches_;
};

// A number with the up/down field; shows 0 while the store has none.
class FiltroNumericoWidget : public QWidget {
    Q_OBJECT
public:
    // The field shows whole numbers; `casasDecimais` above 0 is not offered by it.
    FiltroNumericoWidget(FiltroNumericoController& controller, const QString& label, double minimo, double maximo,
                         double step, int casasDecimais = 0, QWidget* parent = nullptr);
    ~FiltroNumericoWidget() override;
    NumericUpDownFormFieldWidget* field() const { return field_; }

private:
    FiltroNumericoController& c_;
    NumericUpDownFormFieldWidget* field_;
    std::unique_ptr<FiltroWatches> watches_;
};

// The title of a filter control, in the medium body style.
QLabel* filtroTitulo(const QString& text);
