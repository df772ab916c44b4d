/*
 * Lays out the export form and runs its button. The period widget passes dates to the controller,
 * the form group validates and saves the fields, and an overlay covers the page while the
 * controller works. The page is also the controller's IExportarXmlUi, so during the export control
 * returns here to ask about an incomplete archive.
 */
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_page.h"

#include <exception>

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/date_time_field_widget.h"
#include "shared/components/form/date_time_form_field_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"

ExportarXmlPage::ExportarXmlPage(std::shared_ptr<ExportarXmlController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("exportarXmlPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppBarWidget(QStringLiteral("Exportar XML das notas fiscais")));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* corpo = new QWidget;
    auto* l = new QVBoxLayout(corpo);
    l->setContentsMargins(15, 15, 15, 15);
    l->setSpacing(10);
    auto* nota = new QLabel(QStringLiteral("* Exporta o XML das notas fiscais emitidas pela própria empresa."));
    nota->setObjectName(QStringLiteral("nota"));
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
    l->addWidget(nota);
    auto* titulo = new QLabel(QStringLiteral("Período"));
    titulo->setStyleSheet(QStringLiteral("font-weight: 600;"));
    l->addWidget(titulo);
    ExportarXmlController* c = controller_.get();
    periodo_ = new PeriodoWidget([c](std::optional<QDate> d) { c->setDataInicial(d); },
                                 [c](std::optional<QDate> d) { c->setDataFinal(d); });
    form_ = new FormGroup(this);
    // The date fields join the form group here; validate and save act on them through it.
    periodo_->addTo(*form_);
    l->addWidget(periodo_);
    l->addStretch(1);
    scroll->setWidget(corpo);
    col->addWidget(scroll, 1);

    auto* rodape = new QWidget;
    auto* r = new QVBoxLayout(rodape);
    r->setContentsMargins(15, 10, 15, 15);
    QPointer<ExportarXmlPage> self(this);
    exportar_ = new ButtonWidget([self] {
        if (self) detach(self->exportar());
    }, QStringLiteral("Exportar"), ButtonWidget::Options{.key = QStringLiteral("exportar")});
    exportar_->setObjectName(QStringLiteral("exportar"));
    r->addWidget(exportar_);
    col->addWidget(rodape);

    // The overlay is a child of the page but in no layout, so its size must be set by hand, here
    // and at each resize.
    carregando_ = new LoadWidget(false, QStringLiteral("Criando arquivo para exportação..."), false, this);
    carregando_->setGeometry(rect());
}

QCoro::Task<void> ExportarXmlPage::exportar()
{
    // A second press during an export is ignored. The flag is set before the first await, so no
    // other call can slip in between.
    if (exportando_) co_return;
    if (!form_->validate()) {
        // From now on each change checks its field again, so a corrected date loses its message.
        form_->setAutovalidate(true);
        co_return;
    }
    exportando_ = true;
    QPointer<ExportarXmlPage> self(this);
    carregando_->setShown(true);
    // The form is saved before the controller starts, because exportar reads the dates from the
    // controller straight away.
    form_->save();
    std::exception_ptr erro;
    try {
        QCoro::Task<void> exportando = controller_->exportar(*this);
        co_await std::move(exportando);
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the exception is kept and shown
        // after it.
        erro = std::current_exception();
    }
    // The page may have been destroyed during the await; from here on no member may be touched
    // without this check, and it is repeated after the dialog.
    if (!self) co_return;
    // The overlay stays up over the error dialog and closes once it has been closed.
    if (erro) {
        QCoro::Task<void> mostrando = ErrorDialog::show(this, erro);
        co_await std::move(mostrando);
        if (!self) co_return;
    }
    // Reached after success, refusal and error alike, so the button works again in each case.
    carregando_->setShown(false);
    exportando_ = false;
}

void ExportarXmlPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay covers the whole page, layout or not.
    carregando_->setGeometry(rect());
}

// Awaited by the controller in the middle of exportar, with the overlay still shown.
QCoro::Task<bool> ExportarXmlPage::confirmarIncompleto(QString texto)
{
    QCoro::Task<bool> pergunta = ConfirmDialog::confirm(this, QStringLiteral("Atenção"), texto, QStringLiteral("CONTINUAR"));
    const bool sim = co_await std::move(pergunta);
    co_return sim;
}
