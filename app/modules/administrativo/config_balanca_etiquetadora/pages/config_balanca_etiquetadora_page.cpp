/*
 * Builds the settings page from two cards and keeps its widgets in step with the controller's
 * store. Control runs in a circle: a widget's handler writes to the store, a reaction notices the
 * change, and atualizar copies the store back into the widgets. The atualizando_ flag breaks that
 * circle, since handlers ignore signals raised while the copy is under way. Selecting products and
 * exporting are coroutines that may outlast the page, so they hold the controller themselves and
 * look at a guarded pointer before touching the page again.
 */
#include "modules/administrativo/config_balanca_etiquetadora/pages/config_balanca_etiquetadora_page.h"

#include <algorithm>

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QToolButton>

#include "modules/administrativo/config_balanca_etiquetadora/components/codigo_barra.h"
#include "modules/administrativo/config_balanca_etiquetadora/controllers/config_balanca_etiquetadora_controller.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/drop_down_button_widget.h"

namespace {

// Sample digits for the illustration only; they do not come from a product.
const QString kCodigoExemplo = QStringLiteral("2000100016046");

// The key is both the object name and the style selector. QLabel derives from QFrame, so a rule
// for plain QFrame would draw the border and rounded corners around the labels inside the card
// too.
QFrame* cartaoBalanca(const QString& chave)
{
    auto* f = new QFrame;
    f->setObjectName(chave);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }").arg(chave));
    return f;
}

QLabel* titulo(const QString& texto)
{
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    return l;
}

// Shorter than the enum's displayText, without the unit, to serve as the caption of the barcode
// drawing.
QString legendaDe(EnumModoUtilizacaoBalancaEtiquetadora modo)
{
    return modo == EnumModoUtilizacaoBalancaEtiquetadora::Valor ? QStringLiteral("Valor do produto") : QStringLiteral("Peso do produto");
}

// The models under their display texts, in the order of those texts.
QList<DropDownItem> modelos()
{
    // QString's comparison goes by character code, so the order is Elgin, Filizola, Toledo, UPX,
    // Urano ("P" sorts before "r"). Each item still carries its stored number, so its position in
    // the list has no bearing on what is saved.
    std::vector<EnumModeloBalancaEtiquetadora> l = ModeloBalancaEtiquetadora::values();
    std::sort(l.begin(), l.end(), [](auto a, auto b) {
        return ModeloBalancaEtiquetadora::displayText(a) < ModeloBalancaEtiquetadora::displayText(b);
    });
    QList<DropDownItem> out;
    for (EnumModeloBalancaEtiquetadora m : l) out << DropDownItem{ModeloBalancaEtiquetadora::value(m), ModeloBalancaEtiquetadora::displayText(m)};
    return out;
}

}  // namespace

// The base class is initialised first and gets a copy of the controller, so moving the parameter
// into c_ afterwards is fine. In the body montar has to come first, because atualizar uses the
// widgets it creates.
ConfigBalancaEtiquetadoraPage::ConfigBalancaEtiquetadoraPage(std::shared_ptr<ConfigBalancaEtiquetadoraController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Balança etiquetadora"), controller, {}, parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("ConfigBalancaEtiquetadoraPage"));
    montar();
    // The reaction returns a fresh number on each run, so two results are never equal, even though
    // the fields it reads do not appear in the result. The counter sits behind a shared pointer so
    // that copies of the lambda go on counting together.
    auto contador = std::make_shared<int>(0);
    // A raw pointer is enough here: c_ is declared before reactions_, so the reactions are
    // destroyed while the page still holds the controller.
    auto* c = c_.get();
    reactions_.push_back(std::make_shared<Reaction<int>>(
        [c, contador] {
            // Calling an observable, rather than using peek, is what registers it as a dependency.
            // A field that atualizar shows must be read here too, or a change to it alone would
            // not refresh the page.
            const ConfigBalancaEtiquetadoraStorePtr& s = c->balancaEtiquetadoraConfigStore();
            s->habilitadoBalancaEtiquetadora();
            s->modoUtilizacao();
            s->modeloBalancaEtiquetadora();
            s->toledoVersao();
            s->gerandoArquivo();
            c->produtos.items();
            return ++*contador;
        },
        [this](const int&) { atualizar(); }));
    atualizar();
    start();
}

ConfigBalancaEtiquetadoraPage::~ConfigBalancaEtiquetadoraPage() = default;

// Creates the widgets and connects them, but leaves most of their state to atualizar. The handlers
// write to the store and do not adjust the other widgets directly.
void ConfigBalancaEtiquetadoraPage::montar()
{
    // Looked up at each use instead of captured once, so a handler writes to the store the
    // observable holds at that moment, even if it has been replaced since the page was built.
    auto store = [this] { return c_->balancaEtiquetadoraConfigStore.peek(); };
    auto mudou = [this] { c_->formChanged = true; };

    // First card: label reading at the sale screen and the scale's products.
    QFrame* leitura = cartaoBalanca(QStringLiteral("cartaoLeitura"));
    auto* col = new QVBoxLayout(leitura);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(10);

    habilitar = new SwitchLinhaWidget(QStringLiteral("Habilitar"));
    habilitar->check()->setObjectName(QStringLiteral("habilitarBalancaEtiquetadora"));
    connect(habilitar, &SwitchLinhaWidget::toggled, this, [this, store, mudou](bool on) {
        // Without this check a refresh from the store would count as an edit and mark the form as
        // changed.
        if (atualizando_) return;
        store()->setHabilitadoBalancaEtiquetadora(on);
        mudou();
    });
    col->addWidget(habilitar);
    auto* divisor = new QFrame;
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    col->addWidget(divisor);
    col->addWidget(titulo(QStringLiteral("Leitura de etiquetas de balança")));

    auto* linhaRetorno = new QHBoxLayout;
    linhaRetorno->setSpacing(4);
    auto* retorno = new QLabel(QStringLiteral("Retorno do código de barras"));
    retorno->setWordWrap(true);
    linhaRetorno->addWidget(retorno, 1);
    info = new QToolButton;
    info->setObjectName(QStringLiteral("infoRetorno"));
    info->setIcon(AppIcons::named(QStringLiteral("info"), AppTheme::secondary()));
    info->setAccessibleName(QStringLiteral("Sobre o retorno do código de barras"));
    info->setToolTip(info->accessibleName());
    info->setFocusPolicy(Qt::StrongFocus);
    info->setAutoRaise(true);
    connect(info, &QToolButton::clicked, this, [this] { detach(mostrarExplicacao()); });
    linhaRetorno->addWidget(info, 0, Qt::AlignTop);
    col->addLayout(linhaRetorno);

    auto* radios = new QWidget;
    auto* rc = new QVBoxLayout(radios);
    rc->setContentsMargins(0, 0, 0, 0);
    auto* modos = new QButtonGroup(this);
    peso = new QRadioButton(ModoUtilizacaoBalancaEtiquetadora::displayText(EnumModoUtilizacaoBalancaEtiquetadora::Peso));
    valor = new QRadioButton(ModoUtilizacaoBalancaEtiquetadora::displayText(EnumModoUtilizacaoBalancaEtiquetadora::Valor));
    peso->setObjectName(QStringLiteral("modoPeso"));
    valor->setObjectName(QStringLiteral("modoValor"));
    // The button ids are the stored numbers, which lets the handler turn an id back into the enum
    // with getByValue.
    modos->addButton(peso, ModoUtilizacaoBalancaEtiquetadora::value(EnumModoUtilizacaoBalancaEtiquetadora::Peso));
    modos->addButton(valor, ModoUtilizacaoBalancaEtiquetadora::value(EnumModoUtilizacaoBalancaEtiquetadora::Valor));
    rc->addWidget(peso);
    rc->addWidget(valor);
    rc->addStretch(1);
    connect(modos, &QButtonGroup::idToggled, this, [this, store, mudou](int id, bool on) {
        // A change of choice toggles two buttons, the old one off and the new one on; only the
        // second is acted on, so the store is written once.
        if (atualizando_ || !on || !c_->enabled()) return;
        if (const auto m = ModoUtilizacaoBalancaEtiquetadora::getByValue(id)) store()->setModoUtilizacao(*m);
        mudou();
    });

    // A container of its own, so that the drawing can be hidden as a whole while the feature is
    // off.
    blocoIlustracao_ = new QWidget;
    auto* ic = new QVBoxLayout(blocoIlustracao_);
    ic->setContentsMargins(0, 0, 0, 0);
    codigoBarra = new CodigoBarra(kCodigoExemplo, store()->tamanhoCodigo(), legendaDe(store()->modoUtilizacao.peek()));
    ic->addWidget(codigoBarra, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* bloco = new QWidget;
    // Starts side by side; posicionarIlustracao changes the direction to suit the window.
    blocoModo_ = new QBoxLayout(QBoxLayout::LeftToRight, bloco);
    blocoModo_->setContentsMargins(0, 0, 0, 0);
    blocoModo_->setSpacing(12);
    blocoModo_->addWidget(radios, 1);
    blocoModo_->addWidget(blocoIlustracao_, 1);
    col->addWidget(bloco);

    produtos = new QPushButton;
    produtos->setObjectName(QStringLiteral("produtosBalanca"));
    produtos->setCursor(Qt::PointingHandCursor);
    produtos->setAutoDefault(false);
    // A push button takes its size hint from its own text and icon, not from a layout placed in
    // it, so the room for the two labels is set by hand.
    produtos->setMinimumHeight(56);
    produtos->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: transparent; border: none; border-radius: 8px; }"
                                           "QPushButton:focus, QPushButton:hover { background: #EEEEEE; }"));
    auto* pc = new QVBoxLayout(produtos);
    pc->setContentsMargins(8, 6, 8, 6);
    pc->setSpacing(2);
    auto* produtosTitulo = new QLabel(QStringLiteral("Produtos"));
    // The labels lie on top of the button; letting mouse events through makes a click on the text
    // press the button.
    produtosTitulo->setAttribute(Qt::WA_TransparentForMouseEvents);
    produtosSubtitulo = new QLabel;
    produtosSubtitulo->setObjectName(QStringLiteral("produtosSubtitulo"));
    produtosSubtitulo->setAttribute(Qt::WA_TransparentForMouseEvents);
    produtosSubtitulo->setProperty("role", "smallBody");
    pc->addWidget(produtosTitulo);
    pc->addWidget(produtosSubtitulo);
    connect(produtos, &QPushButton::clicked, this, [this] { detach(selecionarProdutos()); });
    col->addWidget(produtos);
    addWidget(leitura);

    // Second card: the product file of the scale's software.
    QFrame* exportacao = cartaoBalanca(QStringLiteral("cartaoExportar"));
    auto* ec = new QVBoxLayout(exportacao);
    ec->setContentsMargins(16, 12, 16, 12);
    ec->setSpacing(10);
    ec->addWidget(titulo(QStringLiteral("Exportar produtos")));
    auto* explica = new QLabel(QStringLiteral("Gere um arquivo para ser importado no software da balança e realizada a carga de produtos."));
    explica->setWordWrap(true);
    ec->addWidget(explica);

    DropDownButtonWidget::Options om;
    om.label = QStringLiteral("Modelo da balança");
    om.key = QStringLiteral("modeloBalancaEtiquetadora");
    om.expanded = true;
    om.items = modelos();
    om.validator = [](const QVariant& v) -> std::optional<QString> {
        // Only a missing value is refused. Toledo is stored as 0, so a test for zero or false
        // would reject a valid model.
        if (!v.isValid() || v.isNull()) return QStringLiteral("Campo obrigatório");
        return std::nullopt;
    };
    om.onChanged = [this, store, mudou](const QVariant& v) {
        if (atualizando_ || !v.isValid()) return;
        const auto m = ModeloBalancaEtiquetadora::getByValue(v.toInt());
        if (!m) return;
        store()->setModeloBalancaEtiquetadora(*m);
        mudou();
        // Toledo starts at version 5 and any other model has no version. Going from Toledo with
        // version 6 to Elgin and back therefore ends at 5, not 6.
        store()->setToledoVersao(*m == EnumModeloBalancaEtiquetadora::toledo ? std::optional<int>(5) : std::nullopt);
        // Reached through the captured page, since modelo is assigned only after these options are
        // complete.
        modelo->validate();
    };
    modelo = new DropDownButtonWidget(om);
    // Appended to the combo's present style sheet, because setting a new one alone would drop the
    // rules it already has.
    modelo->combo()->setStyleSheet(modelo->combo()->styleSheet() +
                                   QStringLiteral("QComboBox:disabled { color: #9E9E9E; border: 1px solid #BDBDBD; }"));
    form().add(modelo);
    ec->addWidget(modelo);

    versoes = new QWidget;
    auto* vc = new QHBoxLayout(versoes);
    vc->setContentsMargins(0, 0, 0, 0);
    auto* grupoVersoes = new QButtonGroup(this);
    mgv5 = new QRadioButton(QStringLiteral("MGV5"));
    mgv6 = new QRadioButton(QStringLiteral("MGV6"));
    mgv5->setObjectName(QStringLiteral("toledoMgv5"));
    mgv6->setObjectName(QStringLiteral("toledoMgv6"));
    // The ids are the version numbers themselves: the handler passes them on to the store and
    // atualizar compares the store's version with 5 and 6.
    grupoVersoes->addButton(mgv5, 5);
    grupoVersoes->addButton(mgv6, 6);
    vc->addWidget(mgv5);
    vc->addWidget(mgv6);
    vc->addStretch(1);
    // The version is not stored: choosing it leaves the form unchanged.
    connect(grupoVersoes, &QButtonGroup::idToggled, this, [this, store](int id, bool on) {
        if (atualizando_ || !on) return;
        store()->setToledoVersao(id);
    });
    ec->addWidget(versoes);

    avisoMgv6 = new QLabel(QStringLiteral("Neste caso, será utilizado o modelo da <b>Toledo MGV6</b>"));
    avisoMgv6->setObjectName(QStringLiteral("avisoMgv6"));
    avisoMgv6->setTextFormat(Qt::RichText);
    avisoMgv6->setWordWrap(true);
    ec->addWidget(avisoMgv6);

    exportarButton = new QPushButton(QStringLiteral("Exportar"));
    exportarButton->setObjectName(QStringLiteral("exportarProdutos"));
    exportarButton->setCursor(Qt::PointingHandCursor);
    exportarButton->setMinimumHeight(44);
    exportarButton->setAutoDefault(false);
    connect(exportarButton, &QPushButton::clicked, this, [this] { detach(exportar()); });
    ec->addWidget(exportarButton);
    addWidget(exportacao);
}

// Copies the whole store into the widgets, whichever field changed, so it can be run at any time
// once montar is done. It must not write to the store.
void ConfigBalancaEtiquetadoraPage::atualizar()
{
    atualizando_ = true;
    const ConfigBalancaEtiquetadoraStore& s = *c_->balancaEtiquetadoraConfigStore.peek();
    const bool on = s.habilitadoBalancaEtiquetadora.peek();
    habilitar->setCheckedQuietly(on);
    // The two radios share an exclusive group, so checking one clears the other and no call with
    // false is needed.
    const bool modoValor = s.modoUtilizacao.peek() == EnumModoUtilizacaoBalancaEtiquetadora::Valor;
    (modoValor ? valor : peso)->setChecked(true);
    // The switch itself is left out of this list; disabled along with the rest, it could not be
    // used to turn the feature on again.
    for (QWidget* w : std::initializer_list<QWidget*>{peso, valor, produtos, modelo, exportarButton}) w->setEnabled(on);
    blocoIlustracao_->setVisible(on);
    codigoBarra->setLegenda(legendaDe(s.modoUtilizacao.peek()));
    produtosSubtitulo->setText(ConfigBalancaEtiquetadoraController::textoProdutos(c_->produtos.items().size()));
    produtos->setAccessibleName(QStringLiteral("Produtos: ") + produtosSubtitulo->text());

    const EnumModeloBalancaEtiquetadora m = s.modeloBalancaEtiquetadora.peek();
    modelo->setValue(ModeloBalancaEtiquetadora::value(m));
    versoes->setVisible(m == EnumModeloBalancaEtiquetadora::toledo);
    const std::optional<int> versao = s.toledoVersao.peek();
    // An empty version equals neither number. An exclusive group does not let its checked button
    // be unchecked directly, so going from 5 to 6 the first call does nothing and the second moves
    // the mark. With no version the earlier mark stays.
    mgv5->setChecked(versao == 5);
    mgv6->setChecked(versao == 6);
    avisoMgv6->setVisible(m == EnumModeloBalancaEtiquetadora::upx || m == EnumModeloBalancaEtiquetadora::elgin);
    exportarButton->setProperty("buttonStyle", on ? "primary" : "disabled");
    // Qt does not re-evaluate style rules when a dynamic property changes, so the button is
    // polished again to take on the new look.
    AppTheme::repolish(exportarButton);
    atualizando_ = false;
    posicionarIlustracao();
}

void ConfigBalancaEtiquetadoraPage::resizeEvent(QResizeEvent* event)
{
    ScaffoldForm::resizeEvent(event);
    posicionarIlustracao();
}

// Goes by the size of the whole window, not of this page. A 400 by 800 window puts the drawing
// under the radios with a limit of 320; a 1000 by 700 one keeps it beside them with a limit of
// 500. A width of exactly 600 already counts as side by side.
void ConfigBalancaEtiquetadoraPage::posicionarIlustracao()
{
    const QSize tela = window() ? window()->size() : size();
    const bool abaixo = tela.width() <= tela.height() && tela.width() < 600;
    abaixo_ = abaixo;
    blocoModo_->setDirection(abaixo ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // It shrinks to fit and never grows past its own size.
    const int limite = int(tela.width() * (abaixo ? 0.8 : 0.5));
    // The limit is held at 120 or more before the drawing's own width caps it: a window 200 wide
    // and 150 high gives 100, which becomes 120.
    codigoBarra->setMaximumWidth(std::min(CodigoBarra::kLargura, std::max(120, limite)));
}

QCoro::Task<void> ConfigBalancaEtiquetadoraPage::mostrarExplicacao()
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* icone = new QLabel;
    icone->setPixmap(AppIcons::named(QStringLiteral("info"), AppTheme::secondary()).pixmap(40, 40));
    icone->setAlignment(Qt::AlignCenter);
    col->addWidget(icone);
    auto* cabecalho = new QLabel(QStringLiteral("Retorno do código de barras"));
    cabecalho->setAlignment(Qt::AlignCenter);
    cabecalho->setWordWrap(true);
    cabecalho->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    col->addWidget(cabecalho);
    // Both parts are escaped because the label reads its text as HTML. They go in through a single
    // arg call, so a percent sign followed by a digit in the first part would not be taken as a
    // placeholder for the second.
    const auto linha = [](const QString& negrito, const QString& texto) {
        auto* l = new QLabel(QStringLiteral("• <b>%1</b>%2").arg(negrito.toHtmlEscaped(), texto.toHtmlEscaped()));
        l->setTextFormat(Qt::RichText);
        l->setWordWrap(true);
        return l;
    };
    col->addWidget(linha(QStringLiteral("Peso: "),
                         QStringLiteral("use esta opção quando o valor no código de barras representa o peso do produto em quilogramas.")));
    col->addWidget(linha(QStringLiteral("Valor: "),
                         QStringLiteral("use esta opção quando o valor no código de barras representa o preço final do produto.")));
    DefaultDialog::Options o;
    o.key = QStringLiteral("explicacaoRetorno");
    o.width = 420;
    o.showCancelButton = false;
    o.actions = {DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("okExplicacao"))};
    auto* dialog = new DefaultDialog(this, conteudo, o);
    (void)co_await dialog->showAndWait();
}

QCoro::Task<void> ConfigBalancaEtiquetadoraPage::selecionarProdutos()
{
    // Repeats the button's disabled state, since the method is public and can be called without a
    // click.
    if (!c_->enabled()) co_return;
    QPointer<ConfigBalancaEtiquetadoraPage> self(this);
    // This copy keeps the controller alive while the selection is open, even if the page is
    // destroyed meanwhile.
    auto c = c_;
    std::exception_ptr falha;
    try {
        co_await c->selecionarProdutosParaExportacao();
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is kept and shown
        // after the block.
        falha = std::current_exception();
    }
    if (falha && self) co_await ErrorDialog::show(this, falha);
}

QCoro::Task<void> ConfigBalancaEtiquetadoraPage::exportar()
{
    // The flag turns away a second export while one is waiting on a dialog or writing the file. It
    // is set only after the model is validated, so a refused model does not leave it raised.
    if (!c_->enabled() || exportando_) co_return;
    if (!modelo->validate()) co_return;
    QPointer<ConfigBalancaEtiquetadoraPage> self(this);
    auto c = c_;
    exportando_ = true;
    std::exception_ptr falha;
    try {
        // With products in the list the export starts at once. With none, the user is asked first,
        // and it goes on only if they choose to select and the list is no longer empty afterwards.
        bool seguir = true;
        if (c->produtos.items().empty()) {
            DefaultDialog::Options o;
            o.title = QStringLiteral("Ops!");
            o.key = QStringLiteral("semProdutos");
            o.isConfirmation = true;
            o.textCancelButton = QStringLiteral("VOLTAR");
            // The two long labels one over the other where they do not fit side by side.
            o.forceActionsInline = window() && window()->width() < 480;
            o.actions = {DialogAction::text(QStringLiteral("SELECIONAR PRODUTOS"), [](DefaultDialog& d) { d.closeWith(true); },
                                            QStringLiteral("btn selecionar produtos"))};
            auto* pergunta = new DefaultDialog(this, dialogTextLabel(QStringLiteral("Nenhum produto selecionado.")), std::move(o));
            const QVariant resposta = co_await pergunta->showAndWait();
            // Closing the question without a value gives an invalid QVariant, which converts to
            // false and ends the export.
            const bool selecionar = resposta.toBool();
            if (self && selecionar) co_await c->selecionarProdutosParaExportacao();
            // The page is checked again after the wait, because the progress dialog below takes it
            // as parent.
            seguir = self && selecionar && !c->produtos.items().empty();
        }
        if (seguir) {
            // Captures the controller and not the page; as a local of the coroutine it lives until
            // the awaited export ends.
            std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) { return c->exportarProdutos(); };
            co_await LoadingDialog::inProgress<void>(this, QStringLiteral("Exportando produtos"), op);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    // Must come before the flag is reset, as the flag belongs to the page. Both success and
    // failure pass through here, so the export can be started again.
    if (!self) co_return;
    exportando_ = false;
    if (falha) co_await ErrorDialog::show(this, falha);
}
