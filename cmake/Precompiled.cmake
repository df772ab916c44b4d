# One precompiled header for the Qt and standard headers that nearly every file includes.
set(QUELVO_PCH_HEADERS
  <algorithm> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional>
  <stdexcept> <string> <string_view> <utility> <variant> <vector>
  <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QList>
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>)

# The application's own adds what its screens, services and coroutines share; each of its batches
# parsed these again (a tenth of its compile time).
set(QUELVO_APP_PCH_HEADERS ${QUELVO_PCH_HEADERS}
  <QtCore/QPointer> <QtCore/QTimer> <QtCore/QFuture> <QtConcurrent/QtConcurrentRun> <QtGui/QKeyEvent>
  <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QPushButton>
  <QtWidgets/QToolButton> <QtWidgets/QVBoxLayout> <QtWidgets/QHBoxLayout>
  <nlohmann/json.hpp> <qcoro/qcorotask.h>)

function(quelvo_use_pch target)
  target_precompile_headers(${target} PRIVATE ${QUELVO_PCH_HEADERS})
endfunction()
