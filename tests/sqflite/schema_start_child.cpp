// A second process for the start-up tests: opens the database of its working folder the way a
// start does, reports the schema id this process builds, and closes it again.
#include <cstdio>

#include <QCoreApplication>

#include "shared/sqflite/schema_completion.h"
#include "shared/sqflite/sqflite_helper.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = SQFLiteHelper::getDb();
        const QByteArray id = SchemaCompletion::buildSchemaId().toLatin1();
        db.reset();
        SQFLiteHelper::closeDb();
        std::printf("ID %s\n", id.constData());
        return 0;
    } catch (const std::exception& e) {
        std::printf("ERRO %s\n", e.what());
        return 1;
    }
}
