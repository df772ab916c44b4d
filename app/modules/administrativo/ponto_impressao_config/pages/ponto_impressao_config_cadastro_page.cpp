/*
 * Builds the edit form of a print point and keeps it in step with the controller's store. A widget
 * handler calls a controller setter, the store changes, and a reaction watching the store runs
 * atualizar, which writes the state back into switches, slider, combo and buttons. The text fields
 * take their text at construction and afterwards only push edits. atualizando_ keeps the
 * write-back from being taken for a user's edit. Choosing products, test printing, linking and
 * unlinking are coroutines that can outlive the page, so they hold the controller themselves and
 * check a QPointer after waiting.
 */
#include "modules/administrativo/ponto_impressao_config/pages/ponto_impressao_config_cadastro_page.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "modules/administrativo/catalogo_online/components/habilitar_base_dialog.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/administrativo/impressora_config/components/impressora_conexao_widgets.h"
#include "modules/administrativo/ponto_impressao_config/components/selecionar_produtos_dialog.h"
#include "modules/administrativo/ponto_impressao_config/controllers/ponto_impressao_config_cadastro_controller.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/components/widgets/app_icons.h"

namespace {

// atualizar picks among these by the kitchen display switch: green for the linked panel and red
// for the unlink button while it is on, grey for both while it is off.
const QColor kVerde(0x2E, 0x7D, 0x32);
const QColor kCinza(0x9E, 0x9E, 0x9E);
const QColor kVermelho(0xD3, 0x2F, 0x2F);

QLabel* tituloSecao(const QString& t)
{
    auto* l = new QLabel(t);
    l->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    return l;
}

QLabel* rotulo(const QString& t)
{
    auto* l = new QLabel(t);
    // The property is set before the label is first shown, when style sheet rules that select on
    // it are resolved; setting it later would need the style to be applied again.
    l->setProperty("role", "fieldLabel");
    return l;
}

QLabel* ajuda(const QString& t)
{
    auto* l = new QLabel(t);
    l->setProperty("role", "smallBody");
    l->setWordWrap(true);
    return l;
}

ScaffoldForm::Options opcoesPonto() { return {}; }

}  // namespace

int PontoImpressaoConfigCadastroPage::colunasDaDivisao(bool oitenta, int i)
{
    const double min = oitenta ? 48 : 32, max = oitenta ? 64 : 42;
    return static_cast<int>(min + (max - min) * i / 10.0);
}

// Inverse of colunasDaDivisao. It rounds to the nearest stop so that each count made there maps
// back to its own stop: 52 on 80 mm gives (52 - 48) * 10 / 16 = 2.5, rounded to 3. Truncating
// would give 2, and the handle would slip back after the user moved it. Counts outside the paper's
// range are clamped: 32 on 80 mm gives -10 and ends as 0.
int PontoImpressaoConfigCadastroPage::divisaoDasColunas(bool oitenta, int colunas)
{
    const double min = oitenta ? 48 : 32, max = oitenta ? 64 : 42;
    return std::clamp(static_cast<int>(std::lround((colunas - min) * 10.0 / (max - min))), 0, 10);
}

// The base class is initialised before c_, so it gets a copy of the shared pointer and c_ then
// takes over the parameter. The body must therefore use c_, since controller is empty by then. The
// widgets must all exist before the reaction and the first atualizar, which write to them.
PontoImpressaoConfigCadastroPage::PontoImpressaoConfigCadastroPage(std::shared_ptr<PontoImpressaoConfigCadastroController> controller,
                                                                   std::optional<PontoImpressaoConfigDto> dto, bool podeDeletar,
                                                                   QWidget* parent)
    : ScaffoldForm(QStringLiteral("Ponto de impressão"), controller, opcoesPonto(), parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("PontoImpressaoConfigCadastroPage"));
    // abrir runs before the reference is taken: the store sits behind a unique_ptr, and an earlier
    // reference would dangle if a new store were put there.
    c_->abrir(dto, podeDeletar);
    PontoImpressaoConfigStore& s = *c_->pontoImpressaoConfig;

    // 1. Identification.
    addWidget(tituloSecao(QStringLiteral("Identificação")));
    nome = new ImpressoraCampoTexto(QStringLiteral("Nome"), s.descricao.peek());
    nome->setLabel(QStringLiteral("* Nome"));
    // Trimming serves the check alone: a name made of spaces counts as empty, while the controller
    // gets the text exactly as typed.
    nome->setCheck([](const QString& t) -> std::optional<QString> {
        if (t.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
        return std::nullopt;
    });
    nome->onEdited = [this](const QString& t) { c_->setDescricao(t); };
    addField(nome);

    produtos = new QPushButton;
    produtos->setObjectName(QStringLiteral("produtos"));
    produtos->setCursor(Qt::PointingHandCursor);
    produtos->setMinimumHeight(60);
    produtos->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #E0E0E0; border-radius: 8px; padding: 0; min-height: 58px; }"
                                           "QPushButton:hover, QPushButton:focus { background: #F5F5F5; }"
                                           "QPushButton:disabled { background: #FAFAFA; }"));
    {
        auto* row = new QHBoxLayout(produtos);
        row->setContentsMargins(14, 8, 10, 8);
        row->setSpacing(12);
        auto* icone = new QLabel;
        AppIcons::setOn(icone, AppIcons::Kind::inventory, AppTheme::primary(), 24);
        row->addWidget(icone);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        auto* titulo = new QLabel(QStringLiteral("Produtos"));
        titulo->setStyleSheet(QStringLiteral("font-weight: 500;"));
        textos->addWidget(titulo);
        produtosSubtitulo = ajuda(QString());
        produtosSubtitulo->setObjectName(QStringLiteral("produtosSubtitulo"));
        textos->addWidget(produtosSubtitulo);
        row->addLayout(textos, 1);
        auto* seta = new QLabel(QStringLiteral("›"));
        seta->setStyleSheet(QStringLiteral("font-size: 26px; color: #757575;"));
        row->addWidget(seta);
        // The labels lie on top of the button and let mouse events through, so the button itself
        // takes a press, release or hover anywhere over them.
        for (QLabel* l : {icone, titulo, produtosSubtitulo, seta}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    addWidget(produtos);
    connect(produtos, &QPushButton::clicked, this, [this] { detach(escolherProdutos()); });

    // 2. The printer.
    addWidget(tituloSecao(QStringLiteral("Impressão")));
    habilitar = new SwitchLinhaWidget(QStringLiteral("Habilitar impressão"));
    habilitar->check()->setObjectName(QStringLiteral("habilitarImpressao"));
    addWidget(habilitar);

    auto* linhaEndereco = new QWidget;
    auto* le = new QHBoxLayout(linhaEndereco);
    le->setContentsMargins(0, 0, 0, 0);
    le->setSpacing(8);
    auto* colServidor = new QWidget;
    auto* cs = new QVBoxLayout(colServidor);
    cs->setContentsMargins(0, 0, 0, 0);
    cs->setSpacing(2);
    servidor = new ImpressoraCampoTexto(QStringLiteral("Servidor"), s.servidor.peek());
    servidor->setLabel(QStringLiteral("* Servidor"));
    cs->addWidget(servidor);
    cs->addWidget(ajuda(QStringLiteral("Endereço IP da impressora.")));
    le->addWidget(colServidor, 3);
    auto* doisPontos = new QLabel(QStringLiteral(":"));
    doisPontos->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    le->addWidget(doisPontos, 0, Qt::AlignVCenter);
    porta = new ImpressoraCampoTexto(QStringLiteral("Porta"), s.porta.peek());
    porta->setLabel(QStringLiteral("* Porta"));
    // The pattern also accepts an empty text, so the field can be cleared while editing and a
    // missing port is left to the check. The input hint below only concerns on-screen keyboards;
    // the validator is what keeps letters out.
    porta->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), porta->edit()));
    porta->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* colPorta = new QWidget;
    auto* cp = new QVBoxLayout(colPorta);
    cp->setContentsMargins(0, 0, 0, 0);
    cp->addWidget(porta);
    cp->addStretch();
    le->addWidget(colPorta, 1);
    // Reads the switch from the store at each check, not when the lambda is made, so one lambda
    // serves both fields in both states: an empty server passes with printing off and is an error
    // with printing on.
    const auto obrigatorioLigado = [this](const QString& t) -> std::optional<QString> {
        if (!c_->pontoImpressaoConfig->impressaoHabilitada.peek()) return std::nullopt;
        if (t.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
        return std::nullopt;
    };
    servidor->setCheck(obrigatorioLigado);
    porta->setCheck(obrigatorioLigado);
    servidor->onEdited = [this](const QString& t) { c_->setServidor(t); };
    porta->onEdited = [this](const QString& t) { c_->setPorta(t); };
    // Both fields sit inside linhaEndereco, which is added as a plain widget, so each is
    // registered with the form by itself for its check to count.
    form().add(servidor);
    form().add(porta);
    addWidget(linhaEndereco);

    bobina = new TamanhoBobinaImpressoraWidget(
        s.tamanhoBobinaImpressora.peek(), false,
        [this](EnumTamanhoBobinaImpressora t) {
            // A new paper width restarts the columns at its lowest count, because the old count
            // may not fit the new paper: 64 columns are beyond the 42 that the slider offers on 58
            // mm.
            c_->setNumeroColunas(t == EnumTamanhoBobinaImpressora::bobina58MM ? 32 : 48);
            c_->setTamanhoBobina(t);
        },
        [this](EnumTamanhoBobinaImpressora t) {
            // The save handler keeps the changed flag as it was.
            const bool mudou = c_->formChanged;
            c_->setTamanhoBobina(t);
            c_->formChanged = mudou;
        });
    form().add(bobina);
    addWidget(bobina);

    fonte = new QCheckBox(QStringLiteral("Aumentar fonte da impressão"));
    fonte->setObjectName(QStringLiteral("aumentarFonte"));
    addWidget(fonte);

    addWidget(rotulo(QStringLiteral("Número de colunas")));
    auto* linhaColunas = new QWidget;
    auto* lc = new QHBoxLayout(linhaColunas);
    lc->setContentsMargins(0, 0, 0, 0);
    colunas = new QSlider(Qt::Horizontal);
    colunas->setObjectName(QStringLiteral("numeroColunas"));
    // The slider holds stops, not columns; colunasDaDivisao turns them into counts. The page step
    // is lowered from Qt's default of 10, which would cross the whole range in one jump.
    colunas->setRange(0, 10);
    colunas->setPageStep(1);
    colunas->setTickPosition(QSlider::TicksBelow);
    colunas->setTickInterval(1);
    colunasTexto = new QLabel;
    colunasTexto->setObjectName(QStringLiteral("numeroColunasTexto"));
    colunasTexto->setMinimumWidth(24);
    colunasTexto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lc->addWidget(colunas, 1);
    lc->addWidget(colunasTexto);
    addWidget(linhaColunas);

    teste = new QPushButton(QStringLiteral("Imprimir teste"));
    teste->setObjectName(QStringLiteral("imprimirTeste"));
    teste->setCursor(Qt::PointingHandCursor);
    addWidget(teste);

    // 3. The kitchen display.
    addWidget(tituloSecao(QStringLiteral("Fornalis")));
    habilitarKds = new SwitchLinhaWidget(QStringLiteral("Habilitar Fornalis"));
    habilitarKds->check()->setObjectName(QStringLiteral("habilitarFornalis"));
    addWidget(habilitarKds);

    // This panel and vinculado below are alternatives: atualizar shows exactly one of them,
    // depending on possuiMonitorKdsVinculado.
    desvinculado = new QWidget;
    {
        auto* col = new QVBoxLayout(desvinculado);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // Unlike the other text fields, the code isn't registered with the form and no handler
        // stores it; its text is read when the user presses Enter or the link button.
        codigo = new ImpressoraCampoTexto(QStringLiteral("codigoVinculacao"), QString());
        codigo->setLabel(QStringLiteral("Código de vinculação"));
        row->addWidget(codigo, 1);
        vincularBotao = new QPushButton(QStringLiteral("VINCULAR"));
        vincularBotao->setObjectName(QStringLiteral("vincular"));
        vincularBotao->setProperty("variant", "text");
        vincularBotao->setCursor(Qt::PointingHandCursor);
        row->addWidget(vincularBotao, 0, Qt::AlignBottom);
        col->addLayout(row);
        col->addWidget(ajuda(QStringLiteral("Gere o código de vinculação no aplicativo \"Fornalis\".")));
    }
    addWidget(desvinculado);

    vinculado = new QWidget;
    {
        auto* col = new QVBoxLayout(vinculado);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        auto* painel = new QFrame;
        painel->setObjectName(QStringLiteral("painelVinculado"));
        auto* row = new QHBoxLayout(painel);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        vinculadoIcone = new QLabel;
        vinculadoIcone->setFixedSize(24, 24);
        row->addWidget(vinculadoIcone);
        vinculadoTexto = new QLabel(QStringLiteral("Vinculado ao Fornalis"));
        vinculadoTexto->setObjectName(QStringLiteral("vinculadoTexto"));
        row->addWidget(vinculadoTexto, 1);
        col->addWidget(painel);
        desvincularBotao = new QPushButton(QStringLiteral("Desvincular"));
        desvincularBotao->setObjectName(QStringLiteral("desvincular"));
        desvincularBotao->setFixedSize(250, 32);
        desvincularBotao->setCursor(Qt::PointingHandCursor);
        col->addWidget(desvincularBotao);
    }
    addWidget(vinculado);

    corVinculado_ = new QVariantAnimation(this);
    corVinculado_->setDuration(300);
    corVinculado_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(corVinculado_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { pintarVinculado(v.value<QColor>()); });

    connect(habilitar, &SwitchLinhaWidget::toggled, this, [this](bool on) {
        if (atualizando_) return;
        // The store must change before the fields are validated, because their check reads
        // impressaoHabilitada from it; validating first would still see printing as on and keep
        // the messages.
        c_->setImpressaoHabilitada(on);
        // Off: the required marks go, and with them any message shown.
        if (!on) {
            servidor->validate();
            porta->validate();
        }
    });
    connect(fonte, &QCheckBox::toggled, this, [this](bool on) {
        if (!atualizando_) c_->setAumentarFonteImpressao(on);
    });
    connect(colunas, &QSlider::valueChanged, this, [this](int i) {
        // Moves made by atualizar are ignored. Without this, a stored count between two stops
        // would be overwritten just by being shown: 50 columns on 80 mm put the handle at stop 1,
        // and stop 1 stands for 49.
        if (atualizando_) return;
        // The paper width is read at the moment of the move, as the same stop differs by paper:
        // stop 5 is 56 columns on 80 mm and 37 on 58 mm.
        const bool oitenta = c_->pontoImpressaoConfig->tamanhoBobinaImpressora.peek() == EnumTamanhoBobinaImpressora::bobina80MM;
        c_->setNumeroColunas(colunasDaDivisao(oitenta, i));
    });
    connect(teste, &QPushButton::clicked, this, [this] { detach(imprimirTeste()); });
    connect(habilitarKds, &SwitchLinhaWidget::toggled, this, [this](bool on) {
        if (atualizando_) return;
        // The controller refuses by throwing, for instance for a point never saved. The switch has
        // then already moved without a store change that would bring it back, so it is reset here,
        // quietly, to keep this handler from running again.
        try {
            c_->setMonitorKdsHabilitado(on);
        } catch (...) {
            habilitarKds->setCheckedQuietly(!on);
            detach(ErrorDialog::show(this, std::current_exception()));
        }
    });
    connect(codigo->edit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        // textEdited fires for the user's edits and not for setText, so writing the uppercase text
        // back doesn't call this handler again. setText moves the cursor to the end, hence the
        // saved position: a letter typed in the middle of a code leaves the cursor right after it.
        const QString maiusculo = t.toUpper();
        if (maiusculo != t) {
            const int cursor = codigo->edit()->cursorPosition();
            codigo->edit()->setText(maiusculo);
            codigo->edit()->setCursorPosition(cursor);
        }
        // Raised by hand, since a code being typed passes through no controller setter.
        c_->formChanged = true;
    });
    connect(codigo->edit(), &QLineEdit::returnPressed, this, [this] { detach(vincular(codigo->edit()->text())); });
    connect(vincularBotao, &QPushButton::clicked, this, [this] { detach(vincular(codigo->edit()->text())); });
    connect(desvincularBotao, &QPushButton::clicked, this, [this] { detach(desvincular()); });

    // The first function reads each observable by calling it, which makes the reaction depend on
    // it; peek, used elsewhere, reads without that tie. A new field that atualizar shows must be
    // added here too, or its changes may not redraw the page. The values read are discarded: the
    // growing counter makes each result differ from the last, so an equal result can't hold back
    // the refresh.
    reactions_.push_back(std::make_shared<Reaction<int>>(
        [this] {
            c_->versao();
            PontoImpressaoConfigStore& st = *c_->pontoImpressaoConfig;
            st.impressaoHabilitada();
            st.tamanhoBobinaImpressora();
            st.numeroColunas();
            st.aumentarFonteImpressao();
            st.monitorKdsHabilitado();
            st.possuiMonitorKdsVinculado();
            c_->produtosSelecionadosAgora();
            return ++contador_;
        },
        [this](const int&) { atualizar(); }));
    // The first fill is made directly, so the widgets agree with the opened record before start
    // runs.
    atualizar();
    start();
}

PontoImpressaoConfigCadastroPage::~PontoImpressaoConfigCadastroPage() = default;

// Runs at each animation step, and directly for the first paint, so text, icon and panel change
// colour together. The panel uses the colour at alpha 26 of 255, about a tenth. Its rule names the
// object id because a QLabel is itself a QFrame, and a bare QFrame rule would also paint the
// labels inside.
void PontoImpressaoConfigCadastroPage::pintarVinculado(const QColor& cor)
{
    vinculadoTexto->setStyleSheet(QStringLiteral("color: %1; font-weight: 500;").arg(cor.name()));
    vinculadoIcone->setPixmap(AppIcons::svg(QStringLiteral("icons/monitor_kds_outline.svg"), 24, cor).pixmap(24, 24));
    vinculado->findChild<QFrame*>(QStringLiteral("painelVinculado"))
        ->setStyleSheet(QStringLiteral("QFrame#painelVinculado { background: rgba(%1,%2,%3,%4); border-radius: 8px; }")
                            .arg(cor.red())
                            .arg(cor.green())
                            .arg(cor.blue())
                            .arg(26));
}

// Copies the store into the widgets and can be run repeatedly. atualizando_ is raised around the
// work because setChecked and setValue emit their signals, and the handlers would otherwise send
// the values back as edits. An early return added in between would leave the flag up and the
// handlers deaf to the user. The text of name, server and port isn't touched, so the cursor stays
// put while someone types.
void PontoImpressaoConfigCadastroPage::atualizar()
{
    const PontoImpressaoConfigStore& s = *c_->pontoImpressaoConfig;
    atualizando_ = true;
    produtosSubtitulo->setText(c_->produtosSubtitulo());
    produtos->setEnabled(c_->produtosHabilitado());

    const bool on = s.impressaoHabilitada.peek();
    habilitar->setCheckedQuietly(on);
    servidor->edit()->setEnabled(on);
    porta->edit()->setEnabled(on);
    servidor->setLabel(on ? QStringLiteral("* Servidor") : QStringLiteral("Servidor"));
    porta->setLabel(on ? QStringLiteral("* Porta") : QStringLiteral("Porta"));
    bobina->setHabilitado(on);
    const auto largura = s.tamanhoBobinaImpressora.peek();
    // The lookup goes by the enum's number stored as item data, so it doesn't depend on the order
    // of the combo's rows.
    bobina->combo()->setCurrentIndex(bobina->combo()->findData(static_cast<int>(largura)));
    fonte->setChecked(s.aumentarFonteImpressao.peek());
    fonte->setEnabled(on);
    const bool oitenta = largura == EnumTamanhoBobinaImpressora::bobina80MM;
    // Only the handle is rounded to a stop. The label beside it shows the stored count, so 50
    // columns on 80 mm read as 50 with the handle at stop 1.
    colunas->setValue(divisaoDasColunas(oitenta, s.numeroColunas.peek()));
    colunas->setEnabled(on);
    colunasTexto->setText(QString::number(s.numeroColunas.peek()));
    teste->setEnabled(on);

    const bool kds = s.monitorKdsHabilitado.peek();
    const bool ligado = s.possuiMonitorKdsVinculado.peek();
    habilitarKds->setCheckedQuietly(kds);
    desvinculado->setVisible(!ligado);
    vinculado->setVisible(ligado);
    // Switching the display off disables the link controls but doesn't change which panel is
    // visible: a linked point still shows as linked, in grey.
    codigo->edit()->setEnabled(kds);
    vincularBotao->setEnabled(kds);
    desvincularBotao->setEnabled(kds);
    const QColor vermelho = kds ? kVermelho : kCinza;
    desvincularBotao->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; border-radius: 8px; padding: 0 12px; "
                       "min-height: 30px; max-height: 30px; font-weight: 500; } QPushButton:hover, QPushButton:focus { background: rgba(211,47,47,20); }")
            .arg(vermelho.name()));
    desvincularBotao->setIcon(AppIcons::svg(QStringLiteral("icons/link_off.svg"), 18, vermelho));
    const QColor alvo = kds ? kVerde : kCinza;
    // On the first pass kdsMostrado_ is empty and the colour is painted at once. Later only a real
    // change of the switch starts the fade, from the other state's colour: turning on goes from
    // grey to green in 300 ms. Refreshes caused by other fields leave a running fade alone.
    if (!kdsMostrado_) {
        pintarVinculado(alvo);
    } else if (*kdsMostrado_ != kds) {
        corVinculado_->stop();
        corVinculado_->setStartValue(kds ? kCinza : kVerde);
        corVinculado_->setEndValue(alvo);
        corVinculado_->start();
    }
    kdsMostrado_ = kds;
    atualizando_ = false;
}

// The page may close during a wait, so self is checked before the page is used again, and c keeps
// the controller alive by itself. The products are read before the dialog opens, so a failed read
// shows the error and no empty choice. The exception is carried out in erro because co_await isn't
// allowed inside a catch block.
QCoro::Task<void> PontoImpressaoConfigCadastroPage::escolherProdutos()
{
    QPointer<PontoImpressaoConfigCadastroPage> self(this);
    auto c = c_;
    if (!c->podeEscolherProdutos()) co_return;
    SelecionarProdutosDialog::Options o;
    o.titulo = QStringLiteral("Ponto de impressão");
    o.instrucao = QStringLiteral("Selecione os produtos para imprimir nesse ponto.");
    std::exception_ptr erro;
    try {
        QCoro::Task<std::vector<ProdutoDto>> lendo = c->produtosParaSelecao();
        o.produtos = co_await std::move(lendo);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        QCoro::Task<void> mostrando = ErrorDialog::show(this, erro);
        co_await std::move(mostrando);
        co_return;
    }
    o.preSelecionados = c->preSelecionados();
    // The check captures c and not the page, so the controller stays alive for as long as the
    // dialog may call it.
    o.verificar = [c](ProdutoSelecionarLista linhas) { return c->verificarProdutosOutroPonto(std::move(linhas)); };
    QCoro::Task<std::optional<ProdutoSelecionarLista>> escolhendo = SelecionarProdutosDialog::show(this, std::move(o));
    const std::optional<ProdutoSelecionarLista> escolhidos = co_await std::move(escolhendo);
    if (self) c->selecionarProdutos(escolhidos);
}

// Runs the controller's test print under a progress dialog. A failure is kept until after the try
// block and then opens the printer error dialog, which can retry. Success ends without a message,
// and so does a failure that arrives after the page has closed.
QCoro::Task<void> PontoImpressaoConfigCadastroPage::imprimirTeste()
{
    QPointer<PontoImpressaoConfigCadastroPage> self(this);
    auto c = c_;
    std::exception_ptr erro;
    try {
        // The lambda is a coroutine, and its captured c lives in the closure, not in the
        // coroutine's frame. Holding the closure in op keeps it alive until the await below has
        // finished.
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) -> QCoro::Task<void> {
            QCoro::Task<void> t = c->imprimirTeste();
            co_await std::move(t);
        };
        QCoro::Task<void> running = LoadingDialog::inProgress<void>(this, QStringLiteral("Imprimindo teste"), op);
        co_await std::move(running);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!erro || !self) co_return;
    // The retry prints again without the progress dialog.
    PrinterErrorDialog::Retry retry = [c]() -> QCoro::Task<void> { return c->imprimirTeste(); };
    QCoro::Task<std::optional<bool>> dialogo = PrinterErrorDialog::show(this, erro, retry);
    co_await std::move(dialogo);
}

// Links the kitchen display with the given code. The text is taken by value, so the coroutine owns
// its copy across the waits. If the centralised base isn't active, a dialog comes first, and
// linking goes on only when it returns true and the page still exists.
QCoro::Task<void> PontoImpressaoConfigCadastroPage::vincular(QString texto)
{
    QPointer<PontoImpressaoConfigCadastroPage> self(this);
    auto c = c_;
    if (!c->baseCentralizadaAtiva()) {
        QCoro::Task<bool> perguntando = HabilitarBaseDialog::show(this, QStringLiteral("Fornalis"));
        const bool ativa = co_await std::move(perguntando);
        if (!ativa || !self) co_return;
    }
    std::exception_ptr erro;
    try {
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c, texto](LoadingDialogController&) -> QCoro::Task<void> {
            // The text goes over as given, so an empty field arrives as a present, empty string
            // and not as nullopt.
            QCoro::Task<void> t = c->vincularMonitorKds(texto);
            co_await std::move(t);
        };
        QCoro::Task<void> running = LoadingDialog::inProgress<void>(this, QStringLiteral("Vinculando Fornalis..."), op);
        co_await std::move(running);
    } catch (...) {
        erro = std::current_exception();
    }
    // Success updates nothing here: the panels swap when possuiMonitorKdsVinculado changes in the
    // store and the reaction runs atualizar.
    if (erro && self) {
        QCoro::Task<void> mostrando = ErrorDialog::show(this, erro);
        co_await std::move(mostrando);
    }
}

// Asks first, then unlinks under a progress dialog. Declining, or closing the page while the
// question is open, ends it before the controller is called.
QCoro::Task<void> PontoImpressaoConfigCadastroPage::desvincular()
{
    QPointer<PontoImpressaoConfigCadastroPage> self(this);
    auto c = c_;
    QCoro::Task<bool> perguntando = ConfirmDialog::confirm(this, QStringLiteral("Desvincular"), QStringLiteral("Deseja desvincular o Fornalis?"),
                                                           QStringLiteral("DESVINCULAR"));
    const bool confirmado = co_await std::move(perguntando);
    if (!confirmado || !self) co_return;
    std::exception_ptr erro;
    try {
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) -> QCoro::Task<void> {
            QCoro::Task<void> t = c->desvincularMonitorKds();
            co_await std::move(t);
        };
        QCoro::Task<void> running = LoadingDialog::inProgress<void>(this, QStringLiteral("Desvinculando Fornalis..."), op);
        co_await std::move(running);
        // Reached only when unlinking succeeded, so the old code is gone when the code field comes
        // back. clear doesn't emit textEdited, so it doesn't mark the form as changed through that
        // handler.
        if (self) codigo->edit()->clear();
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) {
        QCoro::Task<void> mostrando = ErrorDialog::show(this, erro);
        co_await std::move(mostrando);
    }
}

// Lists the given products and asks whether to replace their binding to another point. Only the
// SUBSTITUIR action closes with true; an invalid QVariant converts to false, so a result without a
// value counts as no. An empty list shows the question without bullets.
QCoro::Task<bool> ProdutosCadastradosOutroPontoImpressaoDialog::show(QWidget* context, QStringList descricoes)
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(dialogTextLabel(QStringLiteral("Deseja substituir os produtos que estão cadastrados em outro ponto de impressão?")));
    for (const QString& d : descricoes) {
        auto* l = new QLabel(QStringLiteral("• ") + d);
        l->setWordWrap(true);
        col->addWidget(l);
    }
    DefaultDialog::Options o;
    o.title = QStringLiteral("Produtos cadastrados em outro ponto de impressão");
    o.width = 500;
    o.actions = {DialogAction::text(QStringLiteral("SUBSTITUIR"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("substituir"))};
    auto* d = new DefaultDialog(context, conteudo, o);
    d->setObjectName(QStringLiteral("ProdutosCadastradosOutroPontoImpressaoDialog"));
    QCoro::Task<QVariant> aberto = d->showAndWait();
    const QVariant r = co_await std::move(aberto);
    co_return r.toBool();
}
