#pragma once

#include <ctime>

#include <QByteArray>
#include <QtGlobal>

// The process runs in `fuso` (TZ, and tzset for the C library's local time) while it lives, then
// in the zone it had.
class ComFuso {
public:
    explicit ComFuso(const char* fuso) : tinha_(qEnvironmentVariableIsSet("TZ")), antes_(qgetenv("TZ"))
    {
        qputenv("TZ", fuso);
        tzset();
    }
    ~ComFuso()
    {
        if (tinha_) qputenv("TZ", antes_);
        else qunsetenv("TZ");
        tzset();
    }
    ComFuso(const ComFuso&) = delete;
    ComFuso& operator=(const ComFuso&) = delete;

private:
    bool tinha_;
    QByteArray antes_;
};
