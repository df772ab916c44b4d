/*
 * Groups a sale item's add-on candidates by description, lets the operator mark them and writes
 * the choice to the item on confirmation. The choice itself lives in each candidate's
 * `selecionado`; the controls only mirror it, so a tap changes the candidate first and
 * sincronizar() then repaints. montar() builds the whole list from `grupos_`, at construction and
 * again after an item is added. `candidatos_` and `grupos_` point to the same candidates, so a new
 * one must go into both. confirmar() checks the limits of all groups before it writes to the item.
 */
#include "modules/pdv/components/complementos_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "modules/pdv/components/item_complemento_dialog.h"
#include "modules/pdv/pdv_controller.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/shared_exceptions.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// A candidate's row: a tap anywhere on it chooses like its control does.
class LinhaComplementoWidget : public QWidget {
public:
    explicit LinhaComplementoWidget(std::function<void()> onTap) : onTap_(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    // Taking the press makes the release come here, also from the row's labels.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Only a left release still inside the row counts, so pressing and then dragging away
        // cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
    }

private:
    std::function<void()> onTap_;
};

// Case-insensitive, an absent text first.
bool antesSemCaixa(const std::optional<QString>& a, const std::optional<QString>& b)
{
    // With a text missing, the result is true only when `a` is the missing one. Two missing texts
    // give false both ways and so count as equal, which std::stable_sort needs from its
    // comparison.
    if (!a || !b) return !a && b;
    return a->compare(*b, Qt::CaseInsensitive) < 0;
}

int contarSelecionados(const std::vector<ComplementoItemPtr>& itens)
{
    return static_cast<int>(std::count_if(itens.begin(), itens.end(), [](const ComplementoItemPtr& c) { return c->selecionado.peek(); }));
}

}  // namespace

InformarComplementoDialog::InformarComplementoDialog(QWidget* context, std::shared_ptr<PdvController> controller, VendaItemPtr item,
                                                     std::vector<ComplementoItemPtr> candidatos)
    : DefaultDialog(context, new QWidget,
                    [] {
                        // The options are built while the base class is initialised, before the
                        // members exist, so the actions reach the dialog through their argument
                        // instead of capturing `this`.
                        DefaultDialog::Options o;
                        o.title = QStringLiteral("Selecione os complementos");
                        o.width = 600;
                        o.showCancelButton = false;
                        o.actions = {DialogAction::text(QStringLiteral("CANCELAR"), [](DefaultDialog& d) { d.closeWith(false); },
                                                        QStringLiteral("Btn cancelar complementos")),
                                     DialogAction::text(
                                         QStringLiteral("CONFIRMAR"),
                                         [](DefaultDialog& d) {
                                             auto& self = static_cast<InformarComplementoDialog&>(d);
                                             try {
                                                 self.confirmar();
                                             } catch (...) {
                                                 // A broken limit keeps the dialog open: the error is
                                                 // shown over it and the return skips
                                                 // closeWith(true). The handler is no coroutine, so
                                                 // the error's task is detached instead of awaited.
                                                 detach(ErrorDialog::show(&self, std::current_exception()));
                                                 return;
                                             }
                                             self.closeWith(true);
                                         },
                                         QStringLiteral("Btn confirmar complementos"))};
                        return o;
                    }()),
      c_(std::move(controller)), item_(std::move(item)), candidatos_(std::move(candidatos))
{
    setObjectName(QStringLiteral("InformarComplementoDialog"));
    setBarrierDismissible(false);
    // Groups are created in the order their names first appear, so sorting here also orders the
    // groups. The order ignores case but grupo() does not: "Molhos" and "molhos" sort as equals
    // and still become two groups.
    std::stable_sort(candidatos_.begin(), candidatos_.end(), [](const ComplementoItemPtr& a, const ComplementoItemPtr& b) {
        return antesSemCaixa(a->descricaoComplemento.peek(), b->descricaoComplemento.peek());
    });
    for (const ComplementoItemPtr& c : candidatos_) {
        // A missing name becomes the empty one, so candidates without a name and those with an
        // empty name share a group.
        const QString nome = c->descricaoComplemento.peek().value_or(QString());
        if (auto* g = grupo(nome)) g->push_back(c);
        else grupos_.emplace_back(nome, std::vector<ComplementoItemPtr>{c});
    }
    lista_ = new QVBoxLayout(content());
    lista_->setContentsMargins(0, 0, 0, 0);
    lista_->setSpacing(4);
    montar();
}

// Finds a group by its exact name, or null. The pointer goes into `grupos_`, which gets no new
// groups after the constructor; adding one would make pointers held by callers invalid.
std::vector<ComplementoItemPtr>* InformarComplementoDialog::grupo(const QString& nome)
{
    for (Grupo& g : grupos_)
        if (g.first == nome) return &g.second;
    return nullptr;
}

// Null when the candidate has no control in the list as last built by montar(). The buttons belong
// to their rows, so a pointer from here must not be kept across a rebuild.
QAbstractButton* InformarComplementoDialog::controle(const ComplementoItemPtr& candidato) const
{
    for (const auto& [c, b] : controles_)
        if (c == candidato) return b;
    return nullptr;
}

void InformarComplementoDialog::montar()
{
    // takeAt() hands over the layout item only, so the section's widget and the item are freed
    // separately. The widget goes through deleteLater(), which waits for the event loop and lets
    // handlers still running inside it finish.
    while (QLayoutItem* it = lista_->takeAt(0)) {
        if (QWidget* w = it->widget()) w->deleteLater();
        delete it;
    }
    // These pointers lead to buttons of the sections just discarded; they must go before the new
    // rows are registered.
    controles_.clear();
    QPointer<InformarComplementoDialog> self(this);
    for (Grupo& g : grupos_) {
        const QString nome = g.first;
        std::vector<ComplementoItemPtr> itens = g.second;
        // Sorts a copy for display. The group keeps its own order, because its front candidate
        // supplies the limits and sincronizar() walks it to find the first chosen one.
        std::stable_sort(itens.begin(), itens.end(),
                         [](const ComplementoItemPtr& a, const ComplementoItemPtr& b) { return antesSemCaixa(a->descricao.peek(), b->descricao.peek()); });
        const double minimo = g.second.front()->limiteMinimo.peek();
        const double maximo = g.second.front()->limiteMaximo.peek();
        // Only a maximum of exactly 1 makes the group single-choice. A maximum of 0 gets check
        // boxes, as confirmar() reads it as no upper limit.
        const bool radio = maximo == 1;

        auto* secao = new QWidget;
        secao->setObjectName(QStringLiteral("grupo ") + nome);
        auto* col = new QVBoxLayout(secao);
        col->setContentsMargins(0, 6, 0, 6);
        col->setSpacing(2);
        auto* titulo = new QLabel;
        titulo->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
        titulo->setText(titulo->fontMetrics().elidedText(nome, Qt::ElideRight, 540));
        titulo->setToolTip(nome);
        col->addWidget(titulo);
        auto* subtitulo = new QLabel(PdvController::setSubtitulo(minimo, maximo));
        subtitulo->setObjectName(QStringLiteral("subtitulo ") + nome);
        subtitulo->setStyleSheet(QStringLiteral("font-size: 13px; color: #6b6b70;"));
        col->addWidget(subtitulo);
        for (const ComplementoItemPtr& c : itens) {
            auto* linha = new LinhaComplementoWidget([self, nome, c] {
                if (self) self->escolher(nome, c);
            });
            linha->setObjectName(QStringLiteral("linha ") + c->descricao.peek().value_or(QString()));
            auto* l = new QHBoxLayout(linha);
            l->setContentsMargins(0, 4, 4, 4);
            l->setSpacing(8);
            QAbstractButton* botao = radio ? static_cast<QAbstractButton*>(new QRadioButton) : new QCheckBox;
            // Qt refuses to uncheck the checked button of an auto-exclusive set, and each radio
            // button is alone in its row, thus a set of its own. With this off, sincronizar() can
            // clear it.
            botao->setAutoExclusive(false);
            botao->setFocusPolicy(Qt::NoFocus);
            // Qt has already flipped the button when this signal arrives. escolher() ends in
            // sincronizar(), which puts back the candidate's real state, so a second click on a
            // chosen radio button leaves it checked.
            QObject::connect(botao, &QAbstractButton::clicked, linha, [self, nome, c] {
                if (self) self->escolher(nome, c);
            });
            l->addWidget(botao);
            auto* descricao = new QLabel(c->descricao.peek().value_or(QString()));
            descricao->setWordWrap(true);
            descricao->setStyleSheet(QStringLiteral("font-size: 14px;"));
            l->addWidget(descricao, 1);
            auto* preco = new QLabel(c->preco.peek() ? DoubleExtension::money(*c->preco.peek()) : QString());
            preco->setStyleSheet(QStringLiteral("font-size: 14px; color: #3a3a3f;"));
            l->addWidget(preco);
            col->addWidget(linha);
            controles_.emplace_back(c, botao);
        }
        auto* adicionar = new QPushButton(QStringLiteral("Adicionar item"));
        adicionar->setObjectName(QStringLiteral("Btn adicionar item ") + nome);
        adicionar->setProperty("variant", "text");
        adicionar->setCursor(Qt::PointingHandCursor);
        adicionar->setFocusPolicy(Qt::NoFocus);
        QObject::connect(adicionar, &QPushButton::clicked, this, [self, nome] {
            if (self) detach(self->adicionarItem(nome));
        });
        col->addWidget(adicionar, 0, Qt::AlignLeft);
        lista_->addWidget(secao);
    }
    // The new controls start unchecked; this gives them the choices made before the rebuild.
    sincronizar();
}

void InformarComplementoDialog::sincronizar()
{
    for (const Grupo& g : grupos_) {
        const bool radio = g.second.front()->limiteMaximo.peek() == 1;
        // A radio group shows its first chosen item as the one chosen.
        bool marcado = false;
        for (const ComplementoItemPtr& c : g.second) {
            QAbstractButton* b = controle(c);
            if (!b) continue;
            bool v = c->selecionado.peek();
            if (radio) {
                // With candidates chosen, not chosen, chosen, the buttons show on, off, off. Only
                // the display is narrowed; the candidates keep their values.
                v = v && !marcado;
                marcado = marcado || v;
            }
            // Keeps the repaint silent, so setChecked() does not emit toggled.
            const QSignalBlocker bloqueio(b);
            b->setChecked(v);
        }
    }
}

void InformarComplementoDialog::escolher(const QString& nome, const ComplementoItemPtr& candidato)
{
    std::vector<ComplementoItemPtr>* itens = grupo(nome);
    if (!itens) return;
    // Single choice clears the whole group and then sets the tapped candidate, so tapping the
    // chosen one again keeps it. To end with none chosen is not possible by tapping.
    if (itens->front()->limiteMaximo.peek() == 1) {
        action([&] {
            for (const ComplementoItemPtr& c : *itens) c->setSelecionado(false);
            candidato->setSelecionado(true);
        });
    } else {
        // The group's maximum is not enforced on the tap; going over it is reported by
        // confirmar().
        candidato->setSelecionado(!candidato->selecionado.peek());
    }
    sincronizar();
}

// Checks the operator's permission, asks for a supervisor's when it is refused, and then opens the
// dialog that creates the item. `nome` is taken by value because the coroutine outlives the click
// that started it. While one run is in progress, `adicionando_` makes further calls return at
// once.
QCoro::Task<void> InformarComplementoDialog::adicionarItem(QString nome)
{
    if (adicionando_ || !grupo(nome)) co_return;
    adicionando_ = true;
    // The dialog may be destroyed during any wait below, so `self` is tested before members are
    // used again. The local `c` keeps the controller alive meanwhile.
    QPointer<InformarComplementoDialog> self(this);
    auto c = c_;
    const ComplementoItemPtr primeiro = grupo(nome)->front();
    AdicionarComplementoItemDialog::Grupo dados{primeiro->idComplemento, nome, primeiro->limiteMinimo.peek(), primeiro->limiteMaximo.peek()};
    std::exception_ptr falha;
    bool permitido = true;
    bool pedirSupervisor = false;
    try {
        if (c->complementos().verificaOperadorPodeCadastrarItemComplemento) {
            auto verificacao = c->complementos().verificaOperadorPodeCadastrarItemComplemento();
            co_await std::move(verificacao);
        }
    } catch (const OperadorNaoPodeCadastrarItemComplementoException&) {
        // C++ forbids co_await inside a catch handler, so the refusal is only noted here and the
        // supervisor is asked after the block. `falha` carries other errors out the same way.
        pedirSupervisor = true;
    } catch (...) {
        falha = std::current_exception();
    }
    if (pedirSupervisor) {
        // Refused unless the supervisor grants it; with no interface to ask through, the refusal
        // stands and the run ends without a message.
        permitido = false;
        if (c->ui()) {
            auto pedido = c->ui()->solicitarPermissaoAdmin(
                QStringLiteral("Permissão concedida para cadastrar item do complemento ") + nome + QStringLiteral("."),
                OperadorNaoPodeCadastrarItemComplementoException().message(), EnumTipoAutenticacao::cadastrarItemComplemento);
            permitido = co_await std::move(pedido);
        }
    }
    if (!self) co_return;
    if (!falha && permitido) {
        try {
            auto dialogo = AdicionarComplementoItemDialog::show(this, c, item_->idProduto, candidatos_, dados);
            ComplementoItemPtr novo = co_await std::move(dialogo);
            if (!self) co_return;
            if (novo) {
                std::vector<ComplementoItemPtr>* itens = grupo(nome);
                // Both lists need the new candidate: confirmar() counts the selection from the
                // groups but hands `candidatos_` to the item.
                candidatos_.push_back(novo);
                itens->push_back(novo);
                // In a single-choice group the addition clears every choice, the new item's
                // included, so the operator picks again and two can never be left chosen.
                if (itens->front()->limiteMaximo.peek() == 1)
                    action([&] {
                        for (const ComplementoItemPtr& i : *itens) i->setSelecionado(false);
                    });
                montar();
            }
        } catch (...) {
            falha = std::current_exception();
        }
    }
    if (!self) co_return;
    adicionando_ = false;
    if (falha) {
        auto erro = ErrorDialog::show(this, falha);
        co_await std::move(erro);
    }
}

void InformarComplementoDialog::confirmar()
{
    for (const Grupo& g : grupos_) {
        const int n = contarSelecionados(g.second);
        const double minimo = g.second.front()->limiteMinimo.peek();
        const double maximo = g.second.front()->limiteMaximo.peek();
        // With a minimum of 1 and a maximum of 3, choosing 0 or 4 throws while 1 to 3 pass. With a
        // maximum of 0 only the minimum is checked.
        if (n < minimo)
            throw AppException(QStringLiteral("Número de complementos selecionados em '") + g.first +
                               QStringLiteral("' é menor que o mínimo obrigatório."));
        if (maximo > 0 && n > maximo)
            throw AppException(QStringLiteral("Número de complementos selecionados em '") + g.first +
                               QStringLiteral("' é maior que o máximo permitido."));
    }
    // Reached only when all groups passed, so a limit error leaves the item as it was.
    pdv_complementos::aplicarComplementosNoItem(*item_, candidatos_, QDateTime::currentDateTime());
    const ComposicaoPtr composicao = item_->composicao;
    if (composicao && composicao->tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) {
        try {
            // Runs after the add-ons are written, so the recalculation works on the item's new
            // state. Its failure is caught here and does not reach the confirm button, which still
            // closes the dialog with true.
            c_->recalcularItensMultissabor(*composicao);
        } catch (...) {
            // The add-ons are written; the split stays as it was and the page tells why.
            if (c_->ui()) detach(c_->ui()->showError(std::current_exception()));
        }
    }
}

QCoro::Task<bool> InformarComplementoDialog::show(QWidget* context, std::shared_ptr<PdvController> controller, VendaItemPtr item,
                                                  std::vector<ComplementoItemPtr> candidatos)
{
    auto* d = new InformarComplementoDialog(context, std::move(controller), std::move(item), std::move(candidatos));
    auto espera = d->showAndWait();
    const QVariant r = co_await std::move(espera);
    // A close that carries no value counts as not confirmed.
    co_return r.isValid() && r.toBool();
}
