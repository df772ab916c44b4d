/*
 * Builds the options form over a shared controller, shows a loader until the controller has read
 * its record, and then copies the values into the widgets. Edits go straight to the controller's
 * observables and mark it as changed, while reactions bring the controller's state back to the
 * widgets. Leaving with changes is refused by podeSair(), which starts sair() to ask first;
 * salvar() and sair() share the ocupado_ flag so that they don't overlap. Both raise saindo_
 * before they close the page.
 */
#include "modules/pdv/components/customizacao_pdv/customizacao_pdv_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/pdv/components/customizacao_pdv/customizacao_pdv_controller.h"
#include "modules/produto/pages/numero_form_field.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"

namespace {

QLabel* tituloGrupo(const QString& texto)
{
    auto* l = new QLabel(texto);
    l->setObjectName(QStringLiteral("grupo ") + texto);
    l->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    return l;
}

QString textoLimite(double valor) { return DoubleExtension::moneyWithoutSymbol(valor).trimmed(); }

// A pt-BR decimal, or none when the text is not one; blank is 0.
std::optional<double> lerLimite(const QString& texto)
{
    // Non-breaking spaces go wherever they stand in the text, while trimmed() reaches only its
    // ends.
    const QString t = QString(texto).remove(QChar(0x00A0)).trimmed();
    if (t.isEmpty()) return 0.0;
    try {
        return StringExtension::convertToDouble(t);
    } catch (...) {
        // Failure becomes an empty result, so the validator and the change handler of the limit
        // can test the same text without handling exceptions.
        return std::nullopt;
    }
}

}  // namespace

// Creates the widgets first, then the reactions that use them, and starts the load last, so that a
// change of the loading flag finds everything in place.
CustomizacaoPDVPage::CustomizacaoPDVPage(std::shared_ptr<CustomizacaoPdvController> controller, Options options, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), options_(std::move(options)), form_(new FormGroup(this))
{
    setObjectName(QStringLiteral("CustomizacaoPDVPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    salvar_ = AppBarWidget::action(int(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("BtnSalvarCustomizacaoPdv"));
    connect(salvar_, &QToolButton::clicked, this, [this] { detach(salvar()); });
    raiz->addWidget(new AppBarWidget(QStringLiteral("Customização PDV"), {{salvar_}, nullptr, nullptr, true}));

    // Index 0 is the loader and index 1 the scrolled form added further down; the loading reaction
    // relies on this order.
    corpo_ = new QStackedWidget;
    corpo_->addWidget(new LoadWidget(true, QString(), true));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* coluna = new QWidget;
    auto* campos = new QVBoxLayout(coluna);
    campos->setContentsMargins(8, 8, 8, 8);
    campos->setSpacing(12);

    campos->addWidget(tituloGrupo(QStringLiteral("Estoque")));
    apenasComEstoque_ = new SwitchLinhaWidget(QStringLiteral("Exibir apenas produtos com estoque"));
    apenasComEstoque_->setObjectName(QStringLiteral("SwitchApenasProdutosComEstoque"));
    // The switch handlers write to the controller at once and set alterado, which makes podeSair()
    // ask. Loaded values are therefore put in with setCheckedQuietly, so that filling the form
    // isn't taken for an edit.
    connect(apenasComEstoque_, &SwitchLinhaWidget::toggled, this, [this](bool on) {
        controller_->apenasProdutosComEstoque = on;
        controller_->alterado = true;
    });
    campos->addWidget(apenasComEstoque_);
    exibirEstoque_ = new SwitchLinhaWidget(QStringLiteral("Exibir a quantidade de estoque de cada produto"));
    exibirEstoque_->setObjectName(QStringLiteral("SwitchExibirEstoque"));
    connect(exibirEstoque_, &SwitchLinhaWidget::toggled, this, [this](bool on) {
        controller_->exibirEstoque = on;
        controller_->alterado = true;
    });
    campos->addWidget(exibirEstoque_);

    // The fiscal group is built even when it stays hidden, because preencher() and
    // habilitarCampos() use its widgets without testing the option.
    fiscal_ = new QWidget;
    fiscal_->setObjectName(QStringLiteral("grupoFiscal"));
    auto* fiscal = new QVBoxLayout(fiscal_);
    fiscal->setContentsMargins(0, 8, 0, 0);
    fiscal->setSpacing(12);
    fiscal->addWidget(tituloGrupo(QStringLiteral("Fiscal")));
    solicitarCpf_ = new SwitchLinhaWidget(QStringLiteral("Solicitar CPF na nota fiscal ao finalizar a venda"));
    solicitarCpf_->setObjectName(QStringLiteral("SwitchSolicitarCpf"));
    connect(solicitarCpf_, &SwitchLinhaWidget::toggled, this, [this](bool on) {
        controller_->solicitarCpf = on;
        controller_->alterado = true;
    });
    fiscal->addWidget(solicitarCpf_);
    // The limit's check box joins once the values are read (it starts from its value).
    fiscalLayout_ = fiscal;
    NumeroFormField::Options lo;
    lo.label = QStringLiteral("Limite");
    lo.key = QStringLiteral("TextFormLimiteCpf");
    lo.prefix = QStringLiteral("R$");
    lo.permitidos = QStringLiteral(",0123456789");
    // A provisional mask for zero; preencher() replaces it with one made from the loaded limit.
    lo.mascara = {utilvano::InputMasked::currency(textoLimite(0))};
    // An absent text passes the format check, and so does a blank one, since lerLimite() reads it
    // as 0. Text that can't be read gives "Formato inválido"; the second validator holds the upper
    // bound.
    lo.validator = utilvano::InputValidator(
        {std::make_shared<utilvano::CustomValidator>([](const utilvano::OptionalText& t) { return t && !lerLimite(*t); },
                                                     QStringLiteral("Formato inválido")),
         std::make_shared<utilvano::ValorMaximoValidator>(CustomizacaoPdvController::kValorMaximoLimite)},
        true);
    // Unreadable text leaves the last readable limit in the controller but still counts as a
    // change. This is why both ways of saving validate the form before they call the controller.
    lo.onChanged = [this](const QString& texto) {
        if (const std::optional<double> v = lerLimite(texto)) controller_->setValorLimiteCpf(*v);
        controller_->alterado = true;
    };
    limite_ = new NumeroFormField(lo);
    limite_->edit()->setMaximumWidth(320);
    // From the keyboard alone: Return in the limit saves as the check button does.
    connect(limite_->edit(), &QLineEdit::returnPressed, this, [this] { detach(salvar()); });
    form_->add(limite_);
    fiscal->addWidget(limite_);
    campos->addWidget(fiscal_);
    fiscal_->setVisible(options_.notaFiscalHabilitada);

    if (options_.baseCentralizadaAtiva) {
        auto* info = new QFrame;
        info->setObjectName(QStringLiteral("infoDispositivo"));
        info->setStyleSheet(QStringLiteral("QFrame#infoDispositivo { background: #e8f1fb; border-radius: 8px; }"));
        auto* l = new QVBoxLayout(info);
        l->setContentsMargins(12, 10, 12, 10);
        for (const QString& linha : {QStringLiteral("A customização do PDV será aplicada apenas neste dispositivo."),
                                     QStringLiteral("Outros dispositivos não serão afetados.")}) {
            auto* t = new QLabel(linha);
            t->setWordWrap(true);
            l->addWidget(t);
        }
        campos->addWidget(info);
    }
    campos->addStretch(1);

    auto* holder = new QWidget;
    auto* holderCol = new QVBoxLayout(holder);
    holderCol->setContentsMargins(0, 0, 0, 0);
    holderCol->addWidget(new CenterBox(coluna, BoxBehavior::cardDinamico, {16, 16, 16, 16}, {8, 8, 8, 8}));
    holderCol->addStretch(1);
    scroll->setWidget(holder);
    corpo_->addWidget(scroll);
    raiz->addWidget(corpo_, 1);

    // A refused save turns autovalidation on, in salvar() or sair(); from then on a change to the
    // form checks it again, so the error can clear while the user corrects the field.
    connect(form_, &FormGroup::changed, this, [this] {
        if (form_->autovalidate()) form_->validate();
    });
    // When loading ends, with or without success, the form is shown and filled from whatever the
    // controller holds.
    carregando_ = std::make_unique<Reaction<bool>>([c = controller_.get()] { return c->isLoading.value(); },
                                                   [this](const bool& carregando) {
                                                       corpo_->setCurrentIndex(carregando ? 0 : 1);
                                                       if (!carregando) preencher();
                                                   });
    // Joins the two flags into one text to watch both with a single reaction: "10" means CPF is
    // requested and the limit is off. A change of either flag gives another text and updates the
    // enabled state.
    habilitados_ = std::make_unique<Reaction<QString>>(
        [c = controller_.get()] { return QStringLiteral("%1%2").arg(int(c->solicitarCpf.value())).arg(int(c->definirLimiteCpf.value())); },
        [this](const QString&) { habilitarCampos(); });
    // Sets the starting state directly, without counting on the reactions having run yet.
    corpo_->setCurrentIndex(controller_->isLoading.peek() ? 0 : 1);
    habilitarCampos();

    // Not awaited: a failure goes to the handler of uncaught errors, and the page shows what the
    // controller holds.
    detach(controller_->load());
}

CustomizacaoPDVPage::~CustomizacaoPDVPage()
{
    // The reactions call into this page, and the shared controller may live longer than it, so
    // they end before the widgets are destroyed.
    habilitados_.reset();
    carregando_.reset();
}

// Copies the controller's values into the widgets; runs when a load ends, so it must bear being
// called more than once.
void CustomizacaoPDVPage::preencher()
{
    const CustomizacaoPdvController& c = *controller_;
    apenasComEstoque_->setCheckedQuietly(c.apenasProdutosComEstoque.peek());
    exibirEstoque_->setCheckedQuietly(c.exibirEstoque.peek());
    solicitarCpf_->setCheckedQuietly(c.solicitarCpf.peek());
    // The test keeps a later load from adding a second check box.
    if (!definirLimite_) {
        CheckboxFormField::Options co;
        co.onValueChanged = [this](bool on) {
            controller_->setDefinirLimiteCpf(on);
            controller_->alterado = true;
        };
        definirLimite_ = new CheckboxFormField(QStringLiteral("CPF/CNPJ obrigatório acima do valor limite:"), c.definirLimiteCpf.peek(), co);
        definirLimite_->setObjectName(QStringLiteral("CheckDefinirLimiteCpf"));
        // Inserting at the limit's index puts the box directly above that field, which moves down
        // one place.
        fiscalLayout_->insertWidget(fiscalLayout_->indexOf(limite_), definirLimite_);
    }
    // The mask and the field are given the same text, so the mask starts from the number on
    // screen.
    const QString texto = textoLimite(c.valorLimiteCpf.peek());
    limite_->setMascara({utilvano::InputMasked::currency(texto)});
    limite_->setTextoSemEditar(texto);
    // Needed again here, because an earlier call may have run before the check box existed.
    habilitarCampos();
}

void CustomizacaoPDVPage::habilitarCampos()
{
    // The options depend on each other in a chain: without the CPF request both limit widgets are
    // disabled, and with it the amount still needs the check box on. Disabling changes no value,
    // so a limit of 500 is still there when the switch comes back on.
    const bool solicitar = controller_->solicitarCpf.peek();
    if (definirLimite_) definirLimite_->setEnabled(solicitar);
    limite_->setFieldEnabled(solicitar && controller_->definirLimiteCpf.peek());
}

QCoro::Task<void> CustomizacaoPDVPage::salvar()
{
    // The save button and Return in the limit field both lead here; this stops a second save while
    // one is running, and a save of values that haven't been read yet.
    if (ocupado_ || controller_->isLoading.peek()) co_return;
    if (!form_->validate()) {
        form_->setAutovalidate(true);
        limite_->edit()->setFocus();
        co_return;
    }
    form_->save();
    // The page may be destroyed during the waits below, so self is tested before any member is
    // used again.
    QPointer<CustomizacaoPDVPage> self(this);
    ocupado_ = true;
    // This copy keeps the controller alive until its save ends, even if the page goes first.
    auto c = controller_;
    std::exception_ptr erro;
    std::optional<AppConfigDto> salvo;
    try {
        std::function<QCoro::Task<AppConfigDto>(LoadingDialogController&)> op = [c](LoadingDialogController&) { return c->save(); };
        QCoro::Task<AppConfigDto> gravando =
            LoadingDialog::inProgress<AppConfigDto>(this, QStringLiteral("Salvando configurações da customização do PDV..."), op);
        salvo = co_await std::move(gravando);
    } catch (...) {
        // C++ doesn't allow co_await inside a catch block, so the exception is kept and shown
        // after it.
        erro = std::current_exception();
    }
    if (!self) co_return;
    ocupado_ = false;
    if (erro) {
        auto mostrando = ErrorDialog::show(this, erro);
        co_await std::move(mostrando);
        co_return;
    }
    // alterado is still true after a save, so without saindo_ podeSair() would refuse the closing
    // and ask again.
    saindo_ = true;
    fechar(QVariant::fromValue(*salvo));
}

// Answers at once, though the question to the user takes time: it refuses this attempt, and sair()
// closes the page itself later if the user agrees. While a save or a question is under way it
// refuses without opening another.
bool CustomizacaoPDVPage::podeSair()
{
    if (saindo_ || !controller_->alterado) return true;
    if (!ocupado_) detach(sair());
    return false;
}

QCoro::Task<void> CustomizacaoPDVPage::sair()
{
    QPointer<CustomizacaoPDVPage> self(this);
    ocupado_ = true;
    // Shared between this coroutine and the sheet's callback, which may hold its own copy, so the
    // outcome of the save is visible here.
    auto salvou = std::make_shared<bool>(false);
    FormConfirmationWidget sheet;
    sheet.onSave = [self, salvou]() -> QCoro::Task<void> {
        if (!self) co_return;
        if (!self->form_->validate()) {
            self->form_->setAutovalidate(true);
            // Throwing tells the sheet that the save failed; salvou stays false, so this path
            // doesn't close the page.
            throw AppException(QStringLiteral("Corrija os campos destacados antes de salvar."));
        }
        self->form_->save();
        auto c = self->controller_;
        auto gravando = c->save();
        co_await std::move(gravando);
        *salvou = true;
    };
    auto pergunta = sheet.show(this);
    // True means the changes are discarded. If the answer is false and nothing was saved, the page
    // stays open with its edits.
    const bool descartar = co_await std::move(pergunta);
    if (!self) co_return;
    ocupado_ = false;
    // The sheet's save closes without a result: the sale screen applies it at its next opening.
    if (descartar || *salvou) {
        saindo_ = true;
        fechar(QVariant());
    }
}

// A given callback takes over the closing completely. Otherwise the router pops only if this page
// is the current one, so a save that ends late can't remove another page from the top.
void CustomizacaoPDVPage::fechar(const QVariant& resultado)
{
    if (options_.fechar) {
        options_.fechar(resultado);
        return;
    }
    if (auto router = options_.router.lock(); router && router->currentPage() == this) router->pop(resultado);
}
