#pragma once

#include <QMainWindow>

// The host's one window; the application library fills it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
