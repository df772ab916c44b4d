/*
 * Runs a form page around a controller: a stacked body shows either the loading view or the
 * scrolling fields, following the controller's isLoading, and the app bar is rebuilt when that
 * changes. Saving validates the fields, writes them out and then calls the page's own callback or
 * the controller; deleting asks first unless the page supplies a callback. Leaving with changes is
 * refused at once while a question decides whether to pop the page later. Coroutines can outlive
 * the page, so they watch it through a QPointer across waits. CenterBox, the card around the
 * fields, changes its look with its width.
 */
#include "shared/components/scaffolds/scaffold_form.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/module/router.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/repositories/base_centralizada_context.h"

ScaffoldForm::ScaffoldForm(const QString& title, std::shared_ptr<IFormController> controller, Options options,
                           QWidget* parent)
    : QWidget(parent), title_(title), controller_(std::move(controller)), options_(std::move(options)),
      form_(new FormGroup(this))
{
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    rebuildBar();

    body_ = new QStackedWidget;
    loading_ = new LoadWidget(true, QString(), true);
    // Must be added before the scroll area: the code below selects the pages by number, 0 for
    // loading and 1 for the form.
    body_->addWidget(loading_);
    auto* scroll = new QScrollArea;
    scroll_ = scroll;
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    column_ = new QWidget;
    fields_ = new QVBoxLayout(column_);
    fields_->setContentsMargins(options_.padding);
    fields_->setSpacing(16);
    fields_->addStretch(0);
    // The card is as tall as its fields; the rest of the page stays background.
    auto* holder = new QWidget;
    auto* holderCol = new QVBoxLayout(holder);
    holderCol->setContentsMargins(0, 0, 0, 0);
    holderCol->addWidget(new CenterBox(column_, BoxBehavior::cardDinamico, {16, 16, 16, 16}, {8, 8, 8, 8}));
    holderCol->addStretch(1);
    scroll->setWidget(holder);
    body_->addWidget(scroll);
    root_->addWidget(body_, 1);
    // A button text moves saving from the bar to the foot of the page, since rebuildBar then adds
    // no save action. This button calls save() directly, without the progress dialog of
    // salvarAction().
    if (!options_.buttonText.trimmed().isEmpty()) {
        auto* holder = new QWidget;
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(15, 15, 15, 15);
        ButtonOptions bo;
        bo.key = QStringLiteral("btnScaffoldForm");
        auto* button = new ButtonWidget([this] { detach(save()); }, options_.buttonText, bo);
        l->addWidget(button);
        root_->addWidget(holder);
    }
    connect(form_, &FormGroup::changed, this, [this] { controller_->formChanged = true; });
    // The raw pointer is enough: the page shares ownership of the controller, and the reaction,
    // declared after controller_, is destroyed before that share is released.
    loadingReaction_ = std::make_unique<Reaction<bool>>([c = controller_.get()] { return c->isLoading.value(); },
                                                        [this](const bool& loading) {
                                                            body_->setCurrentIndex(loading ? 0 : 1);
                                                            rebuildBar();
                                                        });
    body_->setCurrentIndex(controller_->isLoading() ? 0 : 1);
}

ScaffoldForm::~ScaffoldForm() = default;

// Replaces the whole bar instead of editing it, so excluir_ and salvar_ point to new buttons, or
// to none, after a call. Pointers taken from the accessors earlier must not be kept.
void ScaffoldForm::rebuildBar()
{
    // The actions follow canDelete as it is when the bar is drawn.
    AppBarWidget* old = appBar_;
    QList<QWidget*> actions = options_.actions;
    excluir_ = nullptr;
    salvar_ = nullptr;
    if (!options_.somenteLeitura && controller_->canDelete()) {
        excluir_ = AppBarWidget::action(int(AppIcons::Kind::remove), QStringLiteral("Excluir"), QStringLiteral("Excluir"));
        connect(excluir_, &QToolButton::clicked, this, [this] { detach(excluirAction()); });
        actions << excluir_;
    }
    if (!options_.somenteLeitura && options_.buttonText.trimmed().isEmpty()) {
        salvar_ = AppBarWidget::action(int(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Salvar"));
        connect(salvar_, &QToolButton::clicked, this, [this] { detach(salvarAction()); });
        actions << salvar_;
    }
    // A page may have hidden one of its own actions; a new bar keeps it hidden.
    QList<bool> escondidas;
    for (QWidget* a : options_.actions) {
        // isHidden() is also true for a widget that has not been shown yet; the explicit flag
        // tells a deliberate hide() from that.
        escondidas << (a->testAttribute(Qt::WA_WState_ExplicitShowHide) && a->isHidden());
        // Taken out of the old bar first, or the page's own actions would be deleted along with
        // it.
        a->setParent(nullptr);
    }
    appBar_ = new AppBarWidget(title_, {actions, nullptr, nullptr, true});
    if (old) {
        root_->replaceWidget(old, appBar_);
        old->deleteLater();
        if (isVisible()) {
            appBar_->show();
            // Changing its parent hides a widget, so on a visible page the actions have to be
            // shown again, except those the page had hidden.
            for (qsizetype i = 0; i < options_.actions.size(); ++i) options_.actions[i]->setVisible(!escondidas[i]);
        }
    } else {
        root_->insertWidget(0, appBar_);
    }
}

void ScaffoldForm::addField(FormField* field)
{
    form_->add(field);
    addWidget(field);
}

void ScaffoldForm::addWidget(QWidget* widget)
{
    // The last item is the stretch from the constructor. With two fields and the stretch the count
    // is 3, so the next widget goes to index 2, below the fields and above the stretch.
    fields_->insertWidget(fields_->count() - 1, widget, 0, options_.crossAxisAlignment);
}

// The zero timer lets a derived page finish its constructor before loading begins. Both the page
// and showEvent() can queue a start, so the flag is tested when the timer fires and the second one
// returns without loading again.
void ScaffoldForm::start()
{
    QTimer::singleShot(0, this, [this] {
        if (started_) return;
        started_ = true;
        // The page is passed as a parameter, not captured: parameters live in the coroutine's
        // frame, while captures would go with the temporary lambda at the first suspension.
        detach([](QPointer<ScaffoldForm> self) -> QCoro::Task<void> {
            std::exception_ptr error;
            try {
                // The controller's coroutine runs on its object: the page may go first.
                const std::shared_ptr<IFormController> controller = self->controller_;
                co_await controller->load();
                if (self && self->options_.onLoaded) self->options_.onLoaded();
            } catch (...) {
                error = std::current_exception();
            }
            // canDelete() may answer differently after loading, so the bar is redrawn, also after
            // a failed load and before the error is shown.
            if (self) self->rebuildBar();
            if (error && self) co_await ErrorDialog::show(self, error);
        }(this));
    });
}

void ScaffoldForm::showEvent(QShowEvent*)
{
    if (!started_) start();
}

// Invalid input and caught failures are handled here and not rethrown, so salvarAction() and
// leave() see a normal return in those cases too.
QCoro::Task<void> ScaffoldForm::save()
{
    QPointer<ScaffoldForm> self(this);
    // co_await is not allowed inside a catch handler, so the exception is kept and shown after it.
    std::exception_ptr error;
    if (form_->validate()) {
        try {
            form_->save();
            if (options_.onSave) co_await options_.onSave();
            else {
                // This local share keeps the controller alive until its save ends, even if the
                // page is destroyed meanwhile.
                const std::shared_ptr<IFormController> controller = controller_;
                co_await controller->save();
            }
        } catch (...) {
            error = std::current_exception();
        }
    } else {
        form_->setAutovalidate(true);
        mostrarPrimeiroInvalido();
    }
    if (error) {
        QWidget* context = self ? self.data() : nullptr;
        co_await ErrorDialog::show(context, error);
    }
}

FormField* ScaffoldForm::primeiroInvalido() const
{
    FormField* primeiro = nullptr;
    int topo = 0;
    for (FormField* f : form_->fields()) {
        if (!f->errorText() || !f->isVisibleTo(column_)) continue;
        // By place on the page, not by the order the fields joined the form.
        const int y = f->mapTo(column_, QPoint(0, 0)).y();
        // With fields at y 300 and then 120, the second replaces the first; at equal heights the
        // one that joined earlier stays.
        if (!primeiro || y < topo) {
            primeiro = f;
            topo = y;
        }
    }
    return primeiro;
}

void ScaffoldForm::mostrarPrimeiroInvalido()
{
    FormField* campo = primeiroInvalido();
    if (!campo) return;
    QWidget* alvo = campo;
    // Focus goes to the first enabled, visible child that accepts Tab. When there is none, focus
    // stays where it was, and the field is still scrolled into view.
    for (QWidget* w : campo->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus && w->isEnabled() && w->isVisibleTo(campo)) {
            alvo = w;
            break;
        }
    if (alvo != campo) alvo->setFocus(Qt::OtherFocusReason);
    manterVisivel(campo);
}

void ScaffoldForm::manterVisivel(QWidget* widget)
{
    if (!widget) return;
    // The error texts just shown change the heights: lay out first, then scroll.
    if (QLayout* l = scroll_->widget()->layout()) l->activate();
    column_->layout()->activate();
    scroll_->ensureWidgetVisible(widget, 16, 24);
    QPointer<QWidget> alvo(widget);
    QPointer<QScrollArea> scroll(scroll_);
    // Scrolls once more on the next turn of the event loop, when queued layout changes have had a
    // chance to run; either widget may be gone by then.
    QTimer::singleShot(0, scroll_, [alvo, scroll] {
        if (alvo && scroll && alvo->isVisible()) scroll->ensureWidgetVisible(alvo, 16, 24);
    });
}

QCoro::Task<void> ScaffoldForm::salvarAction()
{
    QPointer<ScaffoldForm> self(this);
    const QString message = BaseCentralizadaContext::ativada() ? QStringLiteral("Salvando na nuvem...")
                                                                : QStringLiteral("Salvando...");
    std::exception_ptr error;
    try {
        // Named, not temporary: GCC 12 destroys temporaries of a co_await expression twice.
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [self](LoadingDialogController&) -> QCoro::Task<void> {
            if (self) co_await self->save();
        };
        QCoro::Task<void> running = LoadingDialog::inProgress<void>(this, message, op);
        co_await std::move(running);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        QWidget* context = self ? self.data() : nullptr;
        co_await ErrorDialog::show(context, error);
    }
}

QCoro::Task<void> ScaffoldForm::excluirAction()
{
    QPointer<ScaffoldForm> self(this);
    // The page's callback replaces the whole flow: no question, progress dialog or error dialog
    // from below is used.
    if (options_.onDelete) {
        co_await options_.onDelete();
        co_return;
    }
    std::exception_ptr error;
    try {
        const bool confirmado = co_await DeleteConfirmationWidget().show(this);
        if (confirmado && self) {
            const QString message = BaseCentralizadaContext::ativada() ? QStringLiteral("Deletando na nuvem...")
                                                                        : QStringLiteral("Deletando...");
            // The operation holds the controller rather than the page, so a deletion under way
            // does not depend on the page staying alive.
            auto controller = controller_;
            std::function<QCoro::Task<void>(LoadingDialogController&)> op =
                [controller](LoadingDialogController&) -> QCoro::Task<void> { co_await controller->deleteRecord(); };
            QCoro::Task<void> running = LoadingDialog::inProgress<void>(this, message, op);
            co_await std::move(running);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        QWidget* context = self ? self.data() : nullptr;
        co_await ErrorDialog::show(context, error);
    }
}

// The answer must be immediate but the question takes time, so with unsaved changes this returns
// false and leave() pops the page itself later. onBack runs on every attempt, refused ones
// included, and leaving_ prevents a second question while one is open.
bool ScaffoldForm::podeSair()
{
    if (options_.onBack) options_.onBack();
    // While the record loads there is no form, and so nothing decides to leave.
    if (controller_->isLoading() || LoadWidget::blocksLeaving(loading_ == body_->currentWidget() ? this : nullptr))
        return false;
    if (!controller_->formChanged) return true;
    if (!leaving_) detach(leave());
    return false;
}

QCoro::Task<void> ScaffoldForm::leave()
{
    QPointer<ScaffoldForm> self(this);
    leaving_ = true;
    FormConfirmationWidget sheet;
    sheet.onSave = [self]() -> QCoro::Task<void> {
        if (self) co_await self->save();
    };
    const bool descartar = co_await sheet.show(this);
    if (!self) co_return;
    leaving_ = false;
    if (descartar)
        if (Router* r = Router::of(this); r && r->currentPage() == this) r->pop();
}

CenterBox::CenterBox(QWidget* child, BoxBehavior behavior, QMargins margin, QMargins padding, bool fillHeight,
                     QWidget* parent)
    : QWidget(parent), child_(child), behavior_(behavior), margin_(margin), padding_(padding), fillHeight_(fillHeight)
{
    frame_ = new QFrame(this);
    auto* inner = new QVBoxLayout(frame_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(child_);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(0);
    outer->addWidget(frame_, 1);
    outer->addStretch(0);
    frame_->setMaximumWidth(kMaxWidth);
    relayout();
}

void CenterBox::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    relayout();
}

void CenterBox::relayout()
{
    // For cardDinamico a width of 800 is still plain and 801 becomes a card; BoxBehavior::card is
    // one at any width.
    const bool card = behavior_ == BoxBehavior::card || width() > kMaxWidth;
    // Done before the early return, because the window's height can change while the look stays
    // the same.
    if (fillHeight_) setMinimumHeight(qMax(0, window()->height() - 56 - margin_.top() - margin_.bottom()));
    // Skips restyling on resizes that do not cross the limit. The constructor already sets up the
    // plain look, with card_ false and no object name, so a narrow first call ends here.
    if (card == card_ && frame_->objectName() == (card ? QStringLiteral("card") : QString())) return;
    card_ = card;
    frame_->setObjectName(card ? QStringLiteral("card") : QString());
    frame_->setAttribute(Qt::WA_StyledBackground, card);
    static_cast<QVBoxLayout*>(frame_->layout())->setContentsMargins(card ? padding_ : QMargins());
    static_cast<QHBoxLayout*>(layout())->setContentsMargins(card ? margin_ : QMargins());
    frame_->setMaximumWidth(card ? kMaxWidth + margin_.left() + margin_.right() : kMaxWidth);
    // Style sheet rules that match the object name are not applied again when the name changes, so
    // the frame has to be repolished.
    AppTheme::repolish(frame_);
}
