#include <gtest/gtest.h>

#include "../cupomaro/aguardar.h"
#include "catalogo_fixture.h"
#include "modules/produto/pages/grupo_selecionar/prod_grupo_selecionar_controller.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/services/prod_grupo_service.h"

using namespace catalogo_teste;

namespace {

class GrupoSelecionarTest : public CatalogoFixture {
protected:
    // A group with one live subgroup (a group without one is not listed).
    QString grupo(const QString& descricao, const QString& subgrupo = {}, bool deletado = false)
    {
        const QString id = QStringLiteral("g-") + descricao;
        db().execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao, data_hora_deletado) "
                                    "VALUES (?, '2026-01-01T10:00:00.000', ?, ?)"),
                     {id, descricao, deletado ? QVariant(QStringLiteral("2026-02-01T10:00:00.000")) : QVariant()});
        novoSubgrupo(subgrupo.isEmpty() ? descricao + QStringLiteral(" sub") : subgrupo, id);
        return id;
    }
    std::shared_ptr<GrupoSelecionarStore> pre(const QString& id)
    {
        ProdGrupoDto g;
        g.base.id = id;
        return std::make_shared<GrupoSelecionarStore>(g, true, true);
    }
    void carregar(GrupoSelecionarLista preSelecionados)
    {
        aguardar(c.load(std::move(preSelecionados)));
        ASSERT_FALSE(c.isLoading.peek());
    }
    static QStringList descricoes(const GrupoSelecionarLista& l)
    {
        QStringList r;
        for (const auto& s : l) r << s->grupo.descricao.value_or(QString());
        return r;
    }
    static QString marcas(const GrupoSelecionarLista& l)
    {
        QString r;
        for (const auto& s : l) r += QString(s->selecionado.peek() ? u'x' : u'.') + QString(s->selecionadoOriginal ? u'o' : u'-') + u' ';
        return r.trimmed();
    }
    ProdGrupoSelecionarController c{std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>())};
};

}  // namespace

// Case and accents do not count in the order; with no preselection every row is ticked but
// none counts as preselected; a preselected group deleted since is listed and ticked; a
// preselected group that no longer exists is passed over; ignored groups are left out.
TEST_F(GrupoSelecionarTest, LoadOrdersTicksAndListsWhatTheCallerChose)
{
    grupo(QStringLiteral("Zebra"));
    grupo(QStringLiteral("Sucos"));
    const QString bebidas = grupo(QStringLiteral("bebidas"));
    const QString agua = grupo(QStringLiteral("Água"));
    const QString velho = grupo(QStringLiteral("Antigo"), {}, true);

    carregar({});
    EXPECT_EQ(descricoes(c.gruposDisplayed.items()),
              (QStringList{"Água", "bebidas", "Geral", "Sucos", "Zebra"}));
    EXPECT_EQ(marcas(c.grupos()), QStringLiteral("x- x- x- x- x-"));
    EXPECT_TRUE(c.todosSelecionados());

    ProdGrupoDto fora;
    fora.base.id = idGrupoGeral();
    c.ignorados = {fora};
    carregar({pre(bebidas), pre(velho), pre(QStringLiteral("sumiu")), pre(agua)});
    EXPECT_EQ(descricoes(c.grupos()), (QStringList{"Água", "Antigo", "bebidas", "Sucos", "Zebra"}));
    EXPECT_EQ(marcas(c.grupos()), QStringLiteral("xo xo xo .- .-"));
    EXPECT_FALSE(c.todosSelecionados());
    // The deleted one comes with its subgroups (deleted ones included).
    EXPECT_EQ(c.grupos()[1]->grupo.prodSubgruposDisplay(), QStringLiteral("Antigo sub"));

    // Unticking a preselected row hands it back as modified; an untouched unticked one is left out.
    c.grupos()[2]->setSelecionado(false);
    EXPECT_EQ(descricoes(c.escolhidos()), (QStringList{"Água", "Antigo", "bebidas"}));
    EXPECT_FALSE(c.escolhidos()[2]->selecionado.peek());
    EXPECT_TRUE(c.escolhidos()[2]->selecionadoOriginal);
}

// Every word must be in the description (accents and case ignored); subgroups are not searched;
// the rows keep their ticks across searches; "Selecionar todos" sets only the shown rows.
TEST_F(GrupoSelecionarTest, SearchMatchesEveryWordOfTheDescriptionAndKeepsTheTicks)
{
    grupo(QStringLiteral("Águas minerais"), QStringLiteral("Com gás"));
    grupo(QStringLiteral("Sucos e águas"));
    grupo(QStringLiteral("Sucos naturais"));
    carregar({pre(idGrupoGeral())});

    const struct {
        const char* texto;
        QStringList achados;
    } casos[] = {
        {"água", {"Águas minerais", "Sucos e águas"}},
        {"AGUAS  sucos", {"Sucos e águas"}},
        {"gás", {}},
        {"   ", {"Águas minerais", "Geral", "Sucos e águas", "Sucos naturais"}},
    };
    for (const auto& k : casos) {
        c.search(QString::fromUtf8(k.texto));
        EXPECT_EQ(descricoes(c.gruposDisplayed.items()), k.achados) << k.texto;
        EXPECT_EQ(c.searchValue.peek(), QString::fromUtf8(k.texto));
    }

    c.search(QStringLiteral("sucos"));
    c.selecionarTodos(true);
    EXPECT_TRUE(c.todosSelecionados());
    EXPECT_EQ(descricoes(c.escolhidos()), (QStringList{"Sucos e águas", "Sucos naturais"}))
        << "only shown rows are handed back";
    c.search(QString());
    EXPECT_EQ(marcas(c.gruposDisplayed.items()), QStringLiteral(".- xo x- x-"));
    EXPECT_FALSE(c.todosSelecionados());
    c.search(QStringLiteral("nada disso"));
    EXPECT_FALSE(c.todosSelecionados()) << "no shown rows: not all ticked";
}
