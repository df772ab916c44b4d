#pragma once

#include <functional>
#include <memory>

#include <QMainWindow>

class QMessageBox;

// The one top-level window. Closing it asks first; the answer comes from `askQuit`, which the
// program sets to a question box and tests replace.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    using QuitQuestion = std::function<bool(QWidget* parent)>;
    explicit HostWindow(QuitQuestion askQuit = askQuitWithMessageBox, QWidget* parent = nullptr);

    // "Tem certeza que deseja sair do sistema?" with "Sim" and "Não".
    static bool askQuitWithMessageBox(QWidget* parent);
    static std::unique_ptr<QMessageBox> makeQuitQuestion(QWidget* parent);
    static QString title();

    // Brings the window forward in its normal state; ignored until the view is shown.
    void bringToFront();
    void markReady() { ready_ = true; }

protected:
    void closeEvent(QCloseEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    QuitQuestion askQuit_;
    bool ready_ = false;
};
