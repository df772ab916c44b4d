#include "modules/administrativo/impressora_config/pages/impressora_config_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>

#include "modules/administrativo/impressora_config/controllers/impressora_config_controller.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/plugins/printer_plugin_base/printer_fila_sistema.h"

namespace {

const std::vector<EnumPrinterMode>& modosOferecidos()
{
    static const std::vector<EnumPrinterMode> m{EnumPrinterMode::desabilitado, EnumPrinterMode::modo1, EnumPrinterMode::modo2,
                                                EnumPrinterMode::modo3};
    return m;
}

bool modoTravado(std::optional<EnumPrinterMode> m)
{
    const auto v = m.value_or(EnumPrinterMode::desabilitado);
    return v == EnumPrinterMode::elgin || v == EnumPrinterMode::pos;
}

QLabel* secao(const QString& t)
{
    auto* l = new QLabel(t);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

ImpressoraConfigPage::ImpressoraConfigPage(std::shared_ptr<ImpressoraConfigController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Impressora"), controller, {}, parent), c_(std::move(controller))
{
    ImpressoraConfigStore& s = c_->impressora;
    addWidget(secao(QStringLiteral("Impressora")));
    habilitar = new QCheckBox(QStringLiteral("Habilitar impressão"));
    addWidget(habilitar);
    usb = new QRadioButton(PrinterType::descricao(EnumPrinterType::usbSerial));
    rede = new QRadioButton(PrinterType::descricao(EnumPrinterType::network));
    addWidget(usb);
    addWidget(rede);

    auto* linhaRede = new QWidget;
    auto* lr = new QHBoxLayout(linhaRede);
    lr->setContentsMargins(0, 0, 0, 0);
    servidor = new QLineEdit;
    servidor->setObjectName(QStringLiteral("servidor"));
    porta = new QLineEdit;
    porta->setObjectName(QStringLiteral("porta"));
    porta->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), porta));
    lr->addWidget(servidor, 3);
    lr->addWidget(new QLabel(QStringLiteral(":")));
    lr->addWidget(porta, 1);
    addWidget(linhaRede);
    portaUsb = new QPushButton;
    portaUsb->setObjectName(QStringLiteral("portaComunicacao"));
    addWidget(portaUsb);

    addWidget(new QLabel(QStringLiteral("Tamanho bobina")));
    bobina = new QComboBox;
    for (auto t : TamanhoBobinaImpressora::values()) bobina->addItem(TamanhoBobinaImpressora::descricao(t), static_cast<int>(t));
    addWidget(bobina);
    addWidget(new QLabel(QStringLiteral("Modo de compatibilidade")));
    modo = new QComboBox;
    for (auto m : modosOferecidos()) modo->addItem(PrinterMode::descricao(m), static_cast<int>(m));
    addWidget(modo);
    auto* dica = new QLabel(QStringLiteral("Utilize um dos modos de compatibilidade disponível caso tenha algum problema com a impressão."));
    dica->setWordWrap(true);
    dica->setObjectName(QStringLiteral("dicaModo"));
    addWidget(dica);
    fonte = new QCheckBox(QStringLiteral("Aumentar fonte da impressão"));
    addWidget(fonte);
    addWidget(new QLabel(QStringLiteral("Número de colunas")));
    auto* linhaColunas = new QWidget;
    auto* lc = new QHBoxLayout(linhaColunas);
    lc->setContentsMargins(0, 0, 0, 0);
    colunas = new QSlider(Qt::Horizontal);
    colunasTexto = new QLabel;
    lc->addWidget(colunas, 1);
    lc->addWidget(colunasTexto);
    addWidget(linhaColunas);

    addWidget(secao(QStringLiteral("Gaveta de dinheiro")));
    gaveta = new QCheckBox(QStringLiteral("Habilitar gaveta de dinheiro"));
    addWidget(gaveta);
    addWidget(new QLabel(QStringLiteral("Modelo da impressora")));
    modelo = new QComboBox;
    // No built-in printer on this host, so "Elgin" is never offered.
    for (auto g : GavetaDinheiroImpressora::values())
        if (g != EnumGavetaDinheiroImpressora::elgin) modelo->addItem(GavetaDinheiroImpressora::descricao(g), static_cast<int>(g));
    addWidget(modelo);
    addWidget(new QLabel(QStringLiteral("Comando de abertura da gaveta *")));
    comando = new QLineEdit;
    comando->setObjectName(QStringLiteral("comandoGaveta"));
    comando->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), comando));
    addWidget(comando);

    addWidget(secao(QStringLiteral("Teste")));
    teste = new QPushButton(QStringLiteral("Imprimir teste"));
    teste->setObjectName(QStringLiteral("imprimirTeste"));
    addWidget(teste);

    overlay = new QLabel(QStringLiteral("Imprimindo teste"), this);
    overlay->setAlignment(Qt::AlignCenter);
    overlay->setStyleSheet(QStringLiteral("background: rgba(0,0,0,120); color: white; font-size: 20px;"));
    overlay->hide();

    connect(habilitar, &QCheckBox::toggled, this, [this, &s](bool on) {
        if (atualizando_) return;
        action([&] {
            s.impressoraHabilitada = on;
            if (!on) s.gavetaDinheiroHabilitado = false;
        });
        c_->formChanged = true;
    });
    connect(usb, &QRadioButton::toggled, this, [this, &s](bool on) {
        if (!atualizando_ && on) s.tipoComunicacaoImpressora = EnumPrinterType::usbSerial;
    });
    connect(rede, &QRadioButton::toggled, this, [this, &s](bool on) {
        if (atualizando_ || !on) return;
        s.tipoComunicacaoImpressora = EnumPrinterType::network;
    });
    auto endereco = [this, &s] {
        if (atualizando_) return;
        s.ipComunicacao = servidor->text() + QLatin1Char(':') + porta->text();
        c_->formChanged = true;
    };
    connect(servidor, &QLineEdit::textEdited, this, endereco);
    connect(porta, &QLineEdit::textEdited, this, endereco);
    connect(portaUsb, &QPushButton::clicked, this, [this] { detach(abrirDispositivos()); });
    connect(bobina, &QComboBox::activated, this, [this, &s](int i) {
        const auto t = static_cast<EnumTamanhoBobinaImpressora>(bobina->itemData(i).toInt());
        action([&] {
            s.numeroColunas = t == EnumTamanhoBobinaImpressora::bobina80MM ? 48 : 32;
            s.tamanhoBobinaImpressora = t;
        });
        c_->formChanged = true;
    });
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
            if (g != EnumGavetaDinheiroImpressora::personalizado) s.gavetaComandoAbertura = GavetaDinheiroImpressora::comandoAbertura(g);
        });
        c_->formChanged = true;
    });
    connect(comando, &QLineEdit::textEdited, this, [this, &s](const QString& t) {
        if (s.isGavetaModeloImpressoraPersonalizado()) s.gavetaComandoAbertura = t;
        c_->formChanged = true;
    });
    connect(teste, &QPushButton::clicked, this, [this] { detach(imprimirTeste()); });

    // One reaction redraws the page from the store; the counter makes every change a new value.
    auto contador = std::make_shared<int>(0);
    reactions_.push_back(std::make_unique<Reaction<int>>(
        [this, &s, contador] {
            s.impressoraHabilitada();
            s.tipoComunicacaoImpressora();
            s.ipComunicacao();
            s.portaComunicacao();
            s.tamanhoBobinaImpressora();
            s.numeroColunas();
            s.configuracao();
            s.aumentarFonteImpressao();
            s.gavetaDinheiroHabilitado();
            s.gavetaModeloImpressora();
            s.gavetaComandoAbertura();
            c_->imprimindo();
            c_->isLoading();
            return ++*contador;
        },
        [this](const int&) { atualizar(); }));
    c_->setOnAfterLoad([this] {
        const QString ip = c_->impressora.ipComunicacao.peek().value_or(QString());
        atualizando_ = true;
        servidor->setText(ip.contains(QLatin1Char(':')) ? ip.section(QLatin1Char(':'), 0, 0) : QString());
        porta->setText(ip.contains(QLatin1Char(':')) ? ip.section(QLatin1Char(':'), 1, 1) : QString());
        atualizando_ = false;
        atualizar();
    });
    atualizar();
    start();
}

ImpressoraConfigPage::~ImpressoraConfigPage() { c_->setOnAfterLoad({}); }

void ImpressoraConfigPage::atualizar()
{
    ImpressoraConfigStore& s = c_->impressora;
    atualizando_ = true;
    const bool on = s.impressoraHabilitada.peek() == true;
    habilitar->setChecked(on);
    usb->setAutoExclusive(false);
    rede->setAutoExclusive(false);
    usb->setChecked(s.isUSB());
    rede->setChecked(s.isRede());
    usb->setAutoExclusive(true);
    rede->setAutoExclusive(true);
    usb->setEnabled(on);
    rede->setEnabled(on);
    servidor->parentWidget()->setVisible(s.isRede());
    servidor->setEnabled(on);
    porta->setEnabled(on);
    servidor->setPlaceholderText(on ? QStringLiteral("Servidor *") : QStringLiteral("Habilite a impressão"));
    porta->setPlaceholderText(on ? QStringLiteral("Porta *") : QString());
    portaUsb->setVisible(s.isUSB());
    portaUsb->setEnabled(on);
    const QString portaAtual = s.portaComunicacao.peek().value_or(QString());
    portaUsb->setText(!on ? QStringLiteral("Habilite a impressão")
                          : portaAtual.isEmpty() ? QStringLiteral("Porta de comunicação *")
                                                 : QStringLiteral("Porta de comunicação: ") +
                                                       ImpressoraConfigController::formatPrinterName(portaAtual));
    const auto largura = s.tamanhoBobinaImpressora.peek().value_or(EnumTamanhoBobinaImpressora::bobina58MM);
    bobina->setCurrentIndex(largura == EnumTamanhoBobinaImpressora::bobina80MM ? 1 : 0);
    bobina->setEnabled(on);
    const bool travado = modoTravado(s.configuracao.peek());
    const auto mostrado = travado ? EnumPrinterMode::desabilitado : s.configuracao.peek().value_or(EnumPrinterMode::desabilitado);
    modo->setCurrentIndex(modo->findData(static_cast<int>(mostrado)));
    modo->setEnabled(on && !travado);
    findChild<QLabel*>(QStringLiteral("dicaModo"))->setVisible(on);
    fonte->setChecked(s.aumentarFonteImpressao.peek() == true);
    fonte->setEnabled(on);
    const bool oitenta = s.tamanhoBobinaImpressora.peek() == EnumTamanhoBobinaImpressora::bobina80MM;
    colunas->setRange(oitenta ? 48 : 32, oitenta ? 64 : 42);
    colunas->setValue(s.numeroColunas.peek().value_or(32));
    colunas->setEnabled(on);
    colunasTexto->setText(QString::number(s.numeroColunas.peek().value_or(32)));
    const bool gavetaOn = on && s.gavetaDinheiroHabilitado.peek();
    gaveta->setChecked(gavetaOn);
    gaveta->setEnabled(on);
    const auto g = s.gavetaModeloImpressora.peek().value_or(EnumGavetaDinheiroImpressora::personalizado);
    modelo->setCurrentIndex(std::max(0, modelo->findData(static_cast<int>(g))));
    modelo->setEnabled(gavetaOn);
    const bool personalizado = g == EnumGavetaDinheiroImpressora::personalizado;
    const QString cmd = personalizado ? s.gavetaComandoAbertura.peek().value_or(QString()) : GavetaDinheiroImpressora::comandoAbertura(g);
    if (comando->text() != cmd) comando->setText(cmd);
    comando->setReadOnly(!(personalizado && gavetaOn));
    comando->setEnabled(personalizado && gavetaOn);
    teste->setProperty("variant", s.impressoraProntaParaImprimir() ? "primary" : "text");
    teste->setStyleSheet(s.impressoraProntaParaImprimir() ? QString() : QStringLiteral("color: #9e9e9e;"));
    overlay->setVisible(c_->imprimindo.peek());
    overlay->setGeometry(rect());
    overlay->raise();
    atualizando_ = false;
}

void ImpressoraConfigPage::escolherPorta(const QString& escolhida)
{
    if (escolhida.trimmed().isEmpty()) return;
    ImpressoraConfigStore& s = c_->impressora;
    action([&] {
        s.portaComunicacao = escolhida;
        s.impressoraHabilitada = true;
        // The system queue prints the picture receipt only.
        s.configuracao = PrinterFilaSistema::isFila(escolhida) ? EnumPrinterMode::pos : EnumPrinterMode::desabilitado;
    });
    c_->formChanged = true;
}

QCoro::Task<void> ImpressoraConfigPage::abrirDispositivos()
{
    QPointer<ImpressoraConfigPage> self(this);
    try {
        QCoro::Task<void> listando = c_->carregarDispositivosPareados();
        co_await std::move(listando);
    } catch (...) {
        co_return;  // nothing is shown for a failed listing
    }
    if (!self) co_return;
    auto* lista = new QWidget;
    auto* col = new QVBoxLayout(lista);
    const auto dispositivos = c_->dispositivosPareados.peek();
    if (dispositivos.empty()) col->addWidget(new QLabel(QStringLiteral("Nenhuma impressora conectada")));
    DefaultDialog::Options o;
    o.title = QStringLiteral("Impressoras USB conectadas");
    o.key = QStringLiteral("dialog dispositivos usb");
    o.actions << DialogAction::text(QStringLiteral("INFORMAR PORTA MANUALMENTE"), [this](DefaultDialog& d) {
        bool ok = false;
        const QString t = QInputDialog::getText(this, QStringLiteral("Digite o nome da porta"), QStringLiteral("Nome da porta"),
                                                QLineEdit::Normal, QString(), &ok);
        if (ok && !t.trimmed().isEmpty()) d.closeWith(t);
    });
    auto* d = new DefaultDialog(this, lista, std::move(o));
    for (const auto& r : dispositivos) {
        const QString p = r.portaComunicacao.value_or(QString());
        auto* b = new QPushButton(ImpressoraConfigController::formatPrinterName(p));
        b->setProperty("variant", "text");
        col->addWidget(b);
        connect(b, &QPushButton::clicked, d, [d, p] { d->closeWith(p); });
    }
    const QVariant r = co_await d->showAndWait();
    if (self && !r.isNull()) self->escolherPorta(r.toString());
}

QCoro::Task<void> ImpressoraConfigPage::imprimirTeste()
{
    QPointer<ImpressoraConfigPage> self(this);
    auto c = c_;
    const std::optional<QString> command =
        c->impressora.isGavetaModeloImpressoraPersonalizado() ? c->impressora.gavetaComandoAbertura.peek() : std::nullopt;
    std::exception_ptr erro;
    try {
        QCoro::Task<void> t = c->imprimirTeste(command, this);
        co_await std::move(t);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!erro || !self) co_return;
    PrinterErrorDialog::Retry retry = [self, c, command]() -> QCoro::Task<void> {
        QCoro::Task<void> t = c->imprimirTeste(command, self.data());
        co_await std::move(t);
    };
    QCoro::Task<std::optional<bool>> dialogo = PrinterErrorDialog::show(this, erro, retry);
    co_await std::move(dialogo);
}
