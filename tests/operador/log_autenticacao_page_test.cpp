/*
 * Checks the authentication log first through its controller and then through its page in a real
 * window. The fixture writes four log rows whose times, results and authorisers differ, so each
 * filter has a row to leave out. The controller test loads them by period, with and without denied
 * attempts, and by authoriser. The page test repeats one search in a narrow and a wide window,
 * where the filters sit in a drawer or in a side panel.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest/QTest>

#include "app_module.h"
#include "db_test.h"
#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget_controller.h"
#include "modules/operador/components/operador_busca_widget_controller.h"
#include "modules/operador/log_autenticacao/log_autenticacao_controller.h"
#include "modules/operador/log_autenticacao/log_autenticacao_page.h"
#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"
#include "root_view.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// Runs a task to its end in the event loop, for up to five seconds, then hands back its value or
// throws its error again in the test, so EXPECT_THROW works on a coroutine.
template <typename T>
T esperar(QCoro::Task<T> task)
{
    auto out = startTask(std::move(task));
    waitUntil([&] { return out->done; }, 5000);
    if (out->error) std::rethrow_exception(out->error);
    // A void task has no value to read, so this line is compiled only for the other types.
    if constexpr (!std::is_void_v<T>) return *out->value;
}

// Rows of today and one of yesterday; two operators, one device.
class LogPaginaTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().execute(QStringLiteral("INSERT INTO operador (id_operador, nome, login, senha, funcao) VALUES "
                                    "('adm', 'Ana Admin', 'admin', 'x', 0), ('cx', 'Caio Caixa', 'caixa', 'x', 1)"));
        db().execute(QStringLiteral("INSERT INTO dispositivo_cliente (id_dispositivo_cliente, nome, id_dispositivo) "
                                    "VALUES ('d1', 'Caixa 1', 'disp-1')"));
        // The rows are dated from the current day, because the tests filter by today's period.
        const QString hoje = QDate::currentDate().toString(Qt::ISODate);
        // Inserted as 00:10, 00:30 and 00:20, so neither insertion order nor its reverse gives
        // newest first.
        linha("l1", hoje + QStringLiteral("T00:10:00.000"), "adm", 1, 2, "Item 3");
        // The one denied attempt, which also has no authoriser.
        linha("l2", hoje + QStringLiteral("T00:30:00.000"), nullptr, 0, 3, "Permissão não concedida.");
        linha("l3", hoje + QStringLiteral("T00:20:00.000"), "adm", 1, 7, "Gaveta");
        // Yesterday at noon, before the period starts, so it must not show up in any of the
        // searches.
        linha("l4", QDate::currentDate().addDays(-1).toString(Qt::ISODate) + QStringLiteral("T12:00:00.000"), "adm", 1, 7, "Ontem");
    }
    // Writes one log row by SQL. The logged-in operator is 'cx' and the device 'disp-1' in all of
    // them; a null `autorizador` is stored as a database null.
    void linha(const char* id, const QString& criado, const char* autorizador, int autorizada, int tipo, const char* detalhes)
    {
        db().execute(QStringLiteral("INSERT INTO log_autenticacao (id_log_autenticacao, data_hora_criado, id_operador_logado, "
                                    "id_operador_autorizador, autorizada, tipo_autenticacao, id_dispositivo, detalhes) "
                                    "VALUES (?, ?, 'cx', ?, ?, ?, 'disp-1', ?)"),
                     {QString::fromLatin1(id), criado, autorizador ? QVariant(QString::fromLatin1(autorizador)) : QVariant(),
                      autorizada, tipo, QString::fromUtf8(detalhes)});
    }
    static QStringList ids(const LogAutenticacaoController& c)
    {
        QStringList out;
        // Keeps the controller's order, which the tests compare. A record without an id would show
        // as an empty string.
        for (const auto& r : c.logs()) out << r.base.id.value_or(QString());
        return out;
    }
};

// A service whose reading fails, for the controller's error path.
struct Falha : ILogAutenticacaoService {
    LogAutenticacaoDto saveOrUpdate(LogAutenticacaoDto& r) override { return r; }
    std::vector<RegistroAutenticacaoDto> getRegistros(const FiltroRegistrosAutenticacao&) override
    {
        throw AppException(QStringLiteral("Falha ao ler o registro."));
    }
};

TEST_F(LogPaginaTest, NewestFirstDeniedOnRequestAndTheAuthoriserFilter)
{
    auto service = std::make_shared<LogAutenticacaoService>();
    LogAutenticacaoController c(service);
    FiltroPeriodoController periodo;
    periodo.setHoje();
    // Only the start and end of the period are set; the three empty fields leave the other filters
    // off.
    LogAutenticacaoController::Filtro f{periodo.dataHoraInicial.peek(), periodo.dataHoraFinal.peek(), {}, {}, {}};
    esperar(c.load(f));
    // l2 is the newest but was denied, and denied attempts are hidden by default. That leaves
    // 00:20 before 00:10.
    EXPECT_EQ(ids(c), QStringList({QStringLiteral("l3"), QStringLiteral("l1")}));
    // The same filter is loaded again after the switch changes, and now l2 comes first.
    c.setMostrarTentativasNegadas(true);
    esperar(c.load(f));
    EXPECT_EQ(ids(c), QStringList({QStringLiteral("l2"), QStringLiteral("l3"), QStringLiteral("l1")}));
    EXPECT_FALSE(c.logs()[0].operadorAutorizador);
    f.idOperadorAutorizador = QStringLiteral("adm");
    esperar(c.load(f));
    // Denied attempts are still on, but l2 has no authoriser and so cannot match 'adm'.
    EXPECT_EQ(ids(c), QStringList({QStringLiteral("l3"), QStringLiteral("l1")}));

    LogAutenticacaoController falho(std::make_shared<Falha>());
    // The failure must reach the caller and leave the list empty.
    EXPECT_THROW(esperar(falho.load(f)), AppException);
    EXPECT_TRUE(falho.logs().empty());
}

TEST_F(LogPaginaTest, PageOpensOnTodayAndFillsOnlyOnFiltrar)
{
    // Each size gets a new view, so the box ticked in one round does not carry over to the next.
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        SCOPED_TRACE(tamanho.width());
        // 400 by 480 is portrait and 1280 by 720 is not, which decides between drawer and side
        // panel.
        const bool retrato = tamanho.width() < tamanho.height();
        const QString sufixo = QStringLiteral("_%1").arg(tamanho.width());
        RootView view;
        view.start(std::make_shared<AppModule>(), tamanho);
        view.router().navigate(QStringLiteral("/log_autenticacao"));
        LogAutenticacaoPage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<LogAutenticacaoPage*>(view.router().currentPage())) != nullptr; }, 5000));
        settle();
        // The table already has rows for today, but the page shows none before a search is asked
        // for.
        EXPECT_EQ(page->linhas(), 0);
        EXPECT_EQ(page->periodo().periodoSelecionado.peek(), 0);
        EXPECT_TRUE(page->temDispositivo());  // the root module binds the read-only device service
        // In portrait the drawer opens by itself, as the filters would otherwise be out of sight;
        // in the wide window they are already beside the list.
        EXPECT_EQ(page->filtros()->drawerOpen(), retrato);
        // The rest of the round works on this panel, whichever place holds it.
        FiltrosWidget* painel = retrato ? page->filtros()->drawerPanel() : page->filtros()->sidePanel();
        ASSERT_TRUE(painel);
        view.shot(QStringLiteral("log_aberto") + sufixo, QStringLiteral("/tmp"));
        // The filters fit the panel: nothing runs under its scroll bar.
        auto* area = painel->findChild<QScrollArea*>(QStringLiteral("Filtros lista"));
        ASSERT_TRUE(area);
        // The contents must be no wider than the visible area, which the scroll bar has already
        // reduced.
        EXPECT_LE(area->widget()->width(), area->viewport()->width());

        // The denied attempts too, then "Filtrar" by keyboard.
        QCheckBox* negadas = painel->findChild<QCheckBox*>(QStringLiteral("mostrarTentativasNegadas"));
        ASSERT_TRUE(negadas);
        negadas->setFocus();
        // Space ticks the focused box, and further down presses the focused button.
        QTest::keyClick(negadas, Qt::Key_Space);
        painel->filtrarButton()->setFocus();
        QTest::keyClick(painel->filtrarButton(), Qt::Key_Space);
        // All three rows of today, the denied one included; yesterday's stays out.
        ASSERT_TRUE(waitUntil([&] { return page->linhas() == 3; }, 5000));
        settle();
        // Searching closes the drawer in portrait, while the side panel of the wide window must
        // stay visible.
        EXPECT_EQ(page->filtros()->drawerOpen(), false);
        if (!retrato) EXPECT_TRUE(page->filtros()->sidePanel() && page->filtros()->sidePanel()->isVisible());
        QStringList textos;
        for (QLabel* l : page->findChildren<QLabel*>()) textos << l->text();
        // The denied row has no authoriser, so the page shows a dash in place of a name.
        EXPECT_TRUE(textos.contains(QStringLiteral("Autorizador:  -")));
        EXPECT_TRUE(textos.contains(QStringLiteral("Operador: Caio Caixa")));
        EXPECT_TRUE(textos.contains(QStringLiteral("Autorizador: Ana Admin")));
        view.shot(QStringLiteral("log_filtrado") + sufixo, QStringLiteral("/tmp"));
    }
}

}  // namespace
