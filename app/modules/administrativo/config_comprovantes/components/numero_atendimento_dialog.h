#pragma once

#include <functional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"

class ImpressoraCampoTexto;
class QPushButton;
class SwitchLinhaWidget;

// The switch and the next number of the attendance numbers; writes the switch into the record
// at once and the number when saved.
class NumeroAtendimentoWidget : public QWidget {
    Q_OBJECT
public:
    NumeroAtendimentoWidget(ConfigComprovantesDto& record, QWidget* parent = nullptr);
    // The field's text as a number: 1 when blank, not a number or out of range.
    static int lerNumero(const QString& text);
    bool validate();
    void save();

    SwitchLinhaWidget* habilitar = nullptr;
    ImpressoraCampoTexto* proximo = nullptr;
    QPushButton* reiniciar = nullptr;

private:
    void atualizar();
    ConfigComprovantesDto& record_;
};

// "Número de atendimento". The record is edited in place (callers that must keep theirs on a
// cancel pass a clone) and must outlive the returned task; `confirmar` stores it.
class NumeroAtendimentoDialog {
public:
    using Confirmar = std::function<QCoro::Task<void>(ConfigComprovantesDto&)>;
    static QCoro::Task<void> show(ConfigComprovantesDto& record, QWidget* context, Confirmar confirmar);
};
