/*
 * Shows the card-terminal options of the settings and the list of financial institutions. A click
 * writes straight to the controller's store and marks the form as changed, without waiting for a
 * form save. Two reactions bring the state back: one refreshes the check boxes through
 * atualizar(), the other rebuilds the rows through reconstruirLista(). Adding, editing and
 * removing go through dialogs in detached coroutines, and the edit dialog reaches the controller
 * through a small list adapter.
 */
#include "modules/administrativo/nfe_config/components/instituicao_financeira_pos_expanded.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/instituicao_financeira/components/adicionar_instituicao_financeira_dialog.h"
#include "modules/administrativo/instituicao_financeira/stores/instituicao_financeira_store.h"
#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/menu/menu_widgets.h"
#include "shared/components/widgets/app_icons.h"

namespace {

// The institution dialog's list over the settings' controller.
class ListaDoController : public IInstituicaoFinanceiraLista {
public:
    // The weak pointer means that a dialog holding this list does not keep the controller alive.
    // Once the controller is gone, reading gives an empty list and the two write methods do
    // nothing.
    explicit ListaDoController(std::weak_ptr<NfeConfigController> c) : c_(std::move(c)) {}
    std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoesFinanceiras() const override
    {
        auto c = c_.lock();
        return c ? c->instituicoesFinanceiras.items() : std::vector<std::shared_ptr<InstituicaoFinanceiraStore>>{};
    }
    void adicionarInstituicaoFinanceira(std::shared_ptr<InstituicaoFinanceiraStore> store) override
    {
        if (auto c = c_.lock()) c->adicionarInstituicaoFinanceira(store);
    }
    void alterarInstituicaoFinanceira(const InstituicaoFinanceiraStore& store) override
    {
        auto c = c_.lock();
        if (!c) return;
        // The interface passes a plain reference, which carries no ownership, so the controller is
        // given a clone instead.
        c->alterarInstituicaoFinanceira(store.clone());
    }

private:
    std::weak_ptr<NfeConfigController> c_;
};

QLabel* negrito(const QString& texto)
{
    auto* l = new QLabel(texto);
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
}

}  // namespace

// lista_ is built from the member controller_, because the parameter has already been moved from.
// Members are initialised in declaration order, so controller_ must stay declared before lista_.
InstituicaoFinanceiraPOSExpanded::InstituicaoFinanceiraPOSExpanded(std::shared_ptr<NfeConfigController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), lista_(std::make_shared<ListaDoController>(controller_))
{
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(8, 0, 8, 8);
    auto* nota = new QLabel(QStringLiteral("Este recurso solicitará o preenchimento das informações de POS ao finalizar a venda."));
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral("font-size: 12px;"));
    col->addWidget(nota);
    habilitar_ = new QCheckBox(QStringLiteral("Habilitar"));
    habilitar_->setObjectName(QStringLiteral("switchHabilitarPos"));
    col->addWidget(habilitar_);
    col->addWidget(negrito(QStringLiteral("Campos obrigatórios:")));
    instituicao_ = new QCheckBox(QStringLiteral("Instituição financeira"));
    bandeira_ = new QCheckBox(QStringLiteral("Bandeira do cartão"));
    autorizacao_ = new QCheckBox(QStringLiteral("Número de autorização"));
    for (QCheckBox* b : {instituicao_, bandeira_, autorizacao_}) col->addWidget(b);
    col->addWidget(negrito(QStringLiteral("Instituições financeiras:")));
    // The rows get a container and layout of their own, so reconstruirLista() can empty that
    // layout without touching the fixed controls around it.
    auto* lista = new QWidget;
    listaLayout_ = new QVBoxLayout(lista);
    listaLayout_->setContentsMargins(0, 0, 0, 0);
    listaLayout_->setSpacing(4);
    col->addWidget(lista);
    adicionar_ = new QPushButton(AppIcons::icon(AppIcons::Kind::add, AppTheme::primary(), 20),
                                 QStringLiteral("Adicionar instituição financeira"));
    adicionar_->setObjectName(QStringLiteral("Btn adicionar instituicao financeira"));
    adicionar_->setProperty("variant", "text");
    col->addWidget(adicionar_, 0, Qt::AlignLeft);

    auto* cabecalho = new QWidget;
    auto* h = new QHBoxLayout(cabecalho);
    h->setContentsMargins(0, 0, 0, 0);
    auto* titulo = new QLabel(QStringLiteral("Informações POS"));
    h->addWidget(titulo, 1);
    badge_ = new MenuItemHabilitadoWidget;
    h->addWidget(badge_);
    auto* icone = new QLabel;
    AppIcons::setOn(icone, AppIcons::Kind::payments, AppTheme::font(), 24);
    ExpansionTileDefault::Options o;
    o.leading = icone;
    o.title = cabecalho;
    o.children = {corpo};
    o.initiallyExpanded = true;
    o.key = QStringLiteral("Informações POS");
    tile_ = new ExpansionTileDefault(o);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(tile_);

    NfeConfigController* c = controller_.get();
    // clicked is used instead of toggled, so the setChecked() calls in atualizar() do not write
    // back to the store or mark the form as changed. The same holds for the three boxes below.
    connect(habilitar_, &QCheckBox::clicked, this, [c](bool v) {
        c->setFormChanged();
        c->store().setInformacoesPosHabilitado(v);
    });
    connect(instituicao_, &QCheckBox::clicked, this, [c](bool v) {
        c->setFormChanged();
        c->store().setObrigatorioInformarInstituicaoFinanceira(v);
    });
    connect(bandeira_, &QCheckBox::clicked, this, [c](bool v) {
        c->setFormChanged();
        c->store().setObrigatorioInformarBandeiraCartao(v);
    });
    connect(autorizacao_, &QCheckBox::clicked, this, [c](bool v) {
        c->setFormChanged();
        c->store().setObrigatorioInformarNumeroAutorizacao(v);
    });
    // A null entry is passed because there is no existing institution to start from; the edit
    // button of a row passes a clone of its entry.
    connect(adicionar_, &QPushButton::clicked, this, [this] { detach(editar(nullptr)); });

    // The key has one digit each for issuing, POS, institution, card brand and authorisation
    // number, with an unset value counted as 0. "11010" means issuing and POS on and only the card
    // brand mandatory. A new option shown by atualizar() needs its digit here too.
    reacaoEstado_ = std::make_unique<Reaction<QString>>(
        [c] {
            const NfeConfigStore& s = c->store();
            const auto b = [](std::optional<bool> v) { return v.value_or(false) ? QLatin1Char('1') : QLatin1Char('0'); };
            return QString() + b(s.isNfcHabilitada.value()) + b(s.informacoesPosHabilitado.value()) +
                   b(s.obrigatorioInformarInstituicaoFinanceira.value()) + b(s.obrigatorioInformarBandeiraCartao.value()) +
                   b(s.obrigatorioInformarNumeroAutorizacao.value());
        },
        [this](const QString&) { atualizar(); });
    // The key lists each institution's name, CNPJ and default mark. The separators keep different
    // entries apart: without them name "A1" with "2" and name "A" with "12" would both read "A12".
    // The default mark is included so that moving it to another institution also changes the key.
    reacaoLista_ = std::make_unique<Reaction<QString>>(
        [c] {
            QString chave;
            for (const auto& e : c->instituicoesFinanceiras.items())
                chave += e->nome.value().value_or(QString()) + QLatin1Char('\x1f') + e->cnpj.value().value_or(QString()) +
                         (e->padrao.value() ? QStringLiteral("\x1f*") : QString()) + QLatin1Char('\x1e');
            return chave;
        },
        [this](const QString&) { reconstruirLista(); });
    // The first drawing is done directly, after all the controls and the row layout exist.
    atualizar();
    reconstruirLista();
}

InstituicaoFinanceiraPOSExpanded::~InstituicaoFinanceiraPOSExpanded() = default;

// Copies the store into the controls. The main box depends on issuing alone, while the three
// mandatory-field boxes need issuing and POS both on. They still show their stored ticks when
// disabled, so switching POS off does not hide what was chosen.
void InstituicaoFinanceiraPOSExpanded::atualizar()
{
    const NfeConfigStore& s = controller_->store();
    const bool emissao = s.habilitada();
    const bool pos = s.informacoesPosHabilitado.peek();
    tile_->setEnabledTile(emissao);
    badge_->setVisible(emissao && pos);
    habilitar_->setChecked(pos);
    habilitar_->setEnabled(emissao);
    instituicao_->setChecked(s.obrigatorioInformarInstituicaoFinanceira.peek().value_or(false));
    bandeira_->setChecked(s.obrigatorioInformarBandeiraCartao.peek().value_or(false));
    autorizacao_->setChecked(s.obrigatorioInformarNumeroAutorizacao.peek().value_or(false));
    for (QCheckBox* b : {instituicao_, bandeira_, autorizacao_}) b->setEnabled(emissao && pos);
    adicionar_->setEnabled(emissao);
}

// Discards all rows and builds them again from the controller's list, so no row has to be matched
// with its earlier state. linhas_ is cleared and refilled in the same pass and keeps one text per
// row, in the same order.
void InstituicaoFinanceiraPOSExpanded::reconstruirLista()
{
    // takeAt() hands over the layout item but not its widget, so each is released separately. The
    // widget uses deleteLater() because a rebuild may be caused by a click on a button inside that
    // very row.
    while (QLayoutItem* item = listaLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    linhas_.clear();
    for (const auto& e : controller_->instituicoesFinanceiras.items()) {
        auto* tile = new QWidget;
        tile->setObjectName(QStringLiteral("tileInstituicaoFinanceira"));
        tile->setAttribute(Qt::WA_StyledBackground);
        // The selector by object name keeps the background and rounded corners on the row itself;
        // without it the rule would also apply to the buttons and label inside.
        tile->setStyleSheet(QStringLiteral("#tileInstituicaoFinanceira { background: #EEEEEE; border-radius: 8px; }"));
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(8, 4, 4, 4);
        const QString nome = e->nome.peek().value_or(QString());
        const QString cnpj = e->cnpj.peek().value_or(QString());
        auto* abrir = new QPushButton(nome + QLatin1Char('\n') + cnpj);
        abrir->setProperty("variant", "text");
        abrir->setStyleSheet(QStringLiteral("text-align: left; color: %1; padding: 4px 8px;").arg(AppTheme::font().name()));
        h->addWidget(abrir, 1);
        QString linha = nome + QStringLiteral(" — ") + cnpj;
        if (e->padrao.peek()) {
            auto* padrao = new QLabel(QStringLiteral("Padrão"));
            padrao->setObjectName(QStringLiteral("badgePadrao"));
            padrao->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 2px 8px;")
                                      .arg(AppTheme::primary().name()));
            h->addWidget(padrao);
            linha += QStringLiteral(" — Padrão");
        }
        auto* excluir = new QToolButton;
        excluir->setIcon(AppIcons::icon(AppIcons::Kind::remove, AppTheme::font(), 20));
        excluir->setToolTip(QStringLiteral("Excluir"));
        excluir->setObjectName(QStringLiteral("Excluir"));
        h->addWidget(excluir);
        linhas_ << linha;
        // The handlers hold the institution weakly, so a row does not keep a removed one alive,
        // and a click that comes too late does nothing.
        std::weak_ptr<InstituicaoFinanceiraStore> fraco = e;
        connect(abrir, &QPushButton::clicked, this, [this, fraco] {
            // The dialog gets a clone, not the listed entry. Removal below passes the entry
            // itself, as the controller has to be told which one to drop.
            if (auto x = fraco.lock()) detach(editar(x->clone()));
        });
        connect(excluir, &QToolButton::clicked, this, [this, fraco] {
            if (auto x = fraco.lock()) detach(remover(x));
        });
        listaLayout_->addWidget(tile);
    }
}

// Opens the institution dialog, for a new entry when entrada is null. An error is shown to the
// user only if the panel still exists when the dialog ends.
QCoro::Task<void> InstituicaoFinanceiraPOSExpanded::editar(std::shared_ptr<InstituicaoFinanceiraStore> entrada)
{
    QPointer<InstituicaoFinanceiraPOSExpanded> self(this);
    std::exception_ptr falha;
    try {
        co_await AdicionarInstituicaoFinanceiraDialog::show(this, lista_, std::move(entrada));
    } catch (...) {
        // The exception is kept for later because C++ does not allow co_await inside a catch
        // handler, and showing the error has to wait for a dialog.
        falha = std::current_exception();
    }
    if (falha && self) co_await ErrorDialog::show(self, falha);
}

// Asks for confirmation before removing. The shared pointer parameter keeps the institution alive
// while the question is open, even if the list changes meanwhile.
QCoro::Task<void> InstituicaoFinanceiraPOSExpanded::remover(std::shared_ptr<InstituicaoFinanceiraStore> entrada)
{
    QPointer<InstituicaoFinanceiraPOSExpanded> self(this);
    std::exception_ptr falha;
    try {
        const bool sim = co_await ConfirmDialog::confirm(this, QString(), QStringLiteral("Excluir instituição financeira?"),
                                                         QStringLiteral("EXCLUIR"));
        // The panel can be closed while the question is open, so self is tested before
        // controller_, a member of the panel, is used.
        if (sim && self) controller_->removerInstituicaoFinanceira(entrada);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) co_await ErrorDialog::show(self, falha);
}
