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
};

// The rows of a report: their count and how to make the painted texts of one (only the rows
// on screen are made).
struct RelatorioLinhas {
    int count = 0;
    std::function<RelatorioLinha(int)> linha;
};
