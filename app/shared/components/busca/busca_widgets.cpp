/*
 * Builds the caption and field shared by the entity lookups and ties them to outside state through
 * reactions kept in reactions_. A subclass calls build before follow, because follow writes to
 * busca_ at once. The visible parts sit in content_, so hiding them does not hide the outer
 * widget.
 */
#include "shared/components/busca/busca_widgets.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/components/busca/busca_widget.h"
#include "shared/components/widgets/basic_widgets.h"

EntidadeBuscaWidget::EntidadeBuscaWidget(const QString& caption, Layout layout, QWidget* parent)
    : QWidget(parent), captionText_(caption), layout_(layout)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    outer->addWidget(content_);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    caption_ = new QLabel(caption, content_);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500;"));
    column_->addWidget(caption_);
    column_->addSpacing(15);
}

void EntidadeBuscaWidget::build(std::function<void()> onTap, std::function<void()> onClear)
{
    if (layout_.spacerAfterCaption) column_->addWidget(new DefaultSizedBox(15, content_));
    BuscaWidget::Options o;
    o.label = captionText_;
    o.onTap = std::move(onTap);
    o.onClear = std::move(onClear);
    busca_ = new BuscaWidget(std::move(o), content_);
    column_->addWidget(busca_);
    if (layout_.trailingSpacer) column_->addWidget(new DefaultSizedBox(15, content_));
}

void EntidadeBuscaWidget::setContentShown(bool shown) { content_->setVisible(shown); }
// Reads the own flag of content_, so the answer is right even before the window is shown.
bool EntidadeBuscaWidget::contentShown() const { return !content_->isHidden(); }

void EntidadeBuscaWidget::follow(std::function<QString()> text)
{
    // Has to come before the move below, which takes the function out of `text`.
    busca_->setText(text());
    QPointer<BuscaWidget> field(busca_);
    // The weak pointer turns a late run into a no-op instead of a write to a deleted field.
    reactions_.push_back(std::make_shared<Reaction<QString>>(std::move(text), [field](const QString& t) {
        if (field) field->setText(t);
    }));
}

void EntidadeBuscaWidget::followFlag(std::function<bool()> value, std::function<void(bool)> apply)
{
    apply(value());
    QPointer<EntidadeBuscaWidget> self(this);
    // Once this widget is gone `apply` is skipped, so it may use the widget freely.
    reactions_.push_back(std::make_shared<Reaction<bool>>(std::move(value), [self, apply](const bool& v) {
        if (self) apply(v);
    }));
}
