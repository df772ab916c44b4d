/*
 * Shared pieces of the stock count pages: a scrolling list, its row handling, texts for a
 * product's group and unit, a replaceable button and a clickable row. The list functions rely on
 * one rule: the layout built by `listaRolavel` ends with a stretch, which keeps rows at the top
 * and must stay the last item. Rows are therefore inserted before it, and clearing stops when it
 * alone remains.
 */
#include "modules/estoque/submodules/balanco_estoque/pages/balanco_estoque_widgets.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/produto/stores/prod_unidade_store.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/widgets/button_widget.h"

namespace balanco_widgets {

// Returns the scroll area without a parent, for the caller to place, and hands back the inner
// layout through `itens`.
QScrollArea* listaRolavel(QVBoxLayout*& itens)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lista = new QWidget;
    itens = new QVBoxLayout(lista);
    itens->setContentsMargins(0, 0, 0, 0);
    itens->setSpacing(0);
    itens->addStretch();
    scroll->setWidget(lista);
    return scroll;
}

void limparLinhas(QVBoxLayout* itens)
{
    while (itens->count() > 1) {
        QLayoutItem* item = itens->takeAt(0);
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so the row is hidden now; the delay also lets a
            // row's own handler finish when it triggered the clearing.
            w->hide();
            w->deleteLater();
        }
        // Deleting the layout item does not delete its widget, hence the separate steps.
        delete item;
    }
}

void adicionarLinha(QVBoxLayout* itens, QWidget* linha)
{
    // The first row finds only the stretch (count 1) and gets no divider. The second finds 2, so
    // the divider goes to index 1 and the row to index 2.
    if (itens->count() > 1) {
        auto* divisor = new QFrame;
        divisor->setFrameShape(QFrame::HLine);
        divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        itens->insertWidget(itens->count() - 1, divisor);
    }
    itens->insertWidget(itens->count() - 1, linha);
}

QString grupoSubgrupo(const ProdutoStore& p)
{
    const auto& g = p.prodGrupo.peek();
    const auto& s = p.prodSubgrupo.peek();
    // The separator stays even when the group or subgroup is missing.
    return (g ? g->descricao.peek().value_or(QString()) : QString()) + QStringLiteral(" - ") +
           (s ? s->descricao.peek().value_or(QString()) : QString());
}

QString unidade(const ProdutoStore& p)
{
    const auto& u = p.prodUnidade.peek();
    return u ? u->descricao.peek().value_or(QString()) : QString();
}

ButtonWidget* trocarBotao(ButtonWidget* anterior, QWidget* onde, const QString& texto, const QString& key, std::function<void()> acao, int estilo)
{
    if (anterior) {
        anterior->hide();
        anterior->deleteLater();
    }
    ButtonWidget::Options o;
    o.key = key;
    // The action must be tested before it is moved into the button below. An empty one overrides
    // the requested style with the disabled one.
    o.style = acao ? static_cast<ButtonDefaultStyle>(estilo) : ButtonDefaultStyle::disabled;
    auto* b = new ButtonWidget(std::move(acao), texto, o);
    // The replacement goes to the end of the layout, not to the old button's place; `onde` must
    // already have a layout.
    onde->layout()->addWidget(b);
    return b;
}

LinhaClicavel::LinhaClicavel(const QString& nome, std::function<void()> acao) : acao_(std::move(acao))
{
    setObjectName(nome);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#%1:focus { background: #EEF3FB; }").arg(nome));
}

void LinhaClicavel::mouseReleaseEvent(QMouseEvent* e)
{
    // Releasing outside the row cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) acao_();
}

void LinhaClicavel::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        acao_();
        return;
    }
    QFrame::keyPressEvent(e);
}

}  // namespace balanco_widgets
