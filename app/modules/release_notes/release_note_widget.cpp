/*
 * Draws one release note as a column of labels and runs the dialog that announces it. The
 * constructor lays out both sections, with addItem recursing into sub-items.
 * exibirNovidadesSeNecessario decides whether the note is due and starts show, which measures the
 * widget to size the dialog; its history button starts verHistoricoSobre. These coroutines suspend
 * while other windows are open, so the history step holds the dialog in a QPointer and tests it
 * again after waiting.
 */
#include "modules/release_notes/release_note_widget.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/app_config/estado_aplicacao.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/stores/observable.h"

namespace {

constexpr int kIndentStep = 10;
const QString kLargeBody = QStringLiteral("font-size: 16px;");

QLabel* texto(const QString& text, const QString& style, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text, so that markup characters in a note appear as written instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

// Hides the dialog while the history page is open over it; it comes back when the page closes.
QCoro::Task<void> ReleaseNoteWidget::verHistoricoSobre(QPointer<DefaultDialog> dialog, AbrirRota abrir)
{
    // Without a router callback or a live dialog there is nothing to do, and the dialog stays
    // visible.
    if (!abrir || !dialog) co_return;
    dialog->setVisible(false);
    const QString path = ReleaseNoteWidget::kRotaHistorico;
    // co_await is not allowed inside a catch handler, so the exception is kept here and shown
    // after the dialog has been restored.
    std::exception_ptr falha;
    try {
        QCoro::Task<void> aberta = abrir(path);
        co_await std::move(aberta);
    } catch (...) {
        falha = std::current_exception();
    }
    // The dialog may have been closed or destroyed during the wait; only one that is still open is
    // brought back.
    if (dialog && !dialog->isClosed()) {
        dialog->setVisible(true);
        dialog->raise();
        dialog->setFocus();
    }
    if (falha && dialog) {
        QCoro::Task<void> erro = ErrorDialog::show(dialog, falha);
        co_await std::move(erro);
    }
}

ReleaseNoteWidget::ReleaseNoteWidget(ReleaseNote note, bool detalhado, QWidget* parent)
    : QWidget(parent), note_(std::move(note)), detalhado_(detalhado)
{
    setObjectName(QStringLiteral("releaseNote"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (detalhado_) {
        layout->addWidget(texto(note_.versao, QStringLiteral("font-size: 17px; font-weight: 500;"), QStringLiteral("versao"), this));
        QLabel* data = texto(note_.data, QString(), QStringLiteral("data"), this);
        data->setProperty("role", "smallBody");
        layout->addWidget(data);
        layout->addSpacing(15);
    }
    auto secao = [&](const QString& titulo, const std::vector<ReleaseNoteItem>& itens, const QString& name) {
        // An empty section adds neither heading nor spacing.
        if (itens.empty()) return;
        if (detalhado_) {
            layout->addWidget(texto(titulo, kLargeBody + QStringLiteral(" font-weight: 500;"), name, this));
            layout->addSpacing(5);
        }
        // With detalhado_ the first level is indented 10 px and its sub-items 20; without it they
        // get 0 and 10, since addItem adds kIndentStep per level.
        for (const ReleaseNoteItem& item : itens) addItem(layout, item, detalhado_ ? kIndentStep : 0, true);
        layout->addSpacing(15);
    };
    secao(QStringLiteral("Melhorias"), note_.melhorias, QStringLiteral("titulo melhorias"));
    secao(QStringLiteral("Correções"), note_.correcoes, QStringLiteral("titulo correcoes"));
}

void ReleaseNoteWidget::addItem(QVBoxLayout* layout, const ReleaseNoteItem& item, int indent, bool firstLevel)
{
    QLabel* label = texto(item.texto.value_or(QString()), firstLevel ? kLargeBody : QString(), QStringLiteral("item"), this);
    label->setContentsMargins(indent, 0, 0, 0);
    layout->addWidget(label);
    layout->addSpacing(10);
    for (const ReleaseNoteItem& sub : item.itens) addItem(layout, sub, indent + kIndentStep, false);
}

// Takes the widest text line over all labels, including the left indent set by addItem and 2 px
// extra. Text is split at line breaks because each part is laid out as its own line.
int ReleaseNoteWidget::larguraNatural() const
{
    int largura = 0;
    for (QLabel* label : findChildren<QLabel*>()) {
        label->ensurePolished();  // the style sheet sets the font
        const QFontMetrics metrics(label->font());
        for (const QString& linha : label->text().split(QLatin1Char('\n')))
            largura = qMax(largura, label->contentsMargins().left() + metrics.horizontalAdvance(linha) + 2);
    }
    return largura;
}

QCoro::Task<void> ReleaseNoteWidget::show(QWidget* context, ReleaseNote note, AbrirRota abrir)
{
    DefaultDialog::Options options;
    options.title = QStringLiteral("Novidades da versão ") + note.versao;
    options.showCancelButton = false;
    options.key = QStringLiteral("dialog novidades da versao");
    options.actions = {
        DialogAction::text(QStringLiteral("VER HISTÓRICO COMPLETO"),
                           [abrir](DefaultDialog& d) { detach(verHistoricoSobre(QPointer<DefaultDialog>(&d), abrir)); },
                           QStringLiteral("btn ver historico completo")),
        DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(true); },
                           QStringLiteral("btn ok dialog novidades da versao")),
    };
    auto* content = new ReleaseNoteWidget(note, false);
    // As wide as the longest line, up to 800 px with the dialog's side margins; longer lines wrap.
    constexpr int kLarguraMaxima = 800, kMargens = 48;
    // A longest line of 500 px gives 548, one of 100 px is raised from 148 to 320, and one of 900
    // px is cut from 948 to 800 and wraps.
    options.width = qMin(kLarguraMaxima, qMax(content->larguraNatural() + kMargens, 320));
    content->setMinimumWidth(*options.width - kMargens);  // so its height is that of the lines as laid out
    auto* dialog = new DefaultDialog(context, content, options);
    co_await dialog->showAndWait();
}

QCoro::Task<void> ReleaseNoteWidget::exibirNovidadesSeNecessario(QWidget* context, IEstadoAplicacao& controller,
                                                                AbrirRota abrir)
{
    std::exception_ptr erro;
    try {
        std::optional<AppConfigDto> config = controller.config.appConfig();
        // Without the settings row there is nowhere to remember the version: the note would
        // come back at every visit.
        const std::optional<ReleaseNote>& nota = controller.releaseNoteAtual();
        // An unset stored version differs from any real one, so a settings row that has never
        // recorded a version also shows the note.
        if (config && nota && config->ultimoHistoricoVersoesExibido != std::optional<QString>(nota->versao)) {
            // Because the dialog is detached, the version is recorded while it is still open,
            // whichever way the user closes it later. show takes the note by value, so its copy
            // does not depend on the controller.
            detach(show(context, *nota, abrir));
            config->ultimoHistoricoVersoesExibido = nota->versao;
            controller.updateConfig(*config);
        }
    } catch (...) {
        erro = std::current_exception();
    }
    // Shown outside the handler for the same reason as in verHistoricoSobre: a catch block cannot
    // co_await.
    if (erro) {
        QCoro::Task<void> dialogo = ErrorDialog::show(context, erro);
        co_await std::move(dialogo);
    }
}
