#include "shared/utils/uuid_generator.h"

#include <uuid/uuid.h>

namespace UuidGenerator {

QString v1()
{
    uuid_t id;
    // Falls back to a random node when no MAC address is readable; stays version 1.
    uuid_generate_time(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return QString::fromLatin1(text, 36);
}

}  // namespace UuidGenerator
