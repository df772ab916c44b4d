/*
 * Builds the customer form, fills it from the store in the after-load callback and hands the
 * edited values back to the store. Most fields write to the store only through their save
 * callbacks; the CPF/CNPJ field also writes at every change, because the RG field depends on it.
 * The constructor settles which store is edited before any callback captures it, then creates the
 * fields, registers the callback and calls start last. The receivables block is thrown away and
 * rebuilt at each fill.
 */
#include "modules/cliente/pages/cliente_cadastro_page.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/cliente/components/lista_cards_enderecos.h"
#include "modules/cliente/controllers/cliente_cadastro_controller.h"
#include "modules/conta_pagar_receber/recebimento_pagamento/recebimento_pagamento_page.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "shared/components/default_styles.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/line_edit_form_field.h"
#include "shared/components/form/telefone_form_field_widget.h"
#include "shared/components/page_ui_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/list_devices_widget.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/masked/line_edit_formatter.h"
#include "utilvano/validators/input_validator.h"

namespace {

// "E-mail" with the envelope that opens the mail client while the address is valid.
class EmailFormField : public LineEditFormField {
public:
    explicit EmailFormField(QWidget* parent = nullptr)
        : LineEditFormField(DefaultStyles::inputLabel(QStringLiteral("E-mail"), false), nullptr, parent)
    {
        edit()->setObjectName(QStringLiteral("E-mail"));
        edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        const utilvano::InputValidator validator({std::make_shared<utilvano::EmailValidator>()});
        // The validator is captured by value, so it lives as long as the check that uses it.
        setCheck([validator](const QString& t) { return validator.validate(t); });
        enviar = addButton(End::end, AppIcons::icon(AppIcons::Kind::email, QColor(0x61, 0x61, 0x61), 22),
                           QStringLiteral("Btn enviar email"), QStringLiteral("Enviar e-mail"));
        setEndSpace(0, 30);
    }
    void save() override
    {
        // The callback may be unset, and calling an empty std::function throws.
        if (onSaved) onSaved(text());
    }
    std::function<void(const QString&)> onSaved;
    QToolButton* enviar;
};

QWidget* linhaCabecalho()
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 4, 0, 4);
    l->setSpacing(0);
    auto negrito = [](const QString& t) {
        auto* q = new QLabel(t);
        q->setStyleSheet(QStringLiteral("font-weight: 700;"));
        return q;
    };
    // The title takes the date width of RecebimentoPagamentoWidget, so the header keeps in step
    // with the rows if that constant changes; the stretch further down pushes "Valor" to the right
    // edge.
    auto* venc = negrito(QStringLiteral("Vencimento"));
    venc->setFixedWidth(RecebimentoPagamentoWidget::kLarguraData);
    l->addWidget(venc);
    l->addWidget(negrito(QStringLiteral("Emissão")));
    l->addStretch();
    l->addWidget(negrito(QStringLiteral("Valor")));
    return w;
}

QFrame* divisor()
{
    auto* f = new QFrame;
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return f;
}

}  // namespace

// The controller is copied into the base and moved into c_ afterwards. Bases are initialised
// before members, so the move cannot empty the pointer before the base has received it.
ClienteCadastroPage::ClienteCadastroPage(std::shared_ptr<ClienteCadastroController> controller, std::optional<ClienteDto> cliente,
                                         std::function<std::optional<CidadeDto>()> cidadeEmpresa, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Cliente"), controller, {}, parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("clienteCadastroPage"));
    // Without a customer, the store already in the controller is edited. The replacement has to
    // come before the raw pointer s is taken below, because the save callbacks write through that
    // pointer and must reach the store the controller holds.
    if (cliente) {
        auto store = std::make_shared<ClienteStore>();
        store->fromDto(cliente);
        c_->clienteStore = store;
    }
    c_->ui = std::make_shared<PageUiWidget>(this);
    ClienteStore* s = c_->clienteStore.get();

    auto* titulo = new QLabel(QStringLiteral("Dados pessoais"), this);
    titulo->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
    addWidget(titulo);

    TextFormField::Options on;
    on.label = QStringLiteral("Nome");
    on.key = QStringLiteral("TextForm nome");
    on.validator = utilvano::InputValidator({}, true);
    on.onSaved = [s](const QString& t) { s->setNome(t); };
    nome_ = new TextFormField(on, this);
    addField(nome_);

    auto* email = new EmailFormField(this);
    email->onSaved = [s](const QString& t) { s->setEmail(t); };
    email_ = email;
    enviarEmail_ = email->enviar;
    addField(email_);
    connect(enviarEmail_, &QToolButton::clicked, this, [this] {
        QPointer<ClienteCadastroPage> self(this);
        // The lambda captures nothing: page, controller and address come in as parameters, which
        // are copied into the coroutine's frame and so outlive the temporary closure. The shared
        // pointer keeps the controller alive during the await, and the QPointer becomes null if
        // the page is destroyed meanwhile.
        detach([](QPointer<ClienteCadastroPage> self, std::shared_ptr<ClienteCadastroController> c, QString t) -> QCoro::Task<void> {
            std::exception_ptr erro;
            try {
                co_await c->launcherUrlEmail(t);
            } catch (...) {
                // C++ does not allow co_await inside a catch handler, so the exception is kept and
                // shown after the block; if the page is gone by then, it is dropped.
                erro = std::current_exception();
            }
            if (erro && self) co_await ErrorDialog::show(self, erro);
        }(self, c_, email_->text()));
    });
    sugestoes_ = listaEmailsWidget(email_->edit(), {}, this);
    sugestoes_->setObjectName(QStringLiteral("sugestoesEmail"));
    sugestoes_->hide();
    addWidget(sugestoes_);
    // QLineEdit has no signal for gaining focus, so its events are watched in eventFilter instead.
    email_->edit()->installEventFilter(this);
    connect(email_->edit(), &QLineEdit::textChanged, this, [this] { atualizarBotoes(); });

    TextFormField::Options od;
    od.label = QStringLiteral("CPF/CNPJ");
    od.key = QStringLiteral("TextForm CPF/CNPJ");
    od.validator = utilvano::InputValidator({std::make_shared<utilvano::CnpjCpfValidator>()});
    od.onSaved = [s](const QString& t) { s->setCnpjOuCpf(t); };
    cpfCnpj_ = new TextFormField(od, this);
    cpfCnpj_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    utilvano::LineEditFormatter::install(cpfCnpj_->edit(), {utilvano::InputMasked::cnpjCpf()});
    connect(cpfCnpj_->edit(), &QLineEdit::textChanged, this, [this](const QString& t) { cpfCnpjMudou(t); });
    addField(cpfCnpj_);

    TextFormField::Options oi;
    oi.label = QStringLiteral("IE");
    oi.key = QStringLiteral("TextForm IE");
    oi.maxLength = 14;
    // An empty IE is stored as no value; the other text fields here hand their text to the store
    // as it stands, empty or not.
    oi.onSaved = [s](const QString& t) { s->setInscricaoEstadual(t.isEmpty() ? std::nullopt : std::optional<QString>(t)); };
    ie_ = new TextFormField(oi, this);
    // Stops typing at 14 digits, the same limit as maxLength; the lower bound of zero lets the
    // field be cleared.
    ie_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,14}")), ie_->edit()));
    ie_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(ie_);

    TextFormField::Options orr;
    orr.label = QStringLiteral("RG");
    orr.key = QStringLiteral("TextForm RG");
    orr.validator = utilvano::InputValidator({std::make_shared<utilvano::ValorMaximoValidator>(999999999999.0)});
    orr.onSaved = [s](const QString& t) { s->setRg(t); };
    rg_ = new TextFormField(orr, this);
    // The pattern accepts any number of digits while typing; the upper bound of twelve nines is
    // left to the form validator above.
    rg_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), rg_->edit()));
    rg_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(rg_);

    TelefoneFormFieldOptions of;
    of.whatsapp = true;
    of.onSaved = [s](const QString& t) { s->setFone(t); };
    of.onChanged = [this](const QString&) { atualizarBotoes(); };
    fone_ = new TelefoneFormFieldWidget(of, this);
    addField(fone_);

    ListaCardsEnderecos::Options oe;
    oe.selecionavel = false;
    oe.permiteExcluir = true;
    // The cards are added as a plain widget and not as a form field, so their changes reach
    // formChanged through this callback.
    oe.onChanged = [c = c_.get()](bool v) { c->formChanged = v; };
    oe.cidadeEmpresa = std::move(cidadeEmpresa);
    enderecos_ = new ListaCardsEnderecos(c_->clienteStore, c_->cidadeService(), oe, this);
    addWidget(enderecos_);

    financeiroBox_ = new QWidget(this);
    auto* fl = new QVBoxLayout(financeiroBox_);
    fl->setContentsMargins(0, 0, 0, 0);
    // Stays hidden until atualizarFinanceiro finds at least one receivable.
    financeiroBox_->hide();
    addWidget(financeiroBox_);

    // The callback is set before start, so a load begun there finds it in place, and after the
    // fields are built, since preencher uses them.
    c_->setOnAfterLoad([this] { preencher(); });
    atualizarBotoes();
    start();
}

ClienteCadastroPage::~ClienteCadastroPage()
{
    // The controller is shared and can outlive the page; clearing the callback, which captures
    // this, keeps it from calling into a destroyed page.
    c_->setOnAfterLoad({});
}

// Copies the store into the fields. An absent value becomes empty text, so nothing from an earlier
// fill is left behind.
void ClienteCadastroPage::preencher()
{
    const ClienteStore& s = *c_->clienteStore;
    nome_->setText(s.nome.peek().value_or(QString()));
    email_->edit()->setText(s.email.peek().value_or(QString()));
    rg_->setText(s.rg.peek().value_or(QString()));
    // A change of this text also runs cpfCnpjMudou, so a stored document with more than 11 digits
    // empties the RG filled in just above.
    cpfCnpj_->setText(s.cnpjOuCpf.peek().value_or(QString()));
    ie_->setText(s.inscricaoEstadual.peek().value_or(QString()));
    fone_->edit()->setText(s.fone.peek().value_or(QString()));
    // Repeated here because a document text that does not change, such as one that stays empty,
    // emits no textChanged, and cpfCnpjMudou would then not set the RG field's state.
    rg_->setEnabled(c_->clienteStore->isPessoaFisica());
    atualizarBotoes();
    atualizarFinanceiro();
}

void ClienteCadastroPage::cpfCnpjMudou(const QString& text)
{
    ClienteStore& s = *c_->clienteStore;
    // The store gets the new document first, because isPessoaFisica is asked of it at the end.
    s.setCnpjOuCpf(text);
    // Digits are counted, not characters: a complete CPF has 14 characters but 11 digits and keeps
    // the RG, while a twelfth digit can only belong to a CNPJ and empties it. Store and field are
    // both cleared, since the RG field itself writes to the store only on save.
    if (StringExtension::extractNumbers(text).size() > 11) {
        s.setRg(QString());
        rg_->setText(QString());
    }
    rg_->setEnabled(s.isPessoaFisica());
}

// Uses the e-mail and phone widgets without checking them, so the constructor calls it only once
// they have been built.
void ClienteCadastroPage::atualizarBotoes()
{
    const QString email = email_->text();
    // Empty text is ruled out separately, so the button stays hidden whatever the validator says
    // of it.
    enviarEmail_->setVisible(!email.trimmed().isEmpty() && utilvano::EmailValidator::validate(email));
    // The phone widget may have no WhatsApp button. Where it has one, ten digits are the least
    // that show it: a nine-digit number without an area code keeps it hidden.
    if (QToolButton* w = fone_->whatsappButton())
        w->setVisible(StringExtension::extractNumbers(fone_->edit()->text()).size() > 9);
}

bool ClienteCadastroPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == email_->edit() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The suggestions follow the field's focus; a press on one keeps it there.
        const bool foco = event->type() == QEvent::FocusIn;
        sugestoes_->setVisible(foco || sugestoes_->underMouse());
    }
    // The event is only observed above; the base's answer decides whether it goes on to the field.
    return ScaffoldForm::eventFilter(watched, event);
}

void ClienteCadastroPage::atualizarFinanceiro()
{
    // The old tile is deleted once control returns to the event loop, but the pointer is cleared
    // at once, so financeiro() gives null when the list turns out empty.
    if (financeiroTile_) {
        financeiroTile_->deleteLater();
        financeiroTile_ = nullptr;
    }
    const auto& recebimentos = c_->recebimentosPagamentos.items();
    financeiroBox_->setVisible(!recebimentos.empty());
    if (recebimentos.empty()) return;
    auto* titulo = new QWidget;
    auto* tl = new QHBoxLayout(titulo);
    tl->setContentsMargins(0, 0, 0, 0);
    auto* rotulo = new QLabel(QStringLiteral("Financeiro"));
    rotulo->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
    tl->addWidget(rotulo);
    tl->addStretch();
    auto* total = new QLabel(DoubleExtension::money(c_->valorTotalLiquidoRecebimentosPagamentos()));
    total->setObjectName(QStringLiteral("totalFinanceiro"));
    total->setStyleSheet(QStringLiteral("font-weight: 600;"));
    tl->addWidget(total);
    QList<QWidget*> filhos;
    filhos << linhaCabecalho();
    for (size_t i = 0; i < recebimentos.size(); ++i) {
        // Lines go between rows, with none before the first: three receivables give the header,
        // three rows and two lines, six children in all.
        if (i > 0) filhos << divisor();
        filhos << new RecebimentoPagamentoWidget(*recebimentos[i], true);
    }
    ExpansionTileDefaultOptions o;
    o.title = titulo;
    o.children = filhos;
    o.initiallyExpanded = true;
    o.key = QStringLiteral("Financeiro");
    financeiroTile_ = new ExpansionTileDefault(o, financeiroBox_);
    financeiroBox_->layout()->addWidget(financeiroTile_);
}
