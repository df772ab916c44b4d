/*
 * Builds the dialog's controls on top of a shared controller and turns its buttons into
 * coroutines. The widgets hold no state of their own: a radio button writes the option to the
 * controller, and a reaction on the controller calls atualizar(), which brings buttons, product
 * row and counter back in line. Choosing products and generating the files both suspend, so each
 * keeps its own hold on the controller and checks that the dialog still exists before touching it
 * again.
 */
#include "modules/administrativo/paf/components/registro_paf_nfce_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "modules/administrativo/paf/components/gerar_arquivo_paf_nfce.h"
#include "modules/administrativo/paf/controllers/registro_paf_nfce_controller.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/plugins/share_plugin.h"

// The options go just to this object's base, so the DefaultDialog handed to the button's callback
// is this dialog and the static_cast holds.
RegistroPAFNFCeDialog::RegistroPAFNFCeDialog(QWidget* context, std::shared_ptr<RegistroPAFNFCeController> controller, SharePlugin* share)
    : DefaultDialog(context, new QWidget,
                    opcoesArquivoPAFNFCe(QStringLiteral("Registros do PAF-NFC-e"),
                                         [](DefaultDialog& d) { detach(static_cast<RegistroPAFNFCeDialog&>(d).gerarArquivo()); })),
      controller_(std::move(controller)), share_(share)
{
    setObjectName(QStringLiteral("registro paf nfce"));
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new FiltroPeriodoWidget(controller_->filtroPeriodoController, FiltroPeriodoPickers::padrao(), content()));

    auto* titulo = new QLabel(QStringLiteral("Opções de estoque"), content());
    titulo->setStyleSheet(QStringLiteral("font-weight: 500;"));
    titulo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(titulo);
    auto* grupo = new QButtonGroup(this);
    total_ = new QRadioButton(descricaoFiltroOpcaoEstoque(EnumFiltroOpcaoEstoque::total), content());
    parcial_ = new QRadioButton(descricaoFiltroOpcaoEstoque(EnumFiltroOpcaoEstoque::parcial), content());
    grupo->addButton(total_);
    grupo->addButton(parcial_);
    layout->addWidget(total_);
    layout->addWidget(parcial_);
    RegistroPAFNFCeController* c = controller_.get();
    // Switching options emits toggled from both buttons; testing "on" lets just the newly checked
    // one write to the controller.
    connect(total_, &QRadioButton::toggled, this, [c](bool on) {
        if (on) c->setFiltroOpcaoEstoque(EnumFiltroOpcaoEstoque::total);
    });
    connect(parcial_, &QRadioButton::toggled, this, [c](bool on) {
        if (on) c->setFiltroOpcaoEstoque(EnumFiltroOpcaoEstoque::parcial);
    });

    produtos_ = new QWidget(content());
    auto* linha = new QHBoxLayout(produtos_);
    linha->setContentsMargins(0, 4, 0, 0);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(new QLabel(QStringLiteral("Produtos"), produtos_));
    contador_ = new QLabel(produtos_);
    contador_->setObjectName(QStringLiteral("contadorProdutos"));
    contador_->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
    textos->addWidget(contador_);
    linha->addLayout(textos, 1);
    selecionar_ = new QPushButton(QStringLiteral("SELECIONAR"), produtos_);
    selecionar_->setObjectName(QStringLiteral("Btn Selecionar"));
    linha->addWidget(selecionar_);
    connect(selecionar_, &QPushButton::clicked, this, [this] { detach(selecionarProdutos()); });
    layout->addWidget(produtos_);
    // Takes the spare height, so the controls stay at the top when the product row is hidden.
    layout->addStretch(1);

    // Folds the option and the product count into one int, so a single reaction covers both: an
    // option whose value is 1 with 3 products gives 1 + 2 * 3 = 7. The count is enough because the
    // screen shows how many products are chosen, not which.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] { return static_cast<int>(c->filtroOpcaoEstoque.value()) + 2 * static_cast<int>(c->filtroProdutos.size()); },
        [this](const int&) { atualizar(); });
    // Sets the initial state; it must come after every widget that atualizar() touches has been
    // created.
    atualizar();
}

// The reaction's lambdas use the raw controller pointer and this, so it goes first, while both
// still exist.
RegistroPAFNFCeDialog::~RegistroPAFNFCeDialog() { reacao_.reset(); }

void RegistroPAFNFCeDialog::atualizar()
{
    const bool parcial = controller_->filtroOpcaoEstoque.peek() == EnumFiltroOpcaoEstoque::parcial;
    // Qt won't uncheck the checked button of an exclusive group, so going to "parcial" is really
    // done by the next line, which also clears this button. The toggled signal then writes back
    // the option the controller already holds.
    total_->setChecked(!parcial);
    parcial_->setChecked(parcial);
    produtos_->setVisible(parcial);
    contador_->setText(QStringLiteral("%1 selecionados").arg(controller_->filtroProdutos.size()));
}

QCoro::Task<void> RegistroPAFNFCeDialog::show(QWidget* context, std::shared_ptr<RegistroPAFNFCeController> controller, SharePlugin* share)
{
    auto* d = new RegistroPAFNFCeDialog(context, std::move(controller), share);
    co_await d->showAndWait();
}

QCoro::Task<void> RegistroPAFNFCeDialog::selecionarProdutos()
{
    QPointer<RegistroPAFNFCeDialog> self(this);
    auto c = controller_;
    std::exception_ptr falha;
    try {
        QCoro::Task<void> t = c->selecionarProdutos();
        co_await std::move(t);
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the exception is kept and shown after
        // it. If the dialog is gone by then, no error is shown.
        falha = std::current_exception();
    }
    if (self && falha) co_await ErrorDialog::show(this, falha);
}

QCoro::Task<void> RegistroPAFNFCeDialog::gerarArquivo()
{
    // A second click during a run returns here, so two generations don't overlap in one dialog.
    if (gerando_ || isClosed()) co_return;
    gerando_ = true;
    QPointer<RegistroPAFNFCeDialog> self(this);
    auto c = controller_;
    SharePlugin& share = share_ ? *share_ : SharePlugin::instance();
    QCoro::Task<void> t = gerarECompartilharArquivosPAFNFCe(
        this, share, [c] { return c->gerarArquivosRegistroPAFNFCe(); }, QStringLiteral("Registros PAF-NFC-e"),
        QStringLiteral("Registros PAF-NFC-e"));
    co_await std::move(t);
    if (self) gerando_ = false;
}
