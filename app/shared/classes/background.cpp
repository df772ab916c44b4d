#include "shared/classes/background.h"

#include <algorithm>

#include <QThread>
#include <QThreadPool>

namespace Background {

QThreadPool& pool()
{
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool;  // never destroyed: workers may still finish during exit
        p->setObjectName(QStringLiteral("background"));
        // Enough for a few slow calls at once (a server that hangs, a device that is late)
        // whatever the number of cores.
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        p->setExpiryTimeout(60'000);
        return p;
    }();
    return *instance;
}

}  // namespace Background
