/*
 * Lets the user enter a discount as a final total, an amount or a percentage, and opens that
 * dialog for the sale screen. Keys and clicks change one shared DescontoDto, and atualizar() then
 * redraws the three options from it, so the record is the single source of what is shown. The
 * static show() gives the dialog a copy and returns it only when confirmed. DescontoUiDialogos
 * chooses the window to open over, and PdvDescontoTela registers that service with the sale
 * controller for as long as the page's object lives.
 */
#include "modules/pdv/components/desconto_dialog.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/pdv_controller.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/stores/observable.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// The order on screen. The constructor fills the radio and label maps from this array, and
// atualizar() reads them with at(), so both must go through the same list.
const TipoDesconto kTiposDesconto[] = {TipoDesconto::ValorTotal, TipoDesconto::DescontoReais, TipoDesconto::DescontoPercentual};

// One option: the radio with "V - Subtotal" and its figure under it; a press anywhere on it chooses.
class OpcaoDesconto : public QFrame {
public:
    OpcaoDesconto(TipoDesconto tipo, std::function<void(TipoDesconto)> escolher) : tipo_(tipo), escolher_(std::move(escolher))
    {
        setObjectName(QStringLiteral("opcao ") + TipoDescontoTexto::nome(tipo));
        setCursor(Qt::PointingHandCursor);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(4, 4, 4, 4);
        col->setSpacing(0);
        radio = new QRadioButton(ShortcutText{TipoDescontoTexto::rotulo(tipo), TipoDescontoTexto::atalho(tipo)}.value());
        radio->setObjectName(QStringLiteral("radio ") + TipoDescontoTexto::nome(tipo));
        // Without focus the radio can't take the arrow keys or space, which would otherwise move
        // the choice.
        radio->setFocusPolicy(Qt::NoFocus);
        radio->setStyleSheet(QStringLiteral("QRadioButton { font-size: 15px; }"));
        col->addWidget(radio);
        valor = new QLabel;
        valor->setObjectName(QStringLiteral("valor ") + TipoDescontoTexto::nome(tipo));
        valor->setContentsMargins(26, 0, 0, 0);
        col->addWidget(valor);
        // clicked comes from the user and not from setChecked(), so atualizar() can set the radios
        // without calling back into escolher_.
        QObject::connect(radio, &QRadioButton::clicked, this, [this] { escolher_(tipo_); });
    }
    QRadioButton* radio = nullptr;
    QLabel* valor = nullptr;

protected:
    // Handles presses on the frame and on the value label, which lets mouse events through to its
    // parent; the radio handles its own. Releasing outside the frame chooses nothing, so a press
    // can be abandoned by dragging away.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QFrame::mouseReleaseEvent(e);
        if (isEnabled() && rect().contains(e->position().toPoint())) escolher_(tipo_);
    }

private:
    TipoDesconto tipo_;
    std::function<void(TipoDesconto)> escolher_;
};

QString textoValorDesconto(const DescontoDto& d, TipoDesconto tipo)
{
    switch (tipo) {
    case TipoDesconto::ValorTotal: return DoubleExtension::money(d.valorTotalLiquido());
    case TipoDesconto::DescontoReais: return DoubleExtension::money(d.descontoReais());
    // Leaves the switch for the percentage text below, so the function returns a value on every
    // path.
    case TipoDesconto::DescontoPercentual: break;
    }
    return DoubleExtension::numberFormat(d.descontoPercentual(), 2) + QStringLiteral(" %");
}

}  // namespace

// ---- DescontoDialog ----

DescontoDialog::DescontoDialog(QWidget* context, std::shared_ptr<DescontoDto> dto, QColor destaque)
    : DefaultDialog(context, new QWidget,
                    [] {
                        // Runs while the base class is being built, before dto_ exists, so the
                        // action receives the dialog as an argument when it is pressed. The cast
                        // holds because these options are made only for a DescontoDialog.
                        DefaultDialog::Options o;
                        o.textCancelButton = QStringLiteral("CANCELAR");
                        o.width = 350;
                        o.actions = {DialogAction::text(
                            QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { detach(static_cast<DescontoDialog&>(d).confirmar()); },
                            QStringLiteral("Btn Confirmar"))};
                        return o;
                    }()),
      dto_(std::move(dto)), destaque_(std::move(destaque))
{
    setObjectName(QStringLiteral("DescontoDialog"));
    setBarrierDismissible(false);
    // A change of kind starts a fresh figure; the record keeps its values until the next key.
    if (!dto_->onTipoDescontoChanged)
        dto_->onTipoDescontoChanged = [this](TipoDesconto) {
            digitos_ = DigitosCentavos();
            atualizar();
        };
    // Keyboard route to the same methods that the mouse uses; ignored while a confirmation is
    // being handled.
    options_.onKey = [this](QKeyEvent* e) {
        if (ocupado_) return;
        switch (e->key()) {
        case Qt::Key_V: escolher(TipoDesconto::ValorTotal); break;
        case Qt::Key_R: escolher(TipoDesconto::DescontoReais); break;
        case Qt::Key_P: escolher(TipoDesconto::DescontoPercentual); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: detach(confirmar()); break;
        default: break;
        }
    };
    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    // The radios have different parents, so Qt wouldn't make them exclusive by itself; the group
    // does that.
    auto* grupo = new QButtonGroup(this);
    for (TipoDesconto t : kTiposDesconto) {
        auto* o = new OpcaoDesconto(t, [this](TipoDesconto k) { escolher(k); });
        grupo->addButton(o->radio);
        opcoes_[t] = o->radio;
        valores_[t] = o->valor;
        col->addWidget(o);
    }
    col->addWidget(new DefaultSizedBox(15));
    adicionarSoTecladoCentavos(col, QStringLiteral("tecladoDesconto"), [this](const std::optional<QString>& k) { tecla(k); });
    atualizar();
}

DescontoDialog::~DescontoDialog()
{
    // The record outlives the dialog; its handler must not call into it.
    dto_->onTipoDescontoChanged = nullptr;
}

void DescontoDialog::escolher(TipoDesconto tipo)
{
    if (ocupado_) return;
    dto_->setTipoDesconto(tipo);
    // Refreshes here as well, so the display is right even if the record doesn't call its handler,
    // for example when the kind was already chosen.
    atualizar();
}

// Adds a key to the typed digits and writes the resulting figure through the setter of the chosen
// kind. The other two figures are then read back from the record by atualizar().
void DescontoDialog::tecla(const std::optional<QString>& key)
{
    try {
        digitos_.tecla(key);
    } catch (const std::exception&) {
        // A refused key is reported and the record stays as it was.
        erroDeTecla_.mostrar(this, std::current_exception());
        return;
    }
    // The typed figure alone replaces the value of the chosen kind.
    const double v = digitos_.valor();
    switch (dto_->tipoDesconto()) {
    case TipoDesconto::DescontoPercentual: dto_->setDescontoPercentual(v); break;
    case TipoDesconto::DescontoReais: dto_->setDescontoReais(v); break;
    case TipoDesconto::ValorTotal: dto_->setValorTotalLiquido(v); break;
    }
    atualizar();
}

void DescontoDialog::atualizar()
{
    for (TipoDesconto t : kTiposDesconto) {
        const bool escolhido = dto_->tipoDesconto() == t;
        QRadioButton* r = opcoes_.at(t);
        // In an exclusive group, unchecking the checked radio has no effect by itself; it goes off
        // when the chosen one is checked, so the order of the loop doesn't matter.
        r->setChecked(escolhido);
        // The radio's parent is the whole option, so its label and click area are disabled with
        // it.
        r->parentWidget()->setEnabled(!ocupado_);
        QLabel* l = valores_.at(t);
        l->setText(textoValorDesconto(*dto_, t));
        l->setStyleSheet(escolhido ? QStringLiteral("font-size: 15px; font-weight: 600; color: %1;").arg(destaque_.name())
                                   : QStringLiteral("font-size: 14px; color: #616161;"));
    }
}

QCoro::Task<void> DescontoDialog::confirmar()
{
    if (ocupado_ || closing() || isClosed()) co_return;
    // Stays set when the values are accepted, so keys pressed while the dialog closes change
    // nothing; only the failure path clears it.
    ocupado_ = true;
    atualizar();
    QPointer<DescontoDialog> self(this);
    std::exception_ptr falha;
    try {
        // Reports bad values by throwing. The exception is kept because the error dialog has to be
        // awaited, which a catch block doesn't allow.
        dto_->validar();
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) {
        closeWith(true);
        co_return;
    }
    auto erro = ErrorDialog::show(this, falha);
    co_await std::move(erro);
    // The dialog may have been destroyed while the error was on screen.
    if (!self) co_return;
    ocupado_ = false;
    atualizar();
}

QCoro::Task<std::optional<DescontoDto>> DescontoDialog::show(QWidget* context, DescontoDto dto, QColor destaque)
{
    // The dialog edits this copy, so cancelling leaves nothing to undo. It is shared, so it
    // remains readable here after the dialog has gone.
    auto registro = std::make_shared<DescontoDto>(std::move(dto));
    registro->onTipoDescontoChanged = nullptr;
    auto* d = new DescontoDialog(context, registro, std::move(destaque));
    const QVariant r = co_await d->showAndWait();
    // The copy returned below must not carry a handler that points to the closed dialog.
    registro->onTipoDescontoChanged = nullptr;
    // Only the true passed by confirmar() counts as acceptance; closing without a result, or with
    // false, gives none.
    if (!r.isValid() || !r.toBool()) co_return std::nullopt;
    co_return DescontoDto(*registro);
}

// ---- over a window ----

DescontoUiDialogos::DescontoUiDialogos(QWidget* contexto, std::shared_ptr<ISolicitarPermissaoAdmin> supervisor,
                                       std::function<QColor()> destaque)
    : contexto_(contexto), supervisor_(std::move(supervisor)), destaque_(std::move(destaque))
{
}

// An open modal comes first, so that a new dialog appears above it and not behind it. The result
// can be null, which both callers test.
QWidget* DescontoUiDialogos::contexto() const
{
    if (ModalRoute* topo = ModalRoute::top()) return topo;
    return contexto_.data();
}

QCoro::Task<std::optional<DescontoDto>> DescontoUiDialogos::informarDesconto(DescontoDto dto)
{
    QWidget* onde = contexto();
    if (!onde) co_return std::nullopt;
    // The colour is asked for at each opening, so a change since the last one is picked up; the
    // fixed blue serves when no callback was given.
    const QColor cor = destaque_ ? destaque_() : QColor(0x19, 0x76, 0xd2);
    auto dialogo = DescontoDialog::show(onde, std::move(dto), cor);
    std::optional<DescontoDto> r = co_await std::move(dialogo);
    co_return r;
}

QCoro::Task<bool> DescontoUiDialogos::solicitarPermissaoAdmin(QString detalhes, QString mensagem, EnumTipoAutenticacao tipo)
{
    QWidget* onde = contexto();
    auto supervisor = supervisor_;
    // Without a supervisor or a window nobody can be asked, and that counts as permission refused.
    if (!supervisor || !onde) co_return false;
    auto pedido = supervisor->solicitar(onde, detalhes, mensagem, tipo);
    const bool ok = co_await std::move(pedido);
    co_return ok;
}

// ---- on the sale page ----

PdvDescontoTela::PdvDescontoTela(QWidget* pagina, std::shared_ptr<PdvController> controller,
                                 std::shared_ptr<ISolicitarPermissaoAdmin> supervisor, std::function<QColor()> destaque)
    : QObject(pagina), DescontoUiDialogos(pagina, std::move(supervisor), std::move(destaque)), c_(controller)
{
    // The controller receives a plain pointer to this object, which is why the destructor has to
    // withdraw it.
    if (controller) controller->setDescontoUi(this);
}

PdvDescontoTela::~PdvDescontoTela()
{
    // Withdraws only its own registration: if another screen has registered since, that one stays.
    // The weak reference covers a controller that has already gone.
    if (auto c = c_.lock(); c && c->descontoUi() == this) c->setDescontoUi(nullptr);
}
