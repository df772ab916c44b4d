#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class ActionPaneMotionBehavior;
class SlideAnimation;

// One action of a pane: its icon over its label, in its colours.
struct SlidableAction {
    QString label;
    QIcon icon;
    QColor foreground;  // label and icon
    QColor background;
    std::function<void()> onPressed;
};

// The actions of one side, sharing the pane's width equally. A pane without actions is absent.
struct SlidableActionPane {
    std::vector<SlidableAction> actions;
};

// A list row that can be slid sideways to uncover a pane of actions at its start side (the left
// in left-to-right layouts, mirrored in right-to-left ones) or at its end side; each pane is half
// of the row's width. Dragging by mouse or touch follows the pointer; a release past a quarter of
// the pane opens it, otherwise it springs back. Pressing an action runs it and closes the pane.
// By keyboard a focused row opens the pane on the left with Ctrl+Left and the one on the right with
// Ctrl+Right; Tab walks the open pane's actions, Enter or Space presses one, Escape closes the pane
// and gives the focus back to the row. A drag starts on any part of the content that leaves the
// mouse to its parent (labels, plain widgets); a control of the content keeps its own presses.
class SlidableRow : public QWidget {
    Q_OBJECT
public:
    enum class Side { none, start, end };
    static constexpr int kSlideMs = 250;
    static constexpr int kIconLabelGap = 4;

    explicit SlidableRow(QWidget* content, QWidget* parent = nullptr);
    ~SlidableRow() override;

    // Replaces a pane; an open pane that becomes absent closes at once.
    void setStartPane(std::optional<SlidableActionPane> pane);
    void setEndPane(std::optional<SlidableActionPane> pane);
    bool hasPane(Side side) const;

    // The side being uncovered (also while moving); none when closed.
    Side revealedSide() const { return side_; }
    bool isOpen() const;
    void open(Side side, bool animated = true);
    void close(bool animated = true);

    // The background the content is drawn on (it hides the panes behind it).
    void setRowBackground(const QColor& color);

    QWidget* content() const { return content_; }
    SlideAnimation& animation() const { return *animation_; }
    // The pane of a side and its actions' buttons (empty when absent); the pane's motion.
    QWidget* pane(Side side) const;
    std::vector<QAbstractButton*> actionButtons(Side side) const;
    ActionPaneMotionBehavior* motion(Side side) const;
    // The side shown on the left at the current layout direction.
    Side sideOnLeft() const { return isRightToLeft() ? Side::end : Side::start; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    // A press and release without sliding while closed.
    void tapped();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class Front;
    struct Pane;

    Pane& paneOf(Side side);
    const Pane& paneOf(Side side) const;
    void setPane(Side side, std::optional<SlidableActionPane> pane);
    // A pane's widgets are built when it is first shown or asked for: most rows are never swiped.
    void construirPane(Side side);
    Pane& paneConstruido(Side side) const;
    void relayout();
    // +1 when uncovering `side` moves the content to the right.
    int direction(Side side) const;
    void press(Side side, size_t index);
    bool focusInPane() const;

    QWidget* content_ = nullptr;
    Front* front_ = nullptr;
    SlideAnimation* animation_ = nullptr;
    std::unique_ptr<Pane> start_;
    std::unique_ptr<Pane> end_;
    Side side_ = Side::none;
    // Dragging.
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPos_;
    double pressOffset_ = 0.0;  // the content's offset in pixels when pressed
};
