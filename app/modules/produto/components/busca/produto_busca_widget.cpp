/*
 * Stacks a caption, a group field and a subgroup field in one column and ties the two fields to a
 * shared controller. A tap or a clear goes through run to a controller coroutine, which changes
 * the controller's observables; the reactions then carry the new state back to the fields. No
 * handler here writes to a field itself, so a choice made by the operator and one made by other
 * code reach the screen by the same path.
 */
#include "modules/produto/components/busca/produto_busca_widget.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/basic_widgets.h"

ProdutoBuscaWidget::ProdutoBuscaWidget(std::shared_ptr<ProdutoBuscaWidgetController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* caption = new QLabel(QStringLiteral("Produto"), this);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500;"));
    col->addWidget(caption);
    col->addWidget(new DefaultSizedBox(15, this));

    BuscaWidget::Options g;
    g.label = QStringLiteral("Grupo");
    // The search returns the chosen store, while run takes a Task<void>; the wrapping coroutine
    // awaits the search and drops its result. The reference c stays valid across the wait because
    // run's own coroutine holds the shared pointer.
    g.onTap = [this] { run([](ProdutoBuscaWidgetController& c) -> QCoro::Task<void> { co_await c.selecionarGrupo(); }); };
    g.onClear = [this] { run([](ProdutoBuscaWidgetController& c) { return c.setGrupo(nullptr); }); };
    grupo_ = new BuscaWidget(std::move(g), this);
    col->addWidget(grupo_);
    col->addWidget(new DefaultSizedBox(15, this));

    BuscaWidget::Options s;
    s.label = QStringLiteral("Subgrupo");
    s.onTap = [this] {
        run([](ProdutoBuscaWidgetController& c) -> QCoro::Task<void> { co_await c.selecionarSubgrupo(); });
    };
    s.onClear = [this] { run([](ProdutoBuscaWidgetController& c) { return c.setSubgrupo(nullptr); }); };
    subgrupo_ = new BuscaWidget(std::move(s), this);
    col->addWidget(subgrupo_);
    col->addWidget(new DefaultSizedBox(15, this));

    // Both fields follow the choice, also when code changes it.
    auto* ctl = controller_.get();
    QPointer<ProdutoBuscaWidget> self(this);
    auto grupoText = [ctl] {
        const auto& gr = ctl->grupo();
        return gr ? gr->descricao().value_or(QString()) : QString();
    };
    auto subgrupoText = [ctl] {
        const auto& sg = ctl->subgrupo();
        return sg ? sg->descricao().value_or(QString()) : QString();
    };
    // Presence is followed apart from the text: a group without a description gives an empty text
    // but must still show its clear button and open the subgroup field.
    auto temGrupo = [ctl] { return static_cast<bool>(ctl->grupo()); };
    auto temSubgrupo = [ctl] { return static_cast<bool>(ctl->subgrupo()); };
    auto applyGrupo = [self](const QString& t) {
        if (self) self->grupo_->setText(t);
    };
    auto applySubgrupo = [self](const QString& t) {
        if (self) self->subgrupo_->setText(t);
    };
    auto applyTemGrupo = [self](bool v) {
        if (!self) return;
        // One flag drives both fields: without a group there is nothing to clear and no subgroup
        // to look for.
        self->grupo_->setShowClear(v);
        self->subgrupo_->setFieldEnabled(v);
    };
    auto applyTemSubgrupo = [self](bool v) {
        if (self) self->subgrupo_->setShowClear(v);
    };
    // The controller may arrive with a choice already made, so its current state is written to the
    // fields before the reactions are set up.
    applyGrupo(grupoText());
    applySubgrupo(subgrupoText());
    applyTemGrupo(temGrupo());
    applyTemSubgrupo(temSubgrupo());
    // The getters hold a bare controller pointer. That works because reactions_ is declared after
    // controller_ and is therefore destroyed before it; keep that order. Storing them as
    // shared_ptr<void> lets text and bool reactions share one vector, each still deleted as its
    // real type.
    reactions_.push_back(std::make_shared<Reaction<QString>>(grupoText, applyGrupo));
    reactions_.push_back(std::make_shared<Reaction<QString>>(subgrupoText, applySubgrupo));
    reactions_.push_back(std::make_shared<Reaction<bool>>(temGrupo, applyTemGrupo));
    reactions_.push_back(std::make_shared<Reaction<bool>>(temSubgrupo, applyTemSubgrupo));
}

void ProdutoBuscaWidget::run(std::function<QCoro::Task<void>(ProdutoBuscaWidgetController&)> operation)
{
    // Controller, operation and widget are passed as parameters, not captured: the lambda object
    // is gone when this statement ends, while parameters are kept in the coroutine's frame until
    // it finishes.
    detach([](std::shared_ptr<ProdutoBuscaWidgetController> c,
              std::function<QCoro::Task<void>(ProdutoBuscaWidgetController&)> op,
              QPointer<QWidget> w) -> QCoro::Task<void> {
        // co_await is not allowed inside a catch block, so the exception is kept and shown after
        // it. The widget may have been destroyed during the wait, hence the check on w.
        std::exception_ptr error;
        try {
            co_await op(*c);
        } catch (...) {
            error = std::current_exception();
        }
        if (error && w) co_await ErrorDialog::show(w, error);
    }(controller_, std::move(operation), QPointer<QWidget>(this)));
}
