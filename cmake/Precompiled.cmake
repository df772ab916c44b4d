# One precompiled header for the Qt and standard headers that nearly every file includes.
set(QUELVO_PCH_HEADERS
  <algorithm> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional>
  <stdexcept> <string> <string_view> <utility> <variant> <vector>
  <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QList>
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>)

function(quelvo_use_pch target)
  target_precompile_headers(${target} PRIVATE ${QUELVO_PCH_HEADERS})
endfunction()
