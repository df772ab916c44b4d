#pragma once

#include <QPointer>
#include <QWidget>

#include "shared/classes/page_ui.h"

// The standard dialogs of the toolkit over one page; closing pops the page when it is on top.
class PageUiWidget : public IPageUi {
public:
    explicit PageUiWidget(QWidget* page) : page_(page) {}
    QCoro::Task<bool> confirm(const QString& title, const QString& message) override;
    QCoro::Task<void> showError(std::exception_ptr error) override;
    QCoro::Task<void> inProgress(const QString& message, std::function<QCoro::Task<void>()> operation) override;
    void close(const QVariant& result = {}) override;

private:
    QPointer<QWidget> page_;
};
