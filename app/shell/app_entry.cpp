#include "shell/app_entry.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include "shared/plugins/plugin_manager.h"

namespace app_entry {

QString applicationVersion() { return QStringLiteral(QUELVO_APP_VERSION); }

int start(QMainWindow& window, const QStringList& arguments)
{
    Q_UNUSED(arguments);
    PluginManager::getInstance();
    buildRoot(window);
    return 0;
}

void buildRoot(QMainWindow& window)
{
    auto* root = new QWidget(&window);
    root->setObjectName(QStringLiteral("rootView"));
    root->setStyleSheet(QStringLiteral("#rootView { background: #F4F6FA; }"));
    window.setCentralWidget(root);
}

}  // namespace app_entry
