#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

class QWidget;

// Leaving a form with unsaved changes: "Cancelar", "Descartar", "Salvar". True only for
// "Descartar"; "Salvar" runs the save action under "Salvando..." and answers false, so the
// caller leaves after saving itself.
struct FormConfirmationWidget {
    std::function<QCoro::Task<void>()> onSave;
    std::function<void()> onDiscard;
    std::function<void()> onCancel;
    // When set, "Salvar" only closes the sheet and calls this in place of `onSave`: the caller
    // saves under its own progress dialog, so only one saving dialog is ever shown. Last, so that
    // callers that list the first three in order keep their meaning.
    std::function<void()> onSaveChosen;
    QCoro::Task<bool> show(QWidget* context) const;
};

// "Deletar cadastro?": true only for "Deletar".
struct DeleteConfirmationWidget {
    QCoro::Task<bool> show(QWidget* context) const;
};

// "Descartar alterações?": true only for "Descartar".
struct DiscardConfirmationWidget {
    static QCoro::Task<bool> show(QWidget* context);
};
