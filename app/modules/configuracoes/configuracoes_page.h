#pragma once

#include <functional>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/configuracoes/configuracoes_menu.h"

// "Configurações": the settings menu as cards of entries, one card per group; an entry opens
// its page over this one.
class ConfiguracoesPage : public QWidget {
public:
    using Abrir = std::function<QCoro::Task<void>(const QString& rota)>;
    ConfiguracoesPage(std::vector<ConfiguracoesEntrada> entradas, Abrir abrir, QWidget* parent = nullptr);

    // The entry's button, by its title.
    QWidget* entrada(const QString& titulo) const;

private:
    Abrir abrir_;
    std::vector<QWidget*> botoes_;
};
