/*
 * Holds the fixed catalogue of reports and turns it into the grouped menu of the hub, whole or
 * narrowed by a search. The groups are built from the catalogue at the first read, without the
 * entries whose route does not resolve, and kept; a search then filters copies of them. Both the
 * search words and the menu texts are folded before they are compared.
 */
#include "modules/relatorios/relatorios_controller.h"

#include <algorithm>

#include "utilvano/extensions/string_extension.h"

namespace RelatoriosMenu {

const QStringList& grupos()
{
    // These texts are also the keys that menuGrupos compares with each entry's grupo, so a title
    // changed here must change in entradas() too, or its entries fall out of the menu.
    static const QStringList g = {QStringLiteral("Comercial"), QStringLiteral("Controle de Crediário"),
                                  QStringLiteral("Operações de Caixa"), QStringLiteral("Estoque"), QStringLiteral("Fiscal")};
    return g;
}

const std::vector<RelatorioEntrada>& entradas()
{
    // Makes "/relatorios/vendas" from "vendas". The names must equal those registered in
    // RelatoriosModule::relatorios(). The cash totals entry spells out its path because its page
    // lies outside "/relatorios".
    auto r = [](const char* nome) { return QStringLiteral("/relatorios/") + QLatin1String(nome); };
    static const std::vector<RelatorioEntrada> e = {
        {QStringLiteral("Comercial"), QStringLiteral("Comissões sobre vendas"), {QStringLiteral("Por usuário"), QStringLiteral("Ticket médio")},
         r("comissoes")},
        {QStringLiteral("Comercial"), QStringLiteral("Evolução de vendas"),
         {QStringLiteral("Por hora"), QStringLiteral("Por dia do mês"), QStringLiteral("Por dia da semana"), QStringLiteral("Por mês")},
         r("evolucao_vendas")},
        {QStringLiteral("Comercial"), QStringLiteral("Extrato de vendas"), {}, r("vendas")},
        {QStringLiteral("Comercial"), QStringLiteral("Margem bruta de vendas"),
         {QStringLiteral("Diferença entre valor de venda e custo de produtos")}, r("margem_bruta_sobre_vendas")},
        {QStringLiteral("Comercial"), QStringLiteral("Taxas de serviço"), {QStringLiteral("Para mesas e comandas")}, r("taxas_servico")},
        {QStringLiteral("Comercial"), QStringLiteral("Vendas por produto"), {}, r("vendas_por_produto")},
        {QStringLiteral("Controle de Crediário"), QStringLiteral("Contas a receber"), {QStringLiteral("Ativas e liquidadas")},
         r("contas_receber")},
        {QStringLiteral("Operações de Caixa"), QStringLiteral("Totais em caixa"),
         {QStringLiteral("Fechamentos de caixa"), QStringLiteral("Negociação"), QStringLiteral("Sangria"), QStringLiteral("Suprimento")},
         QStringLiteral("/pdv/fechamento_caixa/")},
        {QStringLiteral("Operações de Caixa"), QStringLiteral("Totais por forma de pagamento"),
         {QStringLiteral("Negociação"), QStringLiteral("Sangria"), QStringLiteral("Suprimento")}, r("totais_por_forma_pagamento")},
        {QStringLiteral("Estoque"), QStringLiteral("Balanço de estoque"), {QStringLiteral("Extrato das contagens de estoque por produto")},
         r("estoque_balanco")},
        {QStringLiteral("Estoque"), QStringLiteral("Estoque de produtos"),
         {QStringLiteral("Estoque atual"), QStringLiteral("Inventário de estoque"), QStringLiteral("Custo total")}, r("rel_estoque")},
        {QStringLiteral("Estoque"), QStringLiteral("Estoque mínimo"), {QStringLiteral("Relação de produtos com estoque abaixo do mínimo")},
         r("estoque_minimo")},
        {QStringLiteral("Fiscal"), QStringLiteral("Exportar XML das notas fiscais"), {QStringLiteral("NFC-e"), QStringLiteral("NF-e")},
         r("exportar_xml"), true},
        {QStringLiteral("Fiscal"), QStringLiteral("Notas fiscais de vendas"), {QStringLiteral("Notas fiscais de emissão própria")},
         r("notas_fiscais"), true},
    };
    return e;
}

}  // namespace RelatoriosMenu

namespace {

QString dobrado(const QString& t) { return dobrarTexto(t); }

// A finished task for an item tapped without an opener, so that onTap has a task to return in
// either case.
QCoro::Task<void> nada() { co_return; }

// Looks for the word in the title, then in each subtitle. The word must come already folded, as
// only the item's texts are folded here.
bool contem(const MenuItem& item, const QString& palavra)
{
    if (dobrado(item.title).contains(palavra)) return true;
    if (item.subTitles)
        for (const QString& s : *item.subTitles)
            if (dobrado(s).contains(palavra)) return true;
    return false;
}

}  // namespace

RelatoriosController::RelatoriosController(Dependencias dependencias) : deps_(std::move(dependencias)) {}

QString RelatoriosController::setSearch(const QString& text)
{
    action([&] { search = text; });
    return text;
}

QStringList RelatoriosController::matches() const
{
    const QString& s = search();
    // Null and empty differ: null gives no words, while an empty text splits into one empty word.
    // Callers that need real words must drop the blank ones.
    if (s.isNull()) return {};
    return s.split(QLatin1Char(' '));
}

bool RelatoriosController::tituloAntes(const QString& a, const QString& b)
{
    // Compared raw, an accented initial would sort after Z, because its code is higher.
    return removerAcentos(a) < removerAcentos(b);
}

const std::vector<MenuGrupo>& RelatoriosController::menuGrupos() const
{
    // The reference returned points into grupos_, which is not assigned again once filled.
    if (grupos_) return *grupos_;
    const bool juridica = deps_.isPessoaJuridica && deps_.isPessoaJuridica();
    std::vector<MenuGrupo> out;
    for (const QString& titulo : RelatoriosMenu::grupos()) {
        MenuGrupo g;
        g.title = titulo;
        // Pointers are enough, since they refer to the static table. The stable sort leaves titles
        // that compare equal in table order.
        std::vector<const RelatorioEntrada*> doGrupo;
        for (const RelatorioEntrada& e : RelatoriosMenu::entradas())
            if (e.grupo == titulo) doGrupo.push_back(&e);
        std::stable_sort(doGrupo.begin(), doGrupo.end(),
                         [](const RelatorioEntrada* a, const RelatorioEntrada* b) { return tituloAntes(a->titulo, b->titulo); });
        for (const RelatorioEntrada* e : doGrupo) {
            // A report whose page is not built yet is not drawn: a tap must open something.
            if (deps_.rotaExiste && !deps_.rotaExiste(e->rota)) continue;
            MenuItem item;
            item.key = e->rota;
            item.title = e->titulo;
            if (!e->subtitulos.isEmpty()) item.subTitles = e->subtitulos;
            // A company-only entry stays in its group, hidden. The search leaves it out by this
            // flag.
            item.visible = !e->somentePessoaJuridica || juridica;
            const QString rota = e->rota;
            auto abrir = deps_.abrir;
            // Holds copies of the opener and the path, so the item works after this loop and in
            // the copies that menuGruposDisplay hands out.
            item.onTap = [abrir, rota](QWidget*) { return abrir ? abrir(rota) : nada(); };
            g.items.push_back(std::move(item));
        }
        // The group is added even when no item was left; leaving empty groups out is up to whoever
        // shows the menu.
        out.push_back(std::move(g));
    }
    grupos_ = std::move(out);
    return *grupos_;
}

std::vector<MenuGrupo> RelatoriosController::menuGruposDisplay() const
{
    const std::vector<MenuGrupo>& grupos = menuGrupos();
    const QString& s = search();
    if (s.isNull() || s.trimmed().isEmpty()) return grupos;
    // Folded once here, since contem is called for many items with the same words. Blank words
    // from repeated spaces are dropped.
    QStringList palavras;
    for (const QString& m : matches())
        if (!m.trimmed().isEmpty()) palavras << dobrado(m);
    std::vector<MenuGrupo> out;
    for (const MenuGrupo& g : grupos) {
        if (g.isEmpty()) continue;
        MenuGrupo filtrado;
        filtrado.title = g.title;
        for (const MenuItem& i : g.items) {
            if (!i.visible) continue;
            bool todas = true;
            // Every word must be found, though each may be in a different text: "vendas hora"
            // finds "Evolução de vendas" by its title and its subtitle "Por hora".
            for (const QString& p : palavras) todas = todas && contem(i, p);
            if (todas) filtrado.items.push_back(i);
        }
        if (!filtrado.items.empty()) {
            out.push_back(std::move(filtrado));
            continue;
        }
        // The group's title counts only when no item matched, and there one word is enough.
        // "fiscal" is in none of the items of "Fiscal", which say "fiscais", but it is in the
        // title, so the group comes whole.
        const QString titulo = dobrado(g.title.value_or(QString()));
        for (const QString& p : palavras)
            if (titulo.contains(p)) {
                out.push_back(g);
                break;
            }
    }
    return out;
}

QString RelatoriosController::toString() const
{
    QStringList grupos;
    for (const MenuGrupo& g : menuGruposDisplay()) grupos << g.title.value_or(QString());
    // One arg() call with all three texts replaces the markers in a single pass, so a "%1" typed
    // into the search is printed as it is.
    return QStringLiteral("search: %1,\nmatches: %2,\nmenuGruposDisplay: %3")
        .arg(search().isNull() ? QStringLiteral("null") : search(), matches().join(QLatin1Char(',')), grupos.join(QLatin1Char(',')));
}
