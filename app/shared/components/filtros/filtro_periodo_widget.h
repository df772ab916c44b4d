#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DateTimeFieldWidget;
class FiltroChip;
class FiltroPeriodoController;

// The pickers the period filter opens; the toolkit's own unless a caller gives others.
struct FiltroPeriodoPickers {
    std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QDate initial, QDate first, QDate last, QDate today)>
        date;
    std::function<QCoro::Task<std::optional<QTime>>(QWidget* context, QTime initial)> time;
    static FiltroPeriodoPickers padrao();
};

// The period control: "Período", the preset chips and the "Inicial" and "Final" fields, all
// editing the screen's store.
class FiltroPeriodoWidget : public QWidget {
    Q_OBJECT
public:
    explicit FiltroPeriodoWidget(FiltroPeriodoController& controller, FiltroPeriodoPickers pickers = FiltroPeriodoPickers::padrao(),
                                 QWidget* parent = nullptr);
    ~FiltroPeriodoWidget() override;

    DateTimeFieldWidget* inicialField() const { return inicial_; }
    DateTimeFieldWidget* finalField() const { return fim_; }
    const QList<FiltroChip*>& chips() const { return chips_; }

    static const char* const kLabels[6];
    static const char* const kTooltips[6];

private:
    QCoro::Task<std::optional<QDateTime>> pick(bool inicio);
    void refresh();

    FiltroPeriodoController& c_;
    FiltroPeriodoPickers pickers_;
    DateTimeFieldWidget* inicial_;
    DateTimeFieldWidget* fim_;
    QList<FiltroChip*> chips_;
    struct Watch;
    std::unique_ptr<Watch> watch_;
};
