/*
 * Declares a page that starts in the loading state and moves once to either the notes or the empty
 * message. The outcome can be read through estado and the widget accessors, and carregado marks
 * the moment they are settled.
 */
#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "modules/release_notes/release_notes_controller.h"

class AppBarWidget;
class LoadWidget;
class NenhumRegistroWidget;
class QStackedWidget;
class ReleaseNoteWidget;

// "Histórico de versões": the notes of every version, fetched when the page opens.
class ReleaseNotesPage : public QWidget {
    Q_OBJECT
public:
    enum class Estado { carregando, notas, vazio };

    explicit ReleaseNotesPage(std::shared_ptr<ReleaseNotesController> controller, QWidget* parent = nullptr);
    Estado estado() const { return estado_; }
    AppBarWidget* appBar() const { return appBar_; }
    LoadWidget* loading() const { return loading_; }
    NenhumRegistroWidget* vazio() const { return vazio_; }
    // The drawn notes, in the order of the answer.
    QList<ReleaseNoteWidget*> notas() const;

    static inline const QString kMensagemVazio = QStringLiteral("Não foi possível carregar as novidades da versão.");

signals:
    // Emitted for both outcomes, after the state and the visible view have been set.
    void carregado();

private:
    QCoro::Task<void> carregar();
    void exibir(const std::vector<ReleaseNote>& notes);

    // Shared, so that a running request can keep the controller after the page is gone.
    std::shared_ptr<ReleaseNotesController> controller_;
    Estado estado_ = Estado::carregando;
    AppBarWidget* appBar_ = nullptr;
    QStackedWidget* body_ = nullptr;
    LoadWidget* loading_ = nullptr;
    // Content of the scroll area and parent of the note widgets; it has no layout until notes
    // arrive.
    QWidget* lista_ = nullptr;
    NenhumRegistroWidget* vazio_ = nullptr;
};
