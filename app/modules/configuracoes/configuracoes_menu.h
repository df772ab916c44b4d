#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

// One entry of the settings menu and the page it opens.
struct ConfiguracoesEntrada {
    int grupo = 0;
    QString titulo;
    QStringList subtitulos;
    QString icone;  // the glyph's name in the icon font
    QString rota;
};

namespace ConfiguracoesMenu {
// The entries, in menu order, whose pages are mounted; the rest waits for its modules.
std::vector<ConfiguracoesEntrada> entradas(const std::function<bool(const QString&)>& rotaExiste);
}  // namespace ConfiguracoesMenu
