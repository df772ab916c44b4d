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

# quelvo_pch_code(<owner>): with clang, the owner's precompiled header is built with -fpch-codegen
# and compiled once more into an object of its own (<owner>_pch_code, an interface library to link),
# so the inline functions and template instances the header holds are compiled there once instead
# of in every unit that includes it. Meant for the -O0 tests: at -O2 the units keep their own copies
# for inlining anyway, and there it measured no gain. g++ has no such option: <owner>_pch_code is
# empty and the units emit their copies as before.
#
# The object holds every inline function of the header, also the ones no unit calls; some of those
# call what no library exports (gtest's char8_t printers, of a library built before C++20;
# libstdc++'s internal path constructor, Qt's QTest helpers in a program without QtTest). So each
# function goes into a section of its own and the programs link with --gc-sections: what no unit
# reaches is dropped, as if never emitted. The definitions are weak: two such objects in a program
# (a test library made with the other header) agree.
function(quelvo_pch_code owner)
  add_library(${owner}_pch_code INTERFACE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 11)
    return()
  endif()
  get_target_property(_bin ${owner} BINARY_DIR)
  set(_dir "${_bin}/CMakeFiles/${owner}.dir")
  set(_pch "${_dir}/cmake_pch.hxx${CMAKE_PCH_EXTENSION}")
  set(_obj "${_pch}.o")
  set_source_files_properties("${_dir}/cmake_pch.hxx.cxx" TARGET_DIRECTORY ${owner}
    PROPERTIES COMPILE_OPTIONS -fpch-codegen)
  # The code generation flags the header's users compile with (the -O0 and the -fPIC among the
  # target's options); the language and the macros come from the header itself.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
  separate_arguments(_flags NATIVE_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_config}}")
  get_target_property(_pic ${owner} POSITION_INDEPENDENT_CODE)
  if(_pic)
    list(APPEND _flags ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
  endif()
  add_custom_command(OUTPUT "${_obj}"
    COMMAND ${CMAKE_CXX_COMPILER} ${_flags} $<TARGET_PROPERTY:${owner},COMPILE_OPTIONS>
      -ffunction-sections -fdata-sections -c "${_pch}" -o "${_obj}"
    DEPENDS "${_pch}" ${owner}
    COMMENT "Building the code of ${owner}'s precompiled header"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(${owner}_pch_object DEPENDS "${_obj}")
  set_source_files_properties("${_obj}" PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
  target_sources(${owner}_pch_code INTERFACE "${_obj}")
  target_link_options(${owner}_pch_code INTERFACE -Wl,--gc-sections)
  add_dependencies(${owner}_pch_code ${owner}_pch_object)
endfunction()
