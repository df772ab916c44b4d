#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

class Injector;
class QWidget;
class VendaStore;

// The sale screen's PIX step, over the injector's receipt service and this device's settings.
std::function<QCoro::Task<bool>(QWidget* context, std::shared_ptr<VendaStore> venda)> qrCodePixPdv(Injector& inj);
