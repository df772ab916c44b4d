/*
 * Provides the connection part of the printer settings: network address, USB or serial port,
 * paired Bluetooth device and paper width. The widgets edit the controller's impressora store,
 * except the width combo, which reports through callbacks. USB and Bluetooth share one pattern:
 * the controller loads dispositivosPareados, a dialog draws rows from it, and a click closes the
 * dialog. The USB dialog returns the port for the widget to store, while the Bluetooth one has the
 * controller store the device before closing. Much of this runs in coroutines, so widgets are held
 * in QPointer and tested again after each wait.
 */
#include "modules/administrativo/impressora_config/components/impressora_conexao_widgets.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include "modules/administrativo/impressora_config/controllers/impressora_config_controller.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/plugins/printer_plugin_base/printer_fila_sistema.h"
#include "shared/services/logger.h"
#include "utilvano/validators/input_validator.h"

namespace {

const QString kHabiliteImpressao = QStringLiteral("Habilite a impressão");

std::optional<QString> campoObrigatorioImpressora(const QString& texto) { return utilvano::InputValidator::required(texto); }

// Makes one clickable device row. The key becomes the object name, by which the row can be found.
QPushButton* linhaDispositivoImpressora(const QString& texto, const QString& key)
{
    auto* b = new QPushButton(texto);
    b->setObjectName(key);
    b->setProperty("variant", "text");
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("text-align: left; color: #212121; font-weight: 400;"));
    return b;
}

// Deleting a layout item does not delete its widget, so both are released here. The widget goes
// through deleteLater, so a row whose click is still being handled isn't destroyed in the middle
// of it.
void limparListaDispositivos(QWidget* lista)
{
    QLayout* l = lista->layout();
    while (QLayoutItem* item = l->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
}

// Expects lista to carry a QVBoxLayout, as the cast is unchecked. Rows show the formatted name,
// but the raw port is what a click returns.
void preencherUsb(QWidget* lista, const std::vector<ImpressoraConfigDto>& dispositivos, QPointer<DefaultDialog> dialogo)
{
    limparListaDispositivos(lista);
    auto* col = static_cast<QVBoxLayout*>(lista->layout());
    if (dispositivos.empty()) {
        col->addWidget(new QLabel(QStringLiteral("Nenhuma impressora conectada")));
        return;
    }
    for (const ImpressoraConfigDto& r : dispositivos) {
        const QString porta = r.portaComunicacao.value_or(QString());
        QPushButton* b = linhaDispositivoImpressora(ImpressoraConfigController::formatPrinterName(porta), porta);
        col->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, b, [dialogo, porta] {
            if (dialogo) dialogo->closeWith(porta);
        });
    }
}

// Reads the devices again and redraws the open dialog. Dialog and list are tested after the wait
// because the user may have closed them meanwhile; a failed reading leaves the old rows in place.
QCoro::Task<void> atualizarUsb(QPointer<DefaultDialog> dialogo, ImpressoraConfigController* c, QPointer<QWidget> lista)
{
    QCoro::Task<bool> listando = DispositivosUsbWidget::listar(dialogo.data(), *c);
    const bool ok = co_await std::move(listando);
    if (ok && dialogo && lista) preencherUsb(lista, c->dispositivosPareados.peek(), dialogo);
}

// Opens a second dialog over the list. A confirmed name closes the first dialog with that text, so
// whoever awaits it can't tell a typed port from a clicked one. Cancelling leaves the list open.
QCoro::Task<void> informarPortaManualmente(QPointer<DefaultDialog> dialogo)
{
    auto* conteudo = new QWidget;
    conteudo->setMinimumWidth(320);
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    auto* campo = new ImpressoraCampoTexto(QStringLiteral("Nome da porta"), QString());
    campo->setLabel(QStringLiteral("Nome da porta"));
    col->addWidget(campo);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Digite o nome da porta");
    o.key = QStringLiteral("dialog nome da porta");
    o.actions << DialogAction::text(
        QStringLiteral("CONFIRMAR"), [campo](DefaultDialog& d) { d.closeWith(campo->text()); }, QStringLiteral("Btn Confirmar"));
    auto* d = new DefaultDialog(dialogo ? dialogo.data() : nullptr, conteudo, std::move(o));
    // A QCoro task starts running when called, so showAndWait is already under way when the field
    // takes the focus; awaiting it at once would put the focus call after the dialog had closed.
    QCoro::Task<QVariant> aberta = d->showAndWait();
    campo->edit()->setFocus();
    const QVariant r = co_await std::move(aberta);
    // Kept as typed, spaces and all; only a blank name is ignored.
    if (dialogo && !r.isNull() && !r.toString().trimmed().isEmpty()) dialogo->closeWith(r.toString());
}

// State shared by the paired devices dialog, its rows and the Bluetooth wait. It is held by
// shared_ptr so that a wait outliving the dialog still finds it; the QPointers then read as null.
// The controller is a plain pointer and has to outlive them all.
struct PareadosEstado {
    ImpressoraConfigController* c = nullptr;
    QPointer<DefaultDialog> dialogo;
    QPointer<QWidget> lista;
    bool carregando = false;
};

// Redraws the list from the shared state. Loading is tested before emptiness, so the spinner
// replaces both the old rows and the "none found" text.
void preencherPareados(const std::shared_ptr<PareadosEstado>& e)
{
    if (!e->lista) return;
    limparListaDispositivos(e->lista);
    auto* col = static_cast<QVBoxLayout*>(e->lista->layout());
    const auto dispositivos = e->c->dispositivosPareados.peek();
    if (e->carregando) {
        col->addWidget(new CircularProgress(36, 4), 0, Qt::AlignHCenter);
        return;
    }
    if (dispositivos.empty()) {
        col->addWidget(new QLabel(QStringLiteral("Nenhum dispositivo encontrado.")));
        return;
    }
    for (const ImpressoraConfigDto& r : dispositivos) {
        const QString nome = r.nomeImpressora.value_or(QString());
        const QString endereco = r.serialImpressora.value_or(QString());
        // The button has no text of its own, since the labels laid out inside it show the name and
        // address. The key is the address, or the name when there is no address.
        QPushButton* b = linhaDispositivoImpressora(QString(), endereco.isEmpty() ? nome : endereco);
        b->setAccessibleName(nome);
        // The name as the title, the address under it in small print.
        auto* textos = new QVBoxLayout(b);
        textos->setContentsMargins(16, 8, 16, 8);
        textos->setSpacing(2);
        auto* titulo = new QLabel(nome);
        // Lets the mouse through, so that pressing on the text presses the button beneath.
        titulo->setAttribute(Qt::WA_TransparentForMouseEvents);
        textos->addWidget(titulo);
        if (!endereco.isEmpty()) {
            auto* subtitulo = new QLabel(endereco);
            subtitulo->setProperty("role", "smallBody");
            subtitulo->setAttribute(Qt::WA_TransparentForMouseEvents);
            textos->addWidget(subtitulo);
        }
        // A push button sizes itself from its own text, which is empty here, and ignores the
        // layout inside it. Without this minimum the two labels would be cut off.
        b->setMinimumHeight(textos->sizeHint().height());
        col->addWidget(b);
        // The device is captured by value, so the row doesn't depend on the controller's list,
        // which another reading may replace.
        QObject::connect(b, &QPushButton::clicked, b, [e, r] {
            ImpressoraConfigController* c = e->c;
            // Stays false when the choice throws, so the current connection is kept. In that case
            // the error is shown and the list stays open for another try.
            bool trocou = false;
            try {
                trocou = c->escolherDispositivoPareado(r);
                if (e->dialogo) e->dialogo->closeWith(true);
            } catch (...) {
                detach(ErrorDialog::show(e->dialogo.data(), std::current_exception()));
            }
            // The next print connects to the new device.
            if (trocou) detach(c->desconectarDispositivo());
        });
    }
}

// Takes the state by value, so its own share keeps it alive through both waits even if the dialog
// is closed.
QCoro::Task<void> configurarBluetooth(std::shared_ptr<PareadosEstado> e)
{
    // This host has no Bluetooth settings of its own to open: the list is read again after the
    // wait, as it would be on return from them.
    e->carregando = true;
    preencherPareados(e);
    QTimer espera;
    espera.setSingleShot(true);
    espera.start(DispositivosPareadosWidget::esperaConfiguracaoMs());
    co_await espera;
    try {
        QCoro::Task<void> listando = e->c->carregarDispositivosPareados();
        co_await std::move(listando);
    } catch (const std::exception& erro) {
        // The failure goes no further than the log: the flag is still cleared below, and the
        // spinner gives way to whatever list the controller holds.
        Logger::saveLogFile(erro);
    }
    e->carregando = false;
    preencherPareados(e);
}

}  // namespace

// The key serves as object name and accessible name. The visible label starts empty and is set
// later through setLabel.
ImpressoraCampoTexto::ImpressoraCampoTexto(const QString& key, const QString& text, QWidget* parent)
    : LineEditFormField(QString(), nullptr, parent)
{
    edit()->setObjectName(key);
    edit()->setAccessibleName(key);
    edit()->setText(text);
}

void ImpressoraCampoTexto::userEdited(const QString& text)
{
    if (onEdited) onEdited(text);
}

// The stored address is split at the colon: "srv:9100" gives "srv" and "9100". Without a colon, as
// in "srv", both fields start empty, and the store keeps its value until the user types.
ImpressoraConfiguracaoRedeWidget::ImpressoraConfiguracaoRedeWidget(ImpressoraConfigController& controller, QWidget* parent)
    : QWidget(parent), c_(controller)
{
    const QString ip = c_.impressora.ipComunicacao.peek().value_or(QString());
    const bool separado = ip.contains(QLatin1Char(':'));
    servidor_ = new ImpressoraCampoTexto(QStringLiteral("servidor"), separado ? ip.section(QLatin1Char(':'), 0, 0) : QString());
    porta_ = new ImpressoraCampoTexto(QStringLiteral("porta"), separado ? ip.section(QLatin1Char(':'), 1, 1) : QString());
    // The pattern also accepts empty text, so a missing port is caught by the required check and
    // not here.
    porta_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), porta_->edit()));
    porta_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    porta_->edit()->setMinimumWidth(160);
    separador_ = new QLabel(QStringLiteral(":"));
    separador_->setFixedHeight(44);
    separador_->setAlignment(Qt::AlignCenter);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(8);
    linha->addWidget(servidor_, 3, Qt::AlignTop);
    linha->addWidget(separador_, 0, Qt::AlignTop);
    linha->addWidget(porta_, 1, Qt::AlignTop);
    // The colon stands level with the line edits, below their labels.
    servidor_->edit()->installEventFilter(this);
    // Either field rewrites the whole pair, since the store keeps one string. With "srv" typed and
    // no port yet, it holds "srv:".
    auto escrever = [this](const QString&) {
        c_.impressora.ipComunicacao = servidor_->text() + QLatin1Char(':') + porta_->text();
    };
    servidor_->onEdited = escrever;
    porta_->onEdited = escrever;
    setHabilitada(c_.impressora.impressoraHabilitada.peek() == true);
}

// The check reads habilitada_ when it runs, not when it is set, so the flag must be updated first.
// Validating after switching off clears an error left from before, as the check then passes
// whatever the text is.
void ImpressoraConfiguracaoRedeWidget::setHabilitada(bool on)
{
    habilitada_ = on;
    servidor_->setLabel(on ? QStringLiteral("* Servidor") : kHabiliteImpressao);
    porta_->setLabel(on ? QStringLiteral("* Porta") : QStringLiteral(" "));
    const LineEditFormField::Check requerido = [this](const QString& t) {
        return habilitada_ ? campoObrigatorioImpressora(t) : std::nullopt;
    };
    servidor_->setCheck(requerido);
    porta_->setCheck(requerido);
    servidor_->edit()->setEnabled(on);
    porta_->edit()->setEnabled(on);
    if (!on) {
        servidor_->validate();
        porta_->validate();
    }
}

// Follows the line edit whenever its layout moves or resizes it. With the edit at y 20 and 44
// high, the colon's label becomes 64 high with a top margin of 20, which centres the colon on the
// edit. The event is passed on, not consumed.
bool ImpressoraConfiguracaoRedeWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == servidor_->edit() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QLineEdit* e = servidor_->edit();
        separador_->setContentsMargins(0, e->y(), 0, 0);
        separador_->setFixedHeight(e->y() + e->height());
    }
    return QWidget::eventFilter(watched, event);
}

ImpressoraConfiguracaoUSBWidget::ImpressoraConfiguracaoUSBWidget(ImpressoraConfigController& controller, QWidget* parent)
    : QWidget(parent), c_(controller)
{
    const bool on = c_.impressora.impressoraHabilitada.peek() == true;
    BuscaWidget::Options o;
    o.label = on ? QStringLiteral("Porta de comunicação") : kHabiliteImpressao;
    o.key = QStringLiteral("portaComunicacao");
    o.required = true;
    o.enabled = on;
    o.onTap = [this] { detach(escolher()); };
    campo_ = new BuscaWidget(std::move(o));
    const QString porta = c_.impressora.portaComunicacao.peek().value_or(QString());
    // The field shows a formatted name, while the store keeps the raw port, so this text must not
    // be read back as the port.
    if (!porta.isEmpty()) campo_->setText(ImpressoraConfigController::formatPrinterName(porta));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(campo_);
}

// The controller pointer is taken before the first wait because the widget may be gone afterwards.
// If it vanishes during the listing, nothing more happens; if it vanishes while the dialog is
// open, the choice is still stored and just the text update is skipped.
QCoro::Task<void> ImpressoraConfiguracaoUSBWidget::escolher()
{
    QPointer<ImpressoraConfiguracaoUSBWidget> self(this);
    ImpressoraConfigController* c = &c_;
    QCoro::Task<bool> listando = DispositivosUsbWidget::listar(this, *c);
    if (!co_await std::move(listando) || !self) co_return;
    QCoro::Task<std::optional<QString>> escolhendo = DispositivosUsbWidget::show(this, *c);
    const std::optional<QString> porta = co_await std::move(escolhendo);
    if (!porta || porta->trimmed().isEmpty()) co_return;
    // Done before the store is written, since turning printing on there can lead to this widget
    // being made again.
    if (self) self->campo_->setText(ImpressoraConfigController::formatPrinterName(*porta));
    ImpressoraConfigStore& s = c->impressora;
    // Choosing a port also turns printing on and replaces whatever mode was stored before.
    action([&] {
        s.portaComunicacao = *porta;
        s.impressoraHabilitada = true;
        // A system queue prints the picture receipt only, so its mode is POS, locked.
        s.configuracao = PrinterFilaSistema::isFila(*porta) ? EnumPrinterMode::pos : EnumPrinterMode::desabilitado;
    });
    c->formChanged = true;
}

// The callback lives in this coroutine's frame, so it lasts as long as the progress dialog may
// need it. True means the reading finished, even if it found no printer.
QCoro::Task<bool> DispositivosUsbWidget::listar(QWidget* context, ImpressoraConfigController& controller)
{
    ImpressoraConfigController* c = &controller;
    std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) {
        return c->carregarDispositivosPareados();
    };
    try {
        QCoro::Task<void> listando =
            LoadingDialog::inProgress<void>(context, QStringLiteral("Carregando a lista de portas de comunicação..."), op);
        co_await std::move(listando);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e);
        co_return false;
    }
    co_return true;
}

// Draws what the controller already holds, so listar should have run before. Closing without a
// value gives a null variant, returned as nullopt; clicked and typed ports both come back as raw
// text.
QCoro::Task<std::optional<QString>> DispositivosUsbWidget::show(QWidget* context, ImpressoraConfigController& controller)
{
    ImpressoraConfigController* c = &controller;
    auto* lista = new QWidget;
    lista->setMinimumWidth(360);
    auto* col = new QVBoxLayout(lista);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Impressoras USB conectadas");
    o.key = QStringLiteral("dialog dispositivos usb");
    o.actions << DialogAction::text(
        QStringLiteral("INFORMAR PORTA MANUALMENTE"),
        [](DefaultDialog& d) { detach(informarPortaManualmente(QPointer<DefaultDialog>(&d))); }, QStringLiteral("Btn informar porta"));
    o.actions << DialogAction::text(
        QStringLiteral("ATUALIZAR"),
        [c, lista](DefaultDialog& d) { detach(atualizarUsb(QPointer<DefaultDialog>(&d), c, QPointer<QWidget>(lista))); },
        QStringLiteral("Btn atualizar"));
    auto* d = new DefaultDialog(context, lista, std::move(o));
    preencherUsb(lista, c->dispositivosPareados.peek(), d);
    const QVariant r = co_await d->showAndWait();
    if (r.isNull()) co_return std::nullopt;
    co_return r.toString();
}

// Keeps a reference to the caller's name text, which must outlive this widget. That text, not the
// store, fills the field at first.
ImpressoraConfiguracaoBluetoothWidget::ImpressoraConfiguracaoBluetoothWidget(ImpressoraConfigController& controller,
                                                                             QString& nome, QWidget* parent)
    : QWidget(parent), c_(controller), nome_(nome)
{
    const bool on = c_.impressora.impressoraHabilitada.peek() == true;
    BuscaWidget::Options o;
    o.label = on ? QStringLiteral("Nome do dispositivo") : kHabiliteImpressao;
    o.key = QStringLiteral("nomeDispositivo");
    o.required = true;
    o.enabled = on;
    o.onTap = [this] { detach(escolher()); };
    campo_ = new BuscaWidget(std::move(o));
    campo_->setText(nome_);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(campo_);
}

QCoro::Task<void> ImpressoraConfiguracaoBluetoothWidget::escolher()
{
    QPointer<ImpressoraConfiguracaoBluetoothWidget> self(this);
    ImpressoraConfigController* c = &c_;
    // C++ forbids co_await inside a catch handler, so the exception is kept here and its dialog is
    // awaited after the try block.
    std::exception_ptr erro;
    try {
        QCoro::Task<void> listando = c->carregarDispositivosPareados();
        co_await std::move(listando);
        // The dialog needs this widget as its parent, so the widget is tested between the two
        // waits.
        if (!self) co_return;
        QCoro::Task<void> dialogo = DispositivosPareadosWidget::show(this, *c);
        co_await std::move(dialogo);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        QCoro::Task<void> aviso = ErrorDialog::show(this, erro);
        co_await std::move(aviso);
        co_return;
    }
    // Read back from the store because the dialog returns nothing. After a cancel this puts the
    // stored name, or empty text, into both the caller's text and the field.
    nome_ = c->impressora.nomeImpressora.peek().value_or(QString());
    campo_->setText(nome_);
}

// Returns a reference to one value shared by the whole process, so assigning to it, as in
// esperaConfiguracaoMs() = 0, changes later waits.
int& DispositivosPareadosWidget::esperaConfiguracaoMs()
{
    static int ms = 5000;
    return ms;
}

// Shows the devices loaded beforehand and ignores the dialog's result, as the choice is already in
// the store. The action holds the shared state, which refers to the dialog just by QPointer, so
// neither keeps the other alive.
QCoro::Task<void> DispositivosPareadosWidget::show(QWidget* context, ImpressoraConfigController& controller)
{
    auto estado = std::make_shared<PareadosEstado>();
    estado->c = &controller;
    auto* lista = new QWidget;
    lista->setMinimumWidth(320);
    auto* col = new QVBoxLayout(lista);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    estado->lista = lista;
    DefaultDialog::Options o;
    o.title = QStringLiteral("Dispositivos pareados");
    o.key = QStringLiteral("dialog dispositivos pareados");
    o.actions << DialogAction::text(
        QStringLiteral("CONFIGURAR BLUETOOTH"), [estado](DefaultDialog&) { detach(configurarBluetooth(estado)); },
        QStringLiteral("Btn configurar bluetooth"));
    auto* d = new DefaultDialog(context, lista, std::move(o));
    estado->dialogo = d;
    preencherPareados(estado);
    co_await d->showAndWait();
}

TamanhoBobinaImpressoraWidget::TamanhoBobinaImpressoraWidget(EnumTamanhoBobinaImpressora tamanho, bool enabled,
                                                             std::function<void(EnumTamanhoBobinaImpressora)> onChanged,
                                                             std::function<void(EnumTamanhoBobinaImpressora)> onSaved,
                                                             QWidget* parent)
    : FormField(parent), combo_(new QComboBox), onChanged_(std::move(onChanged)), onSaved_(std::move(onSaved))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("Tamanho bobina"));
    label->setProperty("role", "fieldLabel");
    label->setBuddy(combo_);
    col->addWidget(label);
    combo_->setObjectName(QStringLiteral("Tamanho bobina"));
    combo_->setMinimumHeight(44);
    combo_->setStyleSheet(QStringLiteral("QComboBox:disabled { color: #9E9E9E; border-color: #BDBDBD; }"));
    const auto& todos = TamanhoBobinaImpressora::values();
    for (EnumTamanhoBobinaImpressora t : todos) combo_->addItem(TamanhoBobinaImpressora::descricao(t), static_cast<int>(t));
    // The index is the position in values(), not the enum's number, because the items were added
    // in that order: the second width has index 1 whatever its value.
    combo_->setCurrentIndex(static_cast<int>(std::find(todos.begin(), todos.end(), tamanho) - todos.begin()));
    col->addWidget(combo_);
    setHabilitado(enabled);
    // activated fires when the user picks an item, not on setCurrentIndex, so the initial
    // selection above calls nothing. The explicit this-> is needed because the constructor's
    // parameter hides the method of the same name.
    connect(combo_, &QComboBox::activated, this, [this] {
        if (onChanged_) onChanged_(this->tamanho());
        emit changed();
    });
}

// Turns the number stored with the item back into the enum, falling back to 58 mm when it matches
// no known width.
EnumTamanhoBobinaImpressora TamanhoBobinaImpressoraWidget::tamanho() const
{
    return TamanhoBobinaImpressora::getByValue(combo_->currentData().toInt()).value_or(EnumTamanhoBobinaImpressora::bobina58MM);
}

void TamanhoBobinaImpressoraWidget::setHabilitado(bool enabled) { combo_->setEnabled(enabled); }

// Separate from onChanged_: this hands over the current width even if the user never touched the
// combo.
void TamanhoBobinaImpressoraWidget::save()
{
    if (onSaved_) onSaved_(tamanho());
}
