/*
 * Builds the address block of a form and keeps it in step with the controller's address store.
 * Texts reach the store through the fields' onSaved callbacks, whereas a chosen or cleared city is
 * written at once. A complete CEP runs from onCepChanged through procurar to preencher, with
 * procurando_ blocking a second lookup and carregando_ pointing at the waiting overlay. The lookup
 * and the city search are detached coroutines that may outlive the widget, so they hold the
 * controller themselves and check a QPointer before touching the widget after a wait.
 */
#include "modules/cidade/endereco/endereco_widget.h"

#include <functional>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "shared/api/api_exception.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/cep_form_field_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/basic_widgets.h"

namespace {

// The label doubles as the field's key. Apart from the required flag the validator gets no rules.
TextFormField* textField(const QString& label, bool required, std::function<void(const QString&)> onSaved,
                         QWidget* parent)
{
    TextFormField::Options o;
    o.label = label;
    o.key = label;
    o.validator = utilvano::InputValidator({}, required);
    o.onSaved = std::move(onSaved);
    return new TextFormField(std::move(o), parent);
}

// Wraps the text unchanged: an empty text stays a present, empty value and does not become
// nullopt.
std::optional<QString> orNone(const QString& text) { return text; }

// A printable key on a read-only lookup field hands its text to the search it opens.
class TeclasAbremBusca : public QObject {
public:
    // The field is the parent, so the filter is destroyed along with the field it watches.
    TeclasAbremBusca(QLineEdit* campo, std::function<void(const QString&)> abrir) : QObject(campo), abrir_(std::move(abrir))
    {
        campo->installEventFilter(this);
    }
    // Returning true consumes the key, so the field does not handle it as well; false lets the
    // event go on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !static_cast<QWidget*>(watched)->isEnabled()) return false;
        auto* k = static_cast<QKeyEvent*>(event);
        const QString texto = k->text();
        // Typing "s" opens the search with "s". Tab, space, keys without text and shortcuts such
        // as Ctrl+C fall through to the field. Shift is not in the list, so capitals open the
        // search too.
        if (texto.isEmpty() || !texto.at(0).isPrint() || texto.at(0).isSpace() ||
            (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        abrir_(texto);
        return true;
    }

private:
    std::function<void(const QString&)> abrir_;
};

// Copies through the DTO, so that the search controller and the address each own their city and
// replacing one leaves the other intact. Null stays null.
std::shared_ptr<CidadeStore> copiaDe(const CidadeStore* cidade)
{
    if (!cidade) return nullptr;
    auto copia = std::make_shared<CidadeStore>();
    copia->fromDto(cidade->toDto());
    return copia;
}

}  // namespace

EnderecoWidget::EnderecoWidget(std::shared_ptr<EnderecoController> controller, Options options, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), options_(options),
      cidadeBusca_(std::make_shared<components::CidadeBuscaController>())
{
    setObjectName(QStringLiteral("enderecoWidget"));
    EnderecoController& c = *controller_;
    // The onSaved callbacks capture this reference. It points into the controller, which
    // controller_ keeps alive as long as the widget exists.
    EnderecoStore& e = c.endereco;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (options_.showTitle) {
        auto* title = new QLabel(QStringLiteral("Endereço"), this);
        title->setObjectName(QStringLiteral("enderecoTitulo"));
        title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 500;"));
        col->addWidget(title);
        col->addWidget(new DefaultSizedBox(15, this));
    }

    CepFormFieldWidget::Options cepOptions;
    // The required flags are read once, while the fields are built; only the enabled state of the
    // CEP is followed later, by the reaction below.
    cepOptions.required = c.cepRequired();
    cepOptions.onSaved = [&e](const QString& t) { e.setCep(orNone(t)); };
    cepOptions.onChanged = [this](const QString& t) { onCepChanged(t); };
    cepOptions.enabled = c.enabledCep();
    cep_ = new CepFormFieldWidget(std::move(cepOptions), this);
    auto* cepRow = new QHBoxLayout();
    cepRow->setSpacing(15);
    cepRow->addWidget(cep_, 1);
    cepRow->addStretch(1);
    col->addLayout(cepRow);
    col->addWidget(new DefaultSizedBox(15, this));

    logradouro_ = textField(QStringLiteral("Logradouro"), c.logradouroRequired(),
                            [&e](const QString& t) { e.setLogradouro(orNone(t)); }, this);
    col->addWidget(logradouro_);
    col->addWidget(new DefaultSizedBox(15, this));

    numero_ = textField(QStringLiteral("Número"), c.numeroRequired(), [&e](const QString& t) { e.setNumero(orNone(t)); },
                        this);
    complemento_ = textField(QStringLiteral("Complemento"), false,
                             [&e](const QString& t) { e.setComplemento(orNone(t)); }, this);
    auto* numeroRow = new QHBoxLayout();
    numeroRow->setSpacing(15);
    numeroRow->addWidget(numero_, 1);
    numeroRow->addWidget(complemento_, 1);
    col->addLayout(numeroRow);
    col->addWidget(new DefaultSizedBox(15, this));

    bairro_ = textField(QStringLiteral("Bairro"), c.bairroRequired(), [&e](const QString& t) { e.setBairro(orNone(t)); },
                        this);
    col->addWidget(bairro_);
    col->addWidget(new DefaultSizedBox(15, this));

    BuscaWidget::Options cidadeOptions;
    cidadeOptions.label = QStringLiteral("Cidade");
    cidadeOptions.required = c.cidadeRequired();
    cidadeOptions.onTap = [this] { detach(escolherCidade()); };
    if (options_.cidadeClearable) cidadeOptions.onClear = [this] { limparCidade(); };
    cidade_ = new BuscaWidget(std::move(cidadeOptions), this);
    // Typing a name opens the search with it: no keystroke is lost on the way.
    new TeclasAbremBusca(cidade_->edit(), [this](const QString& texto) {
        // The property carries the typed text to escolherCidade, which takes it before its first
        // wait, so it must be set before the call.
        setProperty("pesquisaCidade", texto);
        detach(escolherCidade());
    });
    col->addWidget(cidade_);

    if (options_.showPontoReferencia) {
        col->addWidget(new DefaultSizedBox(15, this));
        pontoReferencia_ = textField(QStringLiteral("Ponto de referência"), false,
                                     [&e](const QString& t) { e.setPontoReferencia(orNone(t)); }, this);
        col->addWidget(pontoReferencia_);
    }

    QPointer<EnderecoWidget> self(this);
    // Locks and unlocks the CEP field whenever the controller's flag changes. The raw controller
    // pointer relies on member order: reactions_ is declared after controller_ and is therefore
    // destroyed first.
    reactions_.push_back(std::make_shared<Reaction<bool>>([ctl = controller_.get()] { return ctl->enabledCep(); },
                                                          [self](const bool& v) {
                                                              if (self) self->cep_->setEnabled(v);
                                                          }));
    // Comes last because it writes into the fields created above.
    preencher();
}

EnderecoWidget::~EnderecoWidget()
{
    // The widget can be closed in the middle of a lookup; the overlay must not stay behind. The
    // QPointer is null if the overlay has already gone.
    if (carregando_) carregando_->dismiss();
}

void EnderecoWidget::addTo(FormGroup& form) const
{
    for (FormField* f : fields()) form.add(f);
}

QList<FormField*> EnderecoWidget::fields() const
{
    // Same order as on the screen. The optional last field remains null when its option is off,
    // and must not reach the form then.
    QList<FormField*> out{cep_, logradouro_, numero_, complemento_, bairro_, cidade_};
    if (pontoReferencia_) out << pontoReferencia_;
    return out;
}

// Overwrites whatever was typed and not yet saved with the store's content; absent values show as
// empty texts. The search controller receives its own copy of the city, and the field's text is
// taken from that copy.
void EnderecoWidget::preencher()
{
    const EnderecoStore& e = controller_->endereco;
    cep_->edit()->setText(e.cep().value_or(QString()));
    logradouro_->setText(e.logradouro().value_or(QString()));
    numero_->setText(e.numero().value_or(QString()));
    complemento_->setText(e.complemento().value_or(QString()));
    bairro_->setText(e.bairro().value_or(QString()));
    if (pontoReferencia_) pontoReferencia_->setText(e.pontoReferencia().value_or(QString()));
    cidadeBusca_->set(copiaDe(e.cidade().get()));
    const auto& cidade = cidadeBusca_->cidade();
    cidade_->setText(cidade ? cidade->display().value_or(QString()) : QString());
}

QCoro::Task<void> EnderecoWidget::escolherCidade()
{
    // The text typed into the field, when typing opened the search.
    const QString pesquisa = property("pesquisaCidade").toString();
    // Cleared right after reading, so that a later tap on the field does not reopen the search
    // with the old text.
    setProperty("pesquisaCidade", QVariant());
    QPointer<EnderecoWidget> self(this);
    // Local shared pointers keep both controllers alive while the search is open, even if the
    // widget is destroyed meanwhile.
    auto busca = cidadeBusca_;
    auto controller = controller_;
    co_await busca->select(pesquisa);
    std::unique_ptr<CidadeStore> paraEndereco;
    if (const auto& escolhida = busca->cidade()) {
        paraEndereco = std::make_unique<CidadeStore>();
        paraEndereco->fromDto(escolhida->toDto());
    }
    // Written before the widget check, so the choice reaches the address even when the widget is
    // gone. If the search controller holds no city, the address loses its own.
    controller->endereco.setCidade(std::move(paraEndereco));
    if (!self) co_return;
    const auto& cidade = busca->cidade();
    cidade_->setText(cidade ? cidade->display().value_or(QString()) : QString());
}

// The city lives in three places: the field's text, the search controller's copy and the address.
// They are cleared together so that none shows or returns the old one.
void EnderecoWidget::limparCidade()
{
    cidade_->setText(QString());
    cidadeBusca_->set(nullptr);
    controller_->endereco.setCidade(nullptr);
}

// Called on every change of the CEP text. "12345678" has 8 characters and is ignored; "12345-678"
// has 9 and starts the lookup.
void EnderecoWidget::onCepChanged(const QString& text)
{
    // Only a complete masked CEP, and one lookup at a time.
    if (text.size() <= 8 || procurando_) return;
    // Set before anything else, so a further change reported while the field is being locked
    // starts no second lookup.
    procurando_ = true;
    controller_->setEnabledCep(false);
    mostrarCarregando();
    detach(procurar(text));
}

// Rethrows the error to sort it by type, so the pointer must not be null. A CEP that was not found
// gets a short text of its own; the other cases add the advice to fill in the address by hand.
std::optional<QString> EnderecoWidget::mensagemDeErro(std::exception_ptr error)
{
    // Every failure is told: without it the user waits for a fill that never comes and does not
    // know the address and the city are now theirs to give.
    const QString aMao = QStringLiteral("\nPreencha o endereço e escolha a cidade.");
    try {
        std::rethrow_exception(error);
    } catch (const NoContentException&) {
        return QStringLiteral("CEP não encontrado.");
    } catch (const ApiException& e) {
        const std::optional<int>& code = e.statusCode();
        // An error without a status code skips this test and gets the general text below, with the
        // service's message on its own line if there is one.
        if (code && (*code == 11001 || *code == 7 || ApiException::networkUnreachableErrorCodes.contains(*code)))
            return QStringLiteral("Não foi possível consultar o CEP: sem conexão com o serviço de CEP.") + aMao;
        const QString texto = e.messageText().value_or(QString());
        return QStringLiteral("Não foi possível consultar o CEP.") + (texto.isEmpty() ? QString() : QStringLiteral("\n") + texto) +
               aMao;
    } catch (...) {
        return QStringLiteral("Não foi possível consultar o CEP.\n") + ErrorDialog::textOf(std::current_exception()) + aMao;
    }
}

// The text is taken by value because the coroutine goes on after the caller's reference may have
// ended.
QCoro::Task<void> EnderecoWidget::procurar(QString text)
{
    QPointer<EnderecoWidget> self(this);
    auto controller = controller_;
    // The error is stored and dealt with after the try block, since co_await is not allowed inside
    // a catch handler.
    std::exception_ptr error;
    try {
        co_await controller->procurarCEP(text);
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        if (!error) {
            // procurando_ is still true here, so a change reported while the CEP is rewritten
            // cannot start another lookup.
            preencher();
        } else {
            // The overlay goes before the error dialog appears, so the two are not shown on top of
            // each other.
            esconderCarregando();
            const std::optional<QString> mensagem = mensagemDeErro(error);
            QWidget* context = self;
            const QString texto = mensagem.value_or(QString());
            const QString semTrace;
            if (mensagem) co_await ErrorDialog::show(context, texto, semTrace);
        }
    }
    // Runs on success and failure, and even without the widget: the controller may live on, and
    // its CEP would otherwise remain disabled. After a failure it waits until the dialog is
    // closed.
    controller->setEnabledCep(true);
    // A second check is needed because the widget may have been destroyed while the error dialog
    // was open.
    if (!self) co_return;
    procurando_ = false;
    // Does nothing after a failure, where the overlay was already removed and the pointer cleared.
    esconderCarregando();
    logradouro_->edit()->setFocus();
}

void EnderecoWidget::mostrarCarregando()
{
    auto* overlay = new ModalRoute(this);
    overlay->setObjectName(QStringLiteral("procurandoCep"));
    // The user cannot close the overlay by clicking beside it; it goes when the lookup ends or the
    // widget is destroyed.
    overlay->setBarrierDismissible(false);
    overlay->setDimmed(true);
    overlay->panel()->setGraphicsEffect(nullptr);
    overlay->panel()->setStyleSheet(QStringLiteral("QFrame#dialogPanel { background: transparent; }"));
    auto* layout = new QVBoxLayout(overlay->panel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* load = new LoadWidget(true, QStringLiteral("Procurando CEP"), true, overlay->panel());
    layout->addWidget(load);
    carregando_ = overlay;
    // The overlay is passed as a parameter, not captured: parameters are kept in the coroutine's
    // frame, while captures would die with the temporary lambda at the end of this statement.
    detach([](QPointer<ModalRoute> o) -> QCoro::Task<void> {
        if (o) co_await o->showAndWait();
    }(overlay));
}

void EnderecoWidget::esconderCarregando()
{
    // Removed once only.
    if (carregando_) carregando_->dismiss();
    carregando_.clear();
}
