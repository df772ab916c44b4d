#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QLabel>
#include <QWidget>

class QTimer;
class QVBoxLayout;

// A spinning arc, the progress indicator of every loading view.
class CircularProgress : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgress(int size = 36, qreal stroke = 4, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int size_;
    qreal stroke_;
    int angle_ = 0;
    QTimer* timer_;
};

// Covers its parent while shown: a dimmed (or clear) backdrop and a card with the progress
// indicator and the text. A page holding a shown one cannot be left (see blocksLeaving).
class LoadWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoadWidget(bool shown, const QString& text = QString(), bool transparent = false, QWidget* parent = nullptr);
    void setShown(bool shown);
    bool isShown() const { return shown_; }
    QString text() const;
    // True when `page` holds a shown loading overlay.
    static bool blocksLeaving(const QWidget* page);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool shown_;
    bool transparent_;
    QLabel* label_;
    QFrame* card_;
    QPixmap sombra_;
    QSize tamanhoSombra_;
};

// A soft shadow for a rounded box of `tamanho`, as a picture `margem(raioBorrao)` wider on every
// side: drawn by the box's parent under it. A blur effect on the box itself would blur it again
// whenever anything inside repaints (a spinner: every frame). Pictures are shared per size.
QPixmap sombraSuave(QSize tamanho, int raioCantos, int raioBorrao, QColor cor);
int margemSombraSuave(int raioBorrao);

enum class EnumNenhumRegistroIcon { empty };

// The empty-state view: the picture, the message (when not blank) and the actions, centred.
class NenhumRegistroWidget : public QWidget {
    Q_OBJECT
public:
    NenhumRegistroWidget(EnumNenhumRegistroIcon icon, const QString& message, const QList<QWidget*>& actions = {},
                         QWidget* parent = nullptr);
    static NenhumRegistroWidget* semFiltragem(QWidget* parent = nullptr);
    QString message() const;
    bool messageVisible() const;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QLabel* picture_;
    QLabel* message_;
};

enum class StatusWidgetEnum { aviso, erro, sucesso };

// A small label in the colour of its kind on a 10 % tint of it.
class StatusWidget : public QLabel {
    Q_OBJECT
public:
    StatusWidget(const QString& text, StatusWidgetEnum status, QWidget* parent = nullptr);
    static QColor colorOf(StatusWidgetEnum status);
};

// A button label that also names its function key: "F2 - Salvar".
struct ShortcutText {
    QString text;
    QString shortcut;
    QString value() const { return shortcut.trimmed().isEmpty() ? text : shortcut + QStringLiteral(" - ") + text; }
};

// The standard spacer: 15 px wide, 15 px high unless told otherwise.
class DefaultSizedBox : public QWidget {
public:
    explicit DefaultSizedBox(int height = 15, QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(15, height); }
};
