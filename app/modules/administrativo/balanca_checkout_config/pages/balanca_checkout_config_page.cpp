/*
 * Builds the checkout-scale settings form and keeps its widgets in step with the controller's
 * store. An edit runs a widget callback, which writes to the store and marks the form as changed;
 * a reaction to the store then calls atualizar, which writes the values back to the widgets.
 * montarCampos must run before the first atualizar, which uses the widgets it creates. The
 * communication test and the port options are coroutines that watch for the page's destruction
 * while their dialogs are open.
 */
#include "modules/administrativo/balanca_checkout_config/pages/balanca_checkout_config_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/administrativo/balanca_checkout_config/controllers/balanca_checkout_config_controller.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/components/widgets/drop_down_button_widget.h"
#include "utilvano/validators/input_validator.h"

namespace {

const QString kObrigatorio = QStringLiteral("Campo obrigatório");

// Rejects just a missing selection; a code of 0 is a valid variant and passes.
std::optional<QString> exigir(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return kObrigatorio;
    return std::nullopt;
}

// An absent selection stays absent instead of turning into 0, which a bare toInt() would return
// for it.
std::optional<int> inteiroDe(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toInt();
}

// The reverse of inteiroDe: no value becomes an invalid variant, which the drop-downs receive as
// no selection.
QVariant variante(std::optional<int> v) { return v ? QVariant(*v) : QVariant(); }

QList<DropDownItem> numeros(const std::vector<int>& valores)
{
    QList<DropDownItem> l;
    for (int v : valores) l << DropDownItem{v, QString::number(v)};
    return l;
}

ScaffoldForm::Options opcoesBalancaForm()
{
    ScaffoldForm::Options o;
    return o;
}

TextFormField* campoMs(const QString& rotulo, const QString& chave)
{
    TextFormField::Options o;
    o.label = rotulo;
    o.key = chave;
    o.validator = utilvano::InputValidator({}, true);
    // Nine digits always fit an int.
    o.maxLength = 9;
    auto* f = new TextFormField(o);
    // The pattern also matches an empty text, so the field can be cleared while editing. The edit
    // is the validator's parent and deletes it.
    f->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f->edit()));
    f->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    return f;
}

// A text that acts when tapped, or on Space or Enter while it has the focus; it wraps on a
// narrow window, which a button's text does not.
class TextoClicavel : public QLabel {
public:
    TextoClicavel(const QString& texto, const QString& chave, const QString& estilo, std::function<void()> aoClicar)
        : QLabel(texto), aoClicar_(std::move(aoClicar))
    {
        setObjectName(chave);
        setAccessibleName(texto);
        setWordWrap(true);
        // A QLabel takes no keyboard focus by default; without this policy, keyPressEvent would
        // not get Space or Enter.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(estilo);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Acts on release and only inside the label, so dragging away before letting go cancels
        // the click, as with a button.
        if (isEnabled() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) aoClicar_();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // The handled keys stop here, so Enter does not go on to the surrounding dialog. The
            // event is accepted before the callback and nothing is used after it, because the
            // callback may close the dialog that holds this label.
            e->accept();
            aoClicar_();
            return;
        }
        QLabel::keyPressEvent(e);
    }

private:
    std::function<void()> aoClicar_;
};

QString estiloLink()
{
    return QStringLiteral("QLabel { text-decoration: underline; color: %1; padding: 4px 0; border-radius: 4px; }"
                          "QLabel:focus { background: #EEEEEE; } QLabel:disabled { color: #9E9E9E; }")
        .arg(AppTheme::secondary().name());
}

QString estiloOpcao()
{
    return QStringLiteral("QLabel { padding: 12px 8px; border-radius: 8px; } QLabel:hover, QLabel:focus { background: #EEEEEE; }");
}

// Disabled drop-downs look disabled, text and border.
void comboDesabilitavel(DropDownButtonWidget* d)
{
    // Appended to the combo's present style sheet, since setting the rule alone would drop the
    // look it already has.
    d->combo()->setStyleSheet(d->combo()->styleSheet() +
                              QStringLiteral("QComboBox:disabled { color: #9E9E9E; border: 1px solid #BDBDBD; }"));
}

}  // namespace

// The base class gets its own copy of the controller pointer. Bases are initialised before
// members, so the move into c_ comes after that copy is made.
BalancaCheckoutConfigPage::BalancaCheckoutConfigPage(std::shared_ptr<BalancaCheckoutConfigController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Balança checkout"), controller, opcoesBalancaForm(), parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("BalancaCheckoutConfigPage"));
    montarCampos();

    // One reaction redraws the page from the controller; the counter makes each change new.
    auto contador = std::make_shared<int>(0);
    auto* c = c_.get();
    // Reading through the call operator makes the reaction depend on a field, while atualizar
    // reads with peek(). A new field shown by atualizar must therefore be read here too, or its
    // changes will not redraw the page. The store itself is also read this way, so when load()
    // replaces it the reaction moves on to the new store's fields.
    reactions_.push_back(std::make_shared<Reaction<int>>(
        [c, contador] {
            const BalancaCheckoutConfigStorePtr& s = c->balancaCheckoutConfig();
            s->habilitada();
            s->modeloBalanca();
            s->porta();
            s->baudRate();
            s->bits();
            s->parity();
            s->stopBits();
            s->sleep();
            s->tempoLimite();
            c->portasDisponiveis();
            c->baudRatesDisponiveis();
            c->bitsDisponiveis();
            return ++*contador;
        },
        [this](const int&) { atualizar(); }));
    // Shows the default store's values before the form starts.
    atualizar();
    start();
}

BalancaCheckoutConfigPage::~BalancaCheckoutConfigPage() = default;

void BalancaCheckoutConfigPage::montarCampos()
{
    // Fetches the store at each call and must not be replaced by a saved pointer: load() puts a
    // new store in the controller, and callbacks holding the old one would edit values that are no
    // longer shown or saved.
    auto store = [this] { return c_->balancaCheckoutConfig.peek(); };
    auto mudou = [this] { c_->formChanged = true; };

    habilitar = new SwitchLinhaWidget(
        QStringLiteral("Habilitar"),
        QStringLiteral("Habilite a leitura do peso da balança de checkout conectada ao Caixa. \nA leitura será feita apenas para "
                       "unidades com a opção \"Pesado no caixa\"."));
    habilitar->check()->setObjectName(QStringLiteral("habilitarBalanca"));
    connect(habilitar, &SwitchLinhaWidget::toggled, this, [this, store, mudou](bool on) {
        // Ignores a toggle that comes from atualizar, which would otherwise mark the form as
        // changed without a user edit.
        if (atualizando_) return;
        store()->setHabilitada(on);
        mudou();
    });
    addWidget(habilitar);

    DropDownButtonWidget::Options om;
    om.label = QStringLiteral("Modelo");
    om.key = QStringLiteral("modeloBalanca");
    om.expanded = true;
    // The item's value is the numeric code and its text the label, so atualizar has to select by
    // code as well. The parity and stop bits lists work the same way.
    for (EnumModeloBalanca m : ModeloBalanca::values()) om.items << DropDownItem{ModeloBalanca::codigo(m), ModeloBalanca::label(m)};
    om.onChanged = [store, mudou](const QVariant& v) {
        store()->setModeloBalanca(ModeloBalanca::getByValue(inteiroDe(v).value_or(0)));
        mudou();
    };
    // Saving without a selection leaves the stored model alone, whereas onChanged looks up code 0
    // in that case.
    om.onSaved = [store](const QVariant& v) {
        if (const auto n = inteiroDe(v)) store()->setModeloBalanca(ModeloBalanca::getByValue(*n));
    };
    om.validator = exigir;
    modelo = new DropDownButtonWidget(om);
    addField(modelo);

    DropDownButtonWidget::Options op;
    op.label = QStringLiteral("Porta");
    op.key = QStringLiteral("portaBalanca");
    op.expanded = true;
    op.onChanged = [store, mudou](const QVariant& v) {
        store()->setPorta(v.toString());
        mudou();
    };
    op.onSaved = [store](const QVariant& v) {
        if (v.isValid()) store()->setPorta(v.toString());
    };
    // The port is text, so it needs its own check: exigir would accept a valid variant holding
    // just spaces.
    op.validator = [](const QVariant& v) -> std::optional<QString> {
        if (!v.isValid() || v.toString().trimmed().isEmpty()) return kObrigatorio;
        return std::nullopt;
    };
    porta = new DropDownButtonWidget(op);
    addField(porta);

    // A click handler cannot await, so the coroutine is started and detached. The test button does
    // the same.
    link = new TextoClicavel(QStringLiteral("Não encontrei a porta de comunicação da minha balança"), QStringLiteral("linkPorta"),
                             estiloLink(), [this] { detach(abrirOpcoesPorta()); });
    addWidget(link);

    DropDownButtonWidget::Options ob;
    ob.label = QStringLiteral("Velocidade de comunicação (baud rates)");
    ob.key = QStringLiteral("baudRateBalanca");
    ob.expanded = true;
    ob.onChanged = [store, mudou](const QVariant& v) {
        store()->setBaudRate(inteiroDe(v));
        mudou();
    };
    // Stores the selection as it is, so an empty one clears the speed. The bits field follows the
    // same rule, unlike the model and port, which keep their stored value.
    ob.onSaved = [store](const QVariant& v) { store()->setBaudRate(inteiroDe(v)); };
    ob.validator = exigir;
    baudRate = new DropDownButtonWidget(ob);
    addField(baudRate);

    DropDownButtonWidget::Options oi;
    oi.label = QStringLiteral("Bits");
    oi.key = QStringLiteral("bitsBalanca");
    oi.expanded = true;
    oi.onChanged = [store, mudou](const QVariant& v) {
        store()->setBits(inteiroDe(v));
        mudou();
    };
    oi.onSaved = [store](const QVariant& v) { store()->setBits(inteiroDe(v)); };
    oi.validator = exigir;
    bits = new DropDownButtonWidget(oi);

    DropDownButtonWidget::Options oy;
    oy.label = QStringLiteral("Parity");
    oy.key = QStringLiteral("parityBalanca");
    oy.expanded = true;
    for (EnumParity p : Parity::values()) oy.items << DropDownItem{Parity::codigo(p), Parity::label(p)};
    oy.onChanged = [store, mudou](const QVariant& v) {
        store()->setParity(Parity::getByValue(inteiroDe(v).value_or(0)));
        mudou();
    };
    oy.onSaved = [store](const QVariant& v) {
        if (v.isValid()) store()->setParity(Parity::getByValue(inteiroDe(v).value_or(0)));
    };
    oy.validator = exigir;
    parity = new DropDownButtonWidget(oy);

    DropDownButtonWidget::Options os;
    os.label = QStringLiteral("Stop bits");
    os.key = QStringLiteral("stopBitsBalanca");
    os.expanded = true;
    for (EnumStopBits s : StopBits::values()) os.items << DropDownItem{StopBits::codigo(s), StopBits::label(s)};
    os.onChanged = [store, mudou](const QVariant& v) {
        store()->setStopBits(StopBits::getByValue(inteiroDe(v).value_or(0)));
        mudou();
    };
    os.onSaved = [store](const QVariant& v) {
        if (v.isValid()) store()->setStopBits(StopBits::getByValue(inteiroDe(v).value_or(0)));
    };
    stopBits = new DropDownButtonWidget(os);

    sleep = campoMs(QStringLiteral("Sleep (ms)"), QStringLiteral("sleepBalanca"));
    tempoLimite = campoMs(QStringLiteral("Tempo limite (ms)"), QStringLiteral("tempoLimiteBalanca"));
    // Takes the setter as a member pointer, so both millisecond fields share one handler. It
    // listens to textEdited, which fires for typing but not for setText, so the redraw in
    // atualizar does not come back here as an edit.
    const auto ligarMs = [this, store, mudou](TextFormField* f, auto setter) {
        connect(f->edit(), &QLineEdit::textEdited, this, [store, mudou, setter](const QString& t) {
            bool ok = false;
            // An emptied field stores no value instead of 0, while "1500" stores 1500. Text that
            // does not convert to an int also clears the value.
            const int n = t.trimmed().toInt(&ok);
            (store().get()->*setter)(t.trimmed().isEmpty() || !ok ? std::nullopt : std::optional<int>(n));
            mudou();
        });
    };
    ligarMs(sleep, &BalancaCheckoutConfigStore::setSleep);
    ligarMs(tempoLimite, &BalancaCheckoutConfigStore::setTempoLimite);
    // These five sit inside the expansion tile and do not go through addField, so they are
    // registered with the form here. A new advanced field belongs in this list and in the layout
    // list below.
    for (FormField* f : std::initializer_list<FormField*>{bits, parity, stopBits, sleep, tempoLimite}) form().add(f);

    auto* avancadasConteudo = new QWidget;
    auto* ac = new QVBoxLayout(avancadasConteudo);
    ac->setContentsMargins(0, 8, 0, 8);
    ac->setSpacing(12);
    for (QWidget* w : std::initializer_list<QWidget*>{bits, parity, stopBits, sleep, tempoLimite}) ac->addWidget(w);
    avancadas = new ExpansionTileDefault(QStringLiteral("Configurações avançadas"), {avancadasConteudo}, false);
    avancadas->setObjectName(QStringLiteral("configuracoesAvancadas"));
    addWidget(avancadas);

    for (DropDownButtonWidget* d : {modelo, porta, baudRate, bits, parity, stopBits}) comboDesabilitavel(d);

    aviso = new QLabel(QStringLiteral("Para realizar o teste é necessário que algum peso esteja sobre a balança."));
    aviso->setWordWrap(true);
    aviso->setAlignment(Qt::AlignCenter);
    addWidget(aviso);

    testar = new QPushButton(QStringLiteral("Testar comunicação"));
    testar->setObjectName(QStringLiteral("testarComunicacao"));
    testar->setCursor(Qt::PointingHandCursor);
    testar->setMinimumHeight(44);
    // In a dialog window, Enter pressed in a field clicks an auto-default button; turning that off
    // avoids starting a reading by accident.
    testar->setAutoDefault(false);
    connect(testar, &QPushButton::clicked, this, [this] { detach(testarComunicacao()); });
    addWidget(testar);
}

void BalancaCheckoutConfigPage::atualizar()
{
    // Stays set for the whole redraw, so the switch's handler can tell these writes from the
    // user's.
    atualizando_ = true;
    const BalancaCheckoutConfigStore& s = *c_->balancaCheckoutConfig.peek();
    const bool on = s.habilitada.peek();
    habilitar->setCheckedQuietly(on);
    modelo->setValue(s.modeloBalanca.peek() ? QVariant(ModeloBalanca::codigo(*s.modeloBalanca.peek())) : QVariant());

    QList<DropDownItem> portas;
    // Collects the names already added, so a repeated port gives one item and the order of the
    // controller's list is kept.
    QStringList vistas;
    for (const QString& p : c_->portasDisponiveis.peek()) {
        if (vistas.contains(p)) continue;
        vistas << p;
        portas << DropDownItem{p, p};
    }
    const std::optional<QString> atual = s.porta.peek();
    // Items and selection are passed together, so the stored port is chosen from the new list. The
    // controller has added that port to the list even when the machine does not report it.
    porta->setItems(portas, atual ? QVariant(*atual) : QVariant());
    baudRate->setItems(numeros(c_->baudRatesDisponiveis.peek()), variante(s.baudRate.peek()));
    bits->setItems(numeros(c_->bitsDisponiveis.peek()), variante(s.bits.peek()));
    parity->setValue(s.parity.peek() ? QVariant(Parity::codigo(*s.parity.peek())) : QVariant());
    stopBits->setValue(s.stopBits.peek() ? QVariant(StopBits::codigo(*s.stopBits.peek())) : QVariant());
    const QString textoSleep = s.sleep.peek() ? QString::number(*s.sleep.peek()) : QString();
    // Writes the text only when it differs, because setText moves the cursor to the end. While the
    // user types in the middle of "1500", the stored number already matches and the cursor stays
    // where it is.
    if (sleep->text() != textoSleep) sleep->setText(textoSleep);
    const QString textoLimite = s.tempoLimite.peek() ? QString::number(*s.tempoLimite.peek()) : QString();
    if (tempoLimite->text() != textoLimite) tempoLimite->setText(textoLimite);

    // Everything except the switch follows its state; the switch stays enabled so the settings can
    // be turned on again.
    for (QWidget* w : std::initializer_list<QWidget*>{modelo, porta, link, baudRate, bits, parity, stopBits, sleep, tempoLimite, testar})
        w->setEnabled(on);
    avancadas->setEnabledTile(on);
    testar->setProperty("buttonStyle", on ? "primary" : "disabled");
    // A changed dynamic property does not restyle a widget already on screen, so the button is
    // polished again to pick up its new style.
    AppTheme::repolish(testar);
    aviso->setProperty("role", on ? QVariant() : QVariant(QStringLiteral("disabledText")));
    aviso->setStyleSheet(on ? QString() : QStringLiteral("color: #9E9E9E;"));
    atualizando_ = false;
}

QCoro::Task<void> BalancaCheckoutConfigPage::testarComunicacao()
{
    if (!c_->balancaCheckoutConfig.peek()->habilitada.peek()) co_return;
    // Turns null if the page is destroyed during the wait, so it must be tested before members are
    // used again. The copied controller pointer keeps the controller alive for the reading even
    // then.
    QPointer<BalancaCheckoutConfigPage> self(this);
    auto c = c_;
    // co_await is not allowed inside a catch handler, so the exception is kept here and its dialog
    // is shown after the block.
    std::exception_ptr falha;
    double kg = 0;
    try {
        // Checked before the progress dialog opens, so a missing setting is reported at once
        // without showing "Pesando item...". The controller repeats the checks before it reads.
        c->validarTeste();
        std::function<QCoro::Task<double>(LoadingDialogController&)> leitura = [c](LoadingDialogController&) {
            return c->testarComunicacao();
        };
        kg = co_await LoadingDialog::inProgress<double>(this, QStringLiteral("Pesando item..."), leitura);
    } catch (...) {
        falha = std::current_exception();
    }
    // With the page gone there is no parent for a dialog, so the result or failure is dropped.
    if (!self) co_return;
    if (falha) {
        co_await ErrorDialog::show(this, falha);
        co_return;
    }
    co_await SuccessDialog::ok(this, BalancaCheckoutConfigController::textoSucesso(kg));
}

QCoro::Task<void> BalancaCheckoutConfigPage::abrirOpcoesPorta()
{
    // The link is disabled while the scale is off; this also stops a call that arrives by another
    // path.
    if (!c_->balancaCheckoutConfig.peek()->habilitada.peek()) co_return;
    QPointer<BalancaCheckoutConfigPage> self(this);
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Opções");
    o.key = QStringLiteral("opcoesPorta");
    auto* dialog = new DefaultDialog(this, conteudo, o);
    const QStringList opcoes{QStringLiteral("Atualizar a lista de portas disponíveis"), QStringLiteral("Informar a porta manualmente")};
    // Each option closes the dialog with its index plus one: 1 refreshes the list and 2 asks for a
    // name. Starting at 1 keeps both apart from 0, which an invalid answer converts to, so such an
    // answer matches neither branch.
    for (int i = 0; i < opcoes.size(); ++i)
        col->addWidget(new TextoClicavel(opcoes[i], i == 0 ? QStringLiteral("atualizarPortas") : QStringLiteral("informarPorta"),
                                         estiloOpcao(), [dialog, i] { dialog->closeWith(i + 1); }));
    // Runs once control returns to the event loop, so the focus is set after showAndWait has been
    // started. With conteudo as the timer's context, the call is dropped if the widget is
    // destroyed first.
    QTimer::singleShot(0, conteudo, [conteudo] {
        if (auto* primeiro = conteudo->findChild<QWidget*>(QStringLiteral("atualizarPortas"))) primeiro->setFocus();
    });
    const QVariant escolha = co_await dialog->showAndWait();
    if (!self) co_return;
    std::exception_ptr falha;
    try {
        if (escolha.toInt() == 1) {
            c_->carregarPortasSeriais();
        } else if (escolha.toInt() == 2) {
            const std::optional<QString> texto = co_await informarPortaManualmente();
            // The page is tested again because it may have been destroyed during the second
            // dialog. No text means that dialog was not confirmed, and the stored port stays.
            if (self && texto) c_->informarPortaManual(*texto);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) co_await ErrorDialog::show(this, falha);
}

QCoro::Task<std::optional<QString>> BalancaCheckoutConfigPage::informarPortaManualmente()
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    TextFormField::Options fo;
    fo.label = QStringLiteral("Porta");
    fo.key = QStringLiteral("portaManual");
    auto* campo = new TextFormField(fo);
    col->addWidget(campo);
    auto* dica = new QLabel(QStringLiteral("Exemplo: COM1, COM2"));
    dica->setProperty("role", "smallBody");
    col->addWidget(dica);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Porta");
    o.key = QStringLiteral("portaManualDialog");
    o.width = 420;
    // The button and the Enter key both return the text as typed; trimming and the blank check
    // happen in informarPortaManual.
    o.actions = {DialogAction::text(
        QStringLiteral("CONFIRMAR"), [campo](DefaultDialog& d) { d.closeWith(campo->text()); }, QStringLiteral("confirmarPorta"))};
    auto* dialog = new DefaultDialog(this, conteudo, o);
    connect(campo->edit(), &QLineEdit::returnPressed, dialog, [dialog, campo] { dialog->closeWith(campo->text()); });
    QTimer::singleShot(0, campo, [campo] { campo->edit()->setFocus(); });
    const QVariant r = co_await dialog->showAndWait();
    // Confirming an empty field gives a valid variant with an empty string, which is returned and
    // then refused by the controller. An invalid variant means there was no confirmation.
    if (!r.isValid()) co_return std::nullopt;
    co_return r.toString();
}
