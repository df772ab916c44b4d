#pragma once

#include <QString>

namespace UuidGenerator {
// A time-based UUID (version 1) in its 36-character lower-case text form.
QString v1();
}
