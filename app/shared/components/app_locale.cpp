#include "shared/components/app_locale.h"

#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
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

QString loadFamily()
{
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(QStringLiteral("Roboto"))) return QStringLiteral("Roboto");
    for (const QString& file : {QStringLiteral("fonts/Roboto-Regular.ttf"), QStringLiteral("fonts/LiberationSans-Regular.ttf")}) {
        const QString path = AssetsPath::file(file);
        if (!QFile::exists(path)) continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
        if (!families.isEmpty()) return families.first();
    }
    return QFont().defaultFamily();
}

}  // namespace

QString fontFamily()
{
    static const QString family = loadFamily();
    return family;
}

bool qtTranslationsInstalled() { return qtTranslator() != nullptr; }

void install(QApplication& app)
{
    static bool done = false;
    if (!done) {
        done = true;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QFont font(fontFamily());
        font.setStyleHint(QFont::SansSerif);
        app.setFont(font);
    }
    if (qtTranslator()) return;
    auto translator = std::make_unique<QTranslator>();
    for (const QString& dir : translationDirs()) {
        if (translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(translator.get());
            qtTranslator() = std::move(translator);
            return;
        }
    }
}

void uninstall()
{
    if (!qtTranslator()) return;
    QCoreApplication::removeTranslator(qtTranslator().get());
    qtTranslator().reset();
}

}  // namespace AppLocale
