/*
 * Builds a caption and a text field whose typed text goes to the controller, while the caption and
 * visibility follow the controller's settings. Both are first set directly and then kept current
 * by two reactions. The load starts after those are in place, so a stored row that replaces the
 * default settings reaches the screen through them.
 */
#include "modules/administrativo/config_mesas_comandas/components/buscar_mesas_comandas_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/components/widgets/basic_widgets.h"

BuscarMesasComandasWidget::BuscarMesasComandasWidget(std::shared_ptr<BuscarMesasComandasWidgetController> controller,
                                                     QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The settings hide this inner widget, not the outer one, whose own visibility stays with the
    // parent.
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    caption_ = new QLabel(content_);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500;"));
    col->addWidget(caption_);
    col->addSpacing(15);
    edit_ = new QLineEdit(content_);
    edit_->setObjectName(QStringLiteral("identificador"));
    edit_->setMinimumHeight(44);
    edit_->setText(controller_->identificador().value_or(QString()));
    col->addWidget(edit_);
    col->addWidget(new DefaultSizedBox(15, content_));

    // textEdited fires for user input but not for setText, so the initial fill above is not
    // written back.
    connect(edit_, &QLineEdit::textEdited, this, [c = controller_](const QString& t) { c->setIdentificador(t); });

    auto* ctl = controller_.get();
    QPointer<BuscarMesasComandasWidget> self(this);
    auto applyCaption = [self](bool comanda) {
        if (self) self->caption_->setText(comanda ? QStringLiteral("Comanda") : QStringLiteral("Mesa"));
    };
    auto applyShown = [self](bool shown) {
        if (self) self->content_->setVisible(shown);
    };
    applyCaption(ctl->isComandaOrMesa());
    applyShown(ctl->config()->habilitado());
    // The getters hold a bare controller pointer: reactions_ is declared after controller_ and is
    // therefore destroyed before it.
    reactions_.push_back(std::make_shared<Reaction<bool>>([ctl] { return ctl->isComandaOrMesa(); }, applyCaption));
    reactions_.push_back(std::make_shared<Reaction<bool>>([ctl] { return ctl->config()->habilitado(); }, applyShown));
    // Not awaited: the field shows once the settings are read.
    detach([](std::shared_ptr<BuscarMesasComandasWidgetController> c) -> QCoro::Task<void> { co_await c->load(); }(
        controller_));
}

// isHidden reads the widget's own flag, so the answer holds even before the window is shown, when
// isVisible would be false.
bool BuscarMesasComandasWidget::contentShown() const { return !content_->isHidden(); }
