#pragma once

#include <functional>

#include <QFrame>
#include <QList>
#include <QPointer>

class ButtonWidget;
class FormGroup;
class ModalRoute;
class QToolButton;
class QVBoxLayout;

struct FiltrosOptions {
    bool filtrarButtonEnabled = true;
    // Applying closes the panel (one step back).
    bool popOnAplicarFiltrosPressed = false;
    // The step back of the close button and of applying; by default the drawer holding the
    // panel closes.
    std::function<void()> voltar;
};

// The panel of a list or report screen: "Filtros", the screen's filter controls in a scrolling
// column and "Filtrar". The controls edit the screen's stores; "Filtrar" validates them, saves
// them and calls the screen's apply action, which reads the stores.
class FiltrosWidget : public QFrame {
    Q_OBJECT
public:
    using Options = FiltrosOptions;
    static constexpr int kDrawerWidth = 304;

    FiltrosWidget(QList<QWidget*> filtros, std::function<void()> aplicar, Qt::Orientation orientation,
                  Options options = {}, QWidget* parent = nullptr);

    // The orientation a screen takes for itself: landscape when wider than high.
    static Qt::Orientation orientationOf(const QWidget* window);

    FormGroup* form() const { return form_; }
    ButtonWidget* filtrarButton() const { return filtrar_; }
    // Present in portrait only.
    QToolButton* closeButton() const { return close_; }
    bool validationFailed() const { return validationFailed_; }
    // What a press on "Filtrar" does.
    void filtrar();

private:
    void voltar();

    std::function<void()> aplicar_;
    Options options_;
    FormGroup* form_;
    ButtonWidget* filtrar_;
    QToolButton* close_ = nullptr;
    bool validationFailed_ = false;
};

// Places a screen's filter panel: at the right of the content on a large screen (landscape,
// stays after applying), otherwise in an end drawer opened by `filterAction` (portrait, closes
// on applying). The controls are made anew by `filtros` each time the panel is built; the
// stores they edit belong to the screen, so values survive the drawer closing.
class FiltrosHost : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<QList<QWidget*>()> filtros;
        std::function<void()> aplicar;
        std::function<bool()> filtrarButtonEnabled;
    };
    FiltrosHost(QWidget* content, Options options, QWidget* parent = nullptr);
    ~FiltrosHost() override;

    // The filter icon of the app bar; shown only while the panel is a drawer.
    QToolButton* filterAction() const { return action_; }
    // The side panel, while the screen is large.
    FiltrosWidget* sidePanel() const { return side_; }
    // The drawer's panel while it is open.
    FiltrosWidget* drawerPanel() const { return drawerOpen() ? drawerPanel_.data() : nullptr; }
    // False from the moment the drawer is dismissed, before its layer is deleted.
    bool drawerOpen() const;
    void openDrawer();
    // Builds the side panel again (after the screen changed what the controls offer).
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The fixed panel leaves when the window narrows, so it never holds the window wide.
    QSize minimumSizeHint() const override;

private:
    bool large() const;
    void place();

    QWidget* content_;
    Options options_;
    QToolButton* action_;
    FiltrosWidget* side_ = nullptr;
    QPointer<QWidget> drawer_;  // the drawer's layer
    QPointer<FiltrosWidget> drawerPanel_;
    class QHBoxLayout* row_;
};
