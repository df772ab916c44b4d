/*
 * Shows how far a download has come, with a busy stripe, a title and a bar with its percentage on
 * top. The content is built by a free function because the base class needs it before this
 * object's members exist; the constructor then finds the bar and label by object name. Progress
 * reports are passed to the dialog's own thread, and the widgets are changed only there.
 */
#include "shared/components/dialogs/app_updating_dialog.h"

#include <cmath>

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QWidget* conteudoAtualizacao()
{
    auto* c = new QWidget;
    auto* col = new QVBoxLayout(c);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* ocupado = new QProgressBar(c);
    ocupado->setObjectName(QStringLiteral("indicadorAtualizacao"));
    // An empty range makes QProgressBar show a moving busy indicator instead of a value.
    ocupado->setRange(0, 0);
    ocupado->setTextVisible(false);
    ocupado->setFixedHeight(4);
    col->addWidget(ocupado);
    auto* titulo = new QLabel(QStringLiteral("Baixando atualizador"), c);
    titulo->setAlignment(Qt::AlignCenter);
    col->addWidget(titulo);

    auto* area = new QWidget(c);
    area->setFixedSize(500, 20);
    auto* pilha = new QStackedLayout(area);
    pilha->setStackingMode(QStackedLayout::StackAll);
    auto* barra = new QProgressBar(area);
    barra->setObjectName(QStringLiteral("barraAtualizacao"));
    // A thousand steps let the bar move by tenths of a percent.
    barra->setRange(0, 1000);
    barra->setValue(0);
    barra->setTextVisible(false);
    barra->setFixedSize(500, 20);
    barra->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(81, 61, 170, 120); border: none; border-radius: 4px; }"
                                        "QProgressBar::chunk { background: #513daa; border-radius: 4px; }"));
    auto* percentual = new QLabel(QStringLiteral("0%"), area);
    percentual->setObjectName(QStringLiteral("percentualAtualizacao"));
    percentual->setAlignment(Qt::AlignCenter);
    percentual->setStyleSheet(QStringLiteral("color: white; font-weight: 600; background: transparent;"));
    // The order matters: the first widget added becomes the current one, and StackAll keeps that
    // in front. Added second, the label would lie behind the bar.
    pilha->addWidget(percentual);
    pilha->addWidget(barra);
    col->addWidget(area, 0, Qt::AlignHCenter);
    return c;
}

DefaultDialog::Options opcoesAtualizacao()
{
    DefaultDialog::Options o;
    o.showCancelButton = false;
    o.key = QStringLiteral("appUpdatingDialog");
    return o;
}

}  // namespace

AppUpdatingDialog::AppUpdatingDialog(QWidget* context) : DefaultDialog(context, conteudoAtualizacao(), opcoesAtualizacao())
{
    setBarrierDismissible(false);
    // These names must match the ones set in conteudoAtualizacao(); otherwise the pointers stay
    // null and progress is silently not shown.
    barra_ = findChild<QProgressBar*>(QStringLiteral("barraAtualizacao"));
    percentual_ = findChild<QLabel*>(QStringLiteral("percentualAtualizacao"));
}

QString AppUpdatingDialog::textoPercentual(qint64 baixado, qint64 tamanho)
{
    // The total may be unknown or zero, which would make the division meaningless.
    if (tamanho <= 0) return QStringLiteral("0%");
    // Rounds to the nearest whole number: 1 of 3 gives 33%, 2 of 3 gives 67%.
    return QString::number(std::llround(double(baixado) / double(tamanho) * 100.0)) + QLatin1Char('%');
}

QString AppUpdatingDialog::percentual() const { return percentual_ ? percentual_->text() : QString(); }

void AppUpdatingDialog::progresso(qint64 baixado, qint64 tamanho)
{
    QPointer<AppUpdatingDialog> self(this);
    // Runs at once when called on the dialog's thread and is queued from any other. A call still
    // waiting when the dialog is destroyed has no effect.
    QMetaObject::invokeMethod(this, [self, baixado, tamanho] {
        if (self) self->mostrar(baixado, tamanho);
    });
}

void AppUpdatingDialog::mostrar(qint64 baixado, qint64 tamanho)
{
    // The share is held between 0 and 1 before scaling, so a count beyond the total leaves the bar
    // full; 1 of 3 gives 333.
    if (barra_) barra_->setValue(tamanho > 0 ? int(std::clamp(double(baixado) / double(tamanho), 0.0, 1.0) * 1000) : 0);
    if (percentual_) percentual_->setText(textoPercentual(baixado, tamanho));
}
