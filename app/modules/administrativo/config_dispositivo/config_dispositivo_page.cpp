/*
 * Shows the device settings page and the dialog that confirms the XML purge. Clicks start detached
 * coroutines that call the controller, and reactions bring the controller's observable values back
 * to the widgets. The page logs its failures, while the dialog shows them and stays open. Since a
 * widget can be destroyed during an await, the coroutines copy what they need beforehand and use a
 * QPointer where they must touch the dialog again.
 */
#include "modules/administrativo/config_dispositivo/config_dispositivo_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/scaffolds/page_body.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/services/logger.h"

namespace {

// The same red as the #d32f2f written in the style sheets below; they change together.
const QColor kVermelhoRisco(0xD3, 0x2F, 0x2F);

QLabel* rotuloDispositivo(const QString& text, QWidget* parent, const QString& style = QString())
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// Rethrows to recover the exception's type, because the logger takes a std::exception. Anything of
// another type is dropped without a log. The pointer must not be null, which holds for the
// callers, as they pass std::current_exception() from inside a handler.
void logarFalhaDispositivo(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    } catch (...) {
    }
}

}  // namespace

ConfigDispositivoPage::ConfigDispositivoPage(std::shared_ptr<ConfigDispositivoController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("configDispositivoPage"));
    setProperty("page", true);
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBarWidget(QStringLiteral("Configurações do dispositivo"), {}, this));

    body_ = new QStackedWidget(this);
    loading_ = new LoadWidget(true, QString(), true);
    // The loading widget must be added first: the loading reaction picks stack index 0 for it and
    // 1 for the content added further down.
    body_->addWidget(loading_);

    // One centred column at most 800 wide, as the form pages: the texts and the wide red button
    // do not run across a full-HD window.
    QWidget* conteudo = nullptr;
    // The call fills conteudo with the inner widget and returns the scroll area, which is what
    // goes into the stack. The cast that follows needs the inner layout to be a QVBoxLayout.
    QWidget* scroll = PageBody::scrollable(this, conteudo, 800, false);
    auto* col = static_cast<QVBoxLayout*>(conteudo->layout());
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(12);

    auto* tile = new QWidget(conteudo);
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    switch_ = new QCheckBox(tile);
    switch_->setObjectName(QStringLiteral("switchManterTela"));
    tileRow->addWidget(switch_, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->addWidget(rotuloDispositivo(QStringLiteral("Manter tela sempre ativa"), tile, QStringLiteral("font-weight: 600;")));
    textos->addWidget(rotuloDispositivo(QStringLiteral("A tela ficará sempre ligada enquanto estiver com o aplicativo aberto"),
                                        tile, QStringLiteral("color: #616161;")));
    tileRow->addLayout(textos, 1);
    col->addWidget(tile);

    auto* divisor = new QFrame(conteudo);
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    col->addWidget(divisor);

    auto* risco = new QHBoxLayout;
    auto* iconeRisco = new QLabel(conteudo);
    iconeRisco->setPixmap(AppIcons::pixmap(AppIcons::Kind::warning, kVermelhoRisco, 24, devicePixelRatioF()));
    risco->addWidget(iconeRisco);
    risco->addWidget(rotuloDispositivo(QStringLiteral("Zona de risco"), conteudo,
                                       QStringLiteral("color: #d32f2f; font-weight: 600; font-size: 16px;")),
                     1);
    col->addLayout(risco);
    col->addWidget(rotuloDispositivo(QStringLiteral("Limpar XMLs de notas fiscais"), conteudo, QStringLiteral("font-weight: 600;")));
    col->addWidget(rotuloDispositivo(QStringLiteral("Remove do banco local todos os XMLs de notas fiscais emitidas, liberando "
                                                    "espaço de armazenamento no dispositivo."),
                                     conteudo));
    col->addWidget(rotuloDispositivo(QStringLiteral("Essa ação é irreversível e pode causar perda de dados caso as notas não "
                                                    "estejam sincronizadas ou salvas em backup."),
                                     conteudo, QStringLiteral("color: #d32f2f;")));
    apagar_ = new QPushButton(QStringLiteral("Apagar XMLs e liberar espaço"), conteudo);
    apagar_->setObjectName(QStringLiteral("Btn apagar xmls"));
    apagar_->setCursor(Qt::PointingHandCursor);
    apagar_->setMinimumHeight(44);
    apagar_->setStyleSheet(QStringLiteral("QPushButton { background: #d32f2f; color: white; border: none; border-radius: 22px; "
                                          "font-weight: 600; } QPushButton:hover { background: #c62828; }"));
    col->addWidget(apagar_);
    body_->addWidget(scroll);
    layout->addWidget(body_, 1);

    // Uses clicked and not toggled: setChecked() from the reaction emits toggled but never
    // clicked, so showing a loaded value does not save it again.
    connect(switch_, &QCheckBox::clicked, this, [this](bool v) { detach(alterarManterTela(v)); });
    connect(apagar_, &QPushButton::clicked, this, [this] {
        auto* dialog = new LimparXmlsDialog(this, controller_);
        // The dialog is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures would die with this temporary lambda. The QPointer
        // turns null if the dialog is destroyed.
        detach([](QPointer<LimparXmlsDialog> d) -> QCoro::Task<void> {
            if (d) co_await d->showAndWait();
        }(dialog));
    });

    // The raw pointer is enough for the reactions, because they are declared after controller_ and
    // so are destroyed before it.
    auto* c = controller_.get();
    // Reactions run on changes only, so the widgets start out matching the controller: loading is
    // true with index 0 on show, and the option is false with the box unchecked.
    loadingReaction_ = std::make_unique<Reaction<bool>>([c] { return c->loading.value(); }, [this](const bool& v) {
        loading_->setShown(v);
        body_->setCurrentIndex(v ? 0 : 1);
    });
    switchReaction_ = std::make_unique<Reaction<bool>>([c] { return c->configStore.manterTelaSempreAtiva.value(); },
                                                       [this](const bool& v) { switch_->setChecked(v); });
    // Started last, so that the reactions are already in place when the load changes the values
    // they watch.
    detach(carregar());
}

ConfigDispositivoPage::~ConfigDispositivoPage() = default;

bool ConfigDispositivoPage::carregando() const { return controller_->loading.peek(); }

QCoro::Task<void> ConfigDispositivoPage::carregar()
{
    // A failed read is not shown: the page stays on the defaults and the error goes to the log.
    auto controller = controller_;
    try {
        co_await controller->load();
    } catch (...) {
        logarFalhaDispositivo(std::current_exception());
    }
}

QCoro::Task<void> ConfigDispositivoPage::alterarManterTela(bool value)
{
    // Holds the controller through the save, as in carregar(). A failure is only logged, with no
    // message on the screen.
    auto controller = controller_;
    try {
        co_await controller->onManterTelaSempreAtivaChanged(value);
    } catch (...) {
        logarFalhaDispositivo(std::current_exception());
    }
}

// Both words take the plural together: 1 gives "1 dado pendente para envio", 3 gives "3 dados
// pendentes para envio". Zero would read as singular, but the banner is hidden then.
QString LimparXmlsDialog::textoPendentes(int qtd)
{
    const QString s = qtd > 1 ? QStringLiteral("s") : QString();
    return QString::number(qtd) + QStringLiteral(" dado") + s + QStringLiteral(" pendente") + s + QStringLiteral(" para envio");
}

// Zero and negative counts share the "nothing to delete" message; 1 has its own singular sentence,
// and 5 gives "5 notas fiscais foram excluídas do dispositivo."
QString LimparXmlsDialog::textoResultado(int qtd)
{
    if (qtd <= 0) return QStringLiteral("Não há notas fiscais para serem excluídas do dispositivo.");
    if (qtd == 1) return QStringLiteral("1 nota fiscal foi excluída do dispositivo.");
    return QString::number(qtd) + QStringLiteral(" notas fiscais foram excluídas do dispositivo.");
}

// Static because it runs in the constructor's initialiser list, before the base exists. It may
// store self for the click handler but must not read through it.
DefaultDialog::Options LimparXmlsDialog::opcoes(LimparXmlsDialog* self)
{
    Options o;
    o.title = QStringLiteral("Limpar XMLs");
    o.key = QStringLiteral("limparXmlsDialog");
    o.width = 460;
    o.actions = {DialogAction{[self](DefaultDialog& dialog) -> QWidget* {
        auto* b = new QPushButton(QStringLiteral("CONFIRMAR"));
        b->setObjectName(QStringLiteral("btn confirmar"));
        b->setProperty("variant", "text");
        b->setCursor(Qt::PointingHandCursor);
        // Built while the base dialog is made, before this dialog's members exist: the
        // dialog finds the button once it is constructed.
        QObject::connect(b, &QPushButton::clicked, &dialog, [self] { detach(self->confirmarLimpeza()); });
        return b;
    }}};
    return o;
}

LimparXmlsDialog::LimparXmlsDialog(QWidget* context, std::shared_ptr<ConfigDispositivoController> controller)
    : DefaultDialog(context, new QWidget, opcoes(this)), controller_(std::move(controller))
{
    setBarrierDismissible(false);
    QWidget* c = content();
    auto* col = new QVBoxLayout(c);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    bannerBox_ = new QFrame(c);
    bannerBox_->setObjectName(QStringLiteral("bannerPendentes"));
    // The id selector limits the border to the frame itself, so the labels inside do not inherit
    // it.
    bannerBox_->setStyleSheet(QStringLiteral("#bannerPendentes { background: #fff8e1; border: 1px solid #ffb300; border-radius: 8px; }"));
    auto* bannerRow = new QHBoxLayout(bannerBox_);
    auto* icone = new QLabel(bannerBox_);
    icone->setPixmap(AppIcons::pixmap(AppIcons::Kind::warning, QColor(0xFF, 0x8F, 0x00), 22, devicePixelRatioF()));
    bannerRow->addWidget(icone);
    banner_ = new QLabel(bannerBox_);
    banner_->setStyleSheet(QStringLiteral("color: #8d6e00; background: transparent; border: none;"));
    bannerRow->addWidget(banner_, 1);
    col->addWidget(bannerBox_);

    col->addWidget(rotuloDispositivo(
        QStringLiteral("Tem certeza que deseja limpar todos os arquivos XML armazenados no dispositivo?"), c));
    col->addWidget(rotuloDispositivo(
        QStringLiteral("Digite seu ") + controller_->labelCpfCnpj() + QStringLiteral(" para confirmar:"), c));
    campo_ = new QLineEdit(c);
    campo_->setObjectName(QStringLiteral("campoDocumento"));
    campo_->setPlaceholderText(QStringLiteral("Somente números"));
    // The limit is read once, when the dialog is built: 14 for a CNPJ, 11 otherwise.
    campo_->setMaxLength(controller_->validLength());
    campo_->setInputMethodHints(Qt::ImhDigitsOnly);
    // The input hint only advises on-screen keyboards; the validator is what rejects non-digits
    // from typing and pasting. The pattern also accepts an empty field, so the text can be
    // cleared.
    campo_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), campo_));
    col->addWidget(campo_);
    connect(campo_, &QLineEdit::textChanged, this, [this] { atualizarConfirmar(); });
    // The name must equal the one set in opcoes(), otherwise the pointer stays null and the
    // button's state is never updated.
    confirmar_ = findChild<QPushButton*>(QStringLiteral("btn confirmar"));
    atualizarConfirmar();

    auto* ctrl = controller_.get();
    auto mostrarPendentes = [this](const int& qtd) {
        banner_->setText(textoPendentes(qtd));
        bannerBox_->setVisible(qtd > 0);
    };
    // A reaction runs on changes only: the count as it is now is shown first.
    mostrarPendentes(ctrl->qtdDadosPendentes());
    pendentesReaction_ = std::make_unique<Reaction<int>>([ctrl] { return ctrl->qtdDadosPendentes(); }, mostrarPendentes);
    // Focus waits for the next turn of the event loop, after construction has ended. With the
    // field as context, the timer is dropped if the field is destroyed first.
    QTimer::singleShot(0, campo_, [campo = QPointer<QLineEdit>(campo_)] {
        if (campo) campo->setFocus();
    });
}

LimparXmlsDialog::~LimparXmlsDialog() = default;

void LimparXmlsDialog::atualizarConfirmar()
{
    if (!confirmar_ || !campo_) return;
    // Looks at the length only: for a CNPJ, 13 digits keep the button off and 14 turn it on.
    // Whether the digits are the right ones is decided by the controller on confirmation.
    confirmar_->setEnabled(!executando_ && campo_->text().trimmed().size() == controller_->validLength());
}

QCoro::Task<void> LimparXmlsDialog::confirmarLimpeza()
{
    // A second start during a purge ends here, before any state changes.
    if (executando_ || !confirmar_->isEnabled()) co_return;
    QPointer<LimparXmlsDialog> self(this);
    auto controller = controller_;
    // The text and the parent are read now, because after the await this dialog may no longer
    // exist.
    const QString texto = campo_->text();
    QWidget* contexto = parentWidget();
    // Set before the refresh, which reads it to switch the button off.
    executando_ = true;
    atualizarConfirmar();
    // C++ does not allow co_await inside a catch block, so the exception is kept here and shown
    // after it.
    std::exception_ptr error;
    int limpas = 0;
    try {
        // A named local, so the lambda and its captures live in this frame until the coroutine it
        // creates has finished.
        std::function<QCoro::Task<int>(LoadingDialogController&)> operacao =
            [controller, texto](LoadingDialogController& progresso) -> QCoro::Task<int> {
            // The callback copies this pointer, which is valid only while the loading dialog's
            // controller exists, so it must not be called after the operation ends.
            LoadingDialogController* p = &progresso;
            const int n = co_await controller->onConfirmLimparXmls(texto, [p](const QString& m) { p->setMessage(m); });
            co_return n;
        };
        limpas = co_await LoadingDialog::inProgress<int>(contexto, QStringLiteral("Aguarde..."), operacao);
    } catch (...) {
        error = std::current_exception();
    }
    // Runs on success and on failure, so after an error the user can correct the document and
    // confirm again.
    if (self) {
        self->executando_ = false;
        self->atualizarConfirmar();
    }
    if (error) {
        // The dialog stays open with what was typed.
        co_await ErrorDialog::show(contexto, error);
        co_return;
    }
    co_await InfoDialog::ok(contexto, textoResultado(limpas), QString());
    // Tested again because the dialog could also have been destroyed while the result message was
    // open.
    if (self) self->dismiss();
}
