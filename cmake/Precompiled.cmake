# One precompiled header for the Qt and standard headers that nearly every file includes.
set(QUELVO_PCH_HEADERS
  <algorithm> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional>
  <stdexcept> <string> <string_view> <utility> <variant> <vector>
  <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QList>
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>)

# The core's headers that most of the application's files include (records' fields, the database,
# repositories and services, stores, the injector and router, the logger) and what they pull: each
# batch parsed them again (headers outside the precompiled one took three tenths of the application's
# compile time). A change to one of them rebuilds every layer, as it mostly did already.
set(QUELVO_APP_CORE_PCH_HEADERS
  <any> <deque> <exception> <list> <set> <typeindex> <unordered_map> <unordered_set>
  <QtCore/QHash> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QJsonObject> <QtCore/QJsonValue>
  <QtCore/QMetaType> <qcoro/qcorofuture.h>
  [["shared/exceptions/shared_exceptions.h"]] [["shared/dtos/base_dto_fields.h"]]
  [["shared/stores/base_store_fields.h"]] [["shared/stores/observable.h"]]
  [["shared/sqflite/sqflite_helper.h"]] [["shared/sqflite/table_schema.h"]]
  [["shared/repositories/base_service.h"]] [["shared/repositories/single_table_repository_local.h"]]
  [["shared/module/router.h"]] [["shared/classes/background.h"]] [["shared/services/logger.h"]]
  [["shared/utils/uuid_generator.h"]])

# The application's own adds what its screens, services and coroutines share; each of its batches
# parsed these again (a tenth of its compile time).
set(QUELVO_APP_PCH_HEADERS ${QUELVO_PCH_HEADERS}
  <QtCore/QPointer> <QtCore/QTimer> <QtCore/QFuture> <QtConcurrent/QtConcurrentRun> <QtGui/QKeyEvent>
  <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QPushButton>
  <QtWidgets/QToolButton> <QtWidgets/QVBoxLayout> <QtWidgets/QHBoxLayout>
  <nlohmann/json.hpp> <qcoro/qcorotask.h> ${QUELVO_APP_CORE_PCH_HEADERS})

function(quelvo_use_pch target)
  target_precompile_headers(${target} PRIVATE ${QUELVO_PCH_HEADERS})
endfunction()
