#pragma once

class QLabel;
class QString;

// The small wrapped note under the product form's section rows (add-ons, flavours).
QLabel* textoPequenoSecaoProduto(const QString& texto);
