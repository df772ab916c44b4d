/*
 * Builds the printer settings form and keeps it in step with the controller's store. Signal
 * handlers write the user's choices to the store; a single Reaction then calls atualizar(), which
 * redraws the widgets from it, with atualizando_ raised so that the redraw is not taken for user
 * input. montarConexao() swaps the connection fields when the type changes. salvar() and
 * imprimirTeste() hand over to the controller and keep it alive through their own pointer, since
 * the page can be gone before they finish.
 */
#include "modules/administrativo/impressora_config/pages/impressora_config_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QSlider>
#include <QVBoxLayout>

#include "modules/administrativo/impressora_config/components/impressora_conexao_widgets.h"
#include "modules/administrativo/impressora_config/controllers/impressora_config_controller.h"
#include "shared/components/app_theme.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/plugins/printer_plugin_base/printer_plugin_base.h"
#include "utilvano/validators/input_validator.h"

namespace {

// The combo gets just these entries. A mode missing here has no index for findData(), which is why
// atualizar() shows desabilitado in place of a locked one.
const std::vector<EnumPrinterMode>& modosImpressoraOferecidos()
{
    static const std::vector<EnumPrinterMode> m{EnumPrinterMode::desabilitado, EnumPrinterMode::modo1, EnumPrinterMode::modo2,
                                                EnumPrinterMode::modo3};
    return m;
}

// elgin and pos are set by the device or the system queue, never chosen here, and kept.
bool modoImpressoraTravado(std::optional<EnumPrinterMode> m)
{
    const auto v = m.value_or(EnumPrinterMode::desabilitado);
    return v == EnumPrinterMode::elgin || v == EnumPrinterMode::pos;
}

QLabel* tituloSecaoImpressora(const QString& t)
{
    auto* l = new QLabel(t);
    l->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    return l;
}

QLabel* rotuloCampoImpressora(const QString& t)
{
    auto* l = new QLabel(t);
    l->setProperty("role", "fieldLabel");
    return l;
}

QComboBox* comboImpressora(const QString& key)
{
    auto* c = new QComboBox;
    c->setObjectName(key);
    c->setMinimumHeight(44);
    c->setStyleSheet(QStringLiteral("QComboBox:disabled { color: #9E9E9E; border-color: #BDBDBD; }"));
    return c;
}

ScaffoldForm::Options opcoesImpressoraForm(std::function<QCoro::Task<void>()> salvar, std::function<void()> sair)
{
    ScaffoldForm::Options o;
    o.onSave = std::move(salvar);
    o.onBack = std::move(sair);
    return o;
}

}  // namespace

// The base is built before c_, so controller is still whole when passed to it and is moved from
// afterwards. The two lambdas read c_ when called, so neither may run before this initialiser list
// is done.
ImpressoraConfigPage::ImpressoraConfigPage(std::shared_ptr<ImpressoraConfigController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Impressora"), controller,
                   opcoesImpressoraForm([this] { return salvar(); }, [this] { detach(c_->desconectarDispositivo()); }), parent),
      c_(std::move(controller))
{
    setObjectName(QStringLiteral("ImpressoraConfigPage"));
    // The lambdas below capture s by reference; it names a member of the controller, which c_
    // keeps alive, and not an object local to this constructor.
    ImpressoraConfigStore& s = c_->impressora;

    // The printer section; a device with a built-in printer has nothing to choose here.
    auto* secaoImpressora = new QWidget;
    auto* si = new QVBoxLayout(secaoImpressora);
    si->setContentsMargins(0, 0, 0, 0);
    si->setSpacing(12);
    si->addWidget(tituloSecaoImpressora(QStringLiteral("Impressora")));
    habilitar = new QCheckBox(QStringLiteral("Habilitar impressão"));
    habilitar->setObjectName(QStringLiteral("habilitarImpressao"));
    si->addWidget(habilitar);
    usb = new QRadioButton(PrinterType::descricao(EnumPrinterType::usbSerial));
    rede = new QRadioButton(PrinterType::descricao(EnumPrinterType::network));
    auto* grupo = new QButtonGroup(this);
    grupo->addButton(usb);
    grupo->addButton(rede);
    si->addWidget(usb);
    si->addWidget(rede);
    auto* conexao = new QWidget;
    conexao_ = new QVBoxLayout(conexao);
    conexao_->setContentsMargins(0, 0, 0, 0);
    si->addWidget(conexao);

    bobina = new TamanhoBobinaImpressoraWidget(
        EnumTamanhoBobinaImpressora::bobina58MM, false,
        [&s](EnumTamanhoBobinaImpressora t) {
            // The column count goes to the low end of the new width's range in atualizar(): 48 for
            // 80 mm, 32 for 58 mm. The second callback writes the width alone and leaves the count
            // as it is.
            action([&] {
                s.numeroColunas = t == EnumTamanhoBobinaImpressora::bobina80MM ? 48 : 32;
                s.tamanhoBobinaImpressora = t;
            });
        },
        [&s](EnumTamanhoBobinaImpressora t) { s.tamanhoBobinaImpressora = t; });
    form().add(bobina);
    si->addWidget(bobina);

    auto* modoCampo = new QWidget;
    auto* mc = new QVBoxLayout(modoCampo);
    mc->setContentsMargins(0, 0, 0, 0);
    mc->setSpacing(4);
    mc->addWidget(rotuloCampoImpressora(QStringLiteral("Modo de compatibilidade")));
    modo = comboImpressora(QStringLiteral("Modo de compatibilidade"));
    for (auto m : modosImpressoraOferecidos()) modo->addItem(PrinterMode::descricao(m), static_cast<int>(m));
    mc->addWidget(modo);
    dicaModo = new QLabel(QStringLiteral("Utilize um dos modos de compatibilidade disponível caso tenha algum problema com a impressão."));
    dicaModo->setWordWrap(true);
    dicaModo->setProperty("role", "smallBody");
    mc->addWidget(dicaModo);
    si->addWidget(modoCampo);

    fonte = new QCheckBox(QStringLiteral("Aumentar fonte da impressão"));
    fonte->setObjectName(QStringLiteral("aumentarFonte"));
    si->addWidget(fonte);

    si->addWidget(rotuloCampoImpressora(QStringLiteral("Número de colunas")));
    auto* linhaColunas = new QWidget;
    auto* lc = new QHBoxLayout(linhaColunas);
    lc->setContentsMargins(0, 0, 0, 0);
    colunas = new QSlider(Qt::Horizontal);
    colunas->setObjectName(QStringLiteral("numeroColunas"));
    colunas->setTickPosition(QSlider::TicksBelow);
    colunas->setTickInterval(1);
    colunas->setPageStep(1);
    colunasTexto = new QLabel;
    colunasTexto->setMinimumWidth(24);
    colunasTexto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lc->addWidget(colunas, 1);
    lc->addWidget(colunasTexto);
    si->addWidget(linhaColunas);
    // Hidden, not left out: atualizar() writes to these widgets on every redraw, so they have to
    // exist on such a device too.
    if (PrinterPluginBase::hasInnerPrinter()) secaoImpressora->hide();
    addWidget(secaoImpressora);

    addWidget(tituloSecaoImpressora(QStringLiteral("Gaveta de dinheiro")));
    gaveta = new QCheckBox(QStringLiteral("Habilitar gaveta de dinheiro"));
    gaveta->setObjectName(QStringLiteral("habilitarGaveta"));
    addWidget(gaveta);
    auto* modeloCampo = new QWidget;
    auto* mo = new QVBoxLayout(modeloCampo);
    mo->setContentsMargins(0, 0, 0, 0);
    mo->setSpacing(4);
    mo->addWidget(rotuloCampoImpressora(QStringLiteral("* Modelo da impressora")));
    modelo = comboImpressora(QStringLiteral("Modelo da impressora"));
    mo->addWidget(modelo);
    addWidget(modeloCampo);
    comando = new ImpressoraCampoTexto(QStringLiteral("comandoGaveta"), QString());
    comando->setLabel(QStringLiteral("* Comando de abertura da gaveta"));
    // Digits and commas in any number, such as 27,112; empty text passes as well and is caught by
    // the check below.
    comando->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), comando->edit()));
    comando->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // A disabled field passes whatever it holds, so a drawer that is off cannot block the form.
    comando->setCheck([this](const QString& t) -> std::optional<QString> {
        if (!comando->edit()->isEnabled()) return std::nullopt;
        return utilvano::InputValidator::required(t);
    });
    comando->onEdited = [&s](const QString& t) {
        // For the other models the field shows the model's own command, which is not the user's
        // text and must not replace what the store holds.
        if (s.isGavetaModeloImpressoraPersonalizado()) s.gavetaComandoAbertura = t;
    };
    addField(comando);

    addWidget(tituloSecaoImpressora(QStringLiteral("Teste")));
    teste = new QPushButton(QStringLiteral("Imprimir teste"));
    teste->setObjectName(QStringLiteral("imprimirTeste"));
    teste->setCursor(Qt::PointingHandCursor);
    addWidget(teste);

    // Lies outside the layouts, so atualizar() and resizeEvent() have to give it the page's size.
    overlay = new LoadWidget(false, QStringLiteral("Imprimindo teste"), false, this);

    connect(habilitar, &QCheckBox::toggled, this, [this, &s](bool on) {
        // setChecked() in atualizar() emits toggled as well; without this test a redraw would
        // write to the store and mark the form as changed.
        if (atualizando_) return;
        action([&] {
            s.impressoraHabilitada = on;
            // The drawer goes off with printing, and switching printing on again does not bring it
            // back.
            if (!on) s.gavetaDinheiroHabilitado = false;
        });
        c_->formChanged = true;
    });
    connect(usb, &QRadioButton::toggled, this, [this, &s](bool on) {
        // A change of choice toggles both buttons; the one being released arrives with on false
        // and is ignored.
        if (!atualizando_ && on) s.tipoComunicacaoImpressora = EnumPrinterType::usbSerial;
    });
    connect(rede, &QRadioButton::toggled, this, [this, &s](bool on) {
        if (!atualizando_ && on) s.tipoComunicacaoImpressora = EnumPrinterType::network;
    });
    // activated comes from a choice by the user and not from setCurrentIndex(), so no atualizando_
    // test is needed here.
    connect(modo, &QComboBox::activated, this, [this, &s](int i) {
        s.configuracao = static_cast<EnumPrinterMode>(modo->itemData(i).toInt());
        c_->formChanged = true;
    });
    connect(fonte, &QCheckBox::toggled, this, [this, &s](bool on) {
        if (atualizando_) return;
        s.aumentarFonteImpressao = on;
        c_->formChanged = true;
    });
    connect(colunas, &QSlider::valueChanged, this, [this, &s](int v) {
        // setRange() in atualizar() can move the slider: with 64 columns stored and the width
        // changed to 58 mm, the range 32 to 42 pulls it to 42. Without the test that 42 would
        // overwrite the stored 64.
        if (!atualizando_) s.numeroColunas = v;
    });
    connect(gaveta, &QCheckBox::toggled, this, [this, &s](bool on) {
        if (atualizando_) return;
        s.gavetaDinheiroHabilitado = on;
        c_->formChanged = true;
    });
    connect(modelo, &QComboBox::activated, this, [this, &s](int i) {
        const auto g = static_cast<EnumGavetaDinheiroImpressora>(modelo->itemData(i).toInt());
        action([&] {
            s.gavetaModeloImpressora = g;
            // "Personalizado" keeps the command there is; a model brings its own.
            if (g != EnumGavetaDinheiroImpressora::personalizado) s.gavetaComandoAbertura = GavetaDinheiroImpressora::comandoAbertura(g);
        });
        comandoPadrao_ = GavetaDinheiroImpressora::comandoAbertura(g);
        c_->formChanged = true;
    });
    connect(teste, &QPushButton::clicked, this, [this] { detach(imprimirTeste()); });

    // One reaction redraws the page from the store; the counter makes every change a new value.
    auto contador = std::make_shared<int>(0);
    reactions_.push_back(std::make_shared<Reaction<int>>(
        [this, &s, contador] {
            // These calls are the tracked reads. atualizar() uses peek(), so a field it shows must
            // be called here too, or a change to it alone would not redraw the page.
            s.impressoraHabilitada();
            s.tipoComunicacaoImpressora();
            s.ipComunicacao();
            s.portaComunicacao();
            s.nomeImpressora();
            s.tamanhoBobinaImpressora();
            s.numeroColunas();
            s.configuracao();
            s.aumentarFonteImpressao();
            s.isElginMiniPdv();
            s.gavetaDinheiroHabilitado();
            s.gavetaModeloImpressora();
            s.gavetaComandoAbertura();
            c_->imprimindo();
            return ++*contador;
        },
        [this](const int&) { atualizar(); }));
    c_->setOnAfterLoad([this] {
        const ImpressoraConfigStore& st = c_->impressora;
        nomeBluetooth_ = st.nomeImpressora.peek().value_or(QString());
        comandoPadrao_ = GavetaDinheiroImpressora::comandoAbertura(
            st.gavetaModeloImpressora.peek().value_or(EnumGavetaDinheiroImpressora::personalizado));
        const auto largura = st.tamanhoBobinaImpressora.peek().value_or(EnumTamanhoBobinaImpressora::bobina58MM);
        // atualizar() does not touch the selected width, so the loaded one is put into the combo
        // here.
        bobina->combo()->setCurrentIndex(bobina->combo()->findData(static_cast<int>(largura)));
        // The connection fields read the loaded store when made.
        tipoMontado_.reset();
        // With both markers cleared, neither early return in montarConexao() applies to a loaded
        // type, and the fields made before the load are replaced.
        habilitadaMontada_.reset();
        atualizar();
    });
    atualizar();
    start();
}

// The controller is shared and can outlive the page, while the callback holds a bare pointer to
// the page.
ImpressoraConfigPage::~ImpressoraConfigPage() { c_->setOnAfterLoad({}); }

// This and the two getters below give null when another kind of field is mounted or none is, so
// callers can use them to ask which one is there.
ImpressoraConfiguracaoRedeWidget* ImpressoraConfigPage::campoRede() const
{
    return qobject_cast<ImpressoraConfiguracaoRedeWidget*>(campoConexao_);
}
ImpressoraConfiguracaoUSBWidget* ImpressoraConfigPage::campoUsb() const
{
    return qobject_cast<ImpressoraConfiguracaoUSBWidget*>(campoConexao_);
}
ImpressoraConfiguracaoBluetoothWidget* ImpressoraConfigPage::campoBluetooth() const
{
    return qobject_cast<ImpressoraConfiguracaoBluetoothWidget*>(campoConexao_);
}

void ImpressoraConfigPage::montarConexao()
{
    const ImpressoraConfigStore& s = c_->impressora;
    const auto tipo = s.tipoComunicacaoImpressora.peek();
    const bool on = s.impressoraHabilitada.peek() == true;
    // Nothing to do when type and enabled state are those already mounted and the field exists, or
    // no type calls for one. Redraws come with every store change, and rebuilding each time would
    // throw away the field being typed in.
    if (tipoMontado_ == tipo && habilitadaMontada_ == on && (campoConexao_ || !tipo)) return;
    if (auto* r = campoRede(); r && tipoMontado_ == tipo) {
        // The network fields keep their text; only their labels and state follow printing.
        r->setHabilitada(on);
        habilitadaMontada_ = on;
        return;
    }
    // deleteLater() waits for the event loop, as the change may come from a signal of this very
    // widget. Until then it is hidden, and the cleared pointer keeps the getters from returning
    // it.
    if (campoConexao_) {
        campoConexao_->hide();
        campoConexao_->deleteLater();
        campoConexao_ = nullptr;
    }
    tipoMontado_ = tipo;
    habilitadaMontada_ = on;
    conexao_->parentWidget()->setVisible(tipo && *tipo != EnumPrinterType::sdk);
    if (!tipo) return;
    switch (*tipo) {
    case EnumPrinterType::network: {
        auto* r = new ImpressoraConfiguracaoRedeWidget(*c_);
        form().add(r->servidor());
        form().add(r->porta());
        campoConexao_ = r;
        break;
    }
    case EnumPrinterType::usbSerial: {
        auto* u = new ImpressoraConfiguracaoUSBWidget(*c_);
        form().add(u->campo());
        campoConexao_ = u;
        break;
    }
    case EnumPrinterType::bluetooth: {
        auto* b = new ImpressoraConfiguracaoBluetoothWidget(*c_, nomeBluetooth_);
        form().add(b->campo());
        campoConexao_ = b;
        break;
    }
    // No field was made, so this has to leave before the addWidget() below, which would get a null
    // pointer.
    case EnumPrinterType::sdk: return;
    }
    conexao_->addWidget(campoConexao_);
}

void ImpressoraConfigPage::atualizar()
{
    ImpressoraConfigStore& s = c_->impressora;
    // Stays raised to the end of the redraw; the toggled and valueChanged handlers test it to tell
    // these writes from the user's.
    atualizando_ = true;
    const bool on = s.impressoraHabilitada.peek() == true;
    habilitar->setChecked(on);
    usb->setChecked(s.isUSB());
    rede->setChecked(s.isRede());
    if (!s.isUSB() && !s.isRede()) {
        // No offered type chosen: neither tile is shown selected.
        usb->group()->setExclusive(false);
        // Qt does not let the checked button of an exclusive group be unchecked, so these two
        // calls work only while exclusivity is off.
        usb->setChecked(false);
        rede->setChecked(false);
        usb->group()->setExclusive(true);
    }
    usb->setEnabled(on);
    rede->setEnabled(on);
    montarConexao();
    bobina->setHabilitado(on);
    // A locked mode is shown as desabilitado in a disabled combo, but the store keeps the real
    // one: setCurrentIndex() does not emit activated, so nothing is written back.
    const bool travado = modoImpressoraTravado(s.configuracao.peek());
    const auto mostrado = travado ? EnumPrinterMode::desabilitado : s.configuracao.peek().value_or(EnumPrinterMode::desabilitado);
    modo->setCurrentIndex(modo->findData(static_cast<int>(mostrado)));
    modo->setEnabled(on && !travado);
    dicaModo->setVisible(on);
    fonte->setChecked(s.aumentarFonteImpressao.peek() == true);
    fonte->setEnabled(on);
    const bool oitenta = s.tamanhoBobinaImpressora.peek() == EnumTamanhoBobinaImpressora::bobina80MM;
    // The range comes before the value, because setValue() clamps to it: 48 set while the old
    // range of 32 to 42 still held would become 42. The label takes the stored count directly, so
    // it is not clamped.
    colunas->setRange(oitenta ? 48 : 32, oitenta ? 64 : 42);
    colunas->setTickInterval(oitenta ? 2 : 1);
    colunas->setValue(s.numeroColunas.peek().value_or(32));
    colunas->setEnabled(on);
    colunasTexto->setText(QString::number(s.numeroColunas.peek().value_or(32)));

    const bool gavetaOn = on && s.gavetaDinheiroHabilitado.peek();
    gaveta->setChecked(gavetaOn);
    gaveta->setEnabled(on);
    // "Elgin" only for the built-in printer of a device that has one; this host has none.
    const bool comElgin = PrinterPluginBase::hasInnerPrinter() && s.isElginMiniPdv.peek();
    // Of the five models four are listed without Elgin. The count differs on the first draw (0
    // against 4) or when comElgin changes; otherwise the items are left alone.
    if (modelo->count() != static_cast<int>(GavetaDinheiroImpressora::values().size()) - (comElgin ? 0 : 1)) {
        modelo->clear();
        for (auto g : GavetaDinheiroImpressora::values())
            if (g != EnumGavetaDinheiroImpressora::elgin || comElgin)
                modelo->addItem(GavetaDinheiroImpressora::descricao(g), static_cast<int>(g));
    }
    const auto g = s.gavetaModeloImpressora.peek().value_or(EnumGavetaDinheiroImpressora::personalizado);
    // A stored model that is not listed, such as elgin on this host, gives -1 and is shown as the
    // first item, Personalizado.
    modelo->setCurrentIndex(std::max(0, modelo->findData(static_cast<int>(g))));
    modelo->setEnabled(gavetaOn);
    const bool personalizado = g == EnumGavetaDinheiroImpressora::personalizado;
    const QString cmd = personalizado ? s.gavetaComandoAbertura.peek().value_or(QString()) : GavetaDinheiroImpressora::comandoAbertura(g);
    // Each typed character reaches the store and returns here through the reaction; setting equal
    // text again would move the cursor to the end.
    if (comando->edit()->text() != cmd) comando->edit()->setText(cmd);
    comando->edit()->setEnabled(personalizado && gavetaOn);
    // The check passes a disabled field, so validating now clears an error left from when it was
    // enabled.
    if (!comando->edit()->isEnabled()) comando->validate();

    const bool pronta = s.impressoraProntaParaImprimir();
    // Only the look changes: the button stays clickable, and a test with incomplete settings goes
    // through imprimirTeste() and its error dialog.
    teste->setProperty("buttonStyle", pronta ? "primary" : "disabled");
    AppTheme::repolish(teste);
    overlay->setGeometry(rect());
    overlay->setShown(c_->imprimindo.peek());
    atualizando_ = false;
}

void ImpressoraConfigPage::resizeEvent(QResizeEvent* event)
{
    ScaffoldForm::resizeEvent(event);
    overlay->setGeometry(rect());
}

QCoro::Task<void> ImpressoraConfigPage::salvar()
{
    // save() closes the screen, which can destroy the page while this coroutine still waits. The
    // local pointer keeps the controller alive, and no member of the page is used after the await.
    auto c = c_;
    ImpressoraConfigStore& s = c->impressora;
    const bool on = s.impressoraHabilitada.peek() == true;
    const bool gavetaOn = on && s.gavetaDinheiroHabilitado.peek();
    // The widgets are read before the action, since its changes can trigger a redraw that alters
    // them.
    const auto mostrado = static_cast<EnumGavetaDinheiroImpressora>(modelo->currentData().toInt());
    const QString texto = comando->text();
    const bool fonteMostrada = fonte->isChecked();
    action([&] {
        // A drawer that is off keeps no model; with printing off the command is "0".
        s.gavetaModeloImpressora = gavetaOn ? mostrado : EnumGavetaDinheiroImpressora::personalizado;
        // With printing on, the drawer off and EPSON shown, the model is saved as personalizado
        // while the command stays 27,112,0,25,250.
        s.gavetaComandoAbertura = on ? texto : QStringLiteral("0");
        s.aumentarFonteImpressao = fonteMostrada;
    });
    QCoro::Task<void> salvando = c->save();
    co_await std::move(salvando);
}

QCoro::Task<void> ImpressoraConfigPage::imprimirTeste()
{
    QPointer<ImpressoraConfigPage> self(this);
    auto c = c_;
    // Only a custom model passes its command along; for the others it is left absent and the
    // printing side has just the record to go by.
    const std::optional<QString> command =
        c->impressora.isGavetaModeloImpressoraPersonalizado() ? c->impressora.gavetaComandoAbertura.peek() : std::nullopt;
    std::exception_ptr erro;
    try {
        QCoro::Task<void> t = c->imprimirTeste(command, this);
        co_await std::move(t);
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the error is carried out of it to the
        // dialog below.
        erro = std::current_exception();
    }
    if (!erro || !self) co_return;
    // The retry prints the same way, with the same drawer command.
    PrinterErrorDialog::Retry retry = [self, c, command]() -> QCoro::Task<void> {
        // The lambda holds the controller itself but the page only through QPointer, so a retry
        // after the page is gone still runs, with a null dialog parent.
        return c->imprimirTeste(command, self.data());
    };
    QCoro::Task<std::optional<bool>> dialogo = PrinterErrorDialog::show(this, erro, retry);
    co_await std::move(dialogo);
}
