/*
 * Declares a widget that shows one list of operations in a report frame, through a controller that
 * it sets up from the arguments it is built with.
 */
#pragma once

#include <memory>

#include <QWidget>

#include "shared/stores/observable.h"

class OperacoesPorFormaPagamentoRelController;
class RelatorioFrame;
struct OperacoesPorFormaPagamentoArgs;

// The operations of one form of payment, titled with the form, exported as CSV or PDF.
class OperacoesPorFormaPagamentoRelPage : public QWidget {
    Q_OBJECT
public:
    OperacoesPorFormaPagamentoRelPage(std::shared_ptr<OperacoesPorFormaPagamentoRelController> controller,
                                      const OperacoesPorFormaPagamentoArgs& args, QWidget* parent = nullptr);
    ~OperacoesPorFormaPagamentoRelPage() override;

    OperacoesPorFormaPagamentoRelController& controller() const { return *controller_; }
    RelatorioFrame* frame() const { return frame_; }

private:
    void mostrar();

    std::shared_ptr<OperacoesPorFormaPagamentoRelController> controller_;
    RelatorioFrame* frame_ = nullptr;
    // Declared after controller_, so the reaction, which reads the controller through a raw
    // pointer, is destroyed first.
    std::unique_ptr<Reaction<bool>> reacao_;
};
