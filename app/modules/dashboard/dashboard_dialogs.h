#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;
class DashboardController;
class CertificadoDigitalDisponivelController;

// The dashboard's warnings, each a modal dialog with one call that shows it.

// "Atualização disponível": true when the operator chose to update.
class AtualizacaoDisponivelDialog {
public:
    // "VER HISTÓRICO DE VERSÕES" opens the history through `abrir` (a route push).
    static QCoro::Task<bool> show(QWidget* context, const QString& versao,
                                  std::function<QCoro::Task<void>(const QString& path)> abrir);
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

// "NFC-e em contingência offline": the warning, and a box that starts ticked; unticking it and
// confirming ends contingency through the dashboard controller. Completes once it is open.
class AvisoDiasEmContingenciaDialog {
public:
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<DashboardController> controller, const QString& texto);
};

// "Certificado Digital": a newer certificate is in the cloud; "ATUALIZAR" takes it. Completes
// when it closes; not dismissed by a tap outside it.
class CertificadoDigitalDisponivelDialog {
public:
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<CertificadoDigitalDisponivelController> controller);
};
