#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/release_notes/release_note.h"

class IEstadoAplicacao;
class DefaultDialog;

// One version's note. `detalhado` (the history page) adds the version, the date and the
// section headings, and indents the first level of items.
class ReleaseNoteWidget : public QWidget {
    Q_OBJECT
public:
    ReleaseNoteWidget(ReleaseNote note, bool detalhado, QWidget* parent = nullptr);
    const ReleaseNote& note() const { return note_; }
    bool detalhado() const { return detalhado_; }
    // The width the note takes without wrapping any line.
    int larguraNatural() const;

    // Pushes a route and completes when it closes (the screen's router).
    using AbrirRota = std::function<QCoro::Task<void>(const QString& path)>;

    using QWidget::show;
    // "Novidades da versão <versao>": the note with "VER HISTÓRICO COMPLETO" (through `abrir`)
    // and "OK"; completes when the dialog closes.
    static QCoro::Task<void> show(QWidget* context, ReleaseNote note, AbrirRota abrir);
    // The dashboard's once-per-version showing: when the running version has a note that the
    // settings record has not recorded as shown, opens the dialog (without waiting for it) and
    // records the version. A failure goes to the error dialog.
    static QCoro::Task<void> exibirNovidadesSeNecessario(QWidget* context, IEstadoAplicacao& controller, AbrirRota abrir);

    static inline const QString kRotaHistorico = QStringLiteral("/configuracoes/release_notes");
    // Opens the version history over `dialog`, which hides meanwhile and comes back open.
    static QCoro::Task<void> verHistoricoSobre(QPointer<DefaultDialog> dialog, AbrirRota abrir);

private:
    void addItem(class QVBoxLayout* layout, const ReleaseNoteItem& item, int indent, bool firstLevel);
    ReleaseNote note_;
    bool detalhado_;
};
