#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class QWidget;
class StepperLoadingController;

enum class EnumStepStatus { pending, loading, success, error };

// One step of a stepper run; step kinds of other features derive from it and add their own
// blocks (errorDetails, loadDetails, trailOptions).
class StepStore {
public:
    using Action = std::function<QCoro::Task<void>(StepStore& step, bool tentarNovamente)>;
    static constexpr int kMaxErrorLength = 95;

    StepStore(QString label, QString labelLoading, Action action, std::optional<QString> labelSuccess = std::nullopt,
              bool tentarNovamenteVisible = false);
    virtual ~StepStore() = default;
    StepStore(const StepStore&) = delete;
    StepStore& operator=(const StepStore&) = delete;

    const QString label;
    Observable<QString> labelLoading;
    const QString labelSuccess;
    const QString labelError;
    Action action;
    std::function<void(std::exception_ptr)> onError;
    bool tentarNovamenteVisible;
    StepperLoadingController* controller = nullptr;

    Observable<EnumStepStatus> status{EnumStepStatus::pending};
    Observable<std::exception_ptr> exception;
    Observable<bool> showMore{false};

    bool statusPending() const { return status() == EnumStepStatus::pending; }
    bool statusLoading() const { return status() == EnumStepStatus::loading; }
    bool statusSuccess() const { return status() == EnumStepStatus::success; }
    bool statusError() const { return status() == EnumStepStatus::error; }

    // The error text without "Exception: " (and without "Timeout" for a time-out), trimmed.
    QString rawMessageError() const;
    bool exibirVerMais() const { return rawMessageError().size() > kMaxErrorLength; }
    QString messageError() const;

    // Blocks a step kind may add; parents are given so the block lives in the dialog.
    virtual QWidget* errorDetails(QWidget* /*parent*/) { return nullptr; }
    virtual QWidget* loadDetails(QWidget* /*parent*/) { return nullptr; }
    virtual QWidget* trailOptions(QWidget* /*parent*/) { return nullptr; }

    void setStatus(EnumStepStatus s) { status = s; }
    // Clears the stored failure.
    void setException() { exception = std::exception_ptr(); }
    void setLabelLoading(const QString& text) { labelLoading = text; }
    void toggleShowMore() { showMore = !showMore(); }
};

// Prints the receipt. Its error block leads to the printer settings; the printing feature can
// install `pontoImpressaoDetails` to recognise its print-point failure and offer that page.
class StepImpressora : public StepStore {
public:
    explicit StepImpressora(std::function<QCoro::Task<void>()> imprimir);
    QWidget* errorDetails(QWidget* parent) override;

    // Gives the block for a print-point failure, or null for any other error.
    static std::function<QWidget*(StepImpressora& step, QWidget* parent)>& pontoImpressaoDetails();
};
