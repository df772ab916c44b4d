// The settings hub: the summary of what is switched on, the menu's visibility and search, typing
// anywhere on the page, and the administrators-only entry.
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUuid>

#include "app_controller.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/configuracoes/configuracoes_controller.h"
#include "modules/configuracoes/configuracoes_module.h"
#include "modules/configuracoes/configuracoes_page.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/menu/menu_widgets.h"
#include "shared/module/injector.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// Returns a summary chosen by the test, so the hub needs no database.
class ResumoFixo : public IConfiguracoesService {
public:
    ConfiguracoesResumoDto resumo;
    ConfiguracoesResumoDto getResumo() override { return resumo; }
};

// The value is a parameter and so is copied into the coroutine's own frame. The answer does not
// depend on the lambda that started it.
QCoro::Task<bool> responde(bool v) { co_return v; }

// What a case may vary. The defaults are a legal person without a fiscal record, no update, every
// route present and a summary with nothing switched on.
struct Opcoes {
    bool pessoaJuridica = true;
    bool nfe = false;
    bool update = false;
    QStringList rotasAusentes;
    ConfiguracoesResumoDto resumo;
};

// Builds a started controller and returns it once its first loads are in, so callers can read the
// menu at once.
std::shared_ptr<ConfiguracoesController> hub(const Opcoes& o)
{
    auto resumo = std::make_shared<ResumoFixo>();
    resumo->resumo = o.resumo;
    ConfiguracoesController::Dependencias d;
    d.service = resumo;
    d.isPessoaJuridica = o.pessoaJuridica;
    // The options are copied into locals and captured by value, because the controller keeps the
    // callbacks after the reference o may be gone.
    const bool nfe = o.nfe;
    d.nfceConfigurada = [nfe] { return nfe; };
    const bool update = o.update;
    d.needUpdate = [update] { return responde(update); };
    const QStringList ausentes = o.rotasAusentes;
    d.rotaExiste = [ausentes](const QString& r) { return !ausentes.contains(r); };
    auto c = std::make_shared<ConfiguracoesController>(std::move(d));
    c->iniciar();
    // The summary and the fiscal flag are waited for by name. The update answer is not part of the
    // condition and relies on the settle() that follows. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    EXPECT_TRUE(waitUntil([&] { return c->configuracoesResumoDto.peek().has_value() && c->nfceConfigurada.peek() == nfe; }));
    settle();
    return c;
}

// Collects entry titles in menu order. An entry counts as visible only when its group is visible
// too, so a visible entry inside a hidden group is left out. Passing false lists everything.
QStringList titulos(const std::vector<MenuGrupo>& grupos, bool soVisiveis = true)
{
    QStringList t;
    for (const MenuGrupo& g : grupos)
        if (!soVisiveis || g.visible)
            for (const MenuItem& i : g.items)
                if (!soVisiveis || i.visible) t << i.title;
    return t;
}

// Listed in menu order, since QStringList comparison depends on the order.
const QStringList kFiscais = {QStringLiteral("Nota fiscal"), QStringLiteral("Configuração fiscal padrão"),
                              QStringLiteral("Inutilização de nota fiscal"), QStringLiteral("Notas fiscais pendentes"),
                              QStringLiteral("Verificação de NCM")};

}  // namespace

// An empty database, one PIX flag, deleted rows beside live ones: each flag is 1 on a live row.
class ConfiguracoesResumoTest : public DbTest {
protected:
    // A row with the given columns; the other required columns at zero or empty.
    void inserir(const QString& tabela, QVariantMap valores, bool deletado = false)
    {
        Database& d = db();
        // SQLite returns one row per column of the table, with its name, type, notnull, dflt_value
        // and pk. Reading the required columns from there keeps the helper working for tables of
        // different shapes.
        const auto info = d.query(QStringLiteral("PRAGMA table_info(%1)").arg(tabela));
        // A row counts as deleted when this time is set. The row itself stays in the table.
        if (deletado) valores[QStringLiteral("data_hora_deletado")] = QStringLiteral("2026-01-01T00:00:00.000");
        for (const auto& c : info) {
            const QString nome = c.value(QStringLiteral("name")).toString();
            // Values given by the test win over the filled-in ones.
            if (valores.contains(nome)) continue;
            // A fresh UUID as key lets a test insert several rows into the same table without a
            // clash.
            if (c.value(QStringLiteral("pk")).toInt() == 1) valores[nome] = QUuid::createUuid().toString(QUuid::WithoutBraces);
            else if (nome == QStringLiteral("data_hora_criado")) valores[nome] = QStringLiteral("2026-01-01T00:00:00.000");
            else if (c.value(QStringLiteral("notnull")).toInt() == 1 && c.value(QStringLiteral("dflt_value")).isNull())
                valores[nome] = c.value(QStringLiteral("type")).toString() == QStringLiteral("TEXT") ? QVariant(QString()) : QVariant(0);
        }
        QStringList cols, marcas;
        QVariantList args;
        // Names, marks and values are built in one pass, so position n of each belongs to the same
        // column. Table and column names cannot be bound as parameters, so they go into the text,
        // while values are bound.
        for (auto it = valores.begin(); it != valores.end(); ++it) {
            cols << it.key();
            marcas << QStringLiteral("?");
            args << it.value();
        }
        d.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, cols.join(','), marcas.join(',')), args);
    }
    // Makes a new repository for each call, so the result comes from the current rows and not from
    // an earlier read.
    ConfiguracoesResumoDto resumo() { return ConfiguracoesRepositoryLocal().getResumo(); }
};

TEST_F(ConfiguracoesResumoTest, EachFlagIsOneOnALiveRow)
{
    // The helper fills required references with empty text or zero, which point at no row. With
    // foreign keys enforced, such an INSERT would be refused.
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    EXPECT_EQ(resumo(), ConfiguracoesResumoDto{});  // the seed rows switch nothing on

    inserir(QStringLiteral("config_pix"), {{QStringLiteral("catalogo_habilitado"), 1}});
    EXPECT_TRUE(resumo().pixHabilitado);

    // A deleted terminal is no terminal; a live one is.
    inserir(QStringLiteral("config_pagamento_integrado_pos"), {}, true);
    EXPECT_FALSE(resumo().pagamentoIntegradoHabilitado);
    inserir(QStringLiteral("config_pagamento_integrado_pos"), {});
    EXPECT_TRUE(resumo().pagamentoIntegradoHabilitado);

    // A deleted row with the flag on, inserted first, beside the live row with it off.
    db().execute(QStringLiteral("DELETE FROM impressora_config"));
    inserir(QStringLiteral("impressora_config"), {{QStringLiteral("impressora_habilitada"), 1}}, true);
    inserir(QStringLiteral("impressora_config"), {{QStringLiteral("impressora_habilitada"), 0}});
    EXPECT_FALSE(resumo().impressoraHabilitada);
    // Swaps both rows at once: the deleted one goes from 1 to 0 and the live one from 0 to 1. The
    // result must follow the live row, so the flag turns on.
    db().execute(QStringLiteral("UPDATE impressora_config SET impressora_habilitada = 1 - impressora_habilitada"));
    EXPECT_TRUE(resumo().impressoraHabilitada);

    // Only the integer 1 counts.
    inserir(QStringLiteral("config_ifood"), {{QStringLiteral("ifood_habilitado"), 2}});
    EXPECT_FALSE(resumo().ifoodHabilitado);
    // Compares the whole summary at the end, so a flag switched on by mistake shows up even if no
    // line above looked at it.
    ConfiguracoesResumoDto esperado;
    esperado.pixHabilitado = esperado.pagamentoIntegradoHabilitado = esperado.impressoraHabilitada = true;
    EXPECT_EQ(resumo(), esperado);
}

class ConfiguracoesHubTest : public ComponentTest {};

TEST_F(ConfiguracoesHubTest, VisibilityFollowsTheCompanyTheFiscalRecordTheUpdateAndTheRoutes)
{
    struct Caso {
        const char* nome;
        Opcoes o;
        QStringList fiscaisVistos;
        bool atualizacao;
    };
    // Left at the defaults, with no fiscal record: of the fiscal entries only "Nota fiscal"
    // remains, the one that does not wait for that record.
    Opcoes semEmpresa;  // no company record counts as a legal person
    Opcoes pj;
    pj.nfe = true;
    pj.update = true;
    Opcoes pf;
    // Has the fiscal record too, which shows that the record alone does not bring up the fiscal
    // entries for a natural person.
    pf.pessoaJuridica = false;
    pf.nfe = true;
    Opcoes semRota = pj;
    // One route is a fiscal entry and the other is Pix, so the case covers both the fiscal list
    // and the search below.
    semRota.rotasAusentes = {QStringLiteral("/configuracoes/nota_fiscal_pendente"), QStringLiteral("/configuracoes/pix_config")};
    const std::vector<Caso> casos = {
        {"no company, no NF-e record", semEmpresa, {QStringLiteral("Nota fiscal")}, false},
        {"14 digits with NF-e record and an update", pj, kFiscais, true},
        {"11 digits", pf, {}, false},
        {"two routes not mounted", semRota,
         {QStringLiteral("Nota fiscal"), QStringLiteral("Configuração fiscal padrão"), QStringLiteral("Inutilização de nota fiscal"),
          QStringLiteral("Verificação de NCM")},
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto h = hub(c.o);
        const QStringList vistos = titulos(h->menuGruposDisplay());
        // Keeps the order of the displayed menu, so the comparison checks the sequence of the
        // fiscal entries as well as their presence.
        QStringList fiscais;
        for (const QString& t : vistos)
            if (kFiscais.contains(t)) fiscais << t;
        EXPECT_EQ(fiscais, c.fiscaisVistos);
        EXPECT_EQ(vistos.contains(QStringLiteral("Atualização disponível")), c.atualizacao);
        // Group 3 is shown only with a visible entry.
        EXPECT_EQ(h->menuGrupos()[2].visible, !c.fiscaisVistos.isEmpty());
        // The search never finds what the menu does not show.
        h->setSearch(QStringLiteral("pix"));
        // Pix does not depend on the kind of company, so it must be found in each case except the
        // one without its route.
        EXPECT_EQ(titulos(h->menuGruposDisplay()).contains(QStringLiteral("Pix")), !c.o.rotasAusentes.contains("/configuracoes/pix_config"));
        h->setSearch(QStringLiteral("pendentes"));
        EXPECT_EQ(titulos(h->menuGruposDisplay()).contains(QStringLiteral("Notas fiscais pendentes")),
                  c.fiscaisVistos.contains(QStringLiteral("Notas fiscais pendentes")));
    }
}

// Walks through the search rules: blanks, case and accents do not matter, and every word must
// match somewhere in the same entry.
TEST_F(ConfiguracoesHubTest, SearchWordsAllMatchTitlesSubtitlesOrTheStateOfAnEnabledEntry)
{
    Opcoes o;
    o.nfe = true;
    auto h = hub(o);
    // Taken before any search is set, as the full list that a blank search must give back.
    const QStringList tudo = titulos(h->menuGruposDisplay());
    // Each call replaces the previous search, so the checks below do not build on one another.
    auto busca = [&](const QString& s) {
        h->setSearch(s);
        return titulos(h->menuGruposDisplay());
    };
    EXPECT_EQ(busca(QStringLiteral("   ")), tudo);
    EXPECT_EQ(busca(QStringLiteral("nota  fiscal")), busca(QStringLiteral("nota fiscal")));
    // "fiscais" does not hold "fiscal": every word must be found whole inside a text.
    EXPECT_EQ(busca(QStringLiteral("nota fiscal")), (QStringList{QStringLiteral("Nota fiscal"), QStringLiteral("Inutilização de nota fiscal")}));
    // "cao" must find "Configuração", so accents and the cedilla are dropped before comparing. A
    // part of a word is enough.
    const QStringList cao = busca(QStringLiteral("cao"));
    for (const char* t : {"Configuração fiscal padrão", "Inutilização de nota fiscal", "Sincronização"})
        EXPECT_TRUE(cao.contains(QString::fromUtf8(t))) << t;
    // Neither title holds the word, so the match comes from another text of the entries, and
    // capitals make no difference.
    EXPECT_EQ(busca(QStringLiteral("BOBINA")), (QStringList{QStringLiteral("Impressora"), QStringLiteral("Pontos de impressão")}));
    EXPECT_EQ(busca(QStringLiteral("juros carência")), QStringList{QStringLiteral("Crediário")});
    // The first word does find something, as the line above shows, but one word without a match is
    // enough to reject the entry.
    EXPECT_TRUE(busca(QStringLiteral("juros zzz")).isEmpty());
    // Nothing on: "ativo" still finds the two companion-app entries through "aplicativo".
    EXPECT_EQ(busca(QStringLiteral("ativo")), (QStringList{QStringLiteral("Precivo"), QStringLiteral("Pesavio")}));

    Opcoes ligado = o;
    // Switching these two on adds exactly Pix and Impressora to the "ativo" result above, through
    // the state text of enabled entries.
    ligado.resumo.pixHabilitado = ligado.resumo.impressoraHabilitada = true;
    auto h2 = hub(ligado);
    h2->setSearch(QStringLiteral("ativo"));
    EXPECT_EQ(titulos(h2->menuGruposDisplay()),
              (QStringList{QStringLiteral("Pix"), QStringLiteral("Precivo"), QStringLiteral("Pesavio"), QStringLiteral("Impressora")}));
    // Impressora is switched on as well but has no "pix" in its texts, so one entry is left.
    h2->setSearch(QStringLiteral("hab pix"));  // each word may match another field
    EXPECT_EQ(titulos(h2->menuGruposDisplay()), QStringList{QStringLiteral("Pix")});
}

TEST_F(ConfiguracoesHubTest, KeysTypedOnThePageGoThroughTheBarAndBadgesFollowTheSummary)
{
    Opcoes o;
    o.resumo.impressoraHabilitada = true;
    auto h = hub(o);
    host.resize(1280, 720);
    auto* page = new ConfiguracoesPage(h, QStringLiteral("18.2.0"), {}, &host);
    page->resize(host.size());
    page->show();
    host.activateWindow();
    // Key handling depends on real focus, which a window only has once it is active. Without this
    // wait the focus check below could fail by chance.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    settle();
    // The page takes the focus itself when it opens, so a user can start typing a search without
    // clicking anywhere.
    ASSERT_TRUE(page->hasFocus());
    EXPECT_EQ(page->versao()->text(), QStringLiteral("Versão: 18.2.0"));
    // One badge, on the printer's entry.
    auto badges = page->findChildren<MenuItemHabilitadoWidget*>();
    ASSERT_EQ(badges.size(), 1);
    EXPECT_TRUE(page->entrada(QStringLiteral("Impressora"))->isAncestorOf(badges[0]));
    EXPECT_FALSE(badges[0]->compacto());
    shot(page, QStringLiteral("configuracoes_1280"));

    QTest::keyClick(page, Qt::Key_Backspace);  // blank search: nothing
    EXPECT_TRUE(h->search.peek().isEmpty());
    // Typed at the page, not the field. The letters must reach the bar's field as well as the
    // controller's search.
    QTest::keyClicks(page, QStringLiteral("imp"));
    settle();
    EXPECT_EQ(page->searchBar()->field()->text(), QStringLiteral("imp"));
    EXPECT_EQ(h->search.peek(), QStringLiteral("imp"));
    // Typed into the field itself, the page leaves the key alone.
    page->searchBar()->field()->setFocus();
    // A new QEvent starts out accepted, so finding it not accepted afterwards shows that the page
    // refused it. Handling it here as well would enter the letter twice.
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    page->handleKeyEvent(&tecla);
    EXPECT_FALSE(tecla.isAccepted());
    EXPECT_EQ(page->appBarController()->searchText, QStringLiteral("imp"));
    // Focus back on the page: Backspace drops the last letter.
    page->setFocus();
    settle();
    QTest::keyClick(page, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(page->searchBar()->field()->text(), QStringLiteral("im"));
    EXPECT_EQ(h->search.peek(), QStringLiteral("im"));
    QStringList vistos;
    // Reads the entries from the cards on screen and compares them with the controller's menu, to
    // show that the page draws just what the search left.
    for (MenuGrupoWidget* card : page->cards())
        for (const MenuItem* i : card->list()) vistos << i->title;
    EXPECT_EQ(vistos, titulos(h->menuGruposDisplay()));
    EXPECT_TRUE(vistos.contains(QStringLiteral("Impressora")));
    EXPECT_FALSE(vistos.contains(QStringLiteral("Backup")));
    shot(page, QStringLiteral("configuracoes_busca_1280"));

    host.resize(400, 480);
    page->resize(host.size());
    // Clears the search through the bar's controller, so all entries are laid out again at the
    // small size.
    page->appBarController()->send(QString());
    settle();
    const auto* badge = page->findChildren<MenuItemHabilitadoWidget*>()[0];
    // The expected form is worked out from the width the layout really gave, so the check holds
    // whichever side of the limit the entry falls on.
    EXPECT_EQ(badge->compacto(), badge->parentWidget()->width() < MenuItemHabilitadoWidget::kLarguraMinima);
    shot(page, QStringLiteral("configuracoes_400"));
}

