/*
 * Shows the displayed cost rows in a table where margin and sale price can be edited. A reaction
 * on the controller's list rebuilds the table, and linhas_ then pairs each row's store with its
 * two fields by table position. An edit goes from the field to the store, and the value the store
 * holds for the other side is written back to the other field. The texts are also kept in the
 * store, so they survive a rebuild. An event filter selects a field's text on focus and makes
 * Enter move down the column.
 */
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_large_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/gerencia_custo/controllers/gerencia_custo_controller.h"
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_dialogs.h"
#include "modules/estoque/submodules/gerencia_custo/stores/gerencia_custo_store.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/reactions.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/masked/line_edit_formatter.h"

namespace {

// The values are the column indexes of the table, so their order must match the header labels set
// in the constructor.
enum Coluna { kProduto, kCusto, kOutros, kMargem, kPreco };

// A break is allowed at any character.
QString quebraEmQualquerLugar(const QString& t)
{
    // U+200B is a zero-width space, which gives the label a place to wrap without showing
    // anything: "AB" becomes five characters. The tooltip uses the plain description instead.
    QString r(QChar(0x200B));
    for (const QChar c : t) {
        r += c;
        r += QChar(0x200B);
    }
    return r;
}

double valorDoTexto(const QString& texto)
{
    // An empty field counts as zero, and so does text that cannot be converted. The callers run
    // inside Qt slots, which an exception must not leave.
    try {
        return StringExtension::convertToDouble(texto.isEmpty() ? QStringLiteral("0,00") : texto);
    } catch (const std::exception&) {
        return 0;
    }
}

QToolButton* marcadorRepetido(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("itens iguais"));
    b->setToolTip(QStringLiteral("Diferença nos Preços de Custo"));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(AppIcons::icon(AppIcons::Kind::info, QColor(0x75, 0x75, 0x75), 18));
    b->setIconSize({18, 18});
    return b;
}

}  // namespace

GerenciaCustoLargePage::GerenciaCustoLargePage(std::shared_ptr<GerenciaCustoController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), reacoes_(std::make_unique<Reactions<QString>>())
{
    setObjectName(QStringLiteral("gerenciaCustoLargePage"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(12, 0, 12, 0);
    tabela_ = new QTableWidget(0, 5, this);
    tabela_->setObjectName(QStringLiteral("tabela gerencia custo"));
    tabela_->setHorizontalHeaderLabels(
        {QStringLiteral("Produto"), QStringLiteral("Preço de custo"), QStringLiteral("Outros custos"), QStringLiteral("Margem"), QStringLiteral("Preço de venda")});
    tabela_->verticalHeader()->hide();
    tabela_->setSelectionMode(QAbstractItemView::NoSelection);
    tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela_->setFocusPolicy(Qt::NoFocus);
    tabela_->setShowGrid(false);
    tabela_->setWordWrap(true);
    tabela_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tabela_->setStyleSheet(QStringLiteral("QTableWidget { border: none; } QTableWidget::item { border-bottom: 1px solid #E0E0E0; } "
                                          "QHeaderView::section { background: white; border: none; border-bottom: 1px solid #BDBDBD; "
                                          "font-weight: 600; padding: 8px 16px 8px 0; }"));
    QHeaderView* h = tabela_->horizontalHeader();
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setSectionResizeMode(kProduto, QHeaderView::Stretch);
    h->setSectionResizeMode(kCusto, QHeaderView::ResizeToContents);
    h->setSectionResizeMode(kOutros, QHeaderView::Fixed);
    h->setSectionResizeMode(kMargem, QHeaderView::Fixed);
    h->setSectionResizeMode(kPreco, QHeaderView::Fixed);
    h->resizeSection(kOutros, 132);
    h->resizeSection(kMargem, 132);
    h->resizeSection(kPreco, 150);
    h->setMinimumSectionSize(50);
    l->addWidget(tabela_);

    // The reaction captures a raw pointer, so it must not outlive the controller, which this page
    // shares.
    GerenciaCustoController* c = controller_.get();
    reacoes_->add(
        [c] {
            QString ids;
            // The key is made of the row addresses, so it changes when other rows or another order
            // are shown, but not when a value inside a row changes. A rebuild on each typed digit
            // would replace the field being edited.
            for (const auto& s : c->gerenciaCustosDisplay.items()) ids += QString::number(reinterpret_cast<quintptr>(s.get()), 16) + u',';
            return ids;
        },
        [this](const QString&) { reconstruir(); });
    reconstruir();
}

GerenciaCustoLargePage::~GerenciaCustoLargePage() = default;

// Gives null for a row outside the table. The pointer is good only until the next reconstruir,
// which replaces the fields.
QLineEdit* GerenciaCustoLargePage::margemField(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < linhas_.size() ? linhas_[static_cast<size_t>(row)].margem : nullptr;
}

QLineEdit* GerenciaCustoLargePage::precoVendaField(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < linhas_.size() ? linhas_[static_cast<size_t>(row)].precoVenda : nullptr;
}

// Returns the cell widget and hands the field back through edit. The field must stay a direct
// child of that widget, because eventFilter finds the table row from the position of the field's
// parent.
QWidget* GerenciaCustoLargePage::campo(const QString& prefixo, QLineEdit*& edit, const QString& nome)
{
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 4, 16, 4);
    row->setSpacing(0);
    edit = new QLineEdit;
    edit->setObjectName(nome);
    edit->setAccessibleName(nome);
    edit->setFixedWidth(100);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* p = new QLabel(prefixo);
    p->setStyleSheet(QStringLiteral("color: #616161;"));
    row->addWidget(p);
    row->addWidget(edit);
    row->addStretch();
    utilvano::LineEditFormatter::install(edit, {utilvano::InputMasked::digitsAndComma(), utilvano::InputMasked::currency()});
    edit->installEventFilter(this);
    return w;
}

void GerenciaCustoLargePage::reconstruir()
{
    const auto exibidas = controller_->gerenciaCustosDisplay.items();
    // Emptied before the cells are dropped, so linhas_ does not keep pointers to fields of the
    // previous build.
    linhas_.clear();
    tabela_->clearContents();
    tabela_->setRowCount(static_cast<int>(exibidas.size()));
    for (size_t i = 0; i < exibidas.size(); ++i) {
        const auto& s = exibidas[i];
        const int r = static_cast<int>(i);
        Linha linha;
        linha.store = s;

        auto* produto = new QLabel(quebraEmQualquerLugar(s->produto.peek()->descricao.peek()));
        produto->setObjectName(QStringLiteral("produto"));
        produto->setWordWrap(true);
        produto->setMinimumWidth(50);
        // Limits the name to two lines plus 2 pixels: with a line spacing of 18 the maximum is 38.
        // The tooltip still has the whole description.
        produto->setMaximumHeight(produto->fontMetrics().lineSpacing() * 2 + 2);
        produto->setContentsMargins(0, 4, 16, 4);
        produto->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        produto->setToolTip(s->produto.peek()->descricao.peek());
        auto* produtoCel = new QWidget;
        auto* pl = new QVBoxLayout(produtoCel);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->addWidget(produto, 0, Qt::AlignVCenter);
        tabela_->setCellWidget(r, kProduto, produtoCel);

        auto* custoCel = new QWidget;
        auto* cl = new QHBoxLayout(custoCel);
        cl->setContentsMargins(0, 0, 16, 0);
        cl->setSpacing(4);
        auto* custo = new QLabel(GerenciaCustoDisplay::custoDisplay(*s));
        custo->setObjectName(QStringLiteral("custo"));
        custo->setTextFormat(Qt::RichText);
        custo->setMinimumWidth(110);
        cl->addWidget(custo);
        if (controller_->temItensIguais(*s)) {
            QToolButton* info = marcadorRepetido(custoCel);
            // The weak pointer keeps the button from holding the row alive. The click passes on
            // the same row object, as itensIguais finds the row by its address.
            std::weak_ptr<GerenciaCustoStore> fraco = s;
            connect(info, &QToolButton::clicked, this, [this, fraco] {
                if (auto g = fraco.lock()) detach(ProdutosIguaisGerenciaCustoDialog::show(this, controller_->itensIguais(*g)));
            });
            cl->addWidget(info);
        }
        cl->addStretch();
        tabela_->setCellWidget(r, kCusto, custoCel);

        auto* outros = new QLabel(DoubleExtension::percent(s->outrosCustos.peek()));
        outros->setContentsMargins(0, 0, 16, 0);
        tabela_->setCellWidget(r, kOutros, outros);

        tabela_->setCellWidget(r, kMargem, campo(QStringLiteral("% "), linha.margem, QStringLiteral("Margem")));
        tabela_->setCellWidget(r, kPreco, campo(QStringLiteral("R$ "), linha.precoVenda, QStringLiteral("Preço de venda")));
        // The texts come from the store, so what was typed reappears when the filter brings a row
        // back.
        linha.margem->setText(s->margemController.text);
        linha.precoVenda->setText(s->precoVendaController.text);
        // The slots capture the index and not a reference, since linhas_ can move its elements as
        // it grows. setText does not emit textEdited, so filling the fields does not count as an
        // edit.
        connect(linha.precoVenda, &QLineEdit::textEdited, this, [this, i] { alterouPreco(i); });
        connect(linha.margem, &QLineEdit::textEdited, this, [this, i] { alterouMargem(i); });
        pintarMargem(linha);
        linhas_.push_back(linha);
    }
    tabela_->resizeRowsToContents();
    // The fields take Tab in row order, margin then price.
    QWidget* anterior = nullptr;
    for (const Linha& l : linhas_) {
        for (QWidget* w : {static_cast<QWidget*>(l.margem), static_cast<QWidget*>(l.precoVenda)}) {
            if (anterior) setTabOrder(anterior, w);
            anterior = w;
        }
    }
}

void GerenciaCustoLargePage::pintarMargem(const Linha& l)
{
    // A margin of 0 or less is red. Otherwise the empty style removes the red left by an earlier
    // value.
    l.margem->setStyleSheet(l.store->margem.peek() <= 0 ? QStringLiteral("QLineEdit { color: #F44336; }") : QString());
}

void GerenciaCustoLargePage::alterouPreco(size_t i)
{
    if (i >= linhas_.size()) return;
    Linha& l = linhas_[i];
    // The store gets the price first, because the margin read back below has to be the one that
    // goes with it.
    l.store->setPrecoVenda(valorDoTexto(l.precoVenda->text()));
    if (l.precoVenda->text().isEmpty()) l.precoVenda->setText(QStringLiteral("0,00"));
    // Taken after the empty field was filled, so the store keeps "0,00" and not an empty text.
    l.store->precoVendaController.text = l.precoVenda->text();
    l.store->margemController.text = DoubleExtension::moneyWithoutSymbol(l.store->margem.peek());
    // setText does not emit textEdited, so this does not start alterouMargem and the two fields do
    // not call each other in turn.
    l.margem->setText(l.store->margemController.text);
    pintarMargem(l);
    controller_->alterado = true;
}

// The mirror of alterouPreco: the margin goes into the store and the price is read back. A change
// to the order of steps in one belongs in the other too.
void GerenciaCustoLargePage::alterouMargem(size_t i)
{
    if (i >= linhas_.size()) return;
    Linha& l = linhas_[i];
    l.store->setMargem(valorDoTexto(l.margem->text()));
    if (l.margem->text().isEmpty()) l.margem->setText(QStringLiteral("0,00"));
    l.store->margemController.text = l.margem->text();
    l.store->precoVendaController.text = DoubleExtension::moneyWithoutSymbol(l.store->precoVenda.peek());
    l.precoVenda->setText(l.store->precoVendaController.text);
    pintarMargem(l);
    controller_->alterado = true;
}

bool GerenciaCustoLargePage::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        QPointer<QLineEdit> e(edit);
        // Delayed until the event loop runs again, because the mouse press that gave the focus is
        // still to be handled and would clear the selection.
        QTimer::singleShot(0, edit, [e] {
            if (e) e->selectAll();
        });
        // The cell widget's position is relative to the table's viewport, which is what indexAt
        // expects. Tab or Enter can reach a row out of view, and this scrolls to it.
        const int r = tabela_->indexAt(edit->parentWidget()->pos()).row();
        if (r >= 0) tabela_->scrollTo(tabela_->model()->index(r, kMargem));
    } else if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
        for (size_t i = 0; i < linhas_.size(); ++i) {
            const bool margem = linhas_[i].margem == edit;
            if (!margem && linhas_[i].precoVenda != edit) continue;
            // On the last row there is no field below, so Enter only leaves the field.
            if (i + 1 >= linhas_.size()) {
                edit->clearFocus();
            } else {
                // Enter keeps to the column: from the margin of row 0 to the margin of row 1. The
                // new focus comes back through this filter, so the next field's text is selected
                // too.
                QLineEdit* proximo = margem ? linhas_[i + 1].margem : linhas_[i + 1].precoVenda;
                proximo->setFocus(Qt::TabFocusReason);
            }
            // Enter is consumed here, so the field itself does not process it.
            return true;
        }
    }
    return false;
}
