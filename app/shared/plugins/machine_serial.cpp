/*
 * Returns the first non-blank machine id from two files, trimmed and in upper case; a file that is
 * unreadable or blank passes the search on.
 */
#include "shared/plugins/machine_serial.h"

#include <QFile>

namespace MachineSerial {

QString read()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly)) {
            const QString id = QString::fromLatin1(f.readAll()).trimmed();
            if (!id.isEmpty()) return id.toUpper();
        }
    }
    return {};
}

}  // namespace MachineSerial
