#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QList>
#include <QMargins>
#include <QWidget>

class QVariantAnimation;
class QLabel;

struct ExpansionTileDefaultOptions {
    QWidget* leading = nullptr;
    QWidget* title = nullptr;
    std::function<void(bool)> onExpansionChanged;
    QList<QWidget*> children;
    bool initiallyExpanded = false;
    std::optional<QMargins> tilePadding;
    bool showBorder = false;
    int borderWidth = 2;
    QColor borderColor = Qt::black;
    bool enabled = true;
    QString key;
};

// A header that opens and closes the block under it, with a turning chevron; the header
// reacts only when there is something to show and it is enabled.
class ExpansionTileDefault : public QWidget {
    Q_OBJECT
public:
    using Options = ExpansionTileDefaultOptions;
    explicit ExpansionTileDefault(Options options, QWidget* parent = nullptr);
    // A title of plain text.
    ExpansionTileDefault(const QString& title, QList<QWidget*> children, bool initiallyExpanded = false,
                         QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    // The content is made only while open or closing.
    bool contentBuilt() const;
    bool headerReacts() const { return !options_.children.isEmpty() && options_.enabled; }
    // The animation's progress: 0 closed, 1 open.
    qreal heightFactor() const { return value_; }
    QWidget* header() const { return header_; }
    QWidget* content() const { return content_; }
    QWidget* title() const { return options_.title; }
    void setEnabledTile(bool enabled);
    // A tap on the header.
    void toggle();
    // Opens or closes without animation (the page sets its own sections).
    void setExpanded(bool expanded);
    static constexpr int kDurationMs = 200;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(qreal value);
    void updateHeaderLook();

    Options options_;
    bool expanded_ = false;
    qreal value_ = 0;
    QWidget* header_ = nullptr;
    QLabel* chevron_ = nullptr;
    QWidget* clip_ = nullptr;
    QWidget* content_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
};
