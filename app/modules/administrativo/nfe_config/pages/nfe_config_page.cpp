/*
 * Shows the invoice settings in two form pages built around the same field panel. In both, the
 * scaffold loads through a small adapter over the settings controller, while its save callback
 * runs the page's own coroutine: the NFC-e series check first, then the controller's save if the
 * answer is yes. The ordinary page creates its panel when a load ends; the first-run page creates
 * it in the constructor and adds a way to go on without saving. Page and adapter share one
 * settings controller, and the callbacks given to the scaffold read page members, so start() comes
 * last in each constructor.
 */
#include "modules/administrativo/nfe_config/pages/nfe_config_page.h"

#include <QPointer>
#include <QPushButton>

#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"

// The frame's view of the settings controller: the load is its own, the save is the page's.
class NfeConfigFormController : public IFormController {
public:
    NfeConfigFormController(std::shared_ptr<NfeConfigController> c, bool mostrarCarregando)
        : c_(std::move(c)), mostrarCarregando_(mostrarCarregando)
    {
    }
    QCoro::Task<void> load() override
    {
        // With the flag false, isLoading is not raised here, so the first-run panel, already
        // built, is loaded without that signal.
        if (mostrarCarregando_) isLoading = true;
        std::exception_ptr falha;
        try {
            c_->load();
        } catch (...) {
            // The exception is held so that isLoading is cleared on failure too, and then rethrown
            // to whoever awaits the load.
            falha = std::current_exception();
        }
        isLoading = false;
        if (falha) std::rethrow_exception(falha);
        co_return;
    }
    QCoro::Task<void> save() override { co_return; }
    QCoro::Task<void> deleteRecord() override { co_return; }
    bool canDelete() const override { return false; }

private:
    std::shared_ptr<NfeConfigController> c_;
    bool mostrarCarregando_;
};

namespace {

// The series question of the settings' save, as the standard confirmation.
class ConfirmacaoNaTela : public INfeConfigConfirmacao {
public:
    explicit ConfirmacaoNaTela(QWidget* context) : context_(context) {}
    QCoro::Task<bool> confirmar(const QString& titulo, const QString& mensagem) override
    {
        auto pergunta = ConfirmDialog::confirm(context_, titulo, mensagem);
        const bool sim = co_await std::move(pergunta);
        co_return sim;
    }

private:
    QPointer<QWidget> context_;
};

}  // namespace

// The controller is copied into both arguments, not moved: their evaluation order is unspecified,
// and a move in one could leave the other with null.
NfeConfigPage::NfeConfigPage(std::shared_ptr<NfeConfigController> controller, NfeConfigAmbiente ambiente, QWidget* parent)
    : NfeConfigPage(controller, std::make_shared<NfeConfigFormController>(controller, true), std::move(ambiente), parent)
{
}

NfeConfigPage::NfeConfigPage(std::shared_ptr<NfeConfigController> controller, std::shared_ptr<NfeConfigFormController> form,
                             NfeConfigAmbiente ambiente, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Nota fiscal"), form, [this] {
          // This lambda runs while the base is being built, before controller_, ambiente_ and
          // campos_ are initialised. It may store callbacks that use them later, but must not read
          // them itself.
          ScaffoldFormOptions o;
          o.onSave = [this]() -> QCoro::Task<void> { co_await salvar(); };
          o.onLoaded = [this] {
              // A repeated load keeps the existing panel; without this test each load would add
              // another one.
              if (campos_) return;
              campos_ = new CamposConfiguracaoNfe(controller_, ambiente_, this->form());
              addWidget(campos_);
          };
          return o;
      }(), parent),
      controller_(std::move(controller)),
      ambiente_(std::move(ambiente))
{
    setObjectName(QStringLiteral("nfeConfigPage"));
    connect(&this->form(), &FormGroup::changed, this, [this] { controller_->setFormChanged(); });
    start();
}

NfeConfigPage::~NfeConfigPage() = default;

QCoro::Task<void> NfeConfigPage::salvar()
{
    // The object lives in the coroutine frame, so the reference handed to the controller stays
    // valid while the question is open.
    ConfirmacaoNaTela confirmacao(this);
    const bool seguir = co_await controller_->verificarNumerosSerieNFCe(confirmacao);
    if (!seguir) co_return;
    co_await controller_->save();
}

// The button is made here because the target constructor needs the pointer twice: for the
// scaffold's actions, and for pular_, which is not yet set when the options are built.
NfeConfigPagePrimeirosPassos::NfeConfigPagePrimeirosPassos(std::shared_ptr<NfeConfigController> controller, NfeConfigAmbiente ambiente,
                                                           QWidget* parent)
    : NfeConfigPagePrimeirosPassos(controller, std::make_shared<NfeConfigFormController>(controller, false),
                                   new QPushButton(QStringLiteral("PULAR")), std::move(ambiente), parent)
{
}

NfeConfigPagePrimeirosPassos::NfeConfigPagePrimeirosPassos(std::shared_ptr<NfeConfigController> controller,
                                                           std::shared_ptr<NfeConfigFormController> form, QPushButton* pular,
                                                           NfeConfigAmbiente ambiente, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Configuração da nota fiscal"), form, [this, pular] {
          ScaffoldFormOptions o;
          o.buttonText = QStringLiteral("Continuar");
          pular->setObjectName(QStringLiteral("btn pular config nfce/nfe"));
          pular->setProperty("variant", "text");
          o.actions << pular;
          o.onSave = [this]() -> QCoro::Task<void> { co_await continuar(); };
          o.onLoaded = [this] {
              // Each load sets the NFC-e switch from the certificate: no certificate, or one
              // without a file, gives false; a file that is present gives true.
              const auto cert = controller_->store().certificadoDigital.peek();
              controller_->setNfceHabilitada(cert && cert->arquivo.peek().has_value());
          };
          return o;
      }(), parent),
      controller_(std::move(controller)),
      form_(std::move(form)),
      pular_(pular)
{
    setObjectName(QStringLiteral("nfeConfigPagePrimeirosPassos"));
    // Built at once: the load callback brings the certificate texts up to date afterwards.
    campos_ = new CamposConfiguracaoNfe(controller_, std::move(ambiente), this->form());
    addWidget(campos_);
    connect(&this->form(), &FormGroup::changed, this, [this] { controller_->setFormChanged(); });
    // Inside this constructor the bare name pular is the button parameter, so the method needs
    // this->. The click handler cannot await, hence detach.
    connect(pular_, &QPushButton::clicked, this, [this] { detach(this->pular()); });
    start();
}

NfeConfigPagePrimeirosPassos::~NfeConfigPagePrimeirosPassos() = default;

bool NfeConfigPagePrimeirosPassos::alterado() const { return form_->formChanged; }

QCoro::Task<void> NfeConfigPagePrimeirosPassos::continuar()
{
    ConfirmacaoNaTela confirmacao(this);
    const bool seguir = co_await controller_->verificarNumerosSerieNFCe(confirmacao);
    if (!seguir) co_return;
    co_await controller_->save(true);
}

QCoro::Task<void> NfeConfigPagePrimeirosPassos::pular()
{
    // The page may be destroyed while the dialog or the next step is awaited. The guarded pointer
    // becomes null then, and is tested before controller_ is read or an error is shown.
    QPointer<NfeConfigPagePrimeirosPassos> self(this);
    std::exception_ptr falha;
    try {
        // An unchanged form skips the question and goes straight on.
        bool seguir = true;
        if (alterado()) {
            auto* texto = dialogTextLabel(QStringLiteral("Pular configuração da nota fiscal?"));
            DefaultDialog::Options o;
            o.textCancelButton = QStringLiteral("CANCELAR");
            o.actions = {DialogAction::text(
                QStringLiteral("PULAR"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("btn confirma pular config nfce/nfe"))};
            auto* d = new DefaultDialog(this, texto, o);
            const QVariant r = co_await d->showAndWait();
            // A dialog closed without a value yields an invalid QVariant, which converts to false,
            // so the user stays on the page.
            seguir = r.toBool();
        }
        if (seguir && self) co_await controller_->proximaEtapa();
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the error is kept and its dialog
        // is shown after the block.
        falha = std::current_exception();
    }
    if (falha && self) co_await ErrorDialog::show(self, falha);
}
