#include "shell/app_entry.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

namespace app_entry {

QString applicationVersion() { return QStringLiteral(QUELVO_APP_VERSION); }

int start(QMainWindow& window, const QStringList& arguments)
{
    Q_UNUSED(arguments);
    auto* root = new QWidget(&window);
    root->setObjectName(QStringLiteral("rootView"));
    root->setStyleSheet(QStringLiteral("#rootView { background: #F4F6FA; }"));
    window.setCentralWidget(root);
    return 0;
}

}  // namespace app_entry
