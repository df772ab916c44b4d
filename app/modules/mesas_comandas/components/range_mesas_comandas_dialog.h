#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class NumericUpDownFormFieldWidget;

struct RangeMesasComandasResult {
    qint64 valorInicial = 1;
    qint64 valorFinal = 1;
    bool operator==(const RangeMesasComandasResult&) const = default;
};

// Asks for a first and a last number; the last follows the first upward, never downward.
class RangeMesasComandasDialog : public DefaultDialog {
    Q_OBJECT
public:
    static constexpr int kLargura = 300;
    static constexpr double kMinimo = 1;
    static constexpr double kMaximo = 999999999;

    // `subtitle` (optional) is shown above the fields; the dialog takes it over.
    RangeMesasComandasDialog(QWidget* context, const QString& textButton, const QString& title, qint64 valorFinal,
                             qint64 valorInicial, QWidget* subtitle = nullptr, bool valorInicialRequired = true);

    // The chosen range, or nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<RangeMesasComandasResult>> show(QWidget* context, QString textButton, QString title,
                                                                     qint64 valorFinal, qint64 valorInicial,
                                                                     QWidget* subtitle = nullptr,
                                                                     bool valorInicialRequired = true);

    qint64 valorInicial() const { return valorInicial_; }
    qint64 valorFinal() const { return valorFinal_; }
    NumericUpDownFormFieldWidget* campoInicial() const { return inicial_; }
    NumericUpDownFormFieldWidget* campoFinal() const { return final_; }

    // Closes with the range, or shows why not and stays open.
    void confirmar();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setValorInicial(double valor);

    qint64 valorInicial_ = 1;
    qint64 valorFinal_ = 1;
    NumericUpDownFormFieldWidget* inicial_ = nullptr;
    NumericUpDownFormFieldWidget* final_ = nullptr;
    bool focado_ = false;
};
