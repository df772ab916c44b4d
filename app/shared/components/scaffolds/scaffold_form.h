#pragma once

#include <functional>
#include <memory>

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/module/router.h"
#include "shared/stores/observable.h"

class AppBarWidget;
class FormField;
class FormGroup;
class LoadWidget;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// What the form frame needs of a page's controller. Its coroutines run on the UI thread and must
// not block there: a record form derives from RecordFormController, which runs the service calls
// on the background pool.
class IFormController {
public:
    virtual ~IFormController() = default;
    virtual QCoro::Task<void> load() = 0;
    virtual QCoro::Task<void> save() = 0;
    virtual QCoro::Task<void> deleteRecord() = 0;
    virtual bool canDelete() const = 0;
    Observable<bool> isLoading{false};
    // Set by the frame on any change of a field; leaving then asks first.
    bool formChanged = false;
};

struct ScaffoldFormOptions {
    QList<QWidget*> actions;
    std::function<void()> onBack;
    std::function<void()> onLoaded;
    std::function<QCoro::Task<void>()> onDelete;
    std::function<QCoro::Task<void>()> onSave;
    QString buttonText;
    Qt::Alignment crossAxisAlignment = {};
    QMargins padding{16, 16, 16, 16};
    // Shown only: no save and no delete action.
    bool somenteLeitura = false;
};

// The frame of every registration and settings page: app bar with "Excluir" and "Salvar", the
// scrolling form, the loading view, the save and delete flows, and the question before
// unsaved changes are abandoned. A form page derives from it (the router asks the page on top
// whether it may leave), adds its fields and then calls `start()`.
class ScaffoldForm : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    using Options = ScaffoldFormOptions;
    ScaffoldForm(const QString& title, std::shared_ptr<IFormController> controller, Options options = {},
                 QWidget* parent = nullptr);
    ~ScaffoldForm() override;

    // The form's content, top to bottom; fields join the form.
    void addField(FormField* field);
    void addWidget(QWidget* widget);
    // Loads the record once the page is up; call at the end of the page's constructor.
    void start();

    // Validates, saves the fields and stores the record; failures are shown.
    QCoro::Task<void> save();
    QCoro::Task<void> salvarAction();
    QCoro::Task<void> excluirAction();
    bool podeSair() override;

    FormGroup& form() const { return *form_; }
    AppBarWidget* appBar() const { return appBar_; }
    QToolButton* salvarButton() const { return salvar_; }
    QToolButton* excluirButton() const { return excluir_; }
    IFormController& controller() const { return *controller_; }

    // The visible field of the form that failed validation highest on the page, or none.
    FormField* primeiroInvalido() const;

protected:
    void showEvent(QShowEvent*) override;
    // Scrolls the form so that `widget` (inside it) is in view, after pending layout changes.
    void manterVisivel(QWidget* widget);

private:
    QCoro::Task<void> leave();
    void rebuildBar();
    void mostrarPrimeiroInvalido();

    QString title_;
    std::shared_ptr<IFormController> controller_;
    Options options_;
    FormGroup* form_;
    QVBoxLayout* root_;
    AppBarWidget* appBar_ = nullptr;
    QToolButton* salvar_ = nullptr;
    QToolButton* excluir_ = nullptr;
    QStackedWidget* body_;
    LoadWidget* loading_;
    QWidget* column_;
    QVBoxLayout* fields_;
    QScrollArea* scroll_;
    bool started_ = false;
    bool leaving_ = false;
    std::unique_ptr<Reaction<bool>> loadingReaction_;
};

// Keeps page content at most 800 px wide, as a card on a wide window (or always).
enum class BoxBehavior { card, cardDinamico };
class CenterBox : public QWidget {
    Q_OBJECT
public:
    CenterBox(QWidget* child, BoxBehavior behavior = BoxBehavior::cardDinamico, QMargins margin = {16, 16, 16, 16},
              QMargins padding = {16, 16, 16, 16}, bool fillHeight = false, QWidget* parent = nullptr);
    bool isCard() const { return card_; }
    static constexpr int kMaxWidth = 800;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void relayout();
    QWidget* child_;
    class QFrame* frame_;
    BoxBehavior behavior_;
    QMargins margin_, padding_;
    bool fillHeight_;
    bool card_ = false;
};
