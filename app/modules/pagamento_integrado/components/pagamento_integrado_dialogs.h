#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

class IDispositivoPOSVinculado;
class QWidget;

// The pairing code typed (upper case), or none when cancelled.
namespace AdicionarNovoDispositivoDialog {
QCoro::Task<std::optional<QString>> show(QWidget* context, const QString& titulo);
}

// The name for a terminal just connected, or none: a terminal already paired (same serial, not
// deleted) is refused with the duplicate message. No cancel button, not closed from outside.
namespace NomearAplicativoConectadoDialog {
QCoro::Task<std::optional<QString>> show(QWidget* context, std::vector<std::shared_ptr<IDispositivoPOSVinculado>> pareados,
                                         std::shared_ptr<IDispositivoPOSVinculado> conectado);
}

// "Editar nome deste dispositivo": the edited name, or none when cancelled.
namespace AlterarNomeDispositivoDialog {
QCoro::Task<std::optional<QString>> show(QWidget* context, const QString& nomeAtual);
}
