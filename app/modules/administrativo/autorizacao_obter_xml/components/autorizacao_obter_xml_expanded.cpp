/*
 * Expandable section that lists the authorised entries held by the settings controller and lets
 * the user add, edit or remove them. It keeps no copy of the entries: user actions change the
 * controller's list, a reaction notices the change, and the rows are rebuilt from scratch. Adding
 * and editing go through the entry dialog, while removal asks for confirmation first. Both run as
 * coroutines that must cope with this widget being destroyed while a dialog is open.
 */
#include "modules/administrativo/autorizacao_obter_xml/components/autorizacao_obter_xml_expanded.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/autorizacao_obter_xml/components/autorizacao_obter_xml_dialog.h"
#include "modules/administrativo/autorizacao_obter_xml/stores/autorizacao_obter_xml_store.h"
#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"

namespace {

QString textoEntrada(const QString& cpfCnpj)
{
    // The label depends on the digit count alone: 11 digits give "CPF: ", and any other length
    // gives "CNPJ: ".
    const int digitos = int(QString(cpfCnpj).remove(QRegularExpression(QStringLiteral("\\D"))).size());
    return (digitos == 11 ? QStringLiteral("CPF: ") : QStringLiteral("CNPJ: ")) + cpfCnpj;
}

}  // namespace

AutorizacaoObterXmlExpanded::AutorizacaoObterXmlExpanded(std::shared_ptr<NfeConfigController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(8, 0, 8, 8);
    adicionar_ = new QPushButton(AppIcons::icon(AppIcons::Kind::add, AppTheme::primary(), 20), QStringLiteral("CPF/CNPJ autorizado"));
    adicionar_->setObjectName(QStringLiteral("Btn adicionar cpf cnpj autorizado"));
    adicionar_->setProperty("variant", "text");
    col->addWidget(adicionar_, 0, Qt::AlignLeft);
    lista_ = new QWidget;
    listaLayout_ = new QVBoxLayout(lista_);
    listaLayout_->setContentsMargins(0, 0, 0, 0);
    listaLayout_->setSpacing(4);
    col->addWidget(lista_);

    auto* icone = new QLabel;
    AppIcons::setOn(icone, AppIcons::Kind::person, AppTheme::font(), 24);
    auto* titulo = new QLabel(QStringLiteral("CPF/CNPJ autorizado a obter o XML"));
    titulo->setWordWrap(true);
    ExpansionTileDefault::Options o;
    o.leading = icone;
    o.title = titulo;
    o.children = {corpo};
    o.initiallyExpanded = true;
    o.key = QStringLiteral("CPF/CNPJ autorizado a obter o XML");
    tile_ = new ExpansionTileDefault(o);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(tile_);

    // A null entry makes the dialog create a new one.
    connect(adicionar_, &QPushButton::clicked, this, [this] { detach(editar(nullptr)); });
    NfeConfigController* c = controller_.get();
    // The rows and the enabling follow the list, each entry's text and the issuing switch.
    reacao_ = std::make_unique<Reaction<QString>>(
        [c] {
            // Folds everything the rows depend on into one string, so a change in any part gives a
            // different key. With issuing on and entries A and B the key is "1|A|B"; removing B
            // gives "1|A", and switching issuing off gives "0|A|B". Anything new that a row
            // displays has to be added here, or its changes would not trigger a rebuild.
            QString chave = c->store().habilitada() ? QStringLiteral("1") : QStringLiteral("0");
            for (const auto& e : c->instituicoesAutorizadas.items()) chave += QLatin1Char('|') + e->cpfCnpj.value();
            return chave;
        },
        [this](const QString&) { reconstruir(); });
    // Fills the section at construction, so the first display does not depend on a later change.
    reconstruir();
}

AutorizacaoObterXmlExpanded::~AutorizacaoObterXmlExpanded() = default;

// Discards all rows and creates them again from the controller's current list, keeping linhas_ in
// step with what is shown. It also applies the issuing switch to the tile and the add button.
void AutorizacaoObterXmlExpanded::reconstruir()
{
    const bool habilitada = controller_->store().habilitada();
    tile_->setEnabledTile(habilitada);
    adicionar_->setEnabled(habilitada);
    // takeAt() hands over the layout item but not its widget, so each is released separately. The
    // widget goes through deleteLater() because a rebuild may be reached from a signal of one of
    // its own buttons.
    while (QLayoutItem* item = listaLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const auto& entradas = controller_->instituicoesAutorizadas.items();
    linhas_.clear();
    if (entradas.empty()) {
        linhas_ << QStringLiteral("Nenhum CPF/CNPJ autorizado.");
        auto* vazio = new QLabel(QStringLiteral("Nenhum CPF/CNPJ autorizado."));
        vazio->setObjectName(QStringLiteral("nenhumCpfCnpjAutorizado"));
        listaLayout_->addWidget(vazio);
        return;
    }
    for (const auto& e : entradas) {
        auto* linha = new QWidget;
        linha->setObjectName(QStringLiteral("linhaCpfCnpjAutorizado"));
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        // The button takes its caption from the stored line, so linhas() and the screen cannot
        // differ.
        linhas_ << textoEntrada(e->cpfCnpj.peek());
        auto* texto = new QPushButton(linhas_.back());
        texto->setProperty("variant", "text");
        texto->setStyleSheet(QStringLiteral("text-align: left; color: %1;").arg(AppTheme::font().name()));
        h->addWidget(texto, 1);
        auto* excluir = new QToolButton;
        excluir->setIcon(AppIcons::icon(AppIcons::Kind::remove, AppTheme::font(), 20));
        excluir->setToolTip(QStringLiteral("Excluir"));
        excluir->setObjectName(QStringLiteral("Excluir"));
        h->addWidget(excluir);
        // The click handlers hold the entry weakly, so a row waiting for deletion does not keep a
        // removed entry alive; once it is gone, a click does nothing.
        std::weak_ptr<AutorizacaoObterXmlStore> fraco = e;
        connect(texto, &QPushButton::clicked, this, [this, fraco] {
            // The dialog writes into the store it receives, so it gets a clone and the listed
            // entry changes only through the controller.
            if (auto x = fraco.lock()) detach(editar(x->clone()));
        });
        connect(excluir, &QToolButton::clicked, this, [this, fraco] {
            // Removal needs the listed entry itself rather than a clone.
            if (auto x = fraco.lock()) detach(remover(x));
        });
        listaLayout_->addWidget(linha);
    }
}

QCoro::Task<void> AutorizacaoObterXmlExpanded::editar(std::shared_ptr<AutorizacaoObterXmlStore> entrada)
{
    // The parent screen may close while the dialog is awaited. The guarded pointer becomes null in
    // that case, and the error dialog is then skipped instead of using a destroyed parent.
    QPointer<AutorizacaoObterXmlExpanded> self(this);
    std::exception_ptr falha;
    try {
        co_await AutorizacaoObterXmlDialog::show(this, controller_, std::move(entrada));
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) co_await ErrorDialog::show(self, falha);
}

QCoro::Task<void> AutorizacaoObterXmlExpanded::remover(std::shared_ptr<AutorizacaoObterXmlStore> entrada)
{
    QPointer<AutorizacaoObterXmlExpanded> self(this);
    std::exception_ptr falha;
    try {
        const bool sim = co_await ConfirmDialog::confirm(this, QString(), QStringLiteral("Excluir CPF/CNPJ autorizado?"),
                                                         QStringLiteral("EXCLUIR"));
        // self is tested before controller_ is touched, because controller_ is a member and
        // disappears with the widget.
        if (sim && self) controller_->removerCpfCnpjAutorizadoObterXml(entrada);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) co_await ErrorDialog::show(self, falha);
}
