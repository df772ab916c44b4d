/*
 * Shows the version history in a stack of three views: loading, the scrolled notes and an empty
 * message. The constructor builds all of them and starts carregar, which awaits the controller and
 * passes the result to exibir. exibir picks the final view, sets the state and then emits
 * carregado.
 */
#include "modules/release_notes/release_notes_page.h"

#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "modules/release_notes/release_note_widget.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/stores/observable.h"

ReleaseNotesPage::ReleaseNotesPage(std::shared_ptr<ReleaseNotesController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("releaseNotesPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    appBar_ = new AppBarWidget(QStringLiteral("Histórico de versões"), {}, this);
    layout->addWidget(appBar_);

    body_ = new QStackedWidget(this);
    loading_ = new LoadWidget(true, QStringLiteral("Carregando..."), true);
    body_->addWidget(loading_);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("releaseNotesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_ = new QWidget;
    scroll->setWidget(lista_);
    body_->addWidget(scroll);
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, kMensagemVazio);
    body_->addWidget(vazio_);
    layout->addWidget(body_, 1);

    // Started last, because exibir uses the widgets created above.
    detach(carregar());
}

// Finds the notes by parentage: exibir makes each one a direct child of lista_, so the list is
// empty until then.
QList<ReleaseNoteWidget*> ReleaseNotesPage::notas() const
{
    return lista_->findChildren<ReleaseNoteWidget*>(Qt::FindDirectChildrenOnly);
}

QCoro::Task<void> ReleaseNotesPage::carregar()
{
    // The page can be destroyed during the await. The guard then turns null and exibir is skipped,
    // while the local shared_ptr keeps the controller alive.
    QPointer<ReleaseNotesPage> self(this);
    auto controller = controller_;  // the page may close while the request runs
    const std::vector<ReleaseNote> notes = co_await controller->fetch();
    if (self) self->exibir(notes);
}

void ReleaseNotesPage::exibir(const std::vector<ReleaseNote>& notes)
{
    loading_->setShown(false);
    if (notes.empty()) {
        estado_ = Estado::vazio;
        body_->setCurrentWidget(vazio_);
    } else {
        // A widget holds one layout, so this branch must run only once per page; carregar, started
        // by the constructor, is its one caller.
        auto* col = new QVBoxLayout(lista_);
        col->setContentsMargins(15, 15, 15, 15);
        col->setSpacing(0);
        for (const ReleaseNote& note : notes) {
            col->addWidget(new ReleaseNoteWidget(note, true, lista_));
            col->addSpacing(15);
        }
        col->addStretch();
        estado_ = Estado::notas;
        // Index 1 is the scroll area, by the order of the addWidget calls in the constructor;
        // inserting a view before it would change this number.
        body_->setCurrentIndex(1);
    }
    emit carregado();
}
