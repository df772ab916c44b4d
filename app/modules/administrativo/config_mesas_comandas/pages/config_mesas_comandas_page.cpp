/*
 * Builds the settings form on ScaffoldForm and keeps its controls in step with the controller's
 * store. A change to the switch, the kind or the limit box goes to a controller setter, after
 * which atualizar reads the store back into the controls. The limit's text is handled apart:
 * preencherLimite writes it after a load, and typing sends it to the store. In first-steps mode
 * the same page gains a continue button, a skip action and a second load. The coroutines check
 * that the page still exists before using it after a wait.
 */
#include "modules/administrativo/config_mesas_comandas/pages/config_mesas_comandas_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/administrativo/config_mesas_comandas/controllers/config_mesas_comandas_controller.h"
#include "modules/produto/pages/numero_form_field.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

namespace {

// Passed to abrir as an int, which picks the screen to open.
enum Destino { kMesas, kComandas, kTaxas };

QLabel* tituloSecao(const QString& t)
{
    auto* l = new QLabel(t);
    l->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    return l;
}

// A row that leads to another screen: icon, title, chevron.
QPushButton* linhaNavegacao(const QString& titulo, AppIcons::Kind icone, const QString& chave)
{
    auto* b = new QPushButton;
    b->setObjectName(chave);
    // The button has no text of its own, since the title is a child label, so the accessible name
    // must be given explicitly.
    b->setAccessibleName(titulo);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 8px; padding: 0; min-height: 48px; }"
                                    "QPushButton:hover, QPushButton:focus { background: #F0F0F0; }"));
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(16);
    auto* i = new QLabel;
    AppIcons::setOn(i, icone, AppTheme::secondary(), 24);
    auto* t = new QLabel(titulo);
    auto* seta = new QLabel(QStringLiteral("›"));
    seta->setStyleSheet(QStringLiteral("font-size: 24px; color: #757575;"));
    // The labels cover the button; letting the mouse through means a press on any of them still
    // reaches it.
    for (QLabel* l : {i, t, seta}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(i);
    // The stretch gives the title the spare width and so keeps the chevron at the far edge.
    row->addWidget(t, 1);
    row->addWidget(seta);
    return b;
}

// In normal mode onSave and the button text keep the ScaffoldForm defaults, and pular is not used.
ScaffoldForm::Options opcoes(bool primeirosPassos, std::function<void()> aoCarregar, std::function<QCoro::Task<void>()> aoSalvar,
                             QToolButton* pular)
{
    ScaffoldForm::Options o;
    o.onLoaded = std::move(aoCarregar);
    if (primeirosPassos) {
        o.buttonText = QStringLiteral("Continuar");
        o.onSave = std::move(aoSalvar);
        o.actions = {pular};
    }
    return o;
}

// Null in normal mode; the page constructor tests for that before it connects the click.
QToolButton* botaoPular(bool primeirosPassos)
{
    if (!primeirosPassos) return nullptr;
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("btn pular config mesas/comandas"));
    b->setText(QStringLiteral("PULAR"));
    b->setCursor(Qt::PointingHandCursor);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setStyleSheet(QStringLiteral("QToolButton { font-weight: 600; padding: 6px 12px; }"));
    return b;
}

}  // namespace

// Delegates so that the skip button exists before the ScaffoldForm base is constructed: the base's
// options need it, and the pularButton member cannot be set until the base is complete.
ConfigMesasComandasPage::ConfigMesasComandasPage(std::shared_ptr<ConfigMesasComandasController> controller, bool primeirosPassos,
                                                 QWidget* parent)
    : ConfigMesasComandasPage(std::move(controller), primeirosPassos, botaoPular(primeirosPassos), parent)
{
}

// The base receives a copy of controller and is constructed before the parameter is moved into c_.
// The two callbacks capture this at a time when c_ and the controls do not exist yet, so they must
// not run before the constructor body has built them.
ConfigMesasComandasPage::ConfigMesasComandasPage(std::shared_ptr<ConfigMesasComandasController> controller, bool primeirosPassos,
                                                 QToolButton* botao, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Mesas e comandas"), controller,
                   opcoes(
                       primeirosPassos, [this] { preencherLimite(); },
                       [this]() -> QCoro::Task<void> { return c_->salvar(true); }, botao),
                   parent),
      pularButton(botao), c_(std::move(controller)), primeirosPassos_(primeirosPassos)
{
    setObjectName(QStringLiteral("ConfigMesasComandasPage"));
    if (pularButton) connect(pularButton, &QToolButton::clicked, this, [this] { detach(pular()); });

    habilitar = new SwitchLinhaWidget(QStringLiteral("Habilitar"),
                                      QStringLiteral("Será possível definir Mesas ou Comandas e suas numerações, com um novo módulo na "
                                                     "tela inicial para lançar e controlar pedidos."));
    habilitar->check()->setObjectName(QStringLiteral("Habilitar"));
    connect(habilitar, &SwitchLinhaWidget::toggled, this, [this](bool on) {
        c_->setHabilitado(on);
        // Enables or disables the two kind buttons to match the switch.
        atualizar();
    });
    addWidget(habilitar);

    addWidget(tituloSecao(QStringLiteral("Tipo de atendimento")));
    auto* tipos = new QButtonGroup(this);
    mesas = new QRadioButton(EnumTipoAtendimentoConfigUtil::descricao(EnumTipoAtendimentoConfig::mesas));
    comandas = new QRadioButton(EnumTipoAtendimentoConfigUtil::descricao(EnumTipoAtendimentoConfig::comandas));
    mesas->setObjectName(QStringLiteral("tipoAtendimentoMesas"));
    comandas->setObjectName(QStringLiteral("tipoAtendimentoComandas"));
    // The button ids are the enum values, 0 for mesas and 1 for comandas, so the click handler can
    // cast the id straight back to the enum.
    tipos->addButton(mesas, int(EnumTipoAtendimentoConfig::mesas));
    tipos->addButton(comandas, int(EnumTipoAtendimentoConfig::comandas));
    for (QRadioButton* r : {mesas, comandas}) {
        r->setCursor(Qt::PointingHandCursor);
        addWidget(r);
    }
    // idClicked comes from clicks, not from setChecked, so atualizar does not trigger this
    // handler.
    connect(tipos, &QButtonGroup::idClicked, this, [this](int id) {
        c_->setTipoAtendimento(EnumTipoAtendimentoConfig(id));
        atualizar();
    });

    configurarMesas = linhaNavegacao(QStringLiteral("Configurar mesas"), AppIcons::Kind::tableRestaurant, QStringLiteral("configurarMesas"));
    configurarComandas =
        linhaNavegacao(QStringLiteral("Configurar comandas"), AppIcons::Kind::description, QStringLiteral("configurarComandas"));
    configurarTaxas =
        linhaNavegacao(QStringLiteral("Configurar taxas de serviço"), AppIcons::Kind::payments, QStringLiteral("configurarTaxasServico"));
    addWidget(configurarMesas);
    addWidget(configurarComandas);
    auto* divisor = new QFrame;
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    addWidget(divisor);
    addWidget(configurarTaxas);
    connect(configurarMesas, &QPushButton::clicked, this, [this] { detach(abrir(kMesas)); });
    connect(configurarComandas, &QPushButton::clicked, this, [this] { detach(abrir(kComandas)); });
    connect(configurarTaxas, &QPushButton::clicked, this, [this] { detach(abrir(kTaxas)); });

    addWidget(tituloSecao(QStringLiteral("Opções")));
    limitarConsumo = new QCheckBox(QStringLiteral("Limitar consumo por atendimento"));
    limitarConsumo->setObjectName(QStringLiteral("Limitar consumo por atendimento"));
    limitarConsumo->setCursor(Qt::PointingHandCursor);
    // toggled also fires on setChecked, which is why atualizar blocks this box's signals.
    connect(limitarConsumo, &QCheckBox::toggled, this, [this](bool on) {
        c_->setLimiteConsumoHabilitado(on);
        atualizar();
        // The field's rules depend on this box, so an autovalidating form has to check the field
        // again when the box changes.
        if (form().autovalidate()) limiteConsumo->validate();
    });
    addWidget(limitarConsumo);

    // Checked only while the limit is on.
    ConfigMesasComandasController* c = c_.get();
    // Goes through config at each check, because load and salvar replace the store; a store
    // captured here would go stale. The bare controller pointer relies on c_ keeping the
    // controller alive.
    const auto ligado = [c] { return c->config.peek()->limiteConsumo.peek()->habilitado(); };
    // Wraps a validator so that it reports an error only while the limit is on, with its own
    // message. With the limit off and the field empty, ligado() is false, hasError is not called
    // and the required rule passes.
    auto regra = [ligado](std::shared_ptr<utilvano::Validator> v) -> utilvano::InputValidator::Rule {
        return std::make_shared<utilvano::CustomValidator>([ligado, v](const utilvano::OptionalText& t) { return ligado() && v->hasError(t); },
                                                           v->getMessage());
    };
    NumeroFormField::Options lo;
    lo.label = QStringLiteral("Limite de consumo");
    lo.key = QStringLiteral("Limite de consumo");
    lo.prefix = QStringLiteral("R$");
    lo.permitidos = QStringLiteral(",0123456789");
    // Starts from zero; preencherLimite later replaces this mask with one built from the store's
    // amount.
    lo.mascara = {utilvano::InputMasked::currency(DoubleExtension::moneyWithoutSymbol(0).trimmed())};
    lo.validator = utilvano::InputValidator({regra(std::make_shared<utilvano::RequiredValidator>()),
                                             regra(std::make_shared<utilvano::GreaterThanValidator>(0)),
                                             regra(std::make_shared<utilvano::ValorMaximoValidator>(999999999999.0))});
    // Goes through the controller's setter, which also marks the form as changed.
    lo.onChanged = [c](const QString& t) { c->setValorLimiteConsumo(numeroDoTexto(t)); };
    lo.onSaved = [c](const QString& t) {
        // Writing the text back on save is not an edit by the user, so the changed flag is
        // restored to its earlier value.
        const bool mudou = c->formChanged;
        c->config.peek()->limiteConsumo.peek()->setValorLimiteConsumo(numeroDoTexto(t));
        c->formChanged = mudou;
    };
    limiteConsumo = new NumeroFormField(lo);
    auto* recuo = new QWidget;
    auto* rl = new QVBoxLayout(recuo);
    rl->setContentsMargins(28, 0, 0, 0);
    rl->setSpacing(4);
    rl->addWidget(limiteConsumo);
    auto* nota = new QLabel(QStringLiteral("Ao ultrapassar o limite, será necessária autorização de administrador."));
    nota->setProperty("role", "smallBody");
    nota->setWordWrap(true);
    rl->addWidget(nota);
    // Joins the field to the form; its place on the page comes from recuo, so both calls are
    // needed.
    form().add(limiteConsumo);
    addWidget(recuo);

    // Shows the store as it stands before a load, and through atualizar gives the controls their
    // first enabled and visible state.
    preencherLimite();
    // Comes after the controls are built, because the onLoaded callback runs preencherLimite,
    // which uses them.
    start();
    // The first steps open this page straight after the company step: read once more.
    if (primeirosPassos_) {
        QPointer<ConfigMesasComandasPage> self(this);
        // The page pointer is a parameter, not a capture: parameters are copied into the coroutine
        // frame, while captures would vanish with this temporary lambda at the first suspension.
        detach([](QPointer<ConfigMesasComandasPage> p) -> QCoro::Task<void> {
            if (!p) co_return;
            std::exception_ptr erro;
            try {
                co_await p->c_->load();
            } catch (...) {
                erro = std::current_exception();
            }
            // The page may have been destroyed while the load was awaited.
            if (!p) co_return;
            p->preencherLimite();
            // The dialog waits until here because co_await is not allowed inside a catch handler;
            // the field has been refilled by then, even after a failed load.
            if (erro) co_await ErrorDialog::show(p, erro);
        }(self));
    }
}

ConfigMesasComandasPage::~ConfigMesasComandasPage() = default;

void ConfigMesasComandasPage::preencherLimite()
{
    const double valor = c_->config.peek()->limiteConsumo.peek()->valorLimiteConsumo();
    // The mask and the text are given the same formatted amount, so the mask starts from what the
    // field shows.
    limiteConsumo->setMascara({utilvano::InputMasked::currency(DoubleExtension::moneyWithoutSymbol(valor).trimmed())});
    limiteConsumo->setTextoSemEditar(DoubleExtension::moneyWithoutSymbol(valor).trimmed());
    atualizar();
}

// Copies the store into the controls, never the other way, so handlers call it after changing the
// store. It leaves the limit's text alone.
void ConfigMesasComandasPage::atualizar()
{
    const ConfigMesasComandasStore& s = *c_->config.peek();
    habilitar->setCheckedQuietly(s.habilitado.peek());
    {
        // Checking one button of an exclusive group unchecks the other, so both are silenced, for
        // this block only.
        const QSignalBlocker bm(mesas), bc(comandas);
        mesas->setChecked(s.tipoAtendimento.peek() == EnumTipoAtendimentoConfig::mesas);
        comandas->setChecked(s.tipoAtendimento.peek() == EnumTipoAtendimentoConfig::comandas);
    }
    // The switch governs just the kind buttons; the links to numbers and service fees still work
    // while the settings are off.
    mesas->setEnabled(s.habilitado.peek());
    comandas->setEnabled(s.habilitado.peek());
    // One of the two links shows at a time: choosing comandas hides configurarMesas and shows
    // configurarComandas.
    configurarMesas->setVisible(s.tipoAtendimento.peek() == EnumTipoAtendimentoConfig::mesas);
    configurarComandas->setVisible(s.tipoAtendimento.peek() == EnumTipoAtendimentoConfig::comandas);
    const bool limite = s.limiteConsumo.peek()->habilitado();
    {
        // Unblocked, setChecked would run the toggled handler, which marks the form as changed, so
        // a mere load would count as an edit.
        const QSignalBlocker b(limitarConsumo);
        limitarConsumo->setChecked(limite);
    }
    limiteConsumo->setFieldEnabled(limite);
}

QCoro::Task<void> ConfigMesasComandasPage::abrir(int destino)
{
    // self tells after the wait whether the page still exists, while the shared pointer below
    // keeps the controller alive until the coroutine ends.
    QPointer<ConfigMesasComandasPage> self(this);
    std::shared_ptr<ConfigMesasComandasController> c = c_;
    std::exception_ptr erro;
    try {
        // A value that is neither kMesas nor kComandas opens the service fees.
        QCoro::Task<void> aberta = destino == kMesas ? c->configurarMesas()
                                   : destino == kComandas ? c->configurarComandas()
                                                          : c->configurarTaxasServico();
        co_await std::move(aberta);
    } catch (...) {
        erro = std::current_exception();
    }
    // An error that arrives after the page has gone is dropped, as there is no parent left for the
    // dialog.
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> ConfigMesasComandasPage::pular()
{
    QPointer<ConfigMesasComandasPage> self(this);
    std::shared_ptr<ConfigMesasComandasController> c = c_;
    // An unedited form is skipped without asking.
    bool seguir = !c->formChanged;
    if (!seguir) {
        DefaultDialog::Options o;
        o.width = 400;
        o.actions = {DialogAction::text(QStringLiteral("PULAR"), [](DefaultDialog& d) { d.closeWith(true); },
                                        QStringLiteral("btn confirma pular config mesas/comandas"))};
        auto* d = new DefaultDialog(this, dialogTextLabel(QStringLiteral("Pular configuração de mesas e comandas?")), o);
        d->setObjectName(QStringLiteral("PularConfigMesasComandasDialog"));
        QCoro::Task<QVariant> aberto = d->showAndWait();
        const QVariant r = co_await std::move(aberto);
        // An invalid QVariant converts to false, so a dialog that returns no value does not count
        // as consent.
        seguir = r.toBool();
    }
    // If the page went away while the dialog was open, the next step is not opened.
    if (!seguir || !self) co_return;
    std::exception_ptr erro;
    try {
        // Moves on without calling salvar, so pending edits are not written.
        QCoro::Task<void> etapa = c->proximaEtapa();
        co_await std::move(etapa);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}
