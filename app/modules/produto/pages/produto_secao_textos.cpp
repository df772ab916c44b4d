/*
 * Makes a word-wrapped label at 90% of its default font size, left for the caller to parent.
 */
#include "modules/produto/pages/produto_secao_textos.h"

#include <QLabel>

QLabel* textoPequenoSecaoProduto(const QString& texto)
{
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
    return l;
}
