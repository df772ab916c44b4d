#pragma once

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

class LoadingDialogController;
class QWidget;

// The dialogs of the synchronisation page. Each choice answers true only for its going-on entry;
// closed otherwise (outside, "CANCELAR", Escape) it answers false.
class AjudaSincronizacaoCloudDialog {
public:
    static QCoro::Task<void> show(QWidget* context);
};

class EnviarDadosCloudConfirmDialog {
public:
    static QCoro::Task<bool> show(QWidget* context);
};

class BaixarDadosCloudConfirmDialog {
public:
    // "FAZER BACKUP" runs `backup` and leaves the choice open.
    static QCoro::Task<bool> show(QWidget* context, std::function<QCoro::Task<void>(QWidget*)> backup);
};

class DesabilitarSincronizacaoCloudConfirmDialog {
public:
    static QCoro::Task<bool> show(QWidget* context);
};

class SincronizacaoHabilitadaSuccessDialog {
public:
    static QCoro::Task<void> show(QWidget* context);
};

// "Carga inicial interrompida": abort (restore) or try again.
class CancelarSincronizacaoDialog {
public:
    static QCoro::Task<void> show(QWidget* context, std::function<QCoro::Task<void>()> abortar,
                                  std::function<QCoro::Task<void>(LoadingDialogController&)> tentarNovamente);
};

// The device that polls the catalogue orders: true for "DESABILITAR".
class PollingCatalogoMenuDialog {
public:
    static QCoro::Task<bool> show(QWidget* context);
};
