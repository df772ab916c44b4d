/*
 * Lays out one settings row: a check box, with a wrapped subtitle below it when one is given. A
 * change of the box leaves as the row's own toggled signal, except when it comes from
 * setCheckedQuietly.
 */
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

SwitchLinhaWidget::SwitchLinhaWidget(const QString& titulo, const QString& subtitulo, QWidget* parent)
    : QWidget(parent), check_(new QCheckBox(titulo))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(2);
    check_->setCursor(Qt::PointingHandCursor);
    col->addWidget(check_);
    if (!subtitulo.isEmpty()) {
        subtitulo_ = new QLabel(subtitulo);
        subtitulo_->setProperty("role", "smallBody");
        subtitulo_->setWordWrap(true);
        // Under the title, past the indicator.
        subtitulo_->setContentsMargins(26, 0, 0, 0);
        col->addWidget(subtitulo_);
    }
    connect(check_, &QCheckBox::toggled, this, &SwitchLinhaWidget::toggled);
}

bool SwitchLinhaWidget::isChecked() const { return check_->isChecked(); }

void SwitchLinhaWidget::setCheckedQuietly(bool on)
{
    // Holds back the box's toggled until the function returns, so the signal forwarded in the
    // constructor does not fire either.
    const QSignalBlocker b(check_);
    check_->setChecked(on);
}
