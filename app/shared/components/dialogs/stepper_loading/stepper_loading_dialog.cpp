/*
 * Shows a run of steps as rows of icon, label and detail blocks. The constructor builds rows and
 * buttons, then queues the controller's init() on the event loop. From there the controller and
 * steps change observables, a reaction folds these into a signature string, and a new signature
 * leads to refresh(), which updates the existing widgets. The retry button and the more/less link
 * act on the controller or step, and the display follows through the same path. The dialog shares
 * ownership of the controller, which keeps the steps alive.
 */
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"

#include <QGridLayout>
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/widgets/app_icons.h"

namespace {
const QColor kGrey400(0xBDBDBD);
const QColor kGrey300(0xE0E0E0);
const QColor kGreen500(0x4CAF50);
const QColor kRedAccent(0xFF5252);

// The four status pictures in one place, the current one faded in over 300 ms.
class StepIcon : public QWidget {
public:
    explicit StepIcon(QWidget* parent) : QWidget(parent), fade_(new QVariantAnimation(this)), spin_(new QTimer(this))
    {
        setFixedSize(30, 30);
        fade_->setDuration(300);
        fade_->setEasingCurve(QEasingCurve::InOutCubic);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        // A tick each 16 ms turns the arc by 8 degrees, so a full turn takes 45 ticks, about 720
        // ms.
        spin_->setInterval(16);
        connect(spin_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 8) % 360;
            update();
        });
    }
    // refresh() calls this for unchanged steps too. Without the early return each refresh would
    // restart the fade, and previous_ would be lost.
    void setStatus(EnumStepStatus s)
    {
        if (s == current_) return;
        previous_ = current_;
        current_ = s;
        fade_->stop();
        fade_->start();
        // The timer runs just while the arc is on show, so icons at rest cause no repaints.
        if (s == EnumStepStatus::loading) spin_->start();
        else spin_->stop();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // At a quarter of the fade the old picture is drawn at 0.75 opacity and the new one at
        // 0.25. Once the animation has stopped, t is 1 and the old one is skipped.
        const qreal t = fade_->state() == QAbstractAnimation::Running ? fade_->currentValue().toReal() : 1.0;
        if (t < 1.0) {
            p.setOpacity(1.0 - t);
            draw(p, previous_);
        }
        p.setOpacity(t);
        draw(p, current_);
    }

private:
    void draw(QPainter& p, EnumStepStatus s)
    {
        const qreal dpr = devicePixelRatioF();
        switch (s) {
        case EnumStepStatus::pending:
            // A 28 pixel picture at offset 1 is centred in the 30 pixel square; the 30 pixel
            // warning starts at 0.
            p.drawPixmap(1, 1, AppIcons::pixmap(AppIcons::Kind::pending, kGrey400, 28, dpr));
            break;
        case EnumStepStatus::success:
            p.drawPixmap(1, 1, AppIcons::pixmap(AppIcons::Kind::checkCircle, kGreen500, 28, dpr));
            break;
        case EnumStepStatus::error:
            p.drawPixmap(0, 0, AppIcons::pixmap(AppIcons::Kind::warning, kRedAccent, 30, dpr));
            break;
        case EnumStepStatus::loading: {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(AppTheme::primary(), 3.5, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign
            // makes the arc turn clockwise, and 100 * 16 spans 100 degrees. With a 3.5 pen the
            // stroke reaches from 2.25 to 27.75, inside the widget.
            p.drawArc(QRectF(4, 4, 22, 22), -angle_ * 16, 100 * 16);
            break;
        }
        }
    }
    EnumStepStatus current_ = EnumStepStatus::pending;
    EnumStepStatus previous_ = EnumStepStatus::pending;
    QVariantAnimation* fade_;
    QTimer* spin_;
    int angle_ = 0;
};

// QLabel has no clicked signal, so the press event calls a callback. It fires on press, not
// release, and for whichever mouse button.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        if (onClick) onClick();
    }
};

// The connector that carries the line of icons down to the next step.
class StepDivider : public QWidget {
public:
    explicit StepDivider(QWidget* parent) : QWidget(parent)
    {
        setFixedWidth(30);
        setMinimumHeight(30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The bar is 2 pixels wide with 14 on either side, which puts it on the centre line of the
        // 30 pixel icons.
        p.fillRect(QRect(14, 0, 2, height()), kGrey300);
    }
};
}  // namespace

// The widgets of one row. The pointers do not own: widgets belong to their Qt parents and the step
// to the controller. trail, errorDetails and loadDetails stay null when the step kind has no such
// block.
struct StepperLoadingDialog::Block {
    StepStore* step = nullptr;
    bool last = false;
    StepIcon* icon = nullptr;
    QLabel* label = nullptr;
    QWidget* trail = nullptr;
    StepDivider* divider = nullptr;
    QWidget* details = nullptr;
    QLabel* error = nullptr;
    QLabel* verMais = nullptr;
    QWidget* errorDetails = nullptr;
    QWidget* loadDetails = nullptr;
};

// The builders write the buttons through retry and close when they run, which is after this
// function returned, so both addresses must outlive the call; the constructor passes members. With
// custom actions there is no close button and *close is left untouched.
QList<DialogAction> StepperLoadingDialog::buttons(std::shared_ptr<StepperLoadingController> c,
                                                  QList<DialogAction> actions, QPushButton** retry,
                                                  QPushButton** close)
{
    QList<DialogAction> out;
    out << DialogAction{[c, retry](DefaultDialog&) -> QWidget* {
        auto* b = new QPushButton(QStringLiteral("TENTAR NOVAMENTE"));
        b->setObjectName(QStringLiteral("btn tentar novamente"));
        b->setProperty("variant", "text");
        b->setCursor(Qt::PointingHandCursor);
        // The captured shared pointer keeps the controller alive as long as the button can be
        // clicked. The true tells the step's action that this is a retry.
        QObject::connect(b, &QPushButton::clicked, b, [c] { detach(c->init(true)); });
        *retry = b;
        return b;
    }};
    if (!actions.isEmpty()) {
        out << actions;
    } else {
        out << DialogAction{[close](DefaultDialog& d) -> QWidget* {
            auto* b = new QPushButton(QStringLiteral("OK"));
            b->setObjectName(QStringLiteral("btn fechar step"));
            b->setProperty("variant", "text");
            b->setCursor(Qt::PointingHandCursor);
            QObject::connect(b, &QPushButton::clicked, &d, [&d] { d.dismiss(); });
            *close = b;
            return b;
        }};
    }
    return out;
}

namespace {
DefaultDialog::Options stepperOptions(QList<DialogAction> actions)
{
    DefaultDialog::Options o;
    o.width = 400;
    o.showCancelButton = false;
    o.actions = std::move(actions);
    o.key = QStringLiteral("stepperLoadingDialog");
    return o;
}
// A given controller wins, and then the steps and autoClose arguments have no effect.
std::shared_ptr<StepperLoadingController> controllerFor(std::shared_ptr<StepperLoadingController> given,
                                                        const std::vector<std::shared_ptr<StepStore>>& steps,
                                                        bool autoClose)
{
    return given ? given : std::make_shared<StepperLoadingController>(autoClose, steps);
}
}  // namespace

namespace {
// Enter: "OK" once the run ended, else "TENTAR NOVAMENTE" when offered; Escape: "OK" once ended.
// A button with the keys answers Enter itself.
class TeclasDoStepper : public QObject {
public:
    // Getters are taken instead of pointers, so a key press sees the buttons as they are at that
    // moment, including a close button that was not built. The dialog is the parent and deletes
    // the filter.
    TeclasDoStepper(QWidget* dialogo, std::function<QPushButton*()> fechar, std::function<QPushButton*()> repetir)
        : QObject(dialogo), fechar_(std::move(fechar)), repetir_(std::move(repetir))
    {
        dialogo->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(event);
        auto pronto = [](QPushButton* b) { return b && b->isVisible() && b->isEnabled(); };
        QPushButton* fechar = fechar_();
        QPushButton* repetir = repetir_();
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter is swallowed even when neither button is ready, so it does nothing during a run.
        // With a button in focus the event passes on to it.
        if (enter && !qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
            // After a failure both buttons can be ready, and then Enter closes. The retry is
            // reached when there is no ready close button, as with custom actions.
            if (pronto(fechar)) fechar->click();
            else if (pronto(repetir)) repetir->click();
            return true;
        }
        // Key repeats are ignored, so an Escape held down from before does not close the dialog.
        if (k->key() == Qt::Key_Escape && !k->isAutoRepeat() && pronto(fechar)) {
            fechar->click();
            return true;
        }
        return false;
    }

private:
    std::function<QPushButton*()> fechar_;
    std::function<QPushButton*()> repetir_;
};
}  // namespace

// The base gets empty actions because the real ones need controller_, retry_ and close_, which do
// not exist until the base is built. They are filled in below, followed by redraw(). The first run
// is queued last, so the rows and the reaction are in place when it begins.
StepperLoadingDialog::StepperLoadingDialog(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps,
                                           QList<DialogAction> actions,
                                           std::shared_ptr<StepperLoadingController> controller, bool autoClose)
    : DefaultDialog(context, new QWidget, stepperOptions({}))
{
    controller_ = controllerFor(std::move(controller), steps, autoClose);
    // Steps of a controller passed in may have been linked elsewhere since, so the link is set
    // again.
    for (auto& s : controller_->steps()) s->controller = controller_.get();
    options_.actions = buttons(controller_, std::move(actions), &retry_, &close_);
    redraw();
    setBarrierDismissible(false);
    new TeclasDoStepper(this, [this] { return close_; }, [this] { return retry_; });

    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(0);
    const auto& all = controller_->steps();
    for (size_t i = 0; i < all.size(); ++i) {
        auto b = std::make_unique<Block>();
        b->step = all[i].get();
        b->last = i + 1 == all.size();
        auto* block = new QWidget;
        // Column 0 holds the icon with the divider under it, column 1 the label, column 2 the
        // optional trail. The details take row 1 across columns 1 and 2, and column 1 gets the
        // spare width.
        auto* grid = new QGridLayout(block);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(0);
        b->icon = new StepIcon(block);
        grid->addWidget(b->icon, 0, 0, Qt::AlignTop);
        b->label = new QLabel(block);
        b->label->setObjectName(QStringLiteral("stepLabel"));
        b->label->setWordWrap(true);
        b->label->setMinimumHeight(30);
        grid->addWidget(b->label, 0, 1);
        b->trail = b->step->trailOptions(block);
        if (b->trail) grid->addWidget(b->trail, 0, 2);
        b->divider = new StepDivider(block);
        grid->addWidget(b->divider, 1, 0);
        b->details = new QWidget(block);
        auto* dcol = new QVBoxLayout(b->details);
        dcol->setContentsMargins(0, 0, 0, 8);
        dcol->setSpacing(6);
        auto* errRow = new QWidget(b->details);
        auto* errLayout = new QVBoxLayout(errRow);
        errLayout->setContentsMargins(0, 0, 0, 0);
        errLayout->setSpacing(2);
        b->error = new QLabel(errRow);
        b->error->setObjectName(QStringLiteral("stepError"));
        b->error->setWordWrap(true);
        b->error->setTextInteractionFlags(Qt::TextSelectableByMouse);
        errLayout->addWidget(b->error);
        auto* verMais = new ClickLabel(errRow);
        // Flipping showMore changes the signature below, so the click needs no refresh of its own.
        verMais->onClick = [step = b->step] { step->toggleShowMore(); };
        b->verMais = verMais;
        b->verMais->setObjectName(QStringLiteral("stepVerMais"));
        b->verMais->setCursor(Qt::PointingHandCursor);
        b->verMais->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 400;"));
        errLayout->addWidget(b->verMais, 0, Qt::AlignLeft);
        dcol->addWidget(errRow);
        b->errorDetails = b->step->errorDetails(b->details);
        if (b->errorDetails) dcol->addWidget(b->errorDetails, 0, Qt::AlignLeft);
        b->loadDetails = b->step->loadDetails(b->details);
        if (b->loadDetails) dcol->addWidget(b->loadDetails);
        grid->addWidget(b->details, 1, 1, 1, 2);
        grid->setColumnStretch(1, 1);
        col->addWidget(block);
        blocks_.push_back(std::move(b));
    }
    col->addStretch();

    reaction_ = std::make_unique<Reaction<QString>>(
        [c = controller_.get()] {
            // The signature must contain whatever refresh() depends on: a new observable shown
            // there but not read here would leave the screen stale. The pointer's number stands
            // for which step is current.
            QString sig = QString::number(quintptr(c->stepCurrent())) + QString::number(c->operacaoFinalizada()) +
                          QString::number(c->iniciado());
            for (const auto& s : c->steps())
                sig += QString::number(int(s->status())) + s->labelLoading() + s->messageError() +
                       QString::number(s->showMore());
            return sig;
        },
        [this](const QString&) { refresh(); });
    connect(controller_.get(), &StepperLoadingController::fechar, this, [this] { dismiss(); });
    refresh();
    // The run starts once the dialog has been drawn.
    QTimer::singleShot(0, this, [c = controller_] { detach(c->init()); });
}

// Defined here because destroying the unique_ptr<Block> items needs the complete Block type, which
// this source file defines.
StepperLoadingDialog::~StepperLoadingDialog() = default;

// Works out the whole display from the current state, so it can be called at any time and repeated
// without harm.
void StepperLoadingDialog::refresh()
{
    StepStore* current = controller_->stepCurrent();
    // Counts as running before the first run has begun too, which keeps the buttons disabled until
    // then.
    const bool running = !controller_->iniciado() || (current && current->statusLoading());
    for (const auto& b : blocks_) {
        StepStore& s = *b->step;
        const EnumStepStatus st = s.status();
        b->icon->setStatus(st);
        QString text;
        QColor color = AppTheme::font();
        switch (st) {
        case EnumStepStatus::pending: text = s.label; color = kGrey400; break;
        case EnumStepStatus::loading: text = s.labelLoading(); break;
        case EnumStepStatus::success: text = s.labelSuccess; break;
        case EnumStepStatus::error: text = s.labelError; color = kRedAccent; break;
        }
        b->label->setText(text);
        b->label->setStyleSheet(QStringLiteral("color: %1; font-weight: 500; font-size: 14px;").arg(color.name()));
        if (b->trail) b->trail->setVisible(st != EnumStepStatus::success);

        const QString err = s.messageError();
        // A step being retried may still hold its last failure, so an error can be present while
        // it is loading.
        const bool hasError = !err.trimmed().isEmpty();
        // The progress block takes the place of the error parts while loading. The rest of the row
        // is skipped here and set again by the refresh after the status changes.
        if (b->loadDetails && st == EnumStepStatus::loading) {
            b->divider->show();
            b->details->show();
            b->loadDetails->show();
            b->error->parentWidget()->hide();
            if (b->errorDetails) b->errorDetails->hide();
            continue;
        }
        if (b->loadDetails) b->loadDetails->hide();
        // The last row has nothing below to connect to, so its line appears just beside an error
        // text. With three steps, the first two show theirs in each state.
        const bool divider = !b->last || ((st == EnumStepStatus::error || st == EnumStepStatus::loading) && hasError);
        b->divider->setVisible(divider);
        b->error->parentWidget()->setVisible(hasError);
        b->error->setText(err);
        // The old error turns a lighter grey while the step is tried again.
        b->error->setStyleSheet(st == EnumStepStatus::loading ? QStringLiteral("color: #9E9E9E;")
                                                              : QStringLiteral("color: #424242;"));
        // The length test uses the uncut text, so the link stays after expanding and can offer
        // "Ver menos".
        b->verMais->setVisible(hasError && s.exibirVerMais());
        b->verMais->setText(s.showMore() ? QStringLiteral("  Ver menos") : QStringLiteral("  Ver mais"));
        b->verMais->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 400; color: %1;").arg(AppTheme::primary().name()));
        if (b->errorDetails) {
            b->errorDetails->setVisible(hasError);
            // The block stays visible but cannot be clicked while its step runs again.
            b->errorDetails->setEnabled(st != EnumStepStatus::loading);
        }
        b->details->setVisible(divider || hasError);
    }
    if (retry_) {
        // Visibility follows the current step's flag whatever its status, so the button may be
        // visible but disabled during a run; it is enabled after a failure.
        retry_->setVisible(current && current->tentarNovamenteVisible);
        retry_->setEnabled(!running && !controller_->operacaoFinalizada());
    }
    if (close_) {
        close_->setText(controller_->textButtonDisplay());
        close_->setEnabled(!running);
    }
    // Blocks shown or hidden above change the height of the content, so the panel is laid out
    // again.
    layoutPanel();
}

// at() checks the index: a negative or too large one throws std::out_of_range.
QString StepperLoadingDialog::labelShown(int i) const { return blocks_.at(size_t(i))->label->text(); }
QString StepperLoadingDialog::errorShown(int i) const
{
    const auto& b = blocks_.at(size_t(i));
    // isVisibleTo(this) also counts a hidden parent row, yet does not require the dialog itself to
    // be on screen.
    return b->error->isVisibleTo(this) ? b->error->text() : QString();
}
QString StepperLoadingDialog::verMaisShown(int i) const
{
    const auto& b = blocks_.at(size_t(i));
    return b->verMais->isVisibleTo(this) ? b->verMais->text() : QString();
}
bool StepperLoadingDialog::dividerShown(int i) const { return blocks_.at(size_t(i))->divider->isVisibleTo(this); }

void StepperLoadingDialog::tapVerMais(int i) { blocks_.at(size_t(i))->step->toggleShowMore(); }

// Finishes when the dialog closes and returns no outcome. A step's failure is not thrown here,
// since the run is detached; the caller learns of it from the steps' own state or onError.
QCoro::Task<void> StepperLoadingDialog::show(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps,
                                             QList<DialogAction> actions, bool autoClose)
{
    auto* d = new StepperLoadingDialog(context, std::move(steps), std::move(actions), nullptr, autoClose);
    co_await d->showAndWait();
}
