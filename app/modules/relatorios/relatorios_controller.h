#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "shared/components/menu/menu_item.h"
#include "shared/stores/observable.h"

// One entry of the reports hub: its card, texts and the path it opens.
struct RelatorioEntrada {
    QString grupo;
    QString titulo;
    QStringList subtitulos;
    // The full path pushed ("/relatorios/vendas").
    QString rota;
    // Shown only for a company with a 14-digit CNPJ.
    bool somentePessoaJuridica = false;
};

namespace RelatoriosMenu {
// The groups in their order, each item once; a report added to the hub is one line here.
const std::vector<RelatorioEntrada>& entradas();
// The card titles in their order.
const QStringList& grupos();
}  // namespace RelatoriosMenu

// The reports hub: the menu of the report routes that exist, and the search over it.
class RelatoriosController {
public:
    struct Dependencias {
        // The company record held now is a legal person (a 14-digit CNPJ); false without one.
        std::function<bool()> isPessoaJuridica;
        // Whether a path resolves in the route table: an entry never leads nowhere.
        std::function<bool(const QString& path)> rotaExiste;
        // Opens a page over the hub; completes when it closes.
        std::function<QCoro::Task<void>(const QString& path)> abrir;
    };

    explicit RelatoriosController(Dependencias dependencias);

    Observable<QString> search;  // null: no search yet

    QString setSearch(const QString& text);
    // The search split at each single blank (empty words kept); empty without a search.
    QStringList matches() const;
    // The five groups, items sorted by their folded titles; made once, at the first read (the
    // company's kind and the routes are read then).
    const std::vector<MenuGrupo>& menuGrupos() const;
    // The groups to show for the search (the whole menu for a blank one).
    std::vector<MenuGrupo> menuGruposDisplay() const;
    QString toString() const;

    // The items' order: titles without accents, compared code by code.
    static bool tituloAntes(const QString& a, const QString& b);

private:
    Dependencias deps_;
    mutable std::optional<std::vector<MenuGrupo>> grupos_;
};
