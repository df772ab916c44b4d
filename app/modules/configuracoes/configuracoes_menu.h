#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "modules/configuracoes/configuracoes_repository_local.h"

// One entry of the settings menu: where it stands, what it shows, when, and what it opens.
struct ConfiguracoesEntrada {
    enum class Visivel { sempre, pessoaJuridica, fiscalConfigurada, atualizacao };
    int grupo = 0;
    QString titulo;
    QStringList subtitulos;
    QString icone;  // the glyph's name
    Visivel visivel = Visivel::sempre;
    // The summary flag behind the "habilitado" badge, when the entry has one.
    bool ConfiguracoesResumoDto::*habilitado = nullptr;
    // The page opened; empty for the update, which is an action of the hub.
    QString rota;
    // Where the same page may be mounted instead (the first that resolves is opened).
    QString rotaAlternativa;
    // The summary is read again when the page closes (after checking the NF-e record first).
    bool recarregar = false;
    bool checarNfce = false;
    QString key;
};

namespace ConfiguracoesMenu {
// Every entry, in menu order (nine groups).
const std::vector<ConfiguracoesEntrada>& entradas();
}  // namespace ConfiguracoesMenu
