/*
 * Asks the operator to confirm sending a fiscal document, in the homologation or the production
 * environment, or to justify offline contingency. Each show() builds its content, passes it to a
 * DefaultDialog and awaits the close, turning the result into a plain bool or an optional text. In
 * the production dialog the label, the button and the Enter key all depend on the same
 * remaining-time calculation over relogio(), while a timer only refreshes what is seen.
 */
#include "modules/pdv/components/confirmacoes_nota_dialogs.h"

#include <cmath>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/widgets/app_icons.h"

namespace {
// QColor ignores the alpha bits of a plain RGB number, so six digits still give an opaque colour.
const QColor kVermelhoEscuro(0xB71C1C);

QLabel* iconeAviso(int tamanho, const QColor& cor)
{
    auto* l = new QLabel;
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(AppIcons::pixmap(AppIcons::Kind::warning, cor, tamanho, 2.0));
    l->setObjectName(QStringLiteral("iconeAviso"));
    return l;
}

// Describes the button through a factory, which tests `habilitado` only once, when the button is
// made; an empty function means enabled from the start. A later change is up to the caller, who
// finds the button by its object name, as the production countdown does.
DialogAction confirmarNota(std::function<bool()> habilitado)
{
    return DialogAction{[habilitado](DefaultDialog& d) -> QWidget* {
        auto* b = new QPushButton(QStringLiteral("CONFIRMAR"));
        b->setObjectName(QStringLiteral("Btn Confirmar"));
        b->setProperty("variant", "text");
        b->setCursor(Qt::PointingHandCursor);
        b->setEnabled(!habilitado || habilitado());
        QObject::connect(b, &QPushButton::clicked, &d, [&d] {
            // A click that arrives while the dialog is already closing is ignored.
            if (!d.closing()) d.closeWith(true);
        });
        return b;
    }};
}
}  // namespace

QCoro::Task<bool> DialogConfirmarHomologacao::show(QWidget* context, EnumModelo modelo)
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setSpacing(12);
    col->addWidget(iconeAviso(56, QColor(0xF9A825)));
    auto* texto = new QLabel(Modelo::descricao(modelo) + QStringLiteral(" será transmitida em ambiente de homologação."));
    texto->setObjectName(QStringLiteral("textoHomologacao"));
    texto->setWordWrap(true);
    texto->setAlignment(Qt::AlignCenter);
    col->addWidget(texto);
    DefaultDialog::Options o;
    o.isConfirmation = true;
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.actions = {confirmarNota({})};
    o.key = QStringLiteral("dialogConfirmarHomologacao");
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    d->setBarrierDismissible(false);
    const QVariant r = co_await d->showAndWait();
    // A close without a value converts to false, so only the confirm button gives true.
    co_return r.toBool();
}

// Returns a reference so that the clock can be replaced. The default one starts at its first call;
// its absolute value has no meaning, since the countdown uses only differences between two
// readings.
std::function<qint64()>& DialogConfirmarProducao::relogio()
{
    static std::function<qint64()> r = [] {
        static QElapsedTimer t;
        if (!t.isValid()) t.start();
        return t.elapsed();
    };
    return r;
}

int DialogConfirmarProducao::segundosRestantes(qint64 decorridoMs)
{
    // At 0 ms 5 remain; at 4001 ms 0.999 is left and still shows as 1; at 5000 ms and later the
    // result is 0, never negative. Rounding up means 0 appears only when the full time has passed.
    const double restante = kSegundos - double(decorridoMs) / 1000.0;
    return restante <= 0 ? 0 : int(std::ceil(restante));
}

QCoro::Task<bool> DialogConfirmarProducao::show(QWidget* context, EnumModelo modelo)
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setSpacing(10);
    col->addWidget(iconeAviso(64, kVermelhoEscuro));
    auto* atencao = new QLabel(QStringLiteral("Atenção!"));
    atencao->setAlignment(Qt::AlignCenter);
    atencao->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: %1;").arg(kVermelhoEscuro.name()));
    col->addWidget(atencao);
    // The label is rich text for the bold word, so the description is escaped to be shown
    // literally.
    auto* texto = new QLabel(Modelo::descricao(modelo).toHtmlEscaped() + QStringLiteral(" será transmitida em ambiente de <b>PRODUÇÃO</b>."));
    texto->setObjectName(QStringLiteral("textoProducao"));
    texto->setTextFormat(Qt::RichText);
    texto->setAlignment(Qt::AlignCenter);
    texto->setWordWrap(true);
    col->addWidget(texto);
    auto* aguarde = new QLabel;
    aguarde->setObjectName(QStringLiteral("textoAguarde"));
    aguarde->setAlignment(Qt::AlignCenter);
    aguarde->setStyleSheet(QStringLiteral("color: #757575;"));
    col->addWidget(aguarde);

    // The countdown starts here, just before the dialog is created. The lambda holds only this
    // start time, so its copies in the button, the key handler and the timer agree.
    const qint64 inicio = relogio()();
    auto restantes = [inicio] { return segundosRestantes(relogio()() - inicio); };
    DefaultDialog::Options o;
    o.isConfirmation = true;
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.actions = {confirmarNota([restantes] { return restantes() == 0; })};
    // The dialog does not exist yet while its options are filled, so the key handler keeps the
    // content widget and finds the dialog through it when a key comes.
    o.key = QStringLiteral("dialogConfirmarProducao");
    // Enter confirms like the button, and so not before the countdown ends.
    QPointer<QWidget> dono = conteudo;
    o.onKey = [restantes, dono](QKeyEvent* e) {
        if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return;
        if (restantes() != 0 || !dono) return;
        if (auto* d = qobject_cast<DefaultDialog*>(ModalRoute::of(dono)); d && !d->closing()) d->closeWith(true);
    };
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    d->setBarrierDismissible(false);
    // As a child of the dialog the timer dies with it, so the raw pointers captured below are not
    // used after the dialog is gone.
    auto* timer = new QTimer(d);
    timer->setObjectName(QStringLiteral("contagemProducao"));
    // Short ticks keep the label and the button close to the clock. A late tick does not lengthen
    // the wait, because each one recalculates the time left instead of counting down.
    timer->setInterval(50);
    auto atualizar = [d, aguarde, restantes, timer] {
        const int n = restantes();
        aguarde->setVisible(n != 0);
        aguarde->setText(QStringLiteral("Aguarde %1s para confirmar.").arg(n));
        for (QWidget* w : d->actionWidgets())
            if (w->objectName() == QStringLiteral("Btn Confirmar")) w->setEnabled(n == 0);
        if (n == 0) timer->stop();
    };
    QObject::connect(timer, &QTimer::timeout, d, atualizar);
    // Fills in the label at once instead of leaving it empty until the first tick.
    atualizar();
    timer->start();
    const QVariant r = co_await d->showAndWait();
    co_return r.toBool();
}

std::optional<QString> InformarJustificativaNfceOfflineDialog::validar(const QString& texto)
{
    // Only the emptiness test trims. The length is that of the text as typed, spaces included: 14
    // characters get the message and 15 pass.
    if (texto.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
    if (texto.size() < 15) return QStringLiteral("A justificativa deve ter no mínimo 15 caracteres.");
    return std::nullopt;
}

namespace {
// Each sentence starts with a capital letter, as the operator types.
class JustificativaEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const QString t = e->text();
        // Only a single lowercase letter is changed; control keys, digits and longer input go on
        // untouched.
        if (t.size() == 1 && t[0].isLetter() && t[0].isLower() && inicioDeFrase()) {
            // The text of the event is what gets inserted, so a copy with the capital replaces it;
            // key, modifiers and repeat data stay the same.
            QKeyEvent maiuscula(e->type(), e->key(), e->modifiers(), t.toUpper(), e->isAutoRepeat(), ushort(e->count()));
            QPlainTextEdit::keyPressEvent(&maiuscula);
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }

private:
    bool inicioDeFrase() const
    {
        // Trimming drops the spaces and line breaks between the last sentence and the cursor: "Sem
        // rede. " ends in a full stop and so starts a new sentence. Text after the cursor plays no
        // part.
        const QString antes = toPlainText().left(textCursor().position()).trimmed();
        return antes.isEmpty() || antes.endsWith(QLatin1Char('.')) || antes.endsWith(QLatin1Char('!')) || antes.endsWith(QLatin1Char('?'));
    }
};
}  // namespace

QCoro::Task<std::optional<QString>> InformarJustificativaNfceOfflineDialog::show(QWidget* context, const QString& textoInicial)
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* rotulo = new QLabel(QStringLiteral("* Justificativa de contingência offline"));
    col->addWidget(rotulo);
    auto* campo = new JustificativaEdit;
    campo->setObjectName(QStringLiteral("TextForm Justificativa"));
    campo->setPlainText(textoInicial);
    // Room for three lines of text plus 16 px for the frame and margins.
    campo->setFixedHeight(campo->fontMetrics().lineSpacing() * 3 + 16);
    col->addWidget(campo);
    auto* erro = new QLabel;
    erro->setObjectName(QStringLiteral("erroJustificativa"));
    erro->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    erro->hide();
    col->addWidget(erro);

    DefaultDialog::Options o;
    o.title = QStringLiteral("Habilitar contingência offline");
    o.showCancelButton = false;
    o.width = 600;
    o.key = QStringLiteral("informarJustificativaNfceOfflineDialog");
    o.actions = {DialogAction::text(QStringLiteral("CANCELAR"), [](DefaultDialog& d) { d.dismiss(); }, QStringLiteral("Btn Cancelar")),
                 DialogAction::text(
                     QStringLiteral("HABILITAR"),
                     [campo, erro](DefaultDialog& d) {
                         const QString texto = campo->toPlainText();
                         // Checked only when the button is pressed. A failing text shows its
                         // message and leaves the dialog open with what was typed.
                         if (const auto msg = validar(texto)) {
                             erro->setText(*msg);
                             erro->show();
                             return;
                         }
                         d.closeWith(texto);
                     },
                     QStringLiteral("Btn Habilitar"))};
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    campo->setFocus();
    const QVariant r = co_await d->showAndWait();
    // Anything but a string, such as the empty result of a dismissal, means no justification was
    // given.
    if (r.isNull() || r.typeId() != QMetaType::QString) co_return std::nullopt;
    co_return r.toString();
}
