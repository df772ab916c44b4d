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

# The features and the composition (app_features, app) add the records, dialogs and Qt widget headers
# that most of their units include: the product and sale records (with the sale's customer store the
# sale record carries), the address store, the company, print point and finance settings, the table
# repositories with children, the dialog layer and its icons. Each takes about half a second to a
# second of parsing per unit and is in two to seven tenths of the features' units. They are records
# and shared layers that change seldom; an edit of one rebuilds every unit of the features and the
# composition. The core and the toolkit keep the header above: they must not see a feature's header.
set(QUELVO_APP_FEATURES_PCH_EXTRA
  <QtCore/QSet> <QtGui/QColor> <QtGui/QIcon> <QtGui/QPixmap> <QtWidgets/QDialog> <QtWidgets/QFrame>
  <QtWidgets/QScrollArea> <QtWidgets/QStackedWidget>
  [["utilvano/extensions/double_extension.h"]]
  [["shared/repositories/parent_table_repository_local.h"]]
  [["shared/repositories/child_table_repository_local.h"]]
  [["shared/components/dialogs/modal_route.h"]] [["shared/components/dialogs/default_dialog.h"]]
  [["shared/components/dialogs/message_dialogs.h"]] [["shared/components/widgets/app_icons.h"]]
  [["modules/cidade/endereco/endereco_store.h"]]
  [["modules/administrativo/dados_empresa/dados_empresa_dto.h"]]
  [["modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"]]
  [["modules/administrativo/financeiro_config/dtos/financeiro_config_dto.h"]]
  [["modules/produto/dtos/produto_dto.h"]] [["modules/pdv/submodules/venda/dtos/venda_dto.h"]])
set(QUELVO_APP_FEATURES_PCH_HEADERS ${QUELVO_APP_PCH_HEADERS} ${QUELVO_APP_FEATURES_PCH_EXTRA})

function(quelvo_use_pch target)
  target_precompile_headers(${target} PRIVATE ${QUELVO_PCH_HEADERS})
endfunction()
