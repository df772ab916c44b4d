#pragma once

#include <functional>
#include <optional>

#include "shared/plugins/share_services.h"

class IAwsStorageSettings;
class IDadosEmpresaSource;

// Wiring of the process-wide share services to the rest of the application. Each source may be
// set once at start-up; an unset one gives the built-in default (no company record, no folder,
// the storage defaults without credentials).
namespace PlatformSources {
void setDadosEmpresa(IDadosEmpresaSource* source);
void setAwsStorageSettings(IAwsStorageSettings* settings);
void setIdCliente(std::function<std::optional<qint64>()> source);
IDadosEmpresaSource& dadosEmpresa();
IAwsStorageSettings& awsStorageSettings();
std::optional<qint64> idCliente();
}  // namespace PlatformSources

class DesktopUrlOpener : public IUrlOpener {
public:
    bool open(const QUrl& url) override;
};

// The dialogs behind defaultShareServices().ui, installed by the desktop toolkit
// (shared/components/dialogs/desktop_share_ui.cpp); until then none: no context, no answers.
void setDefaultShareUi(IShareUi* ui);
