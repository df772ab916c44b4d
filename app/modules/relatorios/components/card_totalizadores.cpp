/*
 * Builds the card once in the constructor, as two columns that each set a small caption over a
 * large value; afterwards setValores only swaps the four texts. The labels get the card as parent
 * through the layouts, so the card frees them.
 */
#include "modules/relatorios/components/card_totalizadores.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* rotulo(Qt::Alignment a)
{
    auto* l = new QLabel;
    l->setAlignment(a);
    l->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px; background: transparent;"));
    return l;
}

QLabel* valor(Qt::Alignment a)
{
    auto* l = new QLabel;
    l->setAlignment(a);
    l->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; background: transparent;"));
    return l;
}

}  // namespace

CardTotalizadores::CardTotalizadores(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("cardTotalizadores"));
    // The id selector keeps the border off the labels: QLabel is itself a QFrame, and a rule
    // without a selector would reach the children too.
    setStyleSheet(QStringLiteral("#cardTotalizadores { background: white; border: 1px solid #E0E0E0; border-radius: 16px; }"));
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(15, 15, 15, 15);
    linha->setSpacing(12);
    auto* esq = new QVBoxLayout;
    esq->setSpacing(2);
    leftLabel_ = rotulo(Qt::AlignLeft);
    leftValue_ = valor(Qt::AlignLeft);
    // The left pair gives way first when the card is narrow.
    leftLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    leftValue_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    esq->addWidget(leftLabel_);
    esq->addWidget(leftValue_);
    auto* dir = new QVBoxLayout;
    dir->setSpacing(2);
    rightLabel_ = rotulo(Qt::AlignRight);
    rightValue_ = valor(Qt::AlignRight);
    dir->addWidget(rightLabel_);
    dir->addWidget(rightValue_);
    // The right column takes just its size hint and the left gets all the rest, which the Ignored
    // policy lets shrink to nothing.
    linha->addLayout(esq, 1);
    linha->addLayout(dir, 0);
}

void CardTotalizadores::setValores(const QString& leftLabel, const QString& leftValue, const QString& rightLabel, const QString& rightValue)
{
    leftLabel_->setText(leftLabel);
    leftValue_->setText(leftValue);
    rightLabel_->setText(rightLabel);
    rightValue_->setText(rightValue);
}
