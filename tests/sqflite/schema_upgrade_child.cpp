// A second process for the upgrade's kill test: opens the database of its working folder as a
// start does, telling each phase of the upgrade on stdout. At the phase named by its argument it
// stops and waits to be killed there; at "commit" it tells and goes on, so the kill lands
// somewhere in the commit or after it.
#include <cstdio>

#include <QCoreApplication>

#include "shared/sqflite/sqflite_helper.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString stopAt = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    SQFLiteHelper::setUpgradePhaseHook([stopAt](const QString& phase) {
        std::printf("FASE %s\n", phase.toUtf8().constData());
        std::fflush(stdout);
        if (!stopAt.isEmpty() && stopAt != u"commit" && phase.startsWith(stopAt)) {
            // Waits here, inside the phase, for the parent's SIGKILL.
            int c;
            while ((c = std::getchar()) != EOF) (void)c;
        }
    });
    try {
        auto db = SQFLiteHelper::getDb();
        std::printf("PRONTO %d\n", db->userVersion());
        db.reset();
        SQFLiteHelper::closeDb();
        return 0;
    } catch (const std::exception& e) {
        std::printf("ERRO %s\n", e.what());
        return 1;
    }
}
