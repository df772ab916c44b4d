/*
 * Lists the displayed cost rows for a narrow window and lets the user set a sale price through a
 * dialog. The list is rebuilt when the set or order of displayed stores changes, while an edited
 * price only refreshes the labels of its own row. List positions and positions in the controller's
 * displayed items must therefore match, because a row number is used to look up both. An edit goes
 * to the shared store, then to its field texts, then to the controller's changed flag and the
 * labels.
 */
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_small_page.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/gerencia_custo/controllers/gerencia_custo_controller.h"
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_dialogs.h"
#include "modules/estoque/submodules/gerencia_custo/stores/gerencia_custo_store.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/reactions.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// One entry: its labels are refreshed in place after an edit.
class EntradaLinha : public QWidget {
public:
    // Price and margin get their text from atualizar at the end, so the size hint that reconstruir
    // reads next already counts them. Cost and other costs are written once here, as editing the
    // sale price does not affect them.
    EntradaLinha(const GerenciaCustoStore& s, bool repetido, std::function<void()> abrirIguais)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 8, 12, 8);
        col->setSpacing(2);
        auto* l1 = new QHBoxLayout;
        l1->setSpacing(0);
        descricao = new QLabel(s.produto.peek()->descricao.peek());
        descricao->setObjectName(QStringLiteral("produto"));
        descricao->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
        descricao->setMinimumWidth(40);
        // With the Ignored policy the full name's width no longer counts as the label's wish, so a
        // long product name shrinks to make room for the price instead of pushing it out.
        descricao->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texto = s.produto.peek()->descricao.peek();
        l1->addWidget(descricao, 1);
        if (repetido) {
            auto* info = new QToolButton;
            info->setObjectName(QStringLiteral("itens iguais"));
            info->setToolTip(QStringLiteral("Diferença nos Preços de Custo"));
            info->setAutoRaise(true);
            info->setIcon(AppIcons::icon(AppIcons::Kind::info, QColor(0x75, 0x75, 0x75), 18));
            info->setIconSize({18, 18});
            info->setFixedSize(22, 22);
            // The button takes the mouse click itself, so pressing it does not also count as a
            // click on the row and open the price dialog.
            QObject::connect(info, &QToolButton::clicked, info, std::move(abrirIguais));
            l1->addWidget(info);
        }
        l1->addSpacing(8);
        preco = new QLabel;
        preco->setObjectName(QStringLiteral("precoVenda"));
        preco->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
        l1->addWidget(preco);
        col->addLayout(l1);
        auto* l2 = new QHBoxLayout;
        custo = new QLabel(QStringLiteral("P. custo: ") + GerenciaCustoDisplay::custoDisplay(s));
        custo->setTextFormat(Qt::RichText);
        custo->setStyleSheet(QStringLiteral("font-size: 13px; color: #616161;"));
        margem = new QLabel;
        margem->setObjectName(QStringLiteral("margem"));
        l2->addWidget(custo, 1);
        l2->addWidget(margem);
        col->addLayout(l2);
        auto* outros = new QLabel(QStringLiteral("Outros custos: ") + DoubleExtension::percent(s.outrosCustos.peek()));
        outros->setStyleSheet(QStringLiteral("font-size: 13px; color: #616161;"));
        col->addWidget(outros);
        atualizar(s);
    }

    void atualizar(const GerenciaCustoStore& s)
    {
        preco->setText(DoubleExtension::money(s.precoVenda.peek()));
        margem->setText(QStringLiteral("Margem: ") + DoubleExtension::percent(s.margem.peek()));
        // Zero counts as a bad margin: 0 and -5 are red, 0.5 is grey.
        margem->setStyleSheet(s.margem.peek() <= 0 ? QStringLiteral("font-size: 13px; color: #F44336;")
                                                   : QStringLiteral("font-size: 13px; color: #616161;"));
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // Cuts from the full name in texto, not from the label's present text; otherwise letters
        // lost in a narrow window would not come back when it widens.
        descricao->setText(QFontMetrics(descricao->font()).elidedText(texto, Qt::ElideRight, descricao->width()));
    }

public:
    QLabel* descricao;
    QLabel* preco;
    QLabel* custo;
    QLabel* margem;
    QString texto;
};

}  // namespace

GerenciaCustoSmallPage::GerenciaCustoSmallPage(std::shared_ptr<GerenciaCustoController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), reacoes_(std::make_unique<Reactions<QString>>())
{
    setObjectName(QStringLiteral("gerenciaCustoSmallPage"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    lista_ = new QListWidget(this);
    lista_->setObjectName(QStringLiteral("lista gerencia custo"));
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid #E0E0E0; } "
                                         "QListWidget::item:selected, QListWidget::item:focus { background: #E8E6F4; }"));
    l->addWidget(lista_);
    connect(lista_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { detach(informarPreco(lista_->row(item))); });
    // Enter arrives as itemActivated, a tap as itemClicked. Where the platform activates on a
    // single click, one tap emits both, and abrindo_ drops the second call.
    connect(lista_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { detach(informarPreco(lista_->row(item))); });

    GerenciaCustoController* c = controller_.get();
    // The key joins the addresses of the displayed stores in order, so filtering or reordering
    // changes it and rebuilds the list, while a new price or margin in a store does not. The raw
    // controller pointer holds because reacoes_ is declared after controller_ and is thus
    // destroyed first.
    reacoes_->add(
        [c] {
            QString ids;
            for (const auto& s : c->gerenciaCustosDisplay.items()) ids += QString::number(reinterpret_cast<quintptr>(s.get()), 16) + u',';
            return ids;
        },
        [this](const QString&) { reconstruir(); });
    reconstruir();
}

// Defined here, where Reactions is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
GerenciaCustoSmallPage::~GerenciaCustoSmallPage() = default;

// Throws away all rows and builds them anew in display order, so row numbers taken before a
// rebuild may point to another product afterwards.
void GerenciaCustoSmallPage::reconstruir()
{
    lista_->clear();
    for (const auto& s : controller_->gerenciaCustosDisplay.items()) {
        // The button's callback holds the store weakly: a row widget does not keep a removed store
        // alive, and a late click on one does nothing.
        std::weak_ptr<GerenciaCustoStore> fraco = s;
        auto* w = new EntradaLinha(*s, controller_->temItensIguais(*s), [this, fraco] {
            if (auto g = fraco.lock()) detach(ProdutosIguaisGerenciaCustoDialog::show(this, controller_->itensIguais(*g)));
        });
        auto* item = new QListWidgetItem(lista_);
        item->setData(Qt::AccessibleTextRole, s->produto.peek()->descricao.peek());
        item->setSizeHint(w->sizeHint());
        lista_->setItemWidget(item, w);
    }
    // Gives the keyboard a starting row, so Enter works at once, without marking it as selected.
    if (lista_->count() > 0) lista_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void GerenciaCustoSmallPage::atualizar(int row)
{
    const auto& exibidas = controller_->gerenciaCustosDisplay.items();
    if (row < 0 || static_cast<size_t>(row) >= exibidas.size()) return;
    // The static cast relies on reconstruir placing only EntradaLinha widgets in the list; the
    // class has no Q_OBJECT, so qobject_cast is not available for it.
    if (auto* w = static_cast<EntradaLinha*>(lista_->itemWidget(lista_->item(row)))) w->atualizar(*exibidas[static_cast<size_t>(row)]);
}

// Asks for a sale price and applies it to one row. A row out of range, or a call while a dialog is
// open, ends at once with nothing changed.
QCoro::Task<void> GerenciaCustoSmallPage::informarPreco(int row)
{
    const auto exibidas = controller_->gerenciaCustosDisplay.items();
    if (abrindo_ || row < 0 || static_cast<size_t>(row) >= exibidas.size()) co_return;
    abrindo_ = true;
    QPointer<GerenciaCustoSmallPage> self(this);
    // The shared pointer lives in the coroutine frame, so the store survives the wait even if the
    // controller lets go of it.
    const std::shared_ptr<GerenciaCustoStore> linha = exibidas[static_cast<size_t>(row)];
    const std::optional<double> preco = co_await GerenciaCustoInformarPrecoVendaDialog::show(this, *linha);
    // The list can be deleted during the wait, for example when the page widens and switches to
    // the table; the answer is then dropped before any member is touched.
    if (!self) co_return;
    abrindo_ = false;
    if (!preco) co_return;
    // Recomputes the margin as well, so it must run before the texts below are formatted from the
    // store.
    linha->setPrecoVenda(*preco);
    // The table's fields follow, so a wider window shows the price chosen here.
    linha->precoVendaController.text = DoubleExtension::moneyWithoutSymbol(linha->precoVenda.peek());
    linha->margemController.text = DoubleExtension::moneyWithoutSymbol(linha->margem.peek());
    // From here on, GerenciaCustoPage::podeSair asks before the page is left.
    controller_->alterado = true;
    atualizar(row);
}
