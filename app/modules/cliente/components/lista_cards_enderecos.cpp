/*
 * Shows a customer's addresses as cards and carries out what the user does with them. The customer
 * store holds the data: the actions change the address stores, a reaction notices the change and
 * redesenhar() builds the cards anew. Cards, menu buttons and mostrados_ share one index, set in
 * redesenhar(), which eventFilter() uses to get from a card to its address. Adding and editing
 * both go through editar(), which waits for the dialog and hands its result to receber().
 */
#include "modules/cliente/components/lista_cards_enderecos.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/cliente/components/cliente_endereco_widget.h"
#include "modules/cliente/stores/cliente_store.h"
#include "shared/components/app_theme.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"

namespace {
constexpr char kCardIndex[] = "cardIndex";
}

ListaCardsEnderecos::ListaCardsEnderecos(std::shared_ptr<ClienteStore> cliente, std::shared_ptr<ICidadeService> cidadeService,
                                         Options options, QWidget* parent)
    : QWidget(parent), cliente_(std::move(cliente)), cidadeService_(std::move(cidadeService)), options_(std::move(options))
{
    setObjectName(QStringLiteral("listaCardsEnderecos"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 8);
    auto* cabecalho = new QHBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("Endereço"), this);
    titulo->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
    cabecalho->addWidget(titulo);
    adicionar_ = new QToolButton(this);
    adicionar_->setObjectName(QStringLiteral("Btn adicionar endereco"));
    adicionar_->setToolTip(QStringLiteral("Adicionar endereço"));
    adicionar_->setAccessibleName(QStringLiteral("Adicionar endereço"));
    adicionar_->setIcon(AppIcons::icon(AppIcons::Kind::add, Qt::white, 18));
    adicionar_->setFixedSize(28, 28);
    adicionar_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 14px; background: %1; }"
                                             " QToolButton:focus { border: 2px solid #212121; }")
                                  .arg(AppTheme::primary().name()));
    adicionar_->setCursor(Qt::PointingHandCursor);
    cabecalho->addWidget(adicionar_);
    cabecalho->addStretch();
    col->addLayout(cabecalho);
    cards_ = new QVBoxLayout;
    cards_->setSpacing(8);
    col->addLayout(cards_);
    col->addStretch(1);
    connect(adicionar_, &QToolButton::clicked, this, [this] { detach(editar(nullptr)); });

    // Everything a card shows: any change of it draws the cards again.
    reacao_ = std::make_unique<Reaction<QString>>(
        [c = cliente_.get()] {
            // An address with id "a1" and name "Casa", principal and neither selected nor deleted,
            // adds "a1CasaP--", then its address text and "|". Selecting it turns the start into
            // "a1CasaPS-", so the signature differs and the cards are drawn again.
            QString assinatura;
            for (const auto& e : c->_enderecos.items()) {
                assinatura += e->base.id.value_or(QString());
                assinatura += e->nome();
                assinatura += QLatin1Char(e->principal() ? 'P' : '-');
                assinatura += QLatin1Char(e->selecionado() ? 'S' : '-');
                assinatura += QLatin1Char(e->deletado() ? 'D' : '-');
                assinatura += e->_endereco()->toString();
                assinatura += QLatin1Char('|');
            }
            return assinatura;
        },
        [this](const QString&) { redesenhar(); });
    redesenhar();
}

// reacao_ is declared last and so destroyed first, while cliente_, whose raw pointer its function
// holds, is still there.
ListaCardsEnderecos::~ListaCardsEnderecos() = default;

QList<QFrame*> ListaCardsEnderecos::cards() const { return cardWidgets_; }

// A card number out of range gives null, as value() returns a default where operator[] would
// assert.
QToolButton* ListaCardsEnderecos::menuButton(int card) const { return menuButtons_.value(card); }

void ListaCardsEnderecos::changed()
{
    // The callback is optional, and calling an empty std::function would throw.
    if (options_.onChanged) options_.onChanged(true);
}

void ListaCardsEnderecos::redesenhar()
{
    // The keys stay on the same address's card or menu button when the cards are drawn again.
    std::optional<QString> focoId;
    bool focoMenu = false;
    if (QWidget* f = window()->focusWidget()) {
        for (qsizetype i = 0; i < cardWidgets_.size() && size_t(i) < mostrados_.size(); ++i) {
            if (f == cardWidgets_[i] || cardWidgets_[i]->isAncestorOf(f)) {
                focoId = mostrados_[size_t(i)]->base.id;
                focoMenu = f == menuButtons_.value(i);
                // An address without an id is noted as an empty text, so it is still known that a
                // card had the keys; below, the first card without an id gets them.
                if (!focoId) focoId = QString();
            }
        }
    }
    // Out of the layout and the focus chain at once; deleted once the event in hand is done.
    for (QFrame* f : cardWidgets_) {
        cards_->removeWidget(f);
        f->hide();
        f->deleteLater();
    }
    cardWidgets_.clear();
    menuButtons_.clear();
    // mostrados_ keeps the stores exactly as drawn, so the index on a card still finds its address
    // if the customer's own list has changed meanwhile.
    mostrados_ = cliente_->enderecos();
    const QColor primaria = AppTheme::primary();
    for (size_t i = 0; i < mostrados_.size(); ++i) {
        const auto& e = mostrados_[i];
        const bool marcado = options_.selecionavel && e->selecionado();
        auto* card = new QFrame(this);
        card->setObjectName(QStringLiteral("cardEndereco"));
        card->setProperty(kCardIndex, int(i));
        card->setFocusPolicy(Qt::StrongFocus);
        card->setStyleSheet(QStringLiteral("QFrame#cardEndereco { border: %1px solid %2; border-radius: 8px; background: white; }"
                                           " QFrame#cardEndereco:focus { border: 2px solid #212121; }")
                                .arg(marcado ? 2 : 1)
                                .arg(marcado ? primaria.name() : QStringLiteral("#BDBDBD")));
        card->installEventFilter(this);
        auto* linha = new QHBoxLayout(card);
        linha->setContentsMargins(12, 8, 4, 8);
        auto* texto = new QVBoxLayout;
        texto->setSpacing(2);
        auto* topo = new QHBoxLayout;
        auto* nome = new QLabel(card);
        nome->setObjectName(QStringLiteral("nomeEndereco"));
        nome->setStyleSheet(QStringLiteral("font-weight: 600;"));
        nome->setMinimumWidth(40);
        nome->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        const QString nomeTexto = e->nome.peek();
        nome->setText(nome->fontMetrics().elidedText(nomeTexto, Qt::ElideRight, 400));
        nome->setToolTip(nomeTexto);
        topo->addWidget(nome);
        // A deleted address loses the tag even while its principal flag is still set.
        if (e->principal.peek() && !e->deletado()) {
            auto* tag = new QLabel(QStringLiteral("Principal"), card);
            tag->setObjectName(QStringLiteral("tagPrincipal"));
            tag->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 6px; padding: 1px 6px; font-size: 11px;")
                                   .arg(primaria.name()));
            tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            topo->addWidget(tag);
        }
        topo->addStretch();
        texto->addLayout(topo);
        auto* completo = new QLabel(e->enderecoCompleto(), card);
        completo->setObjectName(QStringLiteral("enderecoCompleto"));
        completo->setWordWrap(true);
        completo->setStyleSheet(QStringLiteral("color: #616161;"));
        texto->addWidget(completo);
        texto->addStretch();
        linha->addLayout(texto, 1);
        if (marcado) {
            auto* check = new QLabel(card);
            check->setObjectName(QStringLiteral("checkSelecionado"));
            AppIcons::setOn(check, AppIcons::Kind::checkCircle, primaria, 22);
            linha->addWidget(check);
        }
        auto* menu = new QToolButton(card);
        menu->setObjectName(QStringLiteral("Btn menu endereco"));
        menu->setText(QStringLiteral("⋮"));
        menu->setToolTip(QStringLiteral("Opções do endereço"));
        menu->setAccessibleName(QStringLiteral("Opções do endereço"));
        menu->setAutoRaise(true);
        menu->setFixedSize(36, 36);
        menu->setStyleSheet(QStringLiteral("QToolButton { font-size: 20px; } QToolButton:focus { border: 1px solid #212121; }"));
        linha->addWidget(menu);
        // The click handler holds the address weakly, so the connection does not keep a removed
        // address alive; if it is gone by the time of the click, nothing opens.
        std::weak_ptr<ClienteEnderecoStore> fraco = e;
        // The menu opens at the button's lower left corner in window coordinates: with a height of
        // 36 the point lies 36 px below the button's top.
        connect(menu, &QToolButton::clicked, this, [this, menu, fraco] {
            if (auto alvo = fraco.lock())
                detach(abrirMenu(alvo, menu->mapTo(window(), QPoint(0, menu->height()))));
        });
        cards_->addWidget(card);
        // Shown now rather than on the next pass of the loop, so that it can take the keys below.
        if (isVisible()) card->show();
        cardWidgets_ << card;
        menuButtons_ << menu;
        // Only the first match takes the keys. The reset marks the focus as placed, since a value
        // left after the loop means that no card matched.
        if (focoId && e->base.id.value_or(QString()) == *focoId) {
            (focoMenu ? static_cast<QWidget*>(menu) : card)->setFocus(Qt::OtherFocusReason);
            focoId.reset();
        }
    }
    // Its address went: the keys go to "+".
    if (focoId) adicionar_->setFocus(Qt::OtherFocusReason);
}

bool ListaCardsEnderecos::eventFilter(QObject* watched, QEvent* event)
{
    auto* card = qobject_cast<QFrame*>(watched);
    if (card && cardWidgets_.contains(card)) {
        const int i = card->property(kCardIndex).toInt();
        const bool tap = event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        bool tecla = false;
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            tecla = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
        }
        if ((tap || tecla) && i >= 0 && size_t(i) < mostrados_.size()) {
            // A copy: the selection redraws the cards, which replaces mostrados_.
            const std::shared_ptr<ClienteEnderecoStore> alvo = mostrados_[size_t(i)];
            if (options_.selecionavel) selecionar(alvo);
            // A key is used up here even when the list has no selection. A mouse release goes on
            // to the card, which still exists because redesenhar() only schedules its deletion.
            return tecla;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Clears the current selection before setting the new one, so the choice moves instead of adding
// up; tapping the selected address leaves it selected. The caller must keep the store alive, since
// a redraw may drop the reference held in mostrados_.
void ListaCardsEnderecos::selecionar(const std::shared_ptr<ClienteEnderecoStore>& endereco)
{
    if (!options_.selecionavel) return;
    if (auto atual = cliente_->enderecoClienteSelecionado()) atual->setSelecionado(false);
    endereco->setSelecionado(true);
}

// Moves the principal mark: it is cleared on every address the customer store lists and then set
// on this one. An address that is already principal, or deleted, ends the call early with no
// change reported.
void ListaCardsEnderecos::usarComoPrincipal(const std::shared_ptr<ClienteEnderecoStore>& endereco)
{
    if (endereco->principal.peek() || endereco->deletado()) return;
    for (const auto& e : cliente_->enderecos()) e->setPrincipal(false);
    endereco->setPrincipal(true);
    changed();
}

void ListaCardsEnderecos::excluir(const std::shared_ptr<ClienteEnderecoStore>& endereco)
{
    // Checked here besides the disabled menu item, as this method is public and can be called
    // directly.
    if (!options_.permiteExcluir) return;
    cliente_->deleteEndereco(endereco);
    changed();
}

// The address is taken by value, here and in editar(), because the coroutine's frame then keeps
// its own copy across the waits, while a reference could be left dangling.
QCoro::Task<void> ListaCardsEnderecos::abrirMenu(std::shared_ptr<ClienteEnderecoStore> endereco, QPoint posicao)
{
    QPointer<ListaCardsEnderecos> self(this);
    const QColor primaria = AppTheme::primary();
    auto rotulo = [](const QString& texto, const QColor& cor) {
        auto* l = new QLabel(texto);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(cor.name()));
        return l;
    };
    // The same test as in usarComoPrincipal(), made once as the menu opens; that method tests
    // again when the item is tapped.
    const bool podePrincipal = !endereco->principal.peek() && !endereco->deletado();
    QList<DefaultPopupMenuItem> itens;
    DefaultPopupMenuItem itemPrincipal;
    itemPrincipal.text = QStringLiteral("Usar como principal");
    itemPrincipal.content = rotulo(itemPrincipal.text, podePrincipal ? primaria : QColor(0x9E9E9E));
    itemPrincipal.enabled = podePrincipal;
    itemPrincipal.key = QStringLiteral("Usar como principal");
    // The items hold the address strongly, so a redraw while the menu is open cannot take it away,
    // and the list itself weakly, since it may be destroyed by then.
    itemPrincipal.onTap = [self, endereco]() -> QCoro::Task<QVariant> {
        if (self) self->usarComoPrincipal(endereco);
        co_return QVariant();
    };
    itens << itemPrincipal;
    DefaultPopupMenuItem itemEditar;
    itemEditar.text = QStringLiteral("Editar endereço");
    itemEditar.key = QStringLiteral("Editar endereço");
    itemEditar.onTap = [self, endereco]() -> QCoro::Task<QVariant> {
        if (self) co_await self->editar(endereco);
        co_return QVariant();
    };
    itens << itemEditar;
    DefaultPopupMenuItem itemExcluir;
    itemExcluir.text = QStringLiteral("Excluir endereço");
    itemExcluir.content = rotulo(itemExcluir.text, options_.permiteExcluir ? QColor(0xD32F2F) : QColor(0x9E9E9E));
    itemExcluir.enabled = options_.permiteExcluir;
    itemExcluir.key = QStringLiteral("Excluir endereço");
    itemExcluir.onTap = [self, endereco]() -> QCoro::Task<QVariant> {
        if (self) self->excluir(endereco);
        co_return QVariant();
    };
    itens << itemExcluir;
    co_await showPopupMenu(this, itens, posicao);
}

QCoro::Task<void> ListaCardsEnderecos::editar(std::shared_ptr<ClienteEnderecoStore> endereco)
{
    QPointer<ListaCardsEnderecos> self(this);
    ClienteEnderecoWidget::Args a;
    a.endereco = endereco;
    // The dialog reports a saved change through this callback itself, so receber() needs no call
    // of changed().
    a.onChanged = options_.onChanged;
    a.cidadeService = cidadeService_;
    a.idCliente = cliente_->base.id.value_or(QString());
    if (!endereco && options_.cidadeEmpresa) a.cidadeInicial = options_.cidadeEmpresa();
    std::shared_ptr<ClienteEnderecoStore> resultado = co_await ClienteEnderecoWidget::show(this, a);
    // Nothing is left to do when the dialog was closed unsaved, or when this list was destroyed
    // while it was open.
    if (!self || !resultado) co_return;
    receber(std::move(resultado));
}

void ListaCardsEnderecos::receber(std::shared_ptr<ClienteEnderecoStore> resultado)
{
    const auto enderecos = cliente_->enderecos();
    // A customer's first address becomes the principal one: with an empty list the mark is set to
    // true, with one or more addresses to false, unless the result already carries it from the
    // address that was edited.
    if (!resultado->principal.peek()) resultado->setPrincipal(enderecos.empty());
    // Selected only where choosing is possible and nothing is chosen yet.
    resultado->setSelecionado(options_.selecionavel && !cliente_->enderecoClienteSelecionado());
    for (const auto& e : enderecos) {
        if (e->base.id == resultado->base.id) {
            // The store already in the list is updated in place, so the cards and others holding
            // it keep the same object. adicionarEndereco() below is reached only when no id
            // matched.
            e->atualizarInstanciaEndereco(*resultado);
            return;
        }
    }
    cliente_->adicionarEndereco(std::move(resultado));
}
