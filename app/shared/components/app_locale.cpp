/*
 * Sets up the Brazilian Portuguese environment, default locale, translations and font.
 * prepararAmbiente() comes before the application object, install() after it. Two translators live
 * in function statics: a small table of file-dialog words and Qt's own catalogue. uninstall()
 * removes both, and a later install() can put them back.
 */
#include "shared/components/app_locale.h"

#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "shared/utils/assets_path.h"

namespace AppLocale {
namespace {

std::unique_ptr<QTranslator>& qtTranslator()
{
    static std::unique_ptr<QTranslator> t;
    return t;
}

// Qt's own folder first, then copies shipped beside the application (Windows).
QStringList translationDirs()
{
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath), AssetsPath::file(QStringLiteral("translations")),
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QStringLiteral("/usr/share/qt6/translations")};
}

// The few strings of Qt's file dialog that Qt's pt_BR catalogue lacks (its file types).
class TextosQtFaltantes : public QTranslator {
public:
    // The base class reports empty while no catalogue is loaded; this translator answers from its
    // table.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // A null result makes Qt ask the next translator; a text missing from the table ends the
        // same way.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileSystemModel") != 0) return QString();
        static const QHash<QByteArray, QString> textos = {
            {"Folder", QStringLiteral("Pasta")},       {"Drive", QStringLiteral("Unidade")},
            {"Shortcut", QStringLiteral("Atalho")},    {"Unknown", QStringLiteral("Desconhecido")},
            {"File", QStringLiteral("Arquivo")},       {"%1 File", QStringLiteral("Arquivo %1")},
            {"Directory", QStringLiteral("Pasta")},    {"Alias", QStringLiteral("Atalho")},
        };
        return textos.value(QByteArray(sourceText));
    }
};

std::unique_ptr<TextosQtFaltantes>& faltantes()
{
    static std::unique_ptr<TextosQtFaltantes> t;
    return t;
}

QString loadFamily()
{
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(QStringLiteral("Roboto"))) return QStringLiteral("Roboto");
    for (const QString& file : {QStringLiteral("fonts/Roboto-Regular.ttf"), QStringLiteral("fonts/LiberationSans-Regular.ttf")}) {
        const QString path = AssetsPath::file(file);
        if (!QFile::exists(path)) continue;
        // A font that fails to load gives an id with no families, so the loop goes on to the next
        // file.
        const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
        if (!families.isEmpty()) return families.first();
    }
    return QFont().defaultFamily();
}

}  // namespace

QString fontFamily()
{
    // Chosen at the first call and kept, so a shipped font is registered once. QFontDatabase needs
    // the application object, so that call must come after it.
    static const QString family = loadFamily();
    return family;
}

bool qtTranslationsInstalled() { return qtTranslator() != nullptr; }

void prepararAmbiente()
{
    const QByteArray ptBr("pt_BR.UTF-8");
    // LC_ALL would win over the two below: its value goes on as LANG for the other categories.
    if (qEnvironmentVariableIsSet("LC_ALL")) {
        // With LC_ALL=en_US.UTF-8, LANG takes that value while time and messages become pt_BR; an
        // empty LC_ALL is removed and LANG stays as it was.
        const QByteArray todos = qgetenv("LC_ALL");
        qunsetenv("LC_ALL");
        if (!todos.isEmpty()) qputenv("LANG", todos);
    }
    qputenv("LC_TIME", ptBr);
    qputenv("LC_MESSAGES", ptBr);
}

void install(QApplication& app)
{
    // Not reset by uninstall(), so a later install() restores the translators without touching
    // locale or font again.
    static bool done = false;
    if (!done) {
        done = true;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QFont font(fontFamily());
        font.setStyleHint(QFont::SansSerif);
        app.setFont(font);
    }
    if (!faltantes()) {
        faltantes() = std::make_unique<TextosQtFaltantes>();
        // Qt asks the latest installed translator first, so this one, installed earlier, answers
        // after Qt's catalogue.
        QCoreApplication::installTranslator(faltantes().get());
    }
    if (qtTranslator()) return;
    auto translator = std::make_unique<QTranslator>();
    for (const QString& dir : translationDirs()) {
        if (translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(translator.get());
            // The static takes ownership on a successful load. If no folder has the catalogue, it
            // stays null and the next install() searches again.
            qtTranslator() = std::move(translator);
            return;
        }
    }
}

void uninstall()
{
    if (faltantes()) {
        // Taken out of the application before being destroyed, so Qt does not keep a pointer to a
        // deleted translator.
        QCoreApplication::removeTranslator(faltantes().get());
        faltantes().reset();
    }
    if (!qtTranslator()) return;
    QCoreApplication::removeTranslator(qtTranslator().get());
    qtTranslator().reset();
}

}  // namespace AppLocale
