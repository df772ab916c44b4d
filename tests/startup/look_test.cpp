#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextStream>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app_module.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/backup/backup_page.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_page.h"
#include "root_view.h"
#include "shared/analytics/coleta_erros.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_locale.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/mensagem_erro.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"

using namespace test_support;

namespace {

QString nomeDoWidget(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// The widgets of `window` that are cut by it: outside the window, or, inside a scrolling area,
// wider than what the area shows (it scrolls only up and down). Also the text fields squeezed
// below a usable width.
QStringList cortados(QWidget* window)
{
    QStringList out;
    const QRect janela = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window)) continue;
        // The scroll bars and corners of a scrolling area are its own business.
        bool interno = false;
        for (const QWidget* p = w; p && p != window; p = p->parentWidget())
            if (p->objectName().startsWith(QStringLiteral("qt_scrollarea"))) interno = true;
        if (interno) continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        const QAbstractScrollArea* area = nullptr;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (auto* a = qobject_cast<QAbstractScrollArea*>(p); a && a->viewport()->isAncestorOf(w)) {
                area = a;
                break;
            }
        if (area) {
            const QRect vista(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
            if (r.left() < vista.left() || r.right() > vista.right()) out << nomeDoWidget(w) + QStringLiteral(" sai pelo lado");
        } else if (!janela.contains(r)) {
            out << nomeDoWidget(w) + QStringLiteral(" sai da janela");
        }
        if (auto* campo = qobject_cast<QLineEdit*>(w); campo && campo->width() < 160)
            out << nomeDoWidget(w) + QStringLiteral(" estreito demais");
    }
    return out;
}

// Buttons and field actions whose icon is not one of the application's own (a theme's or the
// style's bitmaps).
QStringList iconesAlheios(QWidget* window)
{
    QStringList out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->icon().isNull()) continue;
        const QString nome = b->icon().name();
        if (!nome.startsWith(QLatin1String(AppIcons::namePrefix)) && !nome.startsWith(QStringLiteral("svg:")))
            out << nomeDoWidget(b) + QStringLiteral(" ícone \"") + nome + QLatin1Char('"');
    }
    return out;
}

class LookTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Logger::loadLogsPath();
        UiSound::setBeepErrorHandler([] {});
        db();
        view.start(std::make_shared<AppModule>(), QSize(1100, 720));
        ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/apresentacao_aplicativo/"); }));
    }
    void TearDown() override
    {
        view.stop();
        ColetaErros::aguardarEnvios();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    static QString pastaDasTelas()
    {
        const QString dir = QDir(QDir::tempPath()).filePath(QStringLiteral("quelvo_screens"));
        QDir().mkpath(dir);
        return dir;
    }

    RootView view;
};

}  // namespace

// Every landed page at the minimum window, the default one and a full-HD one: nothing is cut,
// no field is a sliver, every button's icon is the application's own, and every page that is
// not the first of its stack has the app bar's way back.
TEST_F(LookTest, EveryPageHoldsAtTheThreeSizes)
{
    struct Pagina {
        const char* nome;
        const char* rota;
        bool empilhada;  // opened over another page
        bool comErro = false;
    } paginas[] = {
        {"apresentacao", "/apresentacao_aplicativo/", false},
        {"restaurar_backup", "/restaurar_backup/", true},
        {"erro_inicializacao", "/erro_inicializacao_app/", false, true},
        {"backup", "/erro_inicializacao_app/backup/", true, true},
        {"release_notes", "/configuracoes/release_notes/", true},
        {"financeiro_config", "/configuracoes/financeiro_config/", true},
        {"impressora_config", "/configuracoes/impressora_config/", true},
        {"dashboard", "/dashboard/", false},
    };
    const QSize tamanhos[] = {{400, 480}, {1280, 720}, {1920, 1080}};
    for (const Pagina& p : paginas) {
        SCOPED_TRACE(p.nome);
        Router& router = view.router();
        if (p.comErro) {
            router.navigate(QStringLiteral("/erro_inicializacao_app/"),
                            {{QStringLiteral("erro"), QVariant::fromValue(std::make_exception_ptr(
                                                          AppException(QStringLiteral("Configurações do aplicativo não encontradas."))))},
                             {QStringLiteral("stackTrace"), QStringLiteral("#0 main")}});
        } else {
            router.navigate(QStringLiteral("/apresentacao_aplicativo/"));
        }
        const QString rota = QString::fromLatin1(p.rota);
        if (p.empilhada) startTask(router.push(rota));
        else if (router.currentPath() != rota) router.navigate(rota);
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == rota; })) << router.currentPath().toStdString();
        QWidget* pagina = router.currentPage();
        ASSERT_NE(pagina, nullptr);
        for (const QSize& tamanho : tamanhos) {
            SCOPED_TRACE(tamanho.width());
            view.window.resize(tamanho);
            settle();
            settle();
            // The window takes the size asked for: no page holds it open wider or taller.
            EXPECT_EQ(view.window.size(), tamanho);
            EXPECT_EQ(cortados(&view.window), QStringList());
            EXPECT_EQ(iconesAlheios(&view.window), QStringList());
            view.shot(QStringLiteral("%1_%2x%3").arg(QString::fromLatin1(p.nome)).arg(tamanho.width()).arg(tamanho.height()),
                      pastaDasTelas());
        }
        if (p.empilhada) {
            auto* barra = pagina->findChild<AppBarWidget*>();
            ASSERT_NE(barra, nullptr);
            ASSERT_TRUE(barra->backButton()->isVisible());
            const int antes = router.stackPaths().size();
            barra->backButton()->click();
            EXPECT_TRUE(waitUntil([&] { return router.stackPaths().size() == antes - 1; }));
        }
    }
}

// The icon helper draws the glyphs of the icon font that the setup installs, at the pixel ratio
// asked for; the font has every glyph the helper names.
TEST(AppIconsTest, GlyphsOfTheIconFontAtAnyPixelRatio)
{
    const QString familia = AppIcons::fontFamily();
    ASSERT_FALSE(familia.isEmpty());
    QFont fonte(familia);
    fonte.setPixelSize(24);
    const QFontMetricsF m(fonte);
    for (int k = 0; k <= static_cast<int>(AppIcons::Kind::restaurant); ++k) {
        const auto kind = static_cast<AppIcons::Kind>(k);
        const QString nome = AppIcons::name(kind);
        SCOPED_TRACE(nome.toStdString());
        const char32_t code = AppIcons::codepoint(nome);
        ASSERT_NE(code, 0u);
        EXPECT_TRUE(m.inFontUcs4(code));
        const QIcon icone = AppIcons::icon(kind, Qt::black);
        EXPECT_EQ(icone.name(), QLatin1String(AppIcons::namePrefix) + nome);
        for (const qreal dpr : {1.0, 1.5, 2.0}) {
            const QPixmap pm = icone.pixmap(QSize(24, 24), dpr);
            EXPECT_EQ(pm.devicePixelRatio(), dpr);
            EXPECT_EQ(pm.deviceIndependentSize(), QSizeF(24, 24)) << dpr;
            const QImage img = pm.toImage();
            int tinta = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) tinta += qAlpha(img.pixel(x, y)) > 128;
            EXPECT_GT(tinta, img.width() * img.height() / 40) << dpr;
        }
    }
    EXPECT_EQ(AppIcons::codepoint(QStringLiteral("nao_existe")), 0u);
}

// No screen of the application asks the desktop theme or the style for a picture.
TEST(AppIconsTest, NoSourceLooksUpThemeOrStyleIcons)
{
    const QRegularExpression proibido(QStringLiteral(R"(standardIcon\s*\(|standardPixmap\s*\(|QIcon::fromTheme\s*\()"));
    QStringList achados;
    QDirIterator it(QStringLiteral(QUELVO_SOURCE_DIR "/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        if (proibido.match(texto).hasMatch()) achados << QDir(QStringLiteral(QUELVO_SOURCE_DIR)).relativeFilePath(f.fileName());
    }
    EXPECT_EQ(achados, QStringList());
}

// With Qt's own translations loaded, the standard buttons and boxes read Portuguese.
TEST(AppLocaleTest, StandardDialogsSpeakPortuguese)
{
    AppLocale::install(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    ASSERT_TRUE(AppLocale::qtTranslationsInstalled());
    EXPECT_EQ(QLocale().name(), QStringLiteral("pt_BR"));
    QDialogButtonBox caixa(QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                           QDialogButtonBox::No | QDialogButtonBox::Close);
    const struct {
        QDialogButtonBox::StandardButton botao;
        const char* texto;
    } casos[] = {
        {QDialogButtonBox::Open, "Abrir"},     {QDialogButtonBox::Save, "Salvar"},
        {QDialogButtonBox::Cancel, "Cancelar"}, {QDialogButtonBox::Yes, "Sim"},
        {QDialogButtonBox::No, "Não"},          {QDialogButtonBox::Close, "Fechar"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(caixa.button(c.botao)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.texto)) << c.texto;
    QMessageBox pergunta(QMessageBox::Question, QStringLiteral("Sair"), QStringLiteral("Deseja sair?"),
                         QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(pergunta.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sim"));
    EXPECT_EQ(pergunta.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Não"));
    // The text font is one family for every machine: Roboto from the setup.
    EXPECT_EQ(AppLocale::fontFamily(), QStringLiteral("Roboto"));
    AppLocale::uninstall();
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Cancel"));
}

// A library's English text never reaches the user: the shared translation gives the Portuguese
// sentence and the English detail goes to the log; our own messages pass unchanged.
TEST(MensagemErroTest, LibraryTextsBecomePortuguese)
{
    Logger::loadLogsPath();
    const struct {
        const char* original;
        const char* mostrado;
    } casos[] = {
        {"file is not a database", "O arquivo não é um banco de dados válido."},
        {"SqliteException(26): file is not a database", "O arquivo não é um banco de dados válido."},
        {"database disk image is malformed", "O banco de dados está corrompido."},
        {"Could not resolve host: api.exemplo.com.br", "Não foi possível encontrar o servidor. Verifique sua conexão com a internet."},
        {"Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
         "Não foi possível conectar ao servidor. Verifique sua conexão com a internet."},
        {"Não foi possível gravar \"/x\": Permission denied", "Sem permissão para acessar o arquivo ou a pasta."},
        {"O estoque do produto não pode ficar negativo.", "O estoque do produto não pode ficar negativo."},
        {"Campo obrigatório", "Campo obrigatório"},
    };
    for (const auto& c : casos) {
        const QString original = QString::fromUtf8(c.original);
        EXPECT_EQ(MensagemErro::paraUsuario(original), QString::fromUtf8(c.mostrado)) << c.original;
        EXPECT_EQ(ErrorDialog::textOf(std::make_exception_ptr(std::runtime_error(c.original))), QString::fromUtf8(c.mostrado));
        EXPECT_EQ(ErrorDialog::shownText(original), QString::fromUtf8(c.mostrado));
    }
}
