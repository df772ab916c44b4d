#pragma once

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// The dashboard's warnings, each a modal dialog with one call that shows it.

// "Atualização disponível": true when the operator chose to update.
class AtualizacaoDisponivelDialog {
public:
    static QCoro::Task<bool> show(QWidget* context, const QString& versao);
};

// "Sistema desatualizado": cannot be left; "ATUALIZAR" runs the update and leaves the dialog
// open, so a failed download can be tried again.
class VersaoMinimaDialog {
public:
    static QCoro::Task<bool> show(std::function<QCoro::Task<void>()> atualizar, QWidget* context);
};

// "Certificado Digital" with the certificate check's warning.
class CertificadoVencidoDialog {
public:
    static QCoro::Task<void> show(QWidget* context, const QString& texto);
};
