#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QString>

// What one row of a report list paints: a title line and uniform subtitle lines.
struct RelatorioLinha {
    struct Sub {
        QString icone;  // the icon font's name ("calendar_today"); empty: none
        QString esquerda;
        QString direita;
    };
    QString titulo;
    // Small text after the title ("(mesa 4)", "(iFood)").
    QString complemento;
    // A red badge after the title ("Cancelada"); `seloCor` paints it in another colour (its text,
    // and the box at 10 %).
    QString selo;
    QColor seloCor;
    QString valor;
    // The value alone in red (a cancelled note), not struck through.
    bool valorVermelho = false;
    // Number and value red and struck through (a cancelled sale).
    bool riscado = false;
    std::vector<Sub> subs;
    // This subtitle line stands on a light green box (a received amount); -1: none.
    int subDestacado = -1;
    // Subtitle lines indented under the title, with a grey line at their left.
    bool subsRecuados = false;
    // A right arrow after the value: 1 dark (the row opens), 2 grey (it does not).
    int seta = 0;
    // The row's tooltip.
    QString dica;
};

// The rows of a report: their count and how to make the painted texts of one (only the rows
// on screen are made).
struct RelatorioLinhas {
    RelatorioLinhas() = default;
    RelatorioLinhas(int n, std::function<RelatorioLinha(int)> l, std::function<int(int)> s = {})
        : count(n), linha(std::move(l)), subs(std::move(s))
    {
    }
    int count = 0;
    std::function<RelatorioLinha(int)> linha;
    // Subtitle lines of row i when the rows differ in height; empty: `linhasSubtitulo` for all.
    std::function<int(int)> subs;
};
